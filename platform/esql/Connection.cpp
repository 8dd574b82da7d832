// A connection over SQLite: statement kinds, the transaction model, cursors, connection
// variables and options of the engine.
#include "platform/esql/Connection.h"

#include "platform/esql/ConnectString.h"
#include "platform/esql/Descriptor.h"
#include "platform/esql/SqlCode.h"
#include "platform/esql/StatementText.h"
#include "platform/esql/SystemTables.h"

#include <sqlite3.h>
#include <sys/stat.h>

#include <cstring>

namespace esql {

// How long a statement waits for a lock that another connection holds.
constexpr int kBusyTimeoutMilliseconds = 5000;
constexpr char kBegin[] = "BEGIN";
constexpr char kCommit[] = "COMMIT";
constexpr char kRollback[] = "ROLLBACK";
constexpr char kSelectPrefix[] = "SELECT ";

// A prepared statement: what kind of statement it is and, for those that SQLite runs, its
// SQLite statement and the number of host values it takes.
struct Prepared {
    EngineStatement engine;
    sqlite3_stmt* statement = nullptr;
    int hostCount = 0;
    bool hasCursor = false;

    ~Prepared() {
        sqlite3_finalize(statement);
        wipe(engine.password);
    }
};

// A connection variable: its kind of value, taken from the type it was created with, and the
// value, NULL until it is set.
struct Variable {
    enum class Kind { Text, Binary, Integer, Real } kind;
    bool isNull = true;
    std::string bytes;
    sqlite3_int64 integer = 0;
    double real = 0;
};

namespace {

Variable::Kind kindOfType(const std::string& type) {
    std::string folded = foldName(type);
    auto has = [&](const char* word) { return folded.find(word) != std::string::npos; };
    if (has("binary") || has("blob")) return Variable::Kind::Binary;
    if (has("char") || has("text")) return Variable::Kind::Text;
    if (has("int")) return Variable::Kind::Integer;
    if (has("float") || has("double") || has("real") || has("numeric") || has("decimal"))
        return Variable::Kind::Real;
    return Variable::Kind::Text;
}

bool isVariableParameter(const char* name) {
    return name && std::strncmp(name, kVariableParameterPrefix,
                                std::strlen(kVariableParameterPrefix)) == 0;
}

int countHostValues(sqlite3_stmt* statement) {
    int count = 0;
    for (int i = 1; i <= sqlite3_bind_parameter_count(statement); ++i) {
        if (!isVariableParameter(sqlite3_bind_parameter_name(statement, i))) ++count;
    }
    return count;
}

bool isBlank(const char* text) {
    for (; *text; ++text) {
        if (!std::strchr(" \t\r\n;", *text)) return false;
    }
    return true;
}

bool isRegularFile(const std::string& path) {
    struct stat status;
    return stat(path.c_str(), &status) == 0 && S_ISREG(status.st_mode);
}

}  // namespace

std::unique_ptr<Connection> Connection::open(SQLCA& ca, const ConnectParameters& parameters) {
    if (!parameters.remoteHost.empty()) {
        setResult(ca, SQL_SERVER_NOT_FOUND);
        return nullptr;
    }
    const std::string& file = parameters.databaseFile;
    if (file.empty() || !isRegularFile(file)) {
        setResult(ca, SQL_DATABASE_NOT_FOUND, file.empty() ? parameters.databaseName : file);
        return nullptr;
    }
    sqlite3* db = nullptr;
    int rc = sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr);
    if (rc != SQLITE_OK) {
        setResult(ca, SQL_DATABASE_UNUSABLE, sqlite3_errmsg(db));
        sqlite3_close_v2(db);
        return nullptr;
    }
    std::unique_ptr<Connection> connection(new Connection(db));
    sqlite3_busy_timeout(db, kBusyTimeoutMilliseconds);
    if (!isEngineDatabase(db)) {
        setResult(ca, SQL_DATABASE_UNUSABLE, "'" + file + "' is not a database of this engine");
        return nullptr;
    }
    bool accepted = false;
    rc = checkCredential(db, parameters.user, parameters.password, accepted);
    if (rc != SQLITE_OK) {
        setSqliteResult(ca, db, rc);
        return nullptr;
    }
    if (!accepted) {
        setResult(ca, SQL_BAD_LOGIN);
        return nullptr;
    }
    if (!connection->begin(ca)) return nullptr;
    setResult(ca, SQL_OK);
    return connection;
}

Connection::Connection(sqlite3* db) : db_(db) {}

