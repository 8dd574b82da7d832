// The width checks of short text columns: the declared widths of the user tables, the
// client's checks of the values of single-row inserts, and the temporary triggers that hold
// every other write to the widths.
#include "platform/esql/DeclaredWidths.h"

#include "platform/esql/StatementText.h"

#include <sqlite3.h>

#include <cctype>
#include <charconv>
#include <cstdlib>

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
// Triggers other than the width triggers: they may insert into any table.
constexpr char kOtherTriggers[] =
    "SELECT (SELECT count(*) FROM main.sqlite_master WHERE type = 'trigger')"
    " + (SELECT count(*) FROM temp.sqlite_master WHERE type = 'trigger'"
    " AND name NOT LIKE 'esql\\_width\\_%' ESCAPE '\\')";
// The width triggers in place.
constexpr char kWidthTriggers[] =
    "SELECT name FROM temp.sqlite_master WHERE type = 'trigger'"
    " AND name LIKE 'esql\\_width\\_%' ESCAPE '\\'";
constexpr char kTemporaryTable[] =
    "SELECT 1 FROM temp.sqlite_master WHERE type = 'table' AND name = ?1 COLLATE NOCASE";
// The text SQLite makes of a real that a text column takes.
constexpr char kRealText[] = "SELECT CAST(?1 AS TEXT)";
constexpr char kMainSchema[] = "main";
// Where PRAGMA table_info reports a column's name, declared type and default.
constexpr int kInfoName = 1;
constexpr int kInfoType = 2;
constexpr int kInfoDefault = 4;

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

// Names of tables and columns compare without regard to ASCII case, as SQLite compares them.
std::string folded(const std::string& name) {
    std::string result = name;
    for (char& c : result) c = char(std::tolower(static_cast<unsigned char>(c)));
    return result;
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

int execute(sqlite3* db, const std::string& sql) {
    return sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr);
}

// Ends the savepoint: kept when rc is SQLITE_OK, otherwise rolled back. Answers rc, or the
// release's result.
int endSavepoint(sqlite3* db, int rc) {
    if (rc == SQLITE_OK) return execute(db, kRelease);
    execute(db, kRollbackToSavepoint);
    execute(db, kRelease);
    return rc;
}

// The number a one-column query answers, 0 when it answers none.
int countOf(sqlite3* db, const char* query, sqlite3_int64& count) {
    sqlite3_stmt* statement = nullptr;
    int rc = sqlite3_prepare_v2(db, query, -1, &statement, nullptr);
    if (rc != SQLITE_OK) return rc;
    rc = sqlite3_step(statement);
    count = rc == SQLITE_ROW ? sqlite3_column_int64(statement, 0) : 0;
    sqlite3_finalize(statement);
    return rc == SQLITE_ROW || rc == SQLITE_DONE ? SQLITE_OK : rc;
}

}  // namespace

int DeclaredWidths::readTable(sqlite3* db, Table& table) {
    sqlite3_stmt* info = nullptr;
    const std::string pragma = "PRAGMA main.table_info(" + identifier(table.name) + ")";
    int rc = sqlite3_prepare_v2(db, pragma.c_str(), -1, &info, nullptr);
    if (rc != SQLITE_OK) return rc;
    while ((rc = sqlite3_step(info)) == SQLITE_ROW) {
        Column column;
        column.name = text(sqlite3_column_text(info, kInfoName));
        column.folded = folded(column.name);
        column.width = declaredWidth(text(sqlite3_column_text(info, kInfoType)));
        column.hasDefault = sqlite3_column_type(info, kInfoDefault) != SQLITE_NULL;
        if (column.width > 0) {
            column.item = table.name + "." + column.name + " holds at most " +
                          std::to_string(column.width) + " bytes";
            table.hasWidths = true;
        }
        table.columns.push_back(std::move(column));
    }
    sqlite3_finalize(info);
    return rc == SQLITE_DONE ? SQLITE_OK : rc;
}

// "WHEN <value too long> THEN RAISE(ABORT, '...')" for every width column; with onUpdate only
// for a value that the statement changes, so that a row stored before the check can still
// be updated in its other columns.
std::string DeclaredWidths::caseOfColumns(const Table& table, bool onUpdate) {
    std::string cases = "SELECT CASE";
    for (const Column& column : table.columns) {
        if (column.width == 0) continue;
        const std::string value = "NEW." + identifier(column.name);
        cases += " WHEN ";
        if (onUpdate) cases += value + " IS NOT OLD." + identifier(column.name) + " AND ";
        cases += "length(CAST(" + value + " AS BLOB)) > " + std::to_string(column.width) +
                 " THEN RAISE(ABORT, " + quoted(kWidthExceededPrefix + column.item, '\'') + ")";
    }
    return cases + " END;";
}

