// SSADbHandler: the database handler of the embedded-SQL engine binding.
//
// It ties a Database (database/Database.h) to the embedded-SQL client of platform/esql: it
// opens and releases the one engine connection of the process, classifies the SQLCODE left
// by every client call and turns engine errors into ERROR messages on the error stack, and
// makes the engine's own queries (SSAQuery, database/SSAQuery.h) for the database's query
// list. Transactions start, commit and roll back through the database's own statement path
// ("COMMIT WORK", "ROLLBACK WORK"), as DatabaseHandler does.
//
// It also makes and erases database files with the engine's tools dbinit and dberase
// (database/EngineTools.h), and runs the hook templates "db_connect" (after a connect),
// "db_disconnect" (after the release) and "db_create" (on a new database), each with the
// variables databaseName, databaseUser, databaseServer, databaseHost and databaseDirectory
// (database/DatabaseTemplate.h). An installation provides all three hooks; a missing one
// makes its operation fail.
//
// A database name is a plain file name: not empty, without '/', '\' and "..". Every
// operation that turns it into a path refuses any other name with ERROR 110042.
//
// Every Database made after install() owns an SSADbHandler. The communication area of the
// client, the last SQLCODE and the connected-database pointer are process-wide: one
// connection exists per process. One thread.
//
// Classification of a client call's SQLCODE (checkError): 100 (no row) is answered as 100
// and reports nothing; 0, 101 (a value was cut to fit) and -96 count as success (0); any
// other code is reported as an ERROR whose number is the code's absolute value and whose
// text is the engine's own text, and is answered as it is.
#pragma once

#include "database/DatabaseHandler.h"

#include <cstdint>
#include <string>

class Database;
class Query;
class String;
struct SQLCA;

class SSADbHandler : public DatabaseHandler {
public:
    // The user every connection is made as.
    static constexpr const char* kUser = "DBA";
    // The extension of a database file in its directory.
    static constexpr const char* kDatabaseExtension = "db";

    explicit SSADbHandler(Database& database);
    ~SSADbHandler() override;

    // The maker installed by install(): a new SSADbHandler for database, owned by it.
    static DatabaseHandler* newDbHandler(Database& database);
    // Installs newDbHandler as the maker of every database handler made from now on. The
    // program calls it before its first use of the global database; linking this binding
    // also installs it during static initialisation. Calling it again changes nothing.
    static void install();
    // The active handler of database when it is an SSADbHandler, else null.
    static SSADbHandler* of(Database& database);

    // Reads the SQLCODE of the last client call into the last SQLCODE and classifies it (see
    // the file comment). An error is handed to the database's report, which pushes it.
    int checkError() override;
    // A new SSAQuery of the kind (QueryKind); the caller owns it.
    Query* newQuery(int kind) override;
    // A query made by newQuery (an SSAQuery) is reused.
    bool reusesQuery(const Query& query) const override;
    // The row's INSERT in the statement SSARowInsert keeps prepared (database/SSARowInsert.h).
    int insertRow(const DatabaseObject& row, const String& table) override;

    // Opens the engine connection for this handler's database and makes it the connected
    // database. Status word 0 first. An empty database name: ERROR 110002, status -1; a name
    // that is not a plain file name: ERROR 110042. A database already connected (this one or
    // another): ERROR 110003 with the database name, status -1. A password held scrambled
    // that is no scrambled text: ERROR 11080, then 110004. An engine refusal: the engine's
    // message, then ERROR 110004 with the database name, status the SQLCODE, nothing
    // connected. When ZQ_dbtracesql is above 0 the SQL trace "ssa.trace" is opened (a failed
    // open prints and clears the error stack and the connection goes on untraced) and gets
    // the connection entry. Then the hook "db_connect" runs: when it cannot be loaded or
    // expanded, or (after ERROR 110030 with its file name) one of its statements fails, the
    // database is disconnected again and the status is -1. 0 or -1.
    int connect();
    // Releases the connection when this handler's database is the connected one: an open
    // transaction is rolled back, then "ROLLBACK WORK RELEASE" ends the connection (a failure
    // pushes the engine's message and ERROR 110032 with that text, status the SQLCODE, and
    // the release goes on), the hook "db_disconnect" runs (its statements find no
    // connection; a failing one adds ERROR 110030 with the file name), the trace gets the
    // disconnection entry and is closed, and the communication area is released. Nothing
    // connected: 0. Another database connected: ERROR 110006 with this database's name,
    // status -1. The error stack's mark is set to its size on entry; answers -1 when the
    // stack grew (the hook's load errors included), else 0. The connection is released
    // either way.
    int disconnect() override;

