// The width checks of short text columns: reading the declared widths of a table and the
// temporary triggers that hold its columns to them.
#include "platform/esql/DeclaredWidths.h"

#include <sqlite3.h>

#include <cctype>
#include <cstdlib>
#include <vector>

namespace esql {

const char kWidthExceededPrefix[] = "declared width exceeded: ";

namespace {

constexpr char kSavepoint[] = "SAVEPOINT esql_widths";
constexpr char kRelease[] = "RELEASE esql_widths";
constexpr char kRollbackToSavepoint[] = "ROLLBACK TO esql_widths";
// The user tables: neither SQLite's own nor the engine's system tables.
constexpr char kUserTables[] =
    "SELECT name, sql FROM main.sqlite_master WHERE type = 'table'"
    " AND name NOT LIKE 'sqlite\\_%' ESCAPE '\\' AND name NOT LIKE 'esql\\_%' ESCAPE '\\'";
constexpr char kInsertTriggerPrefix[] = "esql_width_insert_";
constexpr char kUpdateTriggerPrefix[] = "esql_width_update_";
// Where PRAGMA table_info reports a column's name and declared type.
constexpr int kInfoName = 1;
constexpr int kInfoType = 2;

struct WidthColumn {
    std::string name;
    long width;
};

// `text` between `quote` characters, each `quote` inside it doubled.
std::string quoted(const std::string& text, char quote) {
    std::string result(1, quote);
    for (char c : text) {
        result += c;
        if (c == quote) result += quote;
    }
    return result + quote;
}

std::string identifier(const std::string& name) { return quoted(name, '"'); }

std::string text(const unsigned char* value) {
    return value ? reinterpret_cast<const char*>(value) : "";
}

// The n of a declared CHAR(n) or VARCHAR(n) type, or 0 for any other type (LONG VARCHAR,
// TEXT, numbers, binaries).
long declaredWidth(const std::string& type) {
    std::string folded;
    for (char c : type) folded += char(std::toupper(static_cast<unsigned char>(c)));
    if (folded.find("CHAR") == std::string::npos || folded.find("LONG") != std::string::npos) return 0;
    size_t open = folded.find('(');
    if (open == std::string::npos) return 0;
    char* end = nullptr;
    long width = std::strtol(folded.c_str() + open + 1, &end, 10);
    while (end && *end == ' ') ++end;
    return end && *end == ')' && width > 0 ? width : 0;
}

int readWidthColumns(sqlite3* db, const std::string& table, std::vector<WidthColumn>& columns) {
    sqlite3_stmt* info = nullptr;
    const std::string pragma = "PRAGMA main.table_info(" + identifier(table) + ")";
    int rc = sqlite3_prepare_v2(db, pragma.c_str(), -1, &info, nullptr);
    if (rc != SQLITE_OK) return rc;
    while ((rc = sqlite3_step(info)) == SQLITE_ROW) {
        long width = declaredWidth(text(sqlite3_column_text(info, kInfoType)));
        if (width > 0) columns.push_back({text(sqlite3_column_text(info, kInfoName)), width});
    }
    sqlite3_finalize(info);
    return rc == SQLITE_DONE ? SQLITE_OK : rc;
}

// "WHEN <value too long> THEN RAISE(ABORT, '...')" for every column; with onUpdate only
// for a value that the statement changes, so that a row stored before the check can still
// be updated in its other columns.
std::string caseOfColumns(const std::string& table, const std::vector<WidthColumn>& columns,
                          bool onUpdate) {
    std::string cases = "SELECT CASE";
    for (const WidthColumn& column : columns) {
        const std::string value = "NEW." + identifier(column.name);
        const std::string message = kWidthExceededPrefix + table + "." + column.name +
                                    " holds at most " + std::to_string(column.width) + " bytes";
        cases += " WHEN ";
        if (onUpdate) cases += value + " IS NOT OLD." + identifier(column.name) + " AND ";
        cases += "length(CAST(" + value + " AS BLOB)) > " + std::to_string(column.width) +
                 " THEN RAISE(ABORT, " + quoted(message, '\'') + ")";
    }
    return cases + " END;";
}

int execute(sqlite3* db, const std::string& sql) {
    return sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr);
}

}  // namespace

int DeclaredWidths::install(sqlite3* db, const std::string& table) {
    const std::string insertTrigger = "temp." + identifier(kInsertTriggerPrefix + table);
    const std::string updateTrigger = "temp." + identifier(kUpdateTriggerPrefix + table);
    int rc = execute(db, "DROP TRIGGER IF EXISTS " + insertTrigger);
    if (rc == SQLITE_OK) rc = execute(db, "DROP TRIGGER IF EXISTS " + updateTrigger);
    std::vector<WidthColumn> columns;
    if (rc == SQLITE_OK) rc = readWidthColumns(db, table, columns);
    if (rc != SQLITE_OK || columns.empty()) return rc;

    const std::string target = " ON main." + identifier(table) + " BEGIN ";
    rc = execute(db, "CREATE TEMP TRIGGER " + identifier(kInsertTriggerPrefix + table) +
                         " BEFORE INSERT" + target + caseOfColumns(table, columns, false) + " END");
    if (rc != SQLITE_OK) return rc;
    std::string updated;
    for (const WidthColumn& column : columns) updated += (updated.empty() ? "" : ", ") + identifier(column.name);
    return execute(db, "CREATE TEMP TRIGGER " + identifier(kUpdateTriggerPrefix + table) +
                           " BEFORE UPDATE OF " + updated + target +
                           caseOfColumns(table, columns, true) + " END");
}

int DeclaredWidths::refresh(sqlite3* db) {
    int rc = execute(db, kSavepoint);
    if (rc != SQLITE_OK) return rc;
    std::map<std::string, std::string> current;
    sqlite3_stmt* tables = nullptr;
    rc = sqlite3_prepare_v2(db, kUserTables, -1, &tables, nullptr);
    if (rc == SQLITE_OK) {
        while ((rc = sqlite3_step(tables)) == SQLITE_ROW)
            current[text(sqlite3_column_text(tables, 0))] = text(sqlite3_column_text(tables, 1));
        if (rc == SQLITE_DONE) rc = SQLITE_OK;
    }
    sqlite3_finalize(tables);
    for (auto it = current.begin(); rc == SQLITE_OK && it != current.end(); ++it) {
        auto known = checkedTables_.find(it->first);
        if (known == checkedTables_.end() || known->second != it->second) rc = install(db, it->first);
    }
    if (rc != SQLITE_OK) {
        execute(db, kRollbackToSavepoint);
        execute(db, kRelease);
        return rc;
    }
    rc = execute(db, kRelease);
    if (rc == SQLITE_OK) checkedTables_ = std::move(current);
    return rc;
}

void DeclaredWidths::forget() { checkedTables_.clear(); }

}  // namespace esql