std::string DeclaredWidths::triggerName(const Table& table, bool onUpdate) {
    return (onUpdate ? kUpdateTriggerPrefix : kInsertTriggerPrefix) + table.name;
}

int DeclaredWidths::create(sqlite3* db, const Table& table, bool onUpdate) {
    std::string event = " BEFORE INSERT";
    if (onUpdate) {
        event = " BEFORE UPDATE OF ";
        bool first = true;
        for (const Column& column : table.columns) {
            if (column.width == 0) continue;
            event += (first ? "" : ", ") + identifier(column.name);
            first = false;
        }
    }
    return execute(db, "CREATE TEMP TRIGGER " + identifier(triggerName(table, onUpdate)) + event + " ON main." +
                           identifier(table.name) + " BEGIN " + caseOfColumns(table, onUpdate) + " END");
}

// The names, in lower case, of the width triggers in place.
int DeclaredWidths::readTriggersInPlace(sqlite3* db, std::set<std::string>& inPlace) {
    sqlite3_stmt* query = nullptr;
    int rc = sqlite3_prepare_v2(db, kWidthTriggers, -1, &query, nullptr);
    if (rc != SQLITE_OK) return rc;
    while ((rc = sqlite3_step(query)) == SQLITE_ROW) inPlace.insert(folded(text(sqlite3_column_text(query, 0))));
    sqlite3_finalize(query);
    return rc == SQLITE_DONE ? SQLITE_OK : rc;
}

// Brings the triggers of one table to what the refresh holds: a table read afresh loses the
// triggers of its earlier layout; `placed` tells whether one was put in place.
int DeclaredWidths::settle(sqlite3* db, Table& table, bool fresh, bool inserts, bool updates, bool& placed) {
    for (bool onUpdate : {false, true}) {
        bool& held = onUpdate ? table.updateHeld : table.insertHeld;
        if (fresh && held) {
            int rc = execute(db, "DROP TRIGGER temp." + identifier(triggerName(table, onUpdate)));
            if (rc != SQLITE_OK) return rc;
            held = false;
        }
        if (!table.hasWidths || held || !(onUpdate ? updates : inserts)) continue;
        int rc = create(db, table, onUpdate);
        if (rc != SQLITE_OK) return rc;
        held = true;
        placed = true;
    }
    return SQLITE_OK;
}

// Puts one kind of trigger in place on the tables, all or none.
int DeclaredWidths::placeAll(sqlite3* db, const std::vector<Table*>& tables, bool onUpdate) {
    if (tables.empty()) return SQLITE_OK;
    int rc = execute(db, kSavepoint);
    for (size_t i = 0; rc == SQLITE_OK && i < tables.size(); ++i) rc = create(db, *tables[i], onUpdate);
    rc = endSavepoint(db, rc);
    if (rc != SQLITE_OK) return rc;
    for (Table* table : tables) (onUpdate ? table->updateHeld : table->insertHeld) = true;
    if (!sqlite3_get_autocommit(db)) placedPending_ = true;
    return SQLITE_OK;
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
    sqlite3_int64 otherTriggers = 0;
    if (rc == SQLITE_OK) rc = countOf(db, kOtherTriggers, otherTriggers);
    std::set<std::string> inPlace;
    if (rc == SQLITE_OK) rc = readTriggersInPlace(db, inPlace);
    // Triggers of the schema may insert and update anywhere: every write is then held by
    // triggers. (Foreign keys change no rows: the connection is always in a transaction, where
    // SQLite does not let them be enforced.)
    const bool changesAnywhere = otherTriggers > 0;
    const bool holdInserts = insertsHeld_ || changesAnywhere;
    std::map<std::string, Table> known;
    bool changed = current.size() != tables_.size();
    bool placed = false;
    for (auto it = current.begin(); rc == SQLITE_OK && it != current.end(); ++it) {
        const std::string key = folded(it->first);
        auto found = tables_.find(key);
        const bool fresh = found == tables_.end() || found->second.definition != it->second;
        Table table;
        if (fresh) {
            table.name = it->first;
            table.definition = it->second;
            rc = readTable(db, table);
            changed = true;
        } else {
            table = found->second;
        }
        table.insertHeld = inPlace.count(folded(triggerName(table, false))) > 0;
        table.updateHeld = inPlace.count(folded(triggerName(table, true))) > 0;
        if (rc == SQLITE_OK) rc = settle(db, table, fresh, holdInserts, changesAnywhere, placed);
        known.emplace(key, std::move(table));
    }
    rc = endSavepoint(db, rc);
    if (rc != SQLITE_OK) return rc;
    tables_ = std::move(known);
    stale_ = false;
    if (changed) ++generation_;
    const bool inTransaction = !sqlite3_get_autocommit(db);
    if (placed && inTransaction) placedPending_ = true;
    if (holdInserts && !insertsHeld_) {
        insertsHeld_ = true;
        insertsPending_ = inTransaction;
    }
    return SQLITE_OK;
}

