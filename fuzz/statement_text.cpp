// Fuzz target: the statement reader of the SQL client (platform/esql/StatementText.h) and the
// lifting of literal values into parameters that lets statements of one shape share one
// prepared statement (platform/esql/StatementShape.h, StatementCache.h), checked against
// SQLite's own answer for the same statement.
//
// Input: the statement text (up to its first zero byte).
//
// Checks: the text is classified (a malformed engine statement names itself); every lifted
// literal lies in the text, reads again at its place as the shape matcher reads it, and holds
// the value SQLite gives its text; the shape of the text matches the text again with the same
// literals. When SQLite prepares the text as written, and its lifted form too, both run on
// the same small database and give the same rows and the same changes; the lifted statement
// kept in a statement store and taken back runs again to the same answer. Every table that
// SQLite would update for the rewritten text is one the reader finds updated in it: the
// table an UPDATE names, or any table when the reader says the statement may update.
//
// The database is in memory and bounded: an authorizer lets statements read the two tables,
// change them (inside a savepoint that is rolled back) and call deterministic functions only;
// a progress handler ends a statement that runs too long; lengths are limited.
#include "fuzz/support/FuzzSupport.h"

#include "platform/esql/StatementCache.h"
#include "platform/esql/StatementShape.h"
#include "platform/esql/StatementText.h"

#include <sqlite3.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

// The reader's tokens, the rewritten texts and SQLite's statements for them.
constexpr std::size_t kLengthFactor = 64;
constexpr int kMaxRows = 64;
constexpr int kProgressStep = 1000;
constexpr int kProgressLimit = 200;
constexpr int kLengthLimit = 100000;
constexpr int kOpLimit = 50000;
constexpr int kDepthLimit = 64;
// SQLite makes room for every parameter number up to the highest a statement names: ?66666
// alone would take 3.7 MB.
constexpr int kVariableLimit = 999;
// The connection variable the reader knows, and the value it stands for on both sides.
constexpr const char* kVariable = "fuzzvar";
constexpr int kVariableValue = 7;
// Names the client reserves for the parameters it makes.
constexpr const char* kReservedPrefix = "esql_";

const char* const kFixture[] = {
    "CREATE TABLE t1(a INTEGER, b TEXT, c REAL)",
    "CREATE TABLE t2(x TEXT PRIMARY KEY, y INTEGER, z BLOB)",
    "INSERT INTO t1 VALUES (1, 'one', 1.5), (2, 'two', -2.25), (3, NULL, 1e10), (-4, 'O''Brien', 0.1)",
    "INSERT INTO t2 VALUES ('k1', 10, x'00ff'), ('k2', NULL, NULL), ('', -1, x'')",
};
// Functions whose answer changes from one call to the next.
const char* const kUnsteadyFunctions[] = {"random", "randomblob", "changes", "total_changes", "last_insert_rowid",
                                          "date", "time", "datetime", "julianday", "strftime", "unixepoch",
                                          "current_date", "current_time", "current_timestamp", "sqlite_offset"};

sqlite3* db = nullptr;
bool ownStatement = false;  // the target's own statements pass the authorizer
int progressCalls = 0;
// The tables the authorizer was asked to let a statement update while it was prepared.
std::vector<std::string> updatedTables;

bool isFixtureTable(const char* name) {
    return name != nullptr && (std::strcmp(name, "t1") == 0 || std::strcmp(name, "t2") == 0);
}

int authorize(void*, int action, const char* first, const char* second, const char*, const char*) {
    if (ownStatement) return SQLITE_OK;
    switch (action) {
    case SQLITE_SELECT:
    case SQLITE_RECURSIVE:
        return SQLITE_OK;
    case SQLITE_READ:
        return isFixtureTable(first) ? SQLITE_OK : SQLITE_DENY;
    case SQLITE_UPDATE:
        if (first != nullptr) updatedTables.push_back(first);
        return isFixtureTable(first) ? SQLITE_OK : SQLITE_DENY;
    case SQLITE_INSERT:
    case SQLITE_DELETE:
        return isFixtureTable(first) ? SQLITE_OK : SQLITE_DENY;
    case SQLITE_FUNCTION:
        for (const char* name : kUnsteadyFunctions) {
            if (second != nullptr && sqlite3_stricmp(second, name) == 0) return SQLITE_DENY;
        }
        return SQLITE_OK;
    default:
        return SQLITE_DENY;
    }
}

