// The database restore steps of the conversion. See convert/app/DatabaseRestore.h.
#include "convert/app/DatabaseRestore.h"

#include "convert/app/ProjectListCheck.h"
#include "message/Messages112.h"
#include "message/Messages195.h"

#include "base/ErrorStack.h"
#include "base/ExceptionHandler.h"
#include "base/FileStatus.h"
#include "base/Message.h"
#include "base/Messenger.h"
#include "base/PathName.h"
#include "base/ZQHost.h"
#include "convert/app/CorporateTableId.h"
#include "convert/app/CorporateTablePasses.h"
#include "convert/app/ProjectListCheck.h"
#include "convert/app/ProjectTablePass.h"
#include "database/Database.h"
#include "database/DatabaseTemplate.h"
#include "database/DbTransaction.h"
#include "database/SSADbHandler.h"
#include "orb/ORB_proxy.h"
#include "repository/User.h"
#include "repository/core/CurrentClient.h"
#include "repository/core/HandleAccess.h"
#include "repository/core/Role_proxy.h"
#include "repository/corporate/Corporate_proxy.h"
#include "repository/project/Project_proxy.h"

namespace {

constexpr char kDumpDirectory[] = "DBDUMP";
constexpr char kCorporateDropScript[] = "corp_droptables";
constexpr char kCorporateCreateScript[] = "corp_create";
constexpr char kProjectDropScript[] = "proj_droptables";
constexpr char kProjectCreateScript[] = "proj_create";
constexpr char kCorporateTable[] = "corporate0";

// runScript's flag: a drop script tries every statement, a creation script stops at the
// first that fails.
constexpr int kTryEveryStatement = 1;
constexpr int kStopAtFailure = 0;
// A commit that lets the next scope begin the next transaction.
constexpr int kCloseTransaction = 0;
// The corporate is opened by the conversion itself, not for a client.
constexpr int kTrusted = 1;

bool exists(const String& path) { return FileStatus(path).exists != 0; }

// The template name expanded with databaseName and tableSuffix and run on database: 0, or -1
// when it cannot be read or expanded or a statement failed (the reasons on the error stack).
int runTableScript(Database& database, const char* name, int tableSuffix, int continueOnFailure) {
    DatabaseTemplate script{String(name), String(DatabaseTemplate::kExtension)};
    script.setVariable("databaseName", database.databaseName());
    script.setVariable("tableSuffix", tableSuffix);
    if (script.loaded() == 0 || script.expand() != 0) return -1;
    return database.runScript(script.text(), continueOnFailure) == 0 ? 0 : -1;
}

// The drop script name in a committed scope of its own. Its failures do not count: they make
// one printed warning, and the stack is empty afterwards. 0, or -1 when the scope cannot begin
// or commit.
int dropTables(Database& database, const char* name, int tableSuffix) {
    DbTransaction scope(database);
    if (scope.status() != 0) return -1;
    if (runTableScript(database, name, tableSuffix, kTryEveryStatement) != 0) {
        errors().clear();
        errors().add(WARNING, kMessageNotDropped);
        errors().print();
        errors().clear();
    }
    return scope.commit(kCloseTransaction);
}

// The creation script name inside scope: 0, or -1 after ERROR 112134.
int createTables(Database& database, const char* name, int tableSuffix) {
    if (runTableScript(database, name, tableSuffix, kStopAtFailure) == 0) return 0;
    errors().add(ERROR, kMessageScriptFailed);
    return -1;
}

// An UPDATE of every row of "corporate0" setting column to value: 0, or -1 on a negative
// status.
int setCorporateColumn(Database& database, const char* column, const String& value) {
    database.newUpdate();
    database.update(kCorporateTable);
    database.setValue(column, value);
    database.execute();
    return database.status() < 0 ? -1 : 0;
}

// Opens the restored corporate and makes this run's user its super user: the corporate, or
// null.
Corporate openRestoredCorporate(Database& database) {
    // open puts the values back into the database it releases first: pass copies.
    const String host = database.host(), server = database.server(), directory = database.directory();
    const String name = database.databaseName(), user = database.userName(), password = database.password();
    const Corporate corporate = Corporate_proxy::open(host, server, directory, name, user, password, kTrusted);
    if (corporate.isNull()) return corporate;
    if (corporate.get()->ensureSuperUser(String(ZQ_Host::userName())).isNull()) return Corporate();
    // The link found may be one the administrator keeps for activation on request (use 0 or
    // 1): this run's own context takes the role all the same, or the corporate's lists would
    // refuse it. The stored link keeps its use.
    if (theCurrentClient()->activate(corporate.get()->securityLevel(), Role_proxy::superUserName()) != 0)
        return Corporate();
    return corporate;
}

}  // namespace