void DeclaredWidths::forget() {
    tables_.clear();
    ++generation_;
    insertsHeld_ = false;
    insertsPending_ = false;
    placedPending_ = false;
    stale_ = true;
}

void DeclaredWidths::committed() {
    insertsPending_ = false;
    placedPending_ = false;
}

void DeclaredWidths::rolledBack() {
    if (insertsPending_) insertsHeld_ = false;
    if (placedPending_) stale_ = true;
    insertsPending_ = false;
    placedPending_ = false;
}

int DeclaredWidths::holdInserts(sqlite3* db) {
    std::vector<Table*> missing;
    for (auto& entry : tables_) {
        if (entry.second.hasWidths && !entry.second.insertHeld) missing.push_back(&entry.second);
    }
    int rc = placeAll(db, missing, false);
    if (rc != SQLITE_OK) return rc;
    if (!insertsHeld_) {
        insertsHeld_ = true;
        insertsPending_ = !sqlite3_get_autocommit(db);
    }
    return SQLITE_OK;
}

int DeclaredWidths::holdUpdates(sqlite3* db, const StatementWidths& widths) {
    std::vector<Table*> missing;
    auto want = [&missing](Table& table) {
        if (table.hasWidths && !table.updateHeld) missing.push_back(&table);
    };
    if (widths.updatesAnywhere) {
        for (auto& entry : tables_) want(entry.second);
    } else {
        for (const std::string& key : widths.updated) {
            auto found = tables_.find(key);
            if (found != tables_.end()) want(found->second);
        }
    }
    return placeAll(db, missing, true);
}

// A temporary table of the name takes the inserts that name no schema.
bool DeclaredWidths::shadowedByTemporary(sqlite3* db, const std::string& table) {
    if (!temporaryTable_ && sqlite3_prepare_v2(db, kTemporaryTable, -1, &temporaryTable_, nullptr) != SQLITE_OK)
        return true;
    sqlite3_bind_text(temporaryTable_, 1, table.data(), int(table.size()), SQLITE_TRANSIENT);
    bool found = sqlite3_step(temporaryTable_) == SQLITE_ROW;
    sqlite3_reset(temporaryTable_);
    return found;
}

// The tables an UPDATE names; any table for another statement that may update.
void DeclaredWidths::learnUpdates(const StatementText& scratch, StatementWidths& widths) {
    widths.updated.clear();
    widths.updatesAnywhere = false;
    if (!scratch.mayUpdate()) return;
    std::string schema, table;
    if (!scratch.readUpdateTarget(schema, table)) {
        widths.updatesAnywhere = true;
    } else if (schema.empty() || folded(schema) == kMainSchema) {
        widths.updated.push_back(folded(table));
    }
}