int progress(void*) { return ++progressCalls > kProgressLimit ? 1 : 0; }

void ownExecute(const char* sql) {
    ownStatement = true;
    const int rc = sqlite3_exec(db, sql, nullptr, nullptr, nullptr);
    ownStatement = false;
    fuzzsupport::check(rc == SQLITE_OK, "the fixture database refused its own statement");
}

void openDatabase() {
    fuzzsupport::check(sqlite3_open(":memory:", &db) == SQLITE_OK, "no database in memory");
    sqlite3_db_config(db, SQLITE_DBCONFIG_DEFENSIVE, 1, nullptr);
    sqlite3_limit(db, SQLITE_LIMIT_LENGTH, kLengthLimit);
    sqlite3_limit(db, SQLITE_LIMIT_SQL_LENGTH, kLengthLimit);
    sqlite3_limit(db, SQLITE_LIMIT_VDBE_OP, kOpLimit);
    sqlite3_limit(db, SQLITE_LIMIT_EXPR_DEPTH, kDepthLimit);
    sqlite3_limit(db, SQLITE_LIMIT_COMPOUND_SELECT, kDepthLimit);
    sqlite3_limit(db, SQLITE_LIMIT_VARIABLE_NUMBER, kVariableLimit);
    for (const char* sql : kFixture) ownExecute(sql);
    sqlite3_set_authorizer(db, &authorize, nullptr);
    sqlite3_progress_handler(db, kProgressStep, &progress, nullptr);
}

sqlite3_stmt* prepare(const std::string& sql) {
    sqlite3_stmt* statement = nullptr;
    const char* tail = nullptr;
    if (sqlite3_prepare_v2(db, sql.c_str(), static_cast<int>(sql.size()), &statement, &tail) != SQLITE_OK) {
        return nullptr;
    }
    // A text of more than one statement is no statement of the client.
    if (statement != nullptr && tail != nullptr && std::strspn(tail, " \t\r\n;") != std::strlen(tail)) {
        sqlite3_finalize(statement);
        return nullptr;
    }
    return statement;
}

// What one run of a statement gave: its rows (each value with its type), its changes and the
// tables afterwards; or that it did not finish.
struct Answer {
    bool finished = false;
    bool failed = false;
    std::vector<std::string> rows;
    int changes = 0;
    std::vector<std::string> tables;

    bool operator==(const Answer& other) const {
        return finished == other.finished && failed == other.failed && rows == other.rows &&
               changes == other.changes && tables == other.tables;
    }
};

std::string rowText(sqlite3_stmt* statement) {
    std::string row;
    for (int i = 0; i < sqlite3_column_count(statement); ++i) {
        const int type = sqlite3_column_type(statement, i);
        row += std::to_string(type) + ":";
        const void* bytes = type == SQLITE_BLOB ? sqlite3_column_blob(statement, i) : sqlite3_column_text(statement, i);
        const int length = sqlite3_column_bytes(statement, i);
        if (bytes != nullptr) row.append(static_cast<const char*>(bytes), static_cast<std::size_t>(length));
        row += '\x1f';
    }
    return row;
}

std::vector<std::string> tableRows() {
    std::vector<std::string> rows;
    for (const char* sql : {"SELECT * FROM t1 ORDER BY rowid", "SELECT * FROM t2 ORDER BY rowid"}) {
        ownStatement = true;
        sqlite3_stmt* statement = prepare(sql);
        while (sqlite3_step(statement) == SQLITE_ROW) rows.push_back(rowText(statement));
        sqlite3_finalize(statement);
        ownStatement = false;
    }
    return rows;
}