Connection::~Connection() {
    closeAllCursors();
    statements_.clear();
    if (!sqlite3_get_autocommit(db_)) sqlite3_exec(db_, kRollback, nullptr, nullptr, nullptr);
    sqlite3_close_v2(db_);
}

// --- statements -----------------------------------------------------------------------------

std::unique_ptr<Prepared> Connection::compile(SQLCA& ca, const char* text) {
    auto prepared = std::make_unique<Prepared>();
    std::string item;
    if (!classifyStatement(text, prepared->engine, item)) {
        setResult(ca, SQL_SYNTAX, item);
        return nullptr;
    }
    StatementKind kind = prepared->engine.kind;
    std::string sql;
    if (kind == StatementKind::Sql || kind == StatementKind::RowChange ||
        kind == StatementKind::DataDefinition) {
        sql = text;
    } else if (kind == StatementKind::SetVariable) {
        if (!variables_.count(foldName(prepared->engine.variable))) {
            setResult(ca, SQL_VARIABLE_NOT_FOUND, prepared->engine.variable);
            return nullptr;
        }
        sql = kSelectPrefix + prepared->engine.expression;
    } else {
        setResult(ca, SQL_OK);
        return prepared;
    }
    auto isVariable = [this](const std::string& name) { return variables_.count(foldName(name)) > 0; };
    std::string rewritten = rewriteForSqlite(sql, isVariable);
    const char* tail = nullptr;
    int rc = sqlite3_prepare_v2(db_, rewritten.c_str(), int(rewritten.size()), &prepared->statement,
                                &tail);
    if (rc != SQLITE_OK) {
        setSqliteResult(ca, db_, rc);
        return nullptr;
    }
    if (!prepared->statement) {
        setResult(ca, SQL_SYNTAX, "end of statement");
        return nullptr;
    }
    if (tail && !isBlank(tail)) {
        setResult(ca, SQL_SYNTAX, tail);
        return nullptr;
    }
    prepared->hostCount = countHostValues(prepared->statement);
    setResult(ca, SQL_OK);
    return prepared;
}

void Connection::executeImmediate(SQLCA& ca, const char* text) {
    std::unique_ptr<Prepared> prepared = compile(ca, text);
    if (prepared) run(ca, *prepared, nullptr, nullptr);
}

void Connection::prepare(SQLCA& ca, SqlStatementNumber* number, const char* text, SQLDA* output) {
    if (*number != 0 && statements_.count(*number)) drop(ca, number);
    std::unique_ptr<Prepared> prepared = compile(ca, text);
    if (!prepared) return;
    do {
        ++lastNumber_;
    } while (lastNumber_ == 0 || statements_.count(lastNumber_));
    *number = lastNumber_;
    statements_[lastNumber_] = std::move(prepared);
    if (output) describe(ca, *number, output, SQL_DESCRIBE_OUTPUT);
}

void Connection::describe(SQLCA& ca, SqlStatementNumber number, SQLDA* area, int what) {
    Prepared* prepared = find(ca, number);
    if (!prepared) return;
    if (!area || area->sqln < 0) {
        setResult(ca, SQL_BAD_DESCRIPTOR, "no area to describe into");
        return;
    }
    if (what == SQL_DESCRIBE_INPUT) {
        describeHostValues(prepared->hostCount, *area);
    } else if (!prepared->statement || prepared->engine.kind == StatementKind::SetVariable) {
        area->sqld = 0;
    } else {
        describeColumns(prepared->statement, *area);
    }
    setResult(ca, SQL_OK);
}

void Connection::execute(SQLCA& ca, SqlStatementNumber number, const SQLDA* input, SQLDA* output) {
    Prepared* prepared = find(ca, number);
    if (!prepared) return;
    if (prepared->hasCursor) {
        setResult(ca, SQL_CURSOR_OPEN, "on this statement");
        return;
    }
    run(ca, *prepared, input, output);
}

void Connection::drop(SQLCA& ca, SqlStatementNumber* number) {
    Prepared* prepared = find(ca, *number);
    if (!prepared) return;
    for (auto it = cursors_.begin(); it != cursors_.end(); ++it) {
        if (it->second.prepared == prepared) {
            cursors_.erase(it);
            break;
        }
    }
    statements_.erase(*number);
    *number = 0;
    setResult(ca, SQL_OK);
}

