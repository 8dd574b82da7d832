// RunTargets: what a conversion run names on its command line, checked before the password
// is asked, so that a mistyped, missing or swapped name, or a folder the run could not write,
// is told at once and not after the password was typed twice (or, for a folder, after the
// database was made and partly filled).
//
// check, in this order, the first that fails ending the checks:
//   - the database directory (-d): set, and not "." (ERROR 110011), and an existing directory
//     (110012), as the new database needs it;
//   - the repository directory: an existing directory (ERROR 195120 naming it) that holds
//     its dump directory "DBDUMP" (ERROR 195002 naming that); under either, MESSAGE 195121
//     when the database name is itself a directory holding "DBDUMP" (the two names swapped);
//   - the database name: set (ERROR 110007), a plain file name (ERROR 110042), not ending in
//     ".db" (ERROR 195122: the file's ".db" is added to the name);
//   - the database file <directory>/<databaseName>.db: not there yet, not even as a link that
//     leads nowhere (ERROR 195123, which names the file and the dberase that erases it); nor
//     is any of the files SQLite keeps beside a database, "<databaseName>.db-wal", "-shm" or
//     "-journal" (ERROR 195146 naming it and saying to remove it): left by a database that is
//     gone, it would be taken into the new one. (The ".dbinit" files of an interrupted
//     creation are dbinit's own: it removes them.)
//
// checkFolders, once check passed and the repository is locked: the folders the run writes
// into are writable and searchable by the account that runs it, asked of the kernel for the
// effective ids (faccessat with W_OK | X_OK and AT_EACCESS), in this order: the database
// directory, the repository directory, its "DBDUMP" and its "BACKUP" when there is one, and
// each project directory with its "BACKUP" when it has one. The project directories are the
// repository directory's entries, in the order of their names, that are directories holding a
// "DBDUMP" directory, not links (a folder that is a link is refused later, when the run reaches
// it): one read of the repository directory, before any dump is read; a directory that holds
// a "DBDUMP" but is no project of the corporate is checked too. The folders deeper in a
// project's tree are not looked at here: one that refuses a write still ends the run when it
// is reached. A folder refused: ERROR 195143 (the folder, what it is, the account, the right
// that is missing: writing into it, searching it, or both); on a file system mounted
// read-only ERROR 195144; a check that fails otherwise: the system error and ERROR 195145.
//
// The database keeps its own checks when it is made. One thread.
#pragma once

#include "base/String.h"

class Database;

class RunTargets {
public:
    // The checks of the targets above for database (its directory and name as the options set
    // them) and repositoryDir: 0, or -1 with the reasons on the error stack (a system error of
    // a check that cannot be made counts as its failure).
    static int check(const Database& database, const String& repositoryDir);
    // The checks of the folders above: 0, or -1 with the reason on the error stack.
    static int checkFolders(const Database& database, const String& repositoryDir);

    // For tests: called with the name of each entry of the repository directory that was seen
    // to be a folder, just before it is opened as a project directory; null for none.
    using Hook = void (*)(const char* name);
    static void setBeforeProjectOpened(Hook hook);
};