void DeclaredWidths::learn(sqlite3* db, sqlite3_stmt* statement, StatementText& scratch,
                           StatementWidths& widths) {
    widths.generation = generation_;
    widths.needsTriggers = false;
    widths.checks.clear();
    widths.updated.clear();
    widths.updatesAnywhere = false;
    const char* sql = sqlite3_sql(statement);
    if (!sql) return;
    scratch.read(sql);
    learnUpdates(scratch, widths);
    if (!scratch.mayInsert()) return;
    InsertRow row;
    widths.needsTriggers = true;
    if (!scratch.readInsertRow(row)) return;
    const std::string schema = folded(row.schema);
    auto found = tables_.find(folded(row.table));
    // Only the user tables of the main schema have widths.
    if ((!schema.empty() && schema != kMainSchema) || found == tables_.end() || !found->second.hasWidths ||
        (schema.empty() && shadowedByTemporary(db, row.table))) {
        widths.needsTriggers = false;
        return;
    }
    const Table& table = found->second;
    // The value each column of the table takes (by its place in the row), -1 for none.
    std::vector<int> valueOf(table.columns.size(), -1);
    if (row.columns.empty()) {
        if (row.values.size() != table.columns.size()) return;
        for (size_t i = 0; i < valueOf.size(); ++i) valueOf[i] = int(i);
    } else {
        if (row.values.size() != row.columns.size()) return;
        for (size_t j = 0; j < row.columns.size(); ++j) {
            const std::string name = folded(row.columns[j]);
            size_t i = 0;
            while (i < table.columns.size() && table.columns[i].folded != name) ++i;
            if (i == table.columns.size()) return;
            valueOf[i] = int(j);
        }
    }
    // The parameter numbers SQLite gives the values, in the order of the text: "?" takes one
    // more than the largest before it.
    std::vector<int> parameterOf(row.values.size(), 0);
    int largest = 0;
    for (size_t j = 0; j < row.values.size(); ++j) {
        const InsertValue& value = row.values[j];
        if (value.kind != InsertValue::Kind::Parameter) continue;
        int number = value.parameter == "?" ? largest + 1
                     : value.parameter[0] == '?' ? std::atoi(value.parameter.c_str() + 1)
                                                 : sqlite3_bind_parameter_index(statement, value.parameter.c_str());
        if (number <= 0) return;
        parameterOf[j] = number;
        if (number > largest) largest = number;
    }
    for (size_t i = 0; i < table.columns.size(); ++i) {
        const Column& column = table.columns[i];
        if (column.width == 0) continue;
        if (valueOf[i] < 0) {
            // A default is only known as SQLite computes it.
            if (column.hasDefault) {
                widths.checks.clear();
                return;
            }
            continue;
        }
        const InsertValue& value = row.values[size_t(valueOf[i])];
        if (value.kind == InsertValue::Kind::Number) {
            // A number in the text becomes the text SQLite makes of it.
            widths.checks.clear();
            return;
        }
        if (value.kind == InsertValue::Kind::Parameter) {
            widths.checks.push_back({parameterOf[size_t(valueOf[i])], 0, column.width, column.item});
        } else if (value.kind == InsertValue::Kind::Text) {
            widths.checks.push_back({0, value.textBytes, column.width, column.item});
        }
    }
    widths.needsTriggers = false;
}

// The bytes of a bound value as a text column stores it; false for NULL.
bool DeclaredWidths::textBytes(const BoundValue& value, sqlite3* db, size_t& bytes) {
    switch (value.kind) {
    case BoundValue::Kind::Null: return false;
    case BoundValue::Kind::Bytes: bytes = size_t(value.integer); return true;
    case BoundValue::Kind::Integer: {
        char digits[24];
        bytes = size_t(std::to_chars(digits, digits + sizeof digits, value.integer).ptr - digits);
        return true;
    }
    case BoundValue::Kind::Real: break;
    }
    if (!realText_ && sqlite3_prepare_v2(db, kRealText, -1, &realText_, nullptr) != SQLITE_OK) return false;
    bool read = sqlite3_bind_double(realText_, 1, value.real) == SQLITE_OK &&
                sqlite3_step(realText_) == SQLITE_ROW;
    if (read) bytes = size_t(sqlite3_column_bytes(realText_, 0));
    sqlite3_reset(realText_);
    return read;
}

const StatementWidths::Check* DeclaredWidths::firstTooLong(const StatementWidths& widths,
                                                           const std::vector<BoundValue>& values,
                                                           sqlite3* db) {
    for (const StatementWidths::Check& check : widths.checks) {
        size_t bytes = check.textBytes;
        if (check.parameter > 0) {
            if (size_t(check.parameter) > values.size() ||
                !textBytes(values[size_t(check.parameter) - 1], db, bytes))
                continue;
        }
        if (bytes > size_t(check.width)) return &check;
    }
    return nullptr;
}

void DeclaredWidths::close() {
    sqlite3_finalize(realText_);
    realText_ = nullptr;
    sqlite3_finalize(temporaryTable_);
    temporaryTable_ = nullptr;
}

}  // namespace esql
