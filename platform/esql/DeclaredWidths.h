// The declared width of short text columns, held on write. SQLite stores a text of any
// length in a VARCHAR(254) column, while the engine never holds more than the width: a write
// of a longer text must fail and store nothing rather than lose the tail on every later
// read. A value is too long when it has more than n bytes as the column stores it (a number
// as its text).
//
// The connection knows the declared widths of every user table. A single-row INSERT whose
// values are parameters, NULL or literals is checked by the client itself before SQLite runs
// it, from the values it binds (StatementWidths). Every other write goes through temporary
// triggers that abort the statement, on tables with CHAR(n) or VARCHAR(n) columns: one for
// INSERT on every such table, put in place once a statement that inserts otherwise runs, and
// one for UPDATE on a table, put in place before the first statement that may update it runs
// (on every such table, before a statement that may update anywhere). When the schema has
// triggers of its own, which may write anywhere, both are in place on every table from the
// start. Creating a trigger costs about as much as creating a table, and most tables are
// never updated. Temporary triggers live with the connection only, so the database file
// carries nothing of them; they are dropped with their table, and each refresh reads which
// of them are in place.
#pragma once

#include "platform/esql/Descriptor.h"

#include <cstddef>
#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;

namespace esql {

class StatementText;

// The message a width trigger aborts with begins with this text, followed by the item of
// SQL_STRING_TOO_LONG ("table.column holds at most n bytes").
extern const char kWidthExceededPrefix[];

// What the client checks of one prepared statement: the values of its width columns, in the
// order of the table's columns, so that the first column too long is the one reported.
struct StatementWidths {
    struct Check {
        int parameter;       // the value's parameter (from 1), or 0 for a text in the statement
        size_t textBytes;    // parameter 0: the bytes of that text
        long width;
        std::string item;    // "table.column holds at most n bytes"
    };

    uint64_t generation = 0;    // of the widths it was learnt from; 0 before it was
    bool needsTriggers = false;  // it may insert in a way the client cannot check
    std::vector<Check> checks;
    // The tables it may update, by name in lower case, whose UPDATE triggers it needs.
    std::vector<std::string> updated;
    bool updatesAnywhere = false;  // it may update any table
};

class DeclaredWidths {
public:
    DeclaredWidths() = default;
    DeclaredWidths(const DeclaredWidths&) = delete;
    DeclaredWidths& operator=(const DeclaredWidths&) = delete;
    // Finalizes the statements it keeps; before the connection closes.
    void close();

    // Makes the widths known and the triggers match the current layout of every user table:
    // new tables and tables whose definition changed are read (again) and lose the triggers
    // of their earlier layout, tables that are gone are forgotten, and the triggers that
    // must be in place from the start are put there. Runs inside a savepoint, so within an
    // open transaction the triggers become part of it. Answers SQLite's result code.
    int refresh(sqlite3* db);
    // Forgets every table, so that the next refresh reads them all again (after a transaction
    // that held new triggers failed to commit).
    void forget();
    // The open transaction was committed, or rolled back (taking the triggers put in place
    // during it with it).
    void committed();
    void rolledBack();
    // Whether a refresh must run before the next statement: after forget, or after a rollback
    // took triggers back, what is in place is read again.
    bool stale() const { return stale_; }

    // Learns what the client checks of `statement` (tokenized with `scratch`).
    void learn(sqlite3* db, sqlite3_stmt* statement, StatementText& scratch, StatementWidths& widths);
    // Whether `widths` were learnt from the widths as they are now.
    bool current(const StatementWidths& widths) const { return widths.generation == generation_; }
    // Puts the INSERT triggers in place where they are not; answers SQLite's result code.
    int holdInserts(sqlite3* db);
    bool insertsHeld() const { return insertsHeld_; }
    // Puts in place the UPDATE triggers of the tables `widths` may update, where they are
    // not; answers SQLite's result code.
    int holdUpdates(sqlite3* db, const StatementWidths& widths);

    // The check that fails for the values a statement bound (by parameter, from 0), or null.
    const StatementWidths::Check* firstTooLong(const StatementWidths& widths,
                                               const std::vector<BoundValue>& values,
                                               sqlite3* db);

private:
    struct Column {
        std::string name;
        std::string folded;  // the name in lower case
        long width;          // 0 for a column of no declared width
        bool hasDefault;
        std::string item;    // width columns: the item of their error
    };
    struct Table {
        std::string name;
        std::string definition;
        std::vector<Column> columns;
        bool hasWidths = false;
        bool insertHeld = false;  // its INSERT trigger is in place
        bool updateHeld = false;  // its UPDATE trigger is in place
    };

    static std::string caseOfColumns(const Table& table, bool onUpdate);
    static std::string triggerName(const Table& table, bool onUpdate);
    static void learnUpdates(const StatementText& scratch, StatementWidths& widths);
    static int create(sqlite3* db, const Table& table, bool onUpdate);
    static int readTable(sqlite3* db, Table& table);
    static int readTriggersInPlace(sqlite3* db, std::set<std::string>& inPlace);
    int settle(sqlite3* db, Table& table, bool fresh, bool inserts, bool updates, bool& placed);
    int placeAll(sqlite3* db, const std::vector<Table*>& tables, bool onUpdate);
    bool shadowedByTemporary(sqlite3* db, const std::string& table);
    bool textBytes(const BoundValue& value, sqlite3* db, size_t& bytes);

    // The tables by name in lower case.
    std::map<std::string, Table> tables_;
    uint64_t generation_ = 1;
    bool insertsHeld_ = false;
    // Whether the INSERT triggers came with the open transaction.
    bool insertsPending_ = false;
    // Whether any trigger was put in place in the open transaction.
    bool placedPending_ = false;
    bool stale_ = false;
    sqlite3_stmt* realText_ = nullptr;
    sqlite3_stmt* temporaryTable_ = nullptr;
};

}  // namespace esql
