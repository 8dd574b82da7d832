// Database: the process's handle on the repository database and the builder of every SQL
// statement the program sends.
//
// A Database holds the connection parameters (filled by the database tool options), a status
// word, the statement being built (the current query) and the list of queries not yet
// finished. Callers start a statement of a kind (newSelect, newInsert, ...), add result
// columns, values, tables, conditions and an ordering (each forwards to the current Query,
// database/Query.h) and run it with execute, or read it row by row with fetch:
//
//     Database& db = theDatabase();
//     db.newSelect();
//     db.select("c_name", &name, "p");
//     db.from("corporate0", "p");
//     db.where("p.c_id = ", id);
//     while (db.fetch() == 0) { ... }
//     if (db.status() != 100) { ... failure, the cause is on the error stack ... }
//
// The engine-specific half is the DatabaseHandler (database/DatabaseHandler.h) made for each
// Database by the installed handler maker. A Database also runs SQL scripts (statements
// separated by ';') and brackets work in transactions.
//
// The status word: 0 after success; -1 after a failure of this layer; otherwise the engine's
// last result as classified by the handler (100 no row, a negative engine code, -60 skipped).
// After execute or fetch answers -1 it is never 0. While it is -60 (skipped), execute and fetch
// send nothing, remove their query and answer -1.
//
// One thread. The global database, its queries and the connected-database pointer are
// unguarded.
#pragma once

#include "base/String.h"
#include "database/Query.h"
#include "database/QueryList.h"

#include <cstdint>

class DatabaseHandler;
class DatabaseObject;
class Message;

class Database {
public:
    // The status word of a skipped database.
    static constexpr std::int32_t kSkipped = -60;
    // The status word of a SELECT that found no (further) row.
    static constexpr std::int32_t kNoRow = 100;

    // Host, server, database name and user name empty, directory ".", password empty,
    // crypted flag 1; an empty query list; the own handler made by newDbHandler, which is also
    // the active handler.
    Database();
    // As the default constructor, then the six texts; crypted flag 1.
    Database(const String& host, const String& server, const String& directory,
             const String& databaseName, const String& userName, const String& password);
    // Copies the six texts and the crypted flag and makes its own handler and an empty query
    // list; the active handler is the new own handler when the other's active handler was its
    // own one, else the other's active handler. Status, transaction state and queries are not
    // copied.
    Database(const Database& other);
    // Copies the six texts, the crypted flag and the active handler by the copy constructor's
    // rule; nothing else changes.
    Database& operator=(const Database& other);
    // Disconnects first when this is the connected database, then deletes every unfinished
    // query and the own handler.
    ~Database();

    // ---- connection parameters ----
    const String& host() const { return host_; }
    const String& server() const { return server_; }
    const String& directory() const { return directory_; }
    const String& databaseName() const { return databaseName_; }
    const String& userName() const { return userName_; }
    const String& password() const { return password_; }
    // 1 when the password is held in scrambled form.
    int crypted() const { return crypted_; }
    void setHost(const String& host) { host_ = host; }
    void setServer(const String& server) { server_ = server; }
    void setDirectory(const String& directory) { directory_ = directory; }
    void setDatabaseName(const String& name) { databaseName_ = name; }
    void setUserName(const String& name) { userName_ = name; }
    void setPassword(const String& password, int crypted);
    // Writable access for the option parser, which stores into the parameters directly.
    String& hostField() { return host_; }
    String& serverField() { return server_; }
    String& directoryField() { return directory_; }
    String& databaseNameField() { return databaseName_; }

    // ---- state ----
    std::int32_t status() const { return status_; }
    void setStatus(std::int32_t status) { status_ = status; }
    bool isSkipped() const { return status_ == kSkipped; }
    int inTransaction() const { return inTransaction_; }
    // 1 between beginTransaction and the first statement sent in that transaction.
    int transactionPending() const { return pending_; }
    // The lock mode recorded by beginTransaction (0 unless ZQ_dblockmode is 1).
    int lockMode() const { return lockMode_; }
    // The statement that the building operations extend, or null.
    Query* currentQuery() const { return current_; }
    QueryList& queries() { return queries_; }

    // ---- handler and connection ----
    // The handler used for every engine call (the own one unless setHandler replaced it).
    DatabaseHandler* handler() const { return activeHandler_; }
    DatabaseHandler* ownHandler() const { return ownHandler_; }
    // Replaces the active handler (not owned; null: none).
    void setHandler(DatabaseHandler* handler) { activeHandler_ = handler; }
    // The status word becomes the active handler's checkError (0 without one); answers it.
    int checkError();
    // The connected database's checkError; without a connected database, ERROR 110001 and -1.
    static int check();
    // Hands message to the active handler's report (nothing without a handler).
    void report(const Message& message);
    // The database that holds the engine connection, or null. The engine binding's connect
    // sets it and its disconnect clears it.
    static Database* connected();
    static void setConnected(Database* database);

