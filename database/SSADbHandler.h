// SSADbHandler: the database handler of the embedded-SQL engine binding.
//
// It ties a Database (database/Database.h) to the embedded-SQL client of platform/esql: it
// opens and releases the one engine connection of the process, classifies the SQLCODE left
// by every client call and turns engine errors into ERROR messages on the error stack, and
// makes the engine's own queries (SSAQuery, database/SSAQuery.h) for the database's query
// list. Transactions start, commit and roll back through the database's own statement path
// ("COMMIT WORK", "ROLLBACK WORK"), as DatabaseHandler does.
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

    // Opens the engine connection for this handler's database and makes it the connected
    // database. Status word 0 first. An empty database name: ERROR 110002, status -1. A
    // database already connected (this one or another): ERROR 110003 with the database name,
    // status -1. An engine refusal: the engine's message, then ERROR 110004 with the database
    // name, status the SQLCODE, nothing connected. When ZQ_dbtracesql is above 0 the SQL
    // trace "ssa.trace" is opened (a failed open prints and clears the error stack and the
    // connection goes on untraced) and gets the connection entry. 0 or -1.
    int connect();
    // Releases the connection when this handler's database is the connected one: an open
    // transaction is rolled back, then "ROLLBACK WORK RELEASE" ends the connection (a failure
    // pushes the engine's message and ERROR 110032 with that text, status the SQLCODE, and
    // the release goes on), the trace gets the disconnection entry and is closed, and the
    // communication area is released. Nothing connected: 0. Another database connected:
    // ERROR 110006 with this database's name, status -1. The error stack's mark is set to
    // its size on entry; answers -1 when the stack grew, else 0.
    int disconnect() override;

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
    // The database's password, unscrambled when it is held scrambled.
    String plainPassword() const;
    // Opens the SQL trace when ZQ_dbtracesql asks for it and writes the connection entry.
    void openTrace();
};