// Runs a bound statement inside a savepoint that is rolled back.
Answer answerOf(sqlite3_stmt* statement) {
    Answer answer;
    ownExecute("SAVEPOINT fuzz");
    progressCalls = 0;
    const int before = sqlite3_total_changes(db);
    int rc = SQLITE_ROW;
    while (static_cast<int>(answer.rows.size()) < kMaxRows && (rc = sqlite3_step(statement)) == SQLITE_ROW) {
        answer.rows.push_back(rowText(statement));
    }
    answer.finished = rc != SQLITE_INTERRUPT && rc != SQLITE_ROW;
    answer.failed = rc != SQLITE_DONE && rc != SQLITE_ROW;
    if (rc != SQLITE_ROW) std::sort(answer.rows.begin(), answer.rows.end());
    answer.changes = sqlite3_total_changes(db) - before;
    answer.tables = tableRows();
    ownExecute("ROLLBACK TO fuzz; RELEASE fuzz");
    sqlite3_reset(statement);
    return answer;
}

void bindVariables(sqlite3_stmt* statement) {
    const std::string name = std::string(esql::kVariableParameterPrefix) + kVariable;
    const int index = sqlite3_bind_parameter_index(statement, name.c_str());
    if (index > 0) sqlite3_bind_int(statement, index, kVariableValue);
}

// The value SQLite gives the literal's text written alone, as a statement of its own.
bool sqliteValue(const std::string& literalText, int& type, sqlite3_int64& integer, double& real) {
    ownStatement = true;
    sqlite3_stmt* statement = prepare("SELECT " + literalText);
    ownStatement = false;
    if (statement == nullptr) return false;
    const bool read = sqlite3_step(statement) == SQLITE_ROW;
    if (read) {
        type = sqlite3_column_type(statement, 0);
        integer = sqlite3_column_int64(statement, 0);
        real = sqlite3_column_double(statement, 0);
    }
    sqlite3_finalize(statement);
    return read;
}

void checkLiteral(const std::string& text, const esql::Literal& literal) {
    fuzzsupport::check(literal.start <= text.size() && literal.length <= text.size() - literal.start &&
                           literal.length > 0,
                       "a lifted literal outside its text");
    esql::Literal again{literal.kind, 0, 0};
    fuzzsupport::check(esql::StatementText::readLiteralAt(text.c_str(), text.size(), literal.start, literal.kind, again),
                       "a lifted literal does not read again at its place");
    fuzzsupport::check(again.length == literal.length, "a lifted literal reads again to another length");
    const std::string span = text.substr(literal.start, literal.length);
    int type = 0;
    sqlite3_int64 integer = 0;
    double real = 0;
    if (literal.kind == esql::Literal::Kind::Text) {
        fuzzsupport::check(span.size() >= 2 && span.front() == '\'' && span.back() == '\'', "a text literal without its quotes");
        return;
    }
    fuzzsupport::check(sqliteValue(span, type, integer, real), "a number literal that SQLite does not read");
    if (literal.kind == esql::Literal::Kind::Integer) {
        fuzzsupport::check(type == SQLITE_INTEGER && integer == literal.integer, "an integer literal of another value");
    } else if (literal.exact) {
        fuzzsupport::check(type == SQLITE_FLOAT && real == literal.real, "an exact real literal of another value");
    }
}

// Binds the lifted literals and the variable to the lifted statement, as the client binds
// them: each literal by the number its parameter names.
bool bindLifted(esql::SqliteStatement& lifted, const std::string& text, const std::vector<esql::Literal>& literals) {
    bindVariables(lifted.handle);
    for (std::size_t i = 0; i < lifted.parameters.size(); ++i) {
        const esql::SqliteStatement::Parameter& parameter = lifted.parameters[i];
        if (parameter.role != esql::SqliteStatement::Role::Literal) continue;
        if (parameter.literal < 1 || parameter.literal > literals.size()) return false;
        const esql::Literal& literal = literals[parameter.literal - 1];
        const int index = static_cast<int>(i) + 1;
        if (literal.kind == esql::Literal::Kind::Integer) {
            sqlite3_bind_int64(lifted.handle, index, literal.integer);
        } else if (literal.kind == esql::Literal::Kind::Real) {
            int type = 0;
            sqlite3_int64 integer = 0;
            double real = literal.real;
            if (!literal.exact && !sqliteValue(text.substr(literal.start, literal.length), type, integer, real)) {
                return false;
            }
            sqlite3_bind_double(lifted.handle, index, real);
        } else {
            const std::string value = literal.text(text.c_str());
            sqlite3_bind_text(lifted.handle, index, value.data(), static_cast<int>(value.size()), SQLITE_TRANSIENT);
        }
    }
    return true;
}