void Connection::run(SQLCA& ca, Prepared& prepared, const SQLDA* input, SQLDA* output) {
    switch (prepared.engine.kind) {
    case StatementKind::Sql:
    case StatementKind::RowChange: runSql(ca, prepared, input, output); break;
    case StatementKind::DataDefinition: runDataDefinition(ca, prepared, input, output); break;
    case StatementKind::Commit:
        if (commit(ca)) setResult(ca, SQL_OK);
        break;
    case StatementKind::Rollback: rollback(ca, false); break;
    case StatementKind::RollbackRelease: rollback(ca, true); break;
    case StatementKind::Grant: grant(ca, prepared.engine); break;
    case StatementKind::SetOption:
        setOption(ca, prepared.engine.temporary, prepared.engine.user, prepared.engine.option,
                  prepared.engine.value);
        break;
    case StatementKind::CreateVariable: createVariable(ca, prepared.engine); break;
    case StatementKind::SetVariable: assignVariable(ca, prepared, input); break;
    case StatementKind::DropVariable: dropVariable(ca, prepared.engine); break;
    }
}

void Connection::runSql(SQLCA& ca, Prepared& prepared, const SQLDA* input, SQLDA* output) {
    if (!bindAll(ca, prepared, input)) return;
    sqlite3_stmt* statement = prepared.statement;
    int rc = sqlite3_step(statement);
    if (rc == SQLITE_ROW) {
        if (output) {
            storeRow(ca, prepared, output);
        } else {
            setResult(ca, SQL_OK);
        }
    } else if (rc == SQLITE_DONE) {
        bool noRow = sqlite3_column_count(statement) > 0 ||
                     (prepared.engine.kind == StatementKind::RowChange && sqlite3_changes(db_) == 0);
        setResult(ca, noRow ? SQL_NOT_FOUND : SQL_OK);
    } else {
        setSqliteResult(ca, db_, rc);
    }
    sqlite3_reset(statement);
    reopenWhenEnded(ca);
}

void Connection::runDataDefinition(SQLCA& ca, Prepared& prepared, const SQLDA* input,
                                   SQLDA* output) {
    if (!commit(ca)) return;
    runSql(ca, prepared, input, output);
    if (ca.sqlcode >= 0) commit(ca);
}

bool Connection::bindAll(SQLCA& ca, Prepared& prepared, const SQLDA* input) {
    sqlite3_stmt* statement = prepared.statement;
    sqlite3_reset(statement);
    sqlite3_clear_bindings(statement);
    int provided = input ? input->sqld : 0;
    if (input && (provided < 0 || provided > input->sqln)) {
        setResult(ca, SQL_BAD_DESCRIPTOR, "more entries in use than allocated");
        return false;
    }
    if (provided != prepared.hostCount) {
        setResult(ca, SQL_HOST_VALUES, "the statement takes " + std::to_string(prepared.hostCount) +
                                           ", the area gives " + std::to_string(provided));
        return false;
    }
    int entry = 0;
    for (int i = 1; i <= sqlite3_bind_parameter_count(statement); ++i) {
        const char* name = sqlite3_bind_parameter_name(statement, i);
        bool bound = isVariableParameter(name)
                         ? bindVariable(ca, prepared, i, name + std::strlen(kVariableParameterPrefix))
                         : bindEntry(ca, statement, i, input->sqlvar[entry++]);
        if (!bound) return false;
    }
    return true;
}

bool Connection::bindVariable(SQLCA& ca, Prepared& prepared, int index, const std::string& name) {
    auto found = variables_.find(name);
    if (found == variables_.end()) {
        setResult(ca, SQL_VARIABLE_NOT_FOUND, name);
        return false;
    }
    const Variable& variable = *found->second;
    sqlite3_stmt* statement = prepared.statement;
    int rc = SQLITE_OK;
    if (variable.isNull) {
        rc = sqlite3_bind_null(statement, index);
    } else if (variable.kind == Variable::Kind::Binary) {
        rc = sqlite3_bind_blob(statement, index, variable.bytes.data(), int(variable.bytes.size()),
                               SQLITE_TRANSIENT);
    } else if (variable.kind == Variable::Kind::Text) {
        rc = sqlite3_bind_text(statement, index, variable.bytes.data(), int(variable.bytes.size()),
                               SQLITE_TRANSIENT);
    } else if (variable.kind == Variable::Kind::Integer) {
        rc = sqlite3_bind_int64(statement, index, variable.integer);
    } else {
        rc = sqlite3_bind_double(statement, index, variable.real);
    }
    if (rc == SQLITE_OK) return true;
    setSqliteResult(ca, db_, rc);
    return false;
}

