// The declared width of short text columns, held on write. SQLite stores a text of any
// length in a VARCHAR(254) column, while the engine never holds more than the width: a write
// of a longer text must fail and store nothing rather than lose the tail on every later
// read. For every table with CHAR(n) or VARCHAR(n) columns the connection keeps two
// temporary triggers (one for INSERT, one for UPDATE) that abort the statement when a value
// has more than n bytes. Temporary triggers live with the connection only, so the database
// file carries nothing of them; they are dropped with their table.
#pragma once

#include <map>
#include <string>

struct sqlite3;

namespace esql {

// The message a width trigger aborts with begins with this text, followed by the item of
// SQL_STRING_TOO_LONG ("table.column holds at most n bytes").
extern const char kWidthExceededPrefix[];

class DeclaredWidths {
public:
    // Makes the checks of every user table match its current layout: new tables and tables
    // whose definition changed get their checks (again), and tables that are gone are
    // forgotten. Runs inside a savepoint, so within an open transaction the checks become
    // part of it. Answers SQLite's result code.
    int refresh(sqlite3* db);
    // Forgets every table, so that the next refresh installs all checks again (after a
    // transaction that held new checks failed to commit).
    void forget();

private:
    int install(sqlite3* db, const std::string& table);

    // The definition text of every table whose checks are in place.
    std::map<std::string, std::string> checkedTables_;
};

}  // namespace esql
