// RunTargets: what a conversion run names on its command line, checked before the password
// is asked, so that a mistyped, missing or swapped name is told at once and not after the
// password was typed twice.
//
// In this order, the first that fails ending the checks:
//   - the database directory (-d): set, and not "." (ERROR 110011), and an existing directory
//     (110012), as the new database needs it;
//   - the repository directory: an existing directory (ERROR 195120 naming it) that holds
//     its dump directory "DBDUMP" (ERROR 195002 naming that); under either, MESSAGE 195121
//     when the database name is itself a directory holding "DBDUMP" (the two names swapped);
//   - the database name: a plain file name (ERROR 110042), not ending in ".db" (ERROR 195122:
//     the file's ".db" is added to the name);
//   - the database file <directory>/<databaseName>.db: not there yet (ERROR 195123, which
//     names the file and the dberase that erases it).
// The database keeps its own checks when it is made. One thread.
#pragma once

#include "base/String.h"

class Database;

class RunTargets {
public:
    // The checks above for database (its directory and name as the options set them) and
    // repositoryDir: 0, or -1 with the reasons on the error stack (a system error of a check
    // that cannot be made counts as its failure).
    static int check(const Database& database, const String& repositoryDir);
};