void Connection::storeRow(SQLCA& ca, Prepared& prepared, SQLDA* output) {
    sqlite3_stmt* statement = prepared.statement;
    if (output->sqld < 0 || output->sqld > output->sqln) {
        setResult(ca, SQL_BAD_DESCRIPTOR, "more entries in use than allocated");
        return;
    }
    if (output->sqld > sqlite3_column_count(statement)) {
        setResult(ca, SQL_BAD_DESCRIPTOR, "more entries than result columns");
        return;
    }
    int32_t result = SQL_OK;
    for (int i = 0; i < output->sqld; ++i) {
        std::string item;
        int32_t code = storeColumn(statement, i, 0, output->sqlvar[i], item);
        if (code < 0) {
            setResult(ca, code, item);
            return;
        }
        if (code == SQL_TRUNCATED) result = SQL_TRUNCATED;
    }
    setResult(ca, result);
}

// --- connection variables, options, users ----------------------------------------------------

void Connection::createVariable(SQLCA& ca, const EngineStatement& statement) {
    std::string name = foldName(statement.variable);
    if (variables_.count(name)) {
        setResult(ca, SQL_ITEM_EXISTS, statement.variable);
        return;
    }
    auto variable = std::make_unique<Variable>();
    variable->kind = kindOfType(statement.type);
    variables_[name] = std::move(variable);
    setResult(ca, SQL_OK);
}

void Connection::dropVariable(SQLCA& ca, const EngineStatement& statement) {
    if (variables_.erase(foldName(statement.variable)) == 0) {
        setResult(ca, SQL_VARIABLE_NOT_FOUND, statement.variable);
        return;
    }
    setResult(ca, SQL_OK);
}

void Connection::assignVariable(SQLCA& ca, Prepared& prepared, const SQLDA* input) {
    auto found = variables_.find(foldName(prepared.engine.variable));
    if (found == variables_.end()) {
        setResult(ca, SQL_VARIABLE_NOT_FOUND, prepared.engine.variable);
        return;
    }
    if (!bindAll(ca, prepared, input)) return;
    sqlite3_stmt* statement = prepared.statement;
    int rc = sqlite3_step(statement);
    if (rc != SQLITE_ROW) {
        setSqliteResult(ca, db_, rc);
        sqlite3_reset(statement);
        return;
    }
    Variable& variable = *found->second;
    variable.isNull = sqlite3_column_type(statement, 0) == SQLITE_NULL;
    if (variable.kind == Variable::Kind::Binary || variable.kind == Variable::Kind::Text) {
        const void* data = variable.kind == Variable::Kind::Binary
                               ? sqlite3_column_blob(statement, 0)
                               : static_cast<const void*>(sqlite3_column_text(statement, 0));
        size_t size = size_t(sqlite3_column_bytes(statement, 0));
        variable.bytes.assign(data ? static_cast<const char*>(data) : "", data ? size : 0);
    } else if (variable.kind == Variable::Kind::Integer) {
        variable.integer = sqlite3_column_int64(statement, 0);
    } else {
        variable.real = sqlite3_column_double(statement, 0);
    }
    sqlite3_reset(statement);
    setResult(ca, SQL_OK);
}

void Connection::grant(SQLCA& ca, EngineStatement& statement) {
    if (!commit(ca)) return;
    int rc = storeCredential(db_, statement.user, statement.password);
    if (rc != SQLITE_OK) {
        setSqliteResult(ca, db_, rc);
        return;
    }
    if (commit(ca)) setResult(ca, SQL_OK);
}

void Connection::setOption(SQLCA& ca, bool temporary, const std::string& user,
                           const std::string& option, const std::string& value) {
    if (temporary) {
        // A temporary setting would last for this connection only; no option changes what
        // SQLite does, so there is nothing to keep.
        setResult(ca, SQL_OK);
        return;
    }
    if (!commit(ca)) return;
    int rc = storeOption(db_, user, option, value);
    if (rc != SQLITE_OK) {
        setSqliteResult(ca, db_, rc);
        return;
    }
    if (commit(ca)) setResult(ca, SQL_OK);
}

// --- cursors ---------------------------------------------------------------------------------

void Connection::openCursor(SQLCA& ca, const char* name, SqlStatementNumber number,
                            const SQLDA* input) {
    Prepared* prepared = find(ca, number);
    if (!prepared) return;
    std::string key = foldName(name);
    if (cursors_.count(key) || prepared->hasCursor) {
        setResult(ca, SQL_CURSOR_OPEN, name);
        return;
    }
    if (!prepared->statement || prepared->engine.kind != StatementKind::Sql ||
        sqlite3_column_count(prepared->statement) == 0) {
        setResult(ca, SQL_STATEMENT_INVALID);
        return;
    }
    if (!bindAll(ca, *prepared, input)) return;
    cursors_[key] = Cursor{prepared, false};
    prepared->hasCursor = true;
    setResult(ca, SQL_OK);
}