    // Makes the database file and leaves this database connected to it, with the DBA
    // password the database holds. Status word 0 first; each refusal below sets it to -1:
    //   a database connected: ERROR 110010 (database name); a remote host: 110013; an empty
    //   database name: 110007, a name that is not a plain file name: 110042; the directory
    //   ".": 110011; a directory that does not exist: 110012 (directory) - a failing check
    //   leaves its SYSERR on the stack and creation goes on; a password held scrambled that
    //   is no scrambled text, or too long to scramble: the scrambler's message.
    // Then dbinit makes the file (pages of 4096 bytes, its log "<name>.log" beside it); a
    // failure: ERROR 110015 (database file, command line). The database is connected with
    // the initial DBA password (EngineTools::initialPassword), the caller's password is set
    // with GRANT CONNECT (sent directly, never traced), the PUBLIC option Isolation_level
    // becomes 1, and the hook "db_create" runs. When any step after dbinit fails, the new
    // file is erased again and nothing stays connected: connect's messages; the engine's
    // message and ERROR 110039 (GRANT) or 110040 (option), the status the SQLCODE; or for the
    // hook 110030 (file name, when a statement failed) and 110031 (database name), status
    // -1. Afterwards the database holds the caller's password in scrambled form. 0 or -1.
    int createDatabase();
    // Deletes the database file with dberase, disconnecting first when this database is
    // the connected one (a failing disconnect answers -1 and erases nothing). Status word 0
    // first. A name that is not a plain file name: ERROR 110042, status -1. A failing tool:
    // ERROR 110016 (database file, command line), status -1. 0 or -1.
    int eraseDatabase();

    // The connect string for database with the plain password: UID, PWD, then for the local
    // host ENG (the server name, else the database name) and START "DBENG50 ", for a remote
    // host START "DBCLIENT -x tcpip{DOBROAD=NO;HOST=<host>} ", then the value of
    // ZQ_dboptions as it is (when set), AutoStop=yes, DBN (the database name) and DBF (the
    // database file: directory, name, extension "db"). Every value this code writes is
    // double-quoted with a '"' inside doubled, so that no value can add or change a key.
    // The result holds the password: wipe it after use.
    static std::string connectString(const Database& database, const String& password);
    // Whether host names the local host: the empty name, the local host's name exactly as
    // ZQ_Host gives it (lower case), or "localhost".
    static bool isLocalHost(const String& host);
    // The full path of database's file: directory, database name and extension "db".
    static String databaseFilePath(const Database& database);
    // Whether name can be a database name: not empty, no '/', no '\', no "..".
    static bool isPlainFileName(const String& name);
    // ERROR 110042 (name) when name is not a plain file name: 0, or -1 after the message.
    static int checkName(const String& name);
    // The directory of a new database: ERROR 110011 for ".", the directory a Database holds
    // before one is set; ERROR 110012 (directory) when it does not exist, or with
    // mustBeDirectory when no directory is there (a check that fails for another reason
    // leaves its SYSERR on the stack and answers 0). 0, or -1 after the message.
    static int checkNewDirectory(const String& directory, bool mustBeDirectory = false);

    // The SQLCODE read by the last checkError.
    static std::int32_t lastSqlCode();
    // The process's communication area, passed to every client call.
    static SQLCA& sqlca();
    // The longest short string of the engine, terminator included: a text whose length + 1
    // exceeds it is written as a long text.
    static int maxStringLength();
    // The column text of the nil object identifier.
    static const char* nilObidText();

private:
    // How a hook template run ended.
    enum class HookResult { ran, unusable, statementFailed };

    // The database's password, unscrambled when it is held scrambled.
    String plainPassword() const;
    // Opens the SQL trace when ZQ_dbtracesql asks for it and writes the connection entry.
    void openTrace();
    // Loads, fills and expands the hook template name and runs its statements, stopping at
    // the first failure. fileName receives the template's file name.
    HookResult runHook(const char* name, String& fileName);
    // ERROR 110042 for a database name that is not a plain file name: true when refused.
    bool refusesName();
    // The caller's password of a new database in plain and scrambled form: 0, or -1 with
    // the scrambler's message.
    int callerPassword(String& plain, String& scrambled);
    // GRANT CONNECT of plain to DBA, and the isolation option, on the connection: 0 or -1.
    int grantPassword(const String& plain);
    int setIsolationLevel();
    // Undoes a creation after dbinit: disconnects (its failure does not stop the erase) and
    // erases the new file. The status word keeps status.
    void abandonNewDatabase(std::int32_t status);
    // Runs dberase on the database file: 0 or -1 (ERROR 110016).
    int runErase();
};
