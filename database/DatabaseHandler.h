// DatabaseHandler: the engine-specific half of a Database.
//
// A Database (database/Database.h) sends nothing to an engine itself: its handler classifies
// the engine's result after each engine call, reports engine messages, makes the engine's own
// kind of query, starts, commits and rolls back transactions through the database's own
// statement path, and releases the connection. The engine binding derives its handler from
// this class and installs a maker with setDbHandlerMaker; every Database made afterwards owns
// a handler made by it (newDbHandler).
//
// A handler belongs to one Database and never outlives it.
#pragma once

class Database;
class DatabaseObject;
class Message;
class Query;
class String;

class DatabaseHandler {
public:
    explicit DatabaseHandler(Database& database) : database_(&database) {}
    DatabaseHandler(const DatabaseHandler&) = delete;
    DatabaseHandler& operator=(const DatabaseHandler&) = delete;
    virtual ~DatabaseHandler();

    // Reads the engine's result of the last engine call, reports an engine error through
    // report, and answers the classified code: 0 success, 100 no row, else the engine's code.
    virtual int checkError() = 0;

    // A message of severity MESSAGE or WARNING is written to the log stream (std::clog) as
    // "(DBMS): [", the number in six digits with leading zeros, "]: ", the text and a
    // newline; any other message is pushed on the error stack.
    virtual void report(const Message& message);

    // A new query of the kind (QueryKind) for this handler's database; the caller owns it.
    virtual Query* newQuery(int kind) = 0;
    // Whether query, a query its list is done with, may be recycled (Query::recycle) and
    // handed out again as this handler's new query instead of one made by newQuery. This base:
    // never.
    virtual bool reusesQuery(const Query& query) const;

    // The answer of insertRow when the handler leaves the row to a query.
    static constexpr int kRowLeftToQuery = 1;
    // Runs the INSERT of every field of row into table that the database's newInsert,
    // insertRow, insertInto and execute would run, with the same engine result, status word
    // and engine message, in a statement the handler may keep prepared for the next row of
    // the same columns: 0, or -1 after the failing client call was checked (Database::check).
    // Called by Database::insertRowInto with the transaction open; kRowLeftToQuery, having
    // sent nothing, when the handler cannot run this row so. This base: always that.
    virtual int insertRow(const DatabaseObject& row, const String& table);

    // The start of a transaction, run before its first statement: commit().
    virtual int openTransaction();
    // "COMMIT WORK" ("ROLLBACK WORK") sent as a literal statement through the database's
    // newStatement and execute: 0 or -1.
    virtual int commit();
    virtual int rollback();

    // Releases the engine connection of this handler's database when it is the connected
    // one: 0 or -1. This base only forgets the connected database.
    virtual int disconnect();

    Database& database() const { return *database_; }

private:
    Database* database_;
};

// Makes the engine binding's handler for a database; the database owns the result.
using DbHandlerMaker = DatabaseHandler* (*)(Database& database);

// Installs maker (null: none) as the maker of every handler made from now on, and answers
// the one installed before. The engine binding installs its maker before the first Database
// is made (the global one is made on first use).
DbHandlerMaker setDbHandlerMaker(DbHandlerMaker maker);

// A new handler for database from the installed maker, or null when none is installed.
DatabaseHandler* newDbHandler(Database& database);