void Connection::fetch(SQLCA& ca, const char* name, SQLDA* output) {
    Cursor* cursor = findCursor(ca, name);
    if (!cursor) return;
    Prepared& prepared = *cursor->prepared;
    int rc = sqlite3_step(prepared.statement);
    cursor->hasRow = rc == SQLITE_ROW;
    if (rc == SQLITE_ROW) {
        if (output) {
            storeRow(ca, prepared, output);
        } else {
            setResult(ca, SQL_OK);
        }
    } else if (rc == SQLITE_DONE) {
        setResult(ca, SQL_NOT_FOUND);
    } else {
        setSqliteResult(ca, db_, rc);
        reopenWhenEnded(ca);
    }
}

void Connection::getData(SQLCA& ca, const char* name, unsigned column, uint32_t offset,
                         SQLDA* piece) {
    Cursor* cursor = findCursor(ca, name);
    if (!cursor) return;
    if (!cursor->hasRow) {
        setResult(ca, SQL_NO_CURRENT_ROW, name);
        return;
    }
    sqlite3_stmt* statement = cursor->prepared->statement;
    if (!piece || piece->sqln < 1) {
        setResult(ca, SQL_BAD_DESCRIPTOR, "no entry for the piece");
        return;
    }
    if (column < 1 || int(column) > sqlite3_column_count(statement)) {
        setResult(ca, SQL_BAD_DESCRIPTOR, "no column " + std::to_string(column));
        return;
    }
    std::string item;
    int32_t code = storeColumn(statement, int(column) - 1, offset, piece->sqlvar[0], item);
    setResult(ca, code, item);
}

void Connection::closeCursor(SQLCA& ca, const char* name) {
    Cursor* cursor = findCursor(ca, name);
    if (!cursor) return;
    sqlite3_reset(cursor->prepared->statement);
    cursor->prepared->hasCursor = false;
    cursors_.erase(foldName(name));
    setResult(ca, SQL_OK);
}

void Connection::closeAllCursors() {
    for (auto& entry : cursors_) {
        sqlite3_reset(entry.second.prepared->statement);
        entry.second.prepared->hasCursor = false;
    }
    cursors_.clear();
}

// --- transactions ----------------------------------------------------------------------------

bool Connection::begin(SQLCA& ca) {
    int rc = sqlite3_exec(db_, kBegin, nullptr, nullptr, nullptr);
    if (rc == SQLITE_OK) return true;
    setSqliteResult(ca, db_, rc);
    return false;
}

bool Connection::commit(SQLCA& ca) {
    closeAllCursors();
    if (!sqlite3_get_autocommit(db_)) {
        int rc = sqlite3_exec(db_, kCommit, nullptr, nullptr, nullptr);
        if (rc != SQLITE_OK) {
            setSqliteResult(ca, db_, rc);
            return false;
        }
    }
    return begin(ca);
}

void Connection::rollback(SQLCA& ca, bool release) {
    closeAllCursors();
    int rc = sqlite3_get_autocommit(db_) ? SQLITE_OK
                                         : sqlite3_exec(db_, kRollback, nullptr, nullptr, nullptr);
    if (release) {
        released_ = true;
    } else if (rc == SQLITE_OK && !begin(ca)) {
        return;
    }
    if (rc == SQLITE_OK) {
        setResult(ca, SQL_OK);
    } else {
        setSqliteResult(ca, db_, rc);
    }
}

// SQLite ends the transaction by itself after some errors; a new one is opened at once. The
// statement's own result stays in the area unless it was a success.
void Connection::reopenWhenEnded(SQLCA& ca) {
    if (!sqlite3_get_autocommit(db_)) return;
    closeAllCursors();
    int rc = sqlite3_exec(db_, kBegin, nullptr, nullptr, nullptr);
    if (rc != SQLITE_OK && ca.sqlcode >= 0) setSqliteResult(ca, db_, rc);
}

// --- look-ups --------------------------------------------------------------------------------

Prepared* Connection::find(SQLCA& ca, SqlStatementNumber number) {
    auto found = statements_.find(number);
    if (found != statements_.end()) return found->second.get();
    setResult(ca, SQL_STATEMENT_INVALID);
    return nullptr;
}

// A null name names no cursor (not even one whose name is empty).
Connection::Cursor* Connection::findCursor(SQLCA& ca, const char* name) {
    if (name) {
        auto found = cursors_.find(foldName(name));
        if (found != cursors_.end()) return &found->second;
    }
    setResult(ca, SQL_CURSOR_NOT_OPEN, name ? name : "");
    return nullptr;
}

}  // namespace esql