// The text as written against its lifted form, and the lifted form taken back from a store.
void compareWithSqlite(const std::string& text, const std::string& plain, const std::string& lifted,
                       const std::vector<esql::Literal>& literals) {
    sqlite3_stmt* written = prepare(plain);
    if (written == nullptr) return;
    bindVariables(written);
    const Answer expected = answerOf(written);
    sqlite3_finalize(written);
    sqlite3_stmt* handle = prepare(lifted);
    if (handle == nullptr) return;
    esql::StatementCache store;
    auto statement = std::make_unique<esql::SqliteStatement>(handle, lifted, store.generation());
    if (!bindLifted(*statement, text, literals)) return;
    const Answer first = answerOf(statement->handle);
    if (!expected.finished || !first.finished) return;
    fuzzsupport::check(first == expected, "the lifted statement answers otherwise than the statement as written");
    store.keep(std::move(statement));
    statement = store.take(lifted);
    fuzzsupport::check(statement != nullptr, "a kept statement is not taken back by its text");
    statement->reset();
    fuzzsupport::check(bindLifted(*statement, text, literals), "a kept statement does not bind again");
    const Answer again = answerOf(statement->handle);
    fuzzsupport::check(!again.finished || again == expected, "a statement taken back from the store answers otherwise");
}

// The client puts a table's width trigger for updates in place before a statement that the
// reader of its rewritten text finds may update the table; SQLite must update no other.
void checkUpdatedTables(const std::string& plain) {
    updatedTables.clear();
    sqlite3_stmt* statement = prepare(plain);
    if (statement == nullptr) return;
    sqlite3_finalize(statement);
    if (updatedTables.empty()) return;
    esql::StatementText reader;
    reader.read(plain.c_str());
    fuzzsupport::check(reader.mayUpdate(), "a statement that updates a table is not read as one that may");
    std::string schema, table;
    if (!reader.readUpdateTarget(schema, table)) return;
    for (const std::string& updated : updatedTables) {
        fuzzsupport::check(sqlite3_stricmp(updated.c_str(), table.c_str()) == 0,
                           "an UPDATE updates another table than the one it names");
    }
}

bool isVariable(const char* name, std::size_t length) {
    return esql::foldName(std::string(name, length)) == kVariable;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzzsupport::Run run(size, kLengthFactor);
    if (db == nullptr) openDatabase();
    const std::string text(reinterpret_cast<const char*>(data), strnlen(reinterpret_cast<const char*>(data), size));

    esql::StatementText reader;
    reader.read(text.c_str());
    esql::EngineStatement statement;
    std::string item;
    if (!reader.classify(statement, item)) fuzzsupport::check(!item.empty(), "a malformed statement not named");
    esql::InsertRow row;
    if (reader.readInsertRow(row)) fuzzsupport::check(reader.mayInsert(), "an insert row read from no insert");

    std::string plain;
    reader.rewrite(&isVariable, plain, nullptr);
    std::string lifted;
    std::vector<esql::Literal> literals;
    reader.rewrite(&isVariable, lifted, &literals);
    for (const esql::Literal& literal : literals) checkLiteral(text, literal);

    esql::StatementShape shape;
    shape.remember(text.c_str(), literals, lifted, statement.kind);
    std::vector<esql::Literal> matched;
    fuzzsupport::check(shape.match(text.c_str(), matched), "a text does not match its own shape");
    fuzzsupport::check(matched.size() == literals.size(), "a text matches its shape with other literals");
    for (std::size_t i = 0; i < literals.size(); ++i) {
        fuzzsupport::check(matched[i].start == literals[i].start && matched[i].length == literals[i].length &&
                               matched[i].kind == literals[i].kind && matched[i].integer == literals[i].integer,
                           "a text matches its shape with other literals");
    }

    const bool sqlStatement =
        statement.kind == esql::StatementKind::Sql || statement.kind == esql::StatementKind::RowChange;
    if (sqlStatement && text.find(kReservedPrefix) == std::string::npos) checkUpdatedTables(plain);
    if (sqlStatement && reader.isRowStatement() && text.find(kReservedPrefix) == std::string::npos) {
        compareWithSqlite(text, plain, lifted, literals);
    }
    return 0;
}