String dumpDirectoryOf(const String& repositoryDir) {
    return repositoryDir / String(kDumpDirectory);
}

int checkDumpDirectory(const String& repositoryDir) {
    const String dumpDir = dumpDirectoryOf(repositoryDir);
    if (exists(dumpDir)) return 0;
    errors().add(ERROR, kMessageNoDumpDirectory) << dumpDir;
    return -1;
}

Corporate restoreCorporate(const String& repositoryDir, int existingDatabase) {
    Messenger::report(Message::info(kMessageRestoringCorporate));
    if (checkDumpDirectory(repositoryDir) != 0) return Corporate();
    const String dumpDir = dumpDirectoryOf(repositoryDir);
    Database& database = theDatabase();
    if (recreateCorporateTables(database, existingDatabase) != 0) return Corporate();
    if (restoreCorporateTables(dumpDir) != 0) return Corporate();
    if (updateCorporateRow(database, repositoryDir) != 0) return Corporate();
    const Corporate corporate = openRestoredCorporate(database);
    // Two 6.1 projects of one 7.1 name are named both, beside the project list's refusal of
    // the second (112092), which may have ended the opening already.
    if (checkProjectNames() != 0) return Corporate();
    return corporate;
}

int recreateCorporateTables(Database& database, int existingDatabase) {
    SSADbHandler* handler = SSADbHandler::of(database);
    if (existingDatabase == 0) {
        Messenger::report(Message::info(kMessageCreatingDatabase));
        if (handler->createDatabase() != 0) return -1;
    } else {
        if (handler->connect() != 0) return -1;
        if (dropTables(database, kCorporateDropScript, kCorporateTables) != 0) return -1;
    }
    DbTransaction scope(database);
    if (scope.status() != 0) return -1;
    if (createTables(database, kCorporateCreateScript, kCorporateTables) != 0) return -1;
    return scope.commit(kCloseTransaction);
}

int updateCorporateRow(Database& database, const String& repositoryDir) {
    const String directory = withoutTrailingSeparators(repositoryDir);
    // Names compare exactly here: the name given is the entry's stored name.
    const String name = fileOf(directory);
    DbTransaction scope(database);
    if (scope.status() != 0) return -1;
    String absolute = directory;
    makeAbsolute(absolute);
    if (setCorporateColumn(database, "c_directory", directoryOf(absolute)) != 0) return -1;
    if (!name.isEmpty() && setCorporateColumn(database, "c_name", name) != 0) return -1;
    return scope.commit(kCloseTransaction);
}

int convertProject(const String& repositoryDir, const Project& project, int existingDatabase) {
    if (refusedNull(project)) return -1;
    Project_proxy* proxy = project.get();
    const String name = proxy->name();
    Messenger::report(Message::info(kMessageConvertingProject) << name);
    // A project without its row would read the corporate's dump directory as its own.
    if (proxy->stateWord() != ORB_proxy::kPresent) return -1;
    const String ownDirectory = proxy->directory().path();
    const String dumpDir = repositoryDir / fileOf(ownDirectory) / String(kDumpDirectory);
    if (!exists(dumpDir)) {
        errors().add(ERROR, kMessageNoProjectDumpDirectory) << name << repositoryDir;
        return -1;
    }
    if (!exists(ownDirectory)) {
        errors().add(ERROR, kMessageNoProjectDirectory) << name;
        return -1;
    }
    const int tableSuffix = proxy->TableOwner::tableId();
    Database& database = theDatabase();
    if (existingDatabase != 0 && dropTables(database, kProjectDropScript, tableSuffix) != 0) return -1;
    DbTransaction scope(database);
    if (scope.status() != 0) return -1;
    if (createTables(database, kProjectCreateScript, tableSuffix) != 0) return -1;
    if (scope.commit(kCloseTransaction) != 0) return -1;
    // The pass's scope nests in this one, which ends after it: a failing table's rows since
    // its last commit are rolled back then.
    return restoreProjectTables(dumpDir, tableSuffix);
}
