// The database restore steps of the conversion: between the driver and the table passes, they
// check the dump directories, create the new database (or clear the old tables of an existing
// one), make the empty 7.1 tables from the installation's SQL templates, run the table passes,
// point the corporate row at the repository's location and open the corporate.
//
// The corporate's dump files lie in the repository directory's "DBDUMP"; a project's in the
// repository directory joined with the last component of the project's own directory and
// "DBDUMP". The templates are "corp_droptables" and "corp_create" (table suffix 0) and
// "proj_droptables" and "proj_create" (the project's table id), each expanded with the
// variables databaseName (the database's name) and tableSuffix and run in a transaction scope
// of its own that is committed at its end. A drop script tries every statement and a failure
// there only warns (WARNING 195012, printed at once, the error stack cleared before and
// after); a creation script stops at its first failing statement (ERROR 112134). The
// existing-database flag 0 creates a new database and drops nothing; the driver always
// passes 0.
//
// Progress lines go through the messenger (195020, 195019, 195021). Every failure leaves its
// reasons on the error stack; nothing committed before it is undone here. All steps work on
// the process-wide database. One thread.
#pragma once

#include "base/String.h"
#include "repository/Corporate.h"
#include "repository/Project.h"

class Database;

// The directory of the corporate's dump files: repositoryDir joined with "DBDUMP".
String dumpDirectoryOf(const String& repositoryDir);
// Whether repositoryDir holds its dump directory: 0, or -1 after ERROR 195002 (the dump
// directory) when no entry of that path exists.
int checkDumpDirectory(const String& repositoryDir);

// The corporate restore: MESSAGE 195020; the dump directory (ERROR 195002 when it does not
// exist); recreateCorporateTables; the first corporate pass; updateCorporateRow; the corporate
// opened (trusted) with the connection values the process-wide database holds; the
// process's user made a super-user of it; and "SuperUser" activated at the corporate for the
// client in force, whatever use the user's stored link has; then, whether the opening
// succeeded or not, checkProjectNames (convert/app/ProjectListCheck.h). The opened corporate,
// or null on any failure.
Corporate restoreCorporate(const String& repositoryDir, int existingDatabase);

// With existingDatabase 0: MESSAGE 195019 and a new database for database (it stays
// connected). Otherwise: database connected, its corporate tables dropped. Then "corp_create"
// makes the corporate tables. 0 or -1.
int recreateCorporateTables(Database& database, int existingDatabase);

// Sets "c_directory" of every row of "corporate0" (the one corporate row) to the directory
// that holds repositoryDir, made absolute, and "c_name" to the repository directory's own name
// (left as it is when that is empty, as for the root). Separators ending repositoryDir name no
// component and are not read. 0, or -1 when a scope cannot begin, an UPDATE fails or the
// commit fails.
int updateCorporateRow(Database& database, const String& repositoryDir);

// The restore of one project: MESSAGE 195021 with its name; its dump directory (ERROR 195004
// with the name and repositoryDir when it does not exist) and its own directory (ERROR 195005
// with the name); its old tables dropped when existingDatabase is not 0; "proj_create" run for
// its table id; then the project pass, nested in the creation's scope. The project pass's
// result, or -1 on an earlier failure (also for a null project or one whose row cannot be
// fetched).
int convertProject(const String& repositoryDir, const Project& project, int existingDatabase);