    // ---- starting a statement: each makes the new query the current one and answers it
    // (null when the database has no handler; the current query is then none) ----
    Query* newSelect();
    Query* newSelectDistinct();
    Query* newInsert();
    Query* newUpdate();
    Query* newDelete();
    // A literal statement whose first text piece is text.
    Query* newStatement(const String& text);

    // ---- building the current statement (ignored when there is none) ----
    // Each forwards to the current Query's member of the same name and arguments: Query's
    // overloads say which result variables, values and condition values are taken, and how.
    void appendText(const char* text);
    void appendText(int number);

    template <class Target>
    void select(const char* column, Target* target, const char* qualifier = nullptr) {
        if (current_ != nullptr) current_->select(column, target, qualifier);
    }

    // Every field of row as a result column bound to that field (row.addSelect); the row
    // must outlive the query.
    void selectRow(DatabaseObject& row, const char* qualifier = nullptr);

    void from(const char* table, const char* alias = nullptr);
    void insertInto(const char* table);
    void update(const char* table);
    void deleteFrom(const char* table);

    template <class Value>
    void insertValue(const char* column, const Value& value) {
        if (current_ != nullptr) current_->insertValue(column, value);
    }
    template <class T>
    void setValue(const char* column, const T& value) { insertValue(column, value); }
    // Every field of row as a column value of the INSERT (updateRow: as a SET value of the
    // UPDATE), by the field's type.
    void insertRow(const DatabaseObject& row);
    void updateRow(const DatabaseObject& row);

    void where(const char* text);
    template <class Value>
    void where(const char* text, const Value& value) {
        if (current_ != nullptr) current_->where(text, value);
    }

    void orderBy(const char* text);

    // ---- running ----
    // Runs the query (default: the current one) and removes it. 0 when the status word is
    // then 0, else -1. No query: ERROR 110021, status -1. A SELECT reads one row into its
    // variables; no row gives -1 with status 100 and no message.
    int execute(Query* query = nullptr);
    // One INSERT of every field of row into table: what newInsert, insertRow, insertInto and
    // execute do, with the same result, status word, messages and current query afterwards.
    // The handler may run it in a statement kept prepared between rows of the same columns
    // (DatabaseHandler::insertRow); while the SQL trace is open every row goes as a query, so
    // that the trace shows each statement.
    int insertRowInto(const DatabaseObject& row, const String& table);
    // Reads the next row of a SELECT (default: the current one) into its variables: 0 per
    // row; -1 at the end (status 100) or on failure, and the query is then removed. No
    // query: ERROR 110021, status -1.
    int fetch(Query* query = nullptr);
    // Removes the query (default: the current one) without running it; answers 0.
    int dropQuery(Query* query = nullptr);
    // Runs every statement of a script: the text is split at each ';' (nothing inside a
    // statement is interpreted, quotes and comments included), leading white space of each
    // statement is skipped and empty statements are left out. A statement that fails with a
    // negative status makes the result -1 and, unless continueOnFailure is set, ends the
    // script. Answers 0 or -1.
    int runScript(const String& text, int continueOnFailure);
    // Expands the SQL template name.extension with databaseName and tableName both set to
    // value and runs it as a script (stops at the first failing statement). Answers 0 or -1;
    // the status is -1 when the template was not found or did not expand.
    int runTemplate(const String& name, const String& extension, const String& value);

    // ---- transactions (only on the connected database; otherwise ERROR 110001, -1) ----
    // Marks a transaction begun; nothing is sent until its first statement. Already in a
    // transaction: ERROR 110023, status -1.
    int beginTransaction(int lockMode);
    // Called before every statement: the first statement after beginTransaction first has
    // the handler start the transaction. 0 or -1.
    int openTransaction();
    // Ends the transaction: a transaction with no statement sent ends without an engine
    // call; otherwise every unfinished query is deleted and the handler commits (rolls back).
    // When the handler's commit fails, the handler rolls the engine's transaction back before
    // commit answers -1, so that nothing of it survives into the next transaction; the status
    // word stays the failed commit's (-1 when the handler left it 0). Not in a transaction: ERROR 110024 (110025), status -1.
    int commit();
    int rollback();

private:
    void makeOwnHandler(const Database* source);
    Query* start(int kind);
    void removeQuery(Query* query);
    Query* queryToRun(Query* query);
    void forgetRemovedCurrent();
    int insertByQuery(const DatabaseObject& row, const String& table);
    int failInsert(const DatabaseObject& row, const String& table);
    int endTransaction(bool commitWork);
    void abandonFailedCommit();

    String host_;
    String server_;
    String directory_;
    String databaseName_;
    String userName_;
    String password_;
    int crypted_ = 1;
    std::int32_t status_ = 0;
    Query* current_ = nullptr;
    QueryList queries_;
    int inTransaction_ = 0;
    int pending_ = 0;
    int lockMode_ = 0;
    DatabaseHandler* ownHandler_ = nullptr;
    DatabaseHandler* activeHandler_ = nullptr;
};

// The process-wide Database, made on first use with the default constructor and never
// destroyed (a process that ends while connected leaves the open transaction to the
// engine). Every part of the program that speaks of the global database means this one.
Database& theDatabase();
