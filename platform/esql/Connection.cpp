// A connection over SQLite: statement kinds, the transaction model, cursors, connection
// variables and options of the engine.
#include "platform/esql/Connection.h"

#include "platform/esql/ConnectString.h"
#include "platform/esql/DatabaseFile.h"
#include "platform/esql/Descriptor.h"
#include "platform/esql/DirectorySync.h"
#include "platform/esql/SqlCode.h"
#include "platform/esql/StatementCache.h"
#include "platform/esql/StatementText.h"
#include "platform/esql/SystemTables.h"

#include <sqlite3.h>
#include <sys/stat.h>

#include <cctype>
#include <cstring>

namespace esql {

// How long a statement waits for a lock that another connection holds.
constexpr int kBusyTimeoutMilliseconds = 5000;
constexpr char kBegin[] = "BEGIN";
constexpr char kCommit[] = "COMMIT";
constexpr char kRollback[] = "ROLLBACK";
constexpr char kSelectPrefix[] = "SELECT ";
// The statement through which a real literal's text becomes the number SQLite makes of it.
constexpr char kReadNumber[] = "SELECT ?1";
// The journal mode of the engine's databases.
constexpr char kJournalMode[] = "PRAGMA journal_mode";
constexpr char kWriteAheadLog[] = "wal";
// A connection in the write-ahead log syncs nothing while it works (the log at its commits, the
// log and the file at its checkpoints); its release turns syncing back on for its last
// checkpoint, which syncs the log before it copies it and the file after, and then syncs the
// file once more itself (see syncAll). A connection that ends without its release turns it back
// on too, so that SQLite's checkpoint at its close syncs the file before it deletes the log.
constexpr char kSyncNever[] = "PRAGMA synchronous = OFF";
constexpr char kSyncAtCheckpoints[] = "PRAGMA synchronous = NORMAL";
// A checkpoint copies the log into the file, and the log starts again from its beginning:
// every 10,000 pages (SQLite's default is 1,000), six times in a conversion of a million rows,
// with a log of at most 40 MB at 4,096-byte pages. A longer log makes every page read look
// further into the log's index, and a log copied only at the release (257 MB at a million
// rows) cost the kernel more time than the copies saved: its pages are new to the page cache,
// where a log that starts again writes over pages already there.
constexpr char kCheckpointInterval[] = "PRAGMA wal_autocheckpoint = 10000";

// A prepared statement: what kind of statement it is and, for those that SQLite runs, its
// SQLite statement (which the statement store may take back when the statement is done).
struct Prepared {
    // The statement's text, kept while the statement lives: its lifted text literals are
    // bound straight from it.
    std::string text;
    EngineStatement engine;
    std::unique_ptr<SqliteStatement> sqlite;
    bool hasCursor = false;

    sqlite3_stmt* statement() const { return sqlite ? sqlite->handle : nullptr; }
    int hostCount() const { return sqlite ? sqlite->hostCount : 0; }

    // Back to a fresh statement, for the next text.
    void clear() {
        wipe(engine.password);
        engine = EngineStatement();
        sqlite.reset();
        hasCursor = false;
    }

    ~Prepared() { wipe(engine.password); }
};

namespace {

bool isBlank(const char* text) {
    for (; *text; ++text) {
        if (!std::strchr(" \t\r\n;", *text)) return false;
    }
    return true;
}

// Whether an engine statement's parts are all empty but its kind, as those of every statement
// that SQLite runs are.
bool holdsKindOnly(const EngineStatement& statement) {
    return statement.user.empty() && statement.password.empty() && !statement.temporary &&
           statement.option.empty() && statement.value.empty() && statement.variable.empty() &&
           statement.type.empty() && statement.expression.empty();
}

bool isRegularFile(const std::string& path) {
    struct stat status;
    return stat(path.c_str(), &status) == 0 && S_ISREG(status.st_mode);
}

// Whether the database's journal is a write-ahead log.
bool inWriteAheadLog(sqlite3* db) {
    sqlite3_stmt* statement = nullptr;
    bool wal = false;
    if (sqlite3_prepare_v2(db, kJournalMode, -1, &statement, nullptr) == SQLITE_OK &&
        sqlite3_step(statement) == SQLITE_ROW) {
        const unsigned char* mode = sqlite3_column_text(statement, 0);
        wal = mode && std::strcmp(reinterpret_cast<const char*>(mode), kWriteAheadLog) == 0;
    }
    sqlite3_finalize(statement);
    return wal;
}

// SQLite counts the memory it holds under a lock of the whole process at every allocation and
// release, some nine times a row of a restore; the client never reads the count. The setting
// takes only before SQLite starts in the process (the first connection, in a program), and
// changes nothing later.
void stopMemoryCount() {
    static const int configured = sqlite3_config(SQLITE_CONFIG_MEMSTATUS, 0);
    static_cast<void>(configured);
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
    // In its folder's real path, never through a link at its own name (DatabaseFile.h).
    std::string real;
    std::string refused;
    if (!openableDatabasePath(file, real, refused)) {
        setResult(ca, SQL_DATABASE_UNUSABLE, refused);
        return nullptr;
    }
    stopMemoryCount();
    sqlite3* db = nullptr;
    // A connection is used by one thread at a time (esql.h): SQLite need not guard it.
    int rc = sqlite3_open_v2(real.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX | SQLITE_OPEN_NOFOLLOW,
                             nullptr);
    if (rc != SQLITE_OK) {
        if (lacksFileDescriptors(db)) setResult(ca, SQL_NO_FILE_DESCRIPTORS, file);
        else setResult(ca, SQL_DATABASE_UNUSABLE, sqlite3_errmsg(db));
        sqlite3_close_v2(db);
        return nullptr;
    }
    std::unique_ptr<Connection> connection(new Connection(db));
    sqlite3_busy_timeout(db, kBusyTimeoutMilliseconds);
    if (!isEngineDatabase(db)) {
        if (lacksFileDescriptors(db)) setResult(ca, SQL_NO_FILE_DESCRIPTORS, file);
        else setResult(ca, SQL_DATABASE_UNUSABLE, "'" + file + "' is not a database of this engine");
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
    rc = connection->widths_.refresh(db);
    if (rc != SQLITE_OK) {
        setSqliteResult(ca, nullptr, rc);
        return nullptr;
    }
    // Nothing the connection writes in the write-ahead log is synced before its release,
    // which syncs all of it (see syncAll): a power cut meanwhile may damage the file, which
    // the run that was cut off leaves to be erased (docs/platform.md, Syncs). Under another
    // journal every commit keeps SQLite's syncs.
    connection->inLog_ = inWriteAheadLog(db);
    if (connection->inLog_ && (sqlite3_exec(db, kSyncNever, nullptr, nullptr, nullptr) != SQLITE_OK ||
                               sqlite3_exec(db, kCheckpointInterval, nullptr, nullptr, nullptr) != SQLITE_OK)) {
        setSqliteResult(ca, db, sqlite3_errcode(db));
        return nullptr;
    }
    if (!connection->begin(ca)) return nullptr;
    setResult(ca, SQL_OK);
    return connection;
}

Connection::Connection(sqlite3* db) : db_(db) {}

Connection::~Connection() {
    SQLCA settled;
    settleDefinitions(settled);
    closeAllCursors();
    statements_.clear();
    spareNode_ = Statements::node_type();
    sparePrepared_.reset();
    cache_.clear();
    sqlite3_finalize(numberReader_);
    widths_.close();
    if (!sqlite3_get_autocommit(db_)) sqlite3_exec(db_, kRollback, nullptr, nullptr, nullptr);
    if (inLog_) sqlite3_exec(db_, kSyncAtCheckpoints, nullptr, nullptr, nullptr);
    sqlite3_close_v2(db_);
}

// --- statements -----------------------------------------------------------------------------

// A statement of another kind than definitions that ran before it settles them first; a
// statement that cannot be prepared settles them too, as a failing definition does.
std::unique_ptr<Prepared> Connection::compile(SQLCA& ca, const char* caller) {
    if (definitionsPending_ && !isDefinition(caller) && !settleDefinitions(ca)) return nullptr;
    std::unique_ptr<Prepared> prepared = compileText(ca, caller);
    if (!prepared && definitionsPending_) {
        SQLCA settled;
        if (!settleDefinitions(settled)) ca = settled;
    }
    return prepared;
}

std::unique_ptr<Prepared> Connection::compileText(SQLCA& ca, const char* caller) {
    std::unique_ptr<Prepared> prepared = sparePrepared_ ? std::move(sparePrepared_) : std::make_unique<Prepared>();
    prepared->text.assign(caller);
    const char* text = prepared->text.c_str();
    if (reuse_ && prepareByShape(*prepared, text)) {
        setResult(ca, SQL_OK);
        return prepared;
    }
    std::string item;
    text_.read(text);
    if (!text_.classify(prepared->engine, item)) {
        setResult(ca, SQL_SYNTAX, item);
        return nullptr;
    }
    StatementKind kind = prepared->engine.kind;
    std::string select;
    if (kind == StatementKind::SetVariable) {
        if (!variables_.has(foldName(prepared->engine.variable))) {
            setResult(ca, SQL_VARIABLE_NOT_FOUND, prepared->engine.variable);
            return nullptr;
        }
        select = kSelectPrefix + prepared->engine.expression;
        text_.read(select.c_str());
    } else if (kind != StatementKind::Sql && kind != StatementKind::RowChange &&
               kind != StatementKind::DataDefinition) {
        setResult(ca, SQL_OK);
        return prepared;
    }
    bool reusable = reuse_ && (kind == StatementKind::Sql || kind == StatementKind::RowChange) &&
                    text_.isRowStatement();
    // The lifted form is only a faster way to the same statement: when it cannot be prepared,
    // the text as written is, so that every failure reads as it always did.
    if (!reusable || !prepareLifted(*prepared, text)) {
        text_.rewrite(variableTest(), sql_, nullptr);
        prepared->sqlite = prepareSqlite(ca, std::string());
        if (!prepared->sqlite) return nullptr;
    }
    setResult(ca, SQL_OK);
    return prepared;
}

VariableTest Connection::variableTest() {
    return [this](const char* name, size_t length) {
        if (variables_.empty()) return false;
        folded_.assign(name, length);
        for (char& c : folded_) c = char(std::tolower(static_cast<unsigned char>(c)));
        return variables_.has(folded_);
    };
}

// Prepares the text in sql_; answers null with the area's result set.
std::unique_ptr<SqliteStatement> Connection::prepareSqlite(SQLCA& ca, std::string key) {
    const char* tail = nullptr;
    sqlite3_stmt* handle = nullptr;
    int rc = sqlite3_prepare_v2(db_, sql_.c_str(), int(sql_.size()), &handle, &tail);
    if (rc != SQLITE_OK) {
        setSqliteResult(ca, db_, rc);
        return nullptr;
    }
    if (!handle) {
        setResult(ca, SQL_SYNTAX, "end of statement");
        return nullptr;
    }
    auto statement = std::make_unique<SqliteStatement>(handle, std::move(key), cache_.generation());
    if (tail && !isBlank(tail)) {
        setResult(ca, SQL_SYNTAX, tail);
        return nullptr;
    }
    widths_.learn(db_, handle, widthText_, statement->widths);
    return statement;
}

// A text of the last lifted statement's shape takes that statement's lifted form without
// being read again. False when the text has another shape or its statement cannot be made so;
// the text then goes the whole way, which gives every failure as it always read.
bool Connection::prepareByShape(Prepared& prepared, const char* text) {
    if (!shape_.match(text, literals_)) return false;
    prepared.engine = EngineStatement();
    prepared.engine.kind = shape_.kind();
    if (takeOrPrepareLifted(prepared, text, shape_.lifted())) return true;
    prepared.clear();
    return false;
}

// The statement with its literal values lifted into parameters, taken from the store or
// prepared afresh, its literals bound. False when that cannot be done; the area is untouched.
bool Connection::prepareLifted(Prepared& prepared, const char* text) {
    literals_.clear();
    text_.rewrite(variableTest(), sql_, &literals_);
    if (!takeOrPrepareLifted(prepared, text, sql_)) return false;
    shape_.remember(text, literals_, sql_, prepared.engine.kind);
    return true;
}

// The lifted statement `lifted` with the literals in literals_, into `prepared`.
bool Connection::takeOrPrepareLifted(Prepared& prepared, const char* text, const std::string& lifted) {
    std::unique_ptr<SqliteStatement> statement = cache_.take(lifted);
    if (!statement) {
        if (&lifted != &sql_) sql_ = lifted;
        SQLCA scratch;
        statement = prepareSqlite(scratch, sql_);
        if (!statement) return false;
    }
    if (!bindLiterals(*statement, text)) return false;
    prepared.sqlite = std::move(statement);
    return true;
}

bool Connection::bindLiterals(SqliteStatement& statement, const char* text) {
    sqlite3_stmt* handle = statement.handle;
    for (size_t i = 0; i < statement.parameters.size(); ++i) {
        const SqliteStatement::Parameter& parameter = statement.parameters[i];
        if (parameter.role != SqliteStatement::Role::Literal) continue;
        if (parameter.literal < 1 || parameter.literal > literals_.size()) return false;
        const Literal& literal = literals_[parameter.literal - 1];
        int index = int(i) + 1;
        int rc = SQLITE_OK;
        BoundValue& bound = statement.values[i];
        if (literal.kind == Literal::Kind::Integer) {
            rc = sqlite3_bind_int64(handle, index, literal.integer);
            bound = BoundValue::number(int64_t(literal.integer));
        } else if (literal.kind == Literal::Kind::Real) {
            double value = literal.real;
            if (!literal.exact && !readExactReal(text + literal.start, literal.length, value) &&
                !readReal(text + literal.start, literal.length, value)) {
                return false;
            }
            rc = sqlite3_bind_double(handle, index, value);
            bound = BoundValue::number(value);
        } else if (!literal.plain && std::memchr(text + literal.start + 1, '\'', literal.length - 2)) {
            std::string value = literal.text(text);
            rc = sqlite3_bind_text(handle, index, value.data(), int(value.size()), SQLITE_TRANSIENT);
            bound = BoundValue::bytes(value.size());
        } else {
            // `text` is the statement's own copy, which outlives the binding.
            rc = sqlite3_bind_text(handle, index, text + literal.start + 1, int(literal.length - 2),
                                   SQLITE_STATIC);
            bound = BoundValue::bytes(literal.length - 2);
        }
        if (rc != SQLITE_OK) return false;
    }
    return true;
}

// The number SQLite makes of a real literal's text: the text is read by SQLite's own
// conversion, so the value is the very one the literal in a statement would give.
bool Connection::readReal(const char* text, size_t length, double& value) {
    if (!numberReader_ &&
        sqlite3_prepare_v2(db_, kReadNumber, -1, &numberReader_, nullptr) != SQLITE_OK) {
        return false;
    }
    bool read = sqlite3_bind_text(numberReader_, 1, text, int(length), SQLITE_STATIC) == SQLITE_OK &&
                sqlite3_step(numberReader_) == SQLITE_ROW;
    if (read) value = sqlite3_column_double(numberReader_, 0);
    sqlite3_reset(numberReader_);
    sqlite3_clear_bindings(numberReader_);
    return read;
}

bool Connection::readRealLiteral(const char* text, size_t length, double& value) {
    return readExactReal(text, length, value) || readReal(text, length, value);
}

// A statement that is done gives its SQLite statement back to the store, and is itself kept
// for the next text.
void Connection::retire(std::unique_ptr<Prepared> prepared) {
    if (!prepared) return;
    if (prepared->sqlite) cache_.keep(std::move(prepared->sqlite));
    prepared->clear();
    if (!sparePrepared_) sparePrepared_ = std::move(prepared);
}

void Connection::setStatementReuse(bool reuse) {
    reuse_ = reuse;
    shape_.forget();
    if (!reuse) cache_.clear();
}

void Connection::setStatementLimit(size_t limit) { cache_.setLimit(limit); }

size_t Connection::keptStatements() const { return cache_.size(); }

void Connection::executeImmediate(SQLCA& ca, const char* text) {
    std::unique_ptr<Prepared> prepared = compile(ca, text);
    if (!prepared) return;
    run(ca, *prepared, nullptr, nullptr);
    retire(std::move(prepared));
}

void Connection::prepare(SQLCA& ca, SqlStatementNumber* number, const char* text, SQLDA* output) {
    if (*number != 0 && statements_.count(*number)) {
        if (reprepare(ca, number, text, output)) return;
        drop(ca, number);
    }
    std::unique_ptr<Prepared> prepared = compile(ca, text);
    if (!prepared) return;
    do {
        ++lastNumber_;
    } while (lastNumber_ == 0 || statements_.count(lastNumber_));
    *number = lastNumber_;
    if (spareNode_.empty()) {
        statements_[lastNumber_] = std::move(prepared);
    } else {
        spareNode_.key() = lastNumber_;
        spareNode_.mapped() = std::move(prepared);
        statements_.insert(std::move(spareNode_));
    }
    if (output) describe(ca, *number, output, SQL_DESCRIBE_OUTPUT);
}

// A text of the last lifted statement's shape that replaces a statement of that very shape
// (a row-by-row restore prepares one INSERT per row) takes over the replaced statement's SQLite
// statement with its literals bound anew: the statement that dropping the one and preparing the
// other would give, under the number that would be given, without the way through the store.
// False when it does not apply or cannot be done; the replaced statement is then dropped and
// the text prepared as ever.
bool Connection::reprepare(SQLCA& ca, SqlStatementNumber* number, const char* text, SQLDA* output) {
    if (!reuse_) return false;
    auto found = statements_.find(*number);
    if (found == statements_.end()) return false;
    Prepared& prepared = *found->second;
    SqliteStatement* sqlite = prepared.sqlite.get();
    if (!sqlite || prepared.hasCursor || sqlite->key.empty() || sqlite->generation != cache_.generation() ||
        prepared.engine.kind != shape_.kind() || sqlite->key != shape_.lifted()) {
        return false;
    }
    const size_t size = std::strlen(text);
    prepared.text.assign(text, size);
    const char* own = prepared.text.c_str();
    sqlite->reset();
    if (!shape_.match(own, size, literals_) || !bindLiterals(*sqlite, own)) return false;
    // The replaced statement, of the same kind, mostly holds its kind alone already.
    if (!holdsKindOnly(prepared.engine)) {
        wipe(prepared.engine.password);
        prepared.engine = EngineStatement();
    }
    prepared.engine.kind = shape_.kind();
    Statements::node_type node = statements_.extract(found);
    do {
        ++lastNumber_;
    } while (lastNumber_ == 0 || statements_.count(lastNumber_));
    node.key() = lastNumber_;
    statements_.insert(std::move(node));
    *number = lastNumber_;
    setResult(ca, SQL_OK);
    if (output) describe(ca, *number, output, SQL_DESCRIBE_OUTPUT);
    return true;
}

void Connection::describe(SQLCA& ca, SqlStatementNumber number, SQLDA* area, int what) {
    Prepared* prepared = find(ca, number);
    if (!prepared) return;
    if (!area || area->sqln < 0) {
        setResult(ca, SQL_BAD_DESCRIPTOR, "no area to describe into");
        return;
    }
    if (what == SQL_DESCRIBE_INPUT) {
        describeHostValues(prepared->hostCount(), *area);
    } else if (!prepared->statement() || prepared->engine.kind == StatementKind::SetVariable) {
        area->sqld = 0;
    } else {
        describeColumns(prepared->statement(), *area);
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
    spareNode_ = statements_.extract(*number);
    retire(std::move(spareNode_.mapped()));
    *number = 0;
    setResult(ca, SQL_OK);
}

void Connection::run(SQLCA& ca, Prepared& prepared, const SQLDA* input, SQLDA* output) {
    const StatementKind kind = prepared.engine.kind;
    if (kind != StatementKind::DataDefinition && definitionsPending_) {
        if (!settleDefinitions(ca)) return;
        // The commit of the definitions is the commit asked for.
        if (kind == StatementKind::Commit) {
            setResult(ca, SQL_OK);
            return;
        }
    }
    switch (kind) {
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
    if (!bindAll(ca, prepared, input) || !checkWidths(ca, *prepared.sqlite)) return;
    sqlite3_stmt* statement = prepared.statement();
    int rc = prepared.sqlite->step();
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
    prepared.sqlite->reset();
    reopenWhenEnded(ca);
}

// A definition statement commits what ran before it, unless it follows other definitions: a
// script's definitions run in one transaction, which settleDefinitions commits before the
// first statement of another kind, at the commit or rollback, at the end of the connection,
// or when a definition fails (what ran before it is then committed, as if each definition had
// committed on its own).
void Connection::runDataDefinition(SQLCA& ca, Prepared& prepared, const SQLDA* input,
                                   SQLDA* output) {
    if (!definitionsPending_ && !commit(ca)) return;
    runSql(ca, prepared, input, output);
    // Kept statements would be prepared against the schema as it was.
    cache_.clear();
    if (ca.sqlcode >= 0) {
        definitionsPending_ = true;
        return;
    }
    SQLCA settled;
    if (!settleDefinitions(settled)) ca = settled;
}

// The width checks of new or changed tables commit together with them; tables that would stay
// without them are not kept.
bool Connection::settleDefinitions(SQLCA& ca) {
    if (!definitionsPending_) return true;
    definitionsPending_ = false;
    int rc = widths_.refresh(db_);
    if (rc != SQLITE_OK) {
        rollback(ca, false);
        setSqliteResult(ca, nullptr, rc);
        return false;
    }
    if (commit(ca)) return true;
    widths_.forget();
    return false;
}

// Whether text is a definition statement, which joins the definitions that ran before it.
bool Connection::isDefinition(const char* text) {
    text_.read(text);
    EngineStatement statement;
    std::string item;
    const bool definition = text_.classify(statement, item) && statement.kind == StatementKind::DataDefinition;
    wipe(statement.password);
    return definition;
}

// Host values Borrowed are bound where they are, for a statement that runs before the call
// returns; every later run binds them again.
bool Connection::bindAll(SQLCA& ca, Prepared& prepared, const SQLDA* input, HostValues host) {
    SqliteStatement& sqlite = *prepared.sqlite;
    sqlite.reset();
    int provided = input ? input->sqld : 0;
    if (input && (provided < 0 || provided > input->sqln)) {
        setResult(ca, SQL_BAD_DESCRIPTOR, "more entries in use than allocated");
        return false;
    }
    if (provided != sqlite.hostCount) {
        setResult(ca, SQL_HOST_VALUES, "the statement takes " + std::to_string(sqlite.hostCount) +
                                           ", the area gives " + std::to_string(provided));
        return false;
    }
    // Every host value and variable is bound again at each run; lifted literals keep the
    // values bound when the statement was prepared.
    int entry = 0;
    for (size_t i = 0; i < sqlite.parameters.size(); ++i) {
        const SqliteStatement::Parameter& parameter = sqlite.parameters[i];
        int index = int(i) + 1;
        bool bound = true;
        if (parameter.role == SqliteStatement::Role::Host) {
            bound = bindEntry(ca, sqlite.handle, index, input->sqlvar[entry++], host == HostValues::Copied,
                              sqlite.values[i]);
        } else if (parameter.role == SqliteStatement::Role::Variable) {
            bound = variables_.bind(ca, db_, sqlite.handle, index, parameter.variable, sqlite.values[i]);
        }
        if (!bound) return false;
    }
    return true;
}

// The client's own width checks of the values just bound (DeclaredWidths.h); a statement that
// inserts otherwise has the INSERT triggers put in place first, and one that may update the
// UPDATE triggers of its tables. False with the area's result.
bool Connection::checkWidths(SQLCA& ca, SqliteStatement& statement) {
    StatementWidths& widths = statement.widths;
    int rc = widths_.stale() ? widths_.refresh(db_) : SQLITE_OK;
    if (rc == SQLITE_OK && !widths_.current(widths)) widths_.learn(db_, statement.handle, widthText_, widths);
    if (rc == SQLITE_OK && widths.needsTriggers && !widths_.insertsHeld()) rc = widths_.holdInserts(db_);
    if (rc == SQLITE_OK && (widths.updatesAnywhere || !widths.updated.empty())) rc = widths_.holdUpdates(db_, widths);
    if (rc != SQLITE_OK) {
        setSqliteResult(ca, db_, rc);
        return false;
    }
    if (widths.checks.empty()) return true;
    const StatementWidths::Check* tooLong = widths_.firstTooLong(widths, statement.values, db_);
    if (!tooLong) return true;
    setResult(ca, SQL_STRING_TOO_LONG, tooLong->item);
    return false;
}

void Connection::storeRow(SQLCA& ca, Prepared& prepared, SQLDA* output) {
    sqlite3_stmt* statement = prepared.statement();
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
    if (!variables_.create(ca, statement)) return;
    // The new name becomes a parameter wherever it stands as a plain name.
    shape_.forget();
    setResult(ca, SQL_OK);
}

void Connection::dropVariable(SQLCA& ca, const EngineStatement& statement) {
    if (!variables_.drop(ca, statement)) return;
    shape_.forget();
    setResult(ca, SQL_OK);
}

void Connection::assignVariable(SQLCA& ca, Prepared& prepared, const SQLDA* input) {
    Variable* variable = variables_.find(foldName(prepared.engine.variable));
    if (!variable) {
        setResult(ca, SQL_VARIABLE_NOT_FOUND, prepared.engine.variable);
        return;
    }
    if (!bindAll(ca, prepared, input)) return;
    sqlite3_stmt* statement = prepared.statement();
    int rc = prepared.sqlite->step();
    if (rc != SQLITE_ROW) {
        setSqliteResult(ca, db_, rc);
        prepared.sqlite->reset();
        return;
    }
    ConnectionVariables::store(*variable, statement);
    prepared.sqlite->reset();
    setResult(ca, SQL_OK);
}

void Connection::grant(SQLCA& ca, EngineStatement& statement) {
    if (!commit(ca)) return;
    int rc = storeCredential(db_, statement.user, statement.password, kPasswordRounds);
    if (rc != SQLITE_OK) {
        setSqliteResult(ca, db_, rc);
        return;
    }
    if (commit(ca)) setResult(ca, SQL_OK);
}

void Connection::setOption(SQLCA& ca, bool temporary, const std::string& user,
                           const std::string& option, const std::string& value) {
    if (!settleDefinitions(ca)) return;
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
    if (!prepared || !settleDefinitions(ca)) return;
    std::string key = foldName(name);
    if (cursors_.count(key) || prepared->hasCursor) {
        setResult(ca, SQL_CURSOR_OPEN, name);
        return;
    }
    if (!prepared->statement() || prepared->engine.kind != StatementKind::Sql ||
        sqlite3_column_count(prepared->statement()) == 0) {
        setResult(ca, SQL_STATEMENT_INVALID);
        return;
    }
    // The cursor's rows are read after the call, when the host values may have changed.
    if (!bindAll(ca, *prepared, input, HostValues::Copied) || !checkWidths(ca, *prepared->sqlite)) return;
    cursors_[key] = Cursor{prepared, false};
    prepared->hasCursor = true;
    setResult(ca, SQL_OK);
}

void Connection::fetch(SQLCA& ca, const char* name, SQLDA* output) {
    Cursor* cursor = findCursor(ca, name);
    if (!cursor) return;
    Prepared& prepared = *cursor->prepared;
    int rc = prepared.sqlite->step();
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
    sqlite3_stmt* statement = cursor->prepared->statement();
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
    cursor->prepared->sqlite->reset();
    cursor->prepared->hasCursor = false;
    cursors_.erase(foldName(name));
    setResult(ca, SQL_OK);
}

void Connection::closeAllCursors() {
    for (auto& entry : cursors_) {
        entry.second.prepared->sqlite->reset();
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
        widths_.committed();
    }
    return begin(ca);
}

void Connection::rollback(SQLCA& ca, bool release) {
    // Definitions are never rolled back: they are committed first.
    if (definitionsPending_ && !settleDefinitions(ca) && !release) return;
    closeAllCursors();
    int rc = sqlite3_get_autocommit(db_) ? SQLITE_OK
                                         : sqlite3_exec(db_, kRollback, nullptr, nullptr, nullptr);
    widths_.rolledBack();
    if (release) {
        released_ = true;
        if (rc == SQLITE_OK && !syncAll(ca)) return;
    } else if (rc == SQLITE_OK && !begin(ca)) {
        return;
    }
    if (rc == SQLITE_OK) {
        setResult(ca, SQL_OK);
    } else {
        setSqliteResult(ca, db_, rc);
    }
}

// With syncing on again, the log is synced, copied into the file and emptied, and the file
// synced (SQLite syncs the log before a checkpoint copies it and the file after). The file is
// then synced once more by the client itself, since a checkpoint that finds the whole log
// copied already (by one that ran unsynced) syncs nothing, and last its directory: what the
// connection committed is on disk when the release answers success.
bool Connection::syncAll(SQLCA& ca) {
    int rc = inLog_ ? sqlite3_exec(db_, kSyncAtCheckpoints, nullptr, nullptr, nullptr) : SQLITE_OK;
    if (rc == SQLITE_OK) rc = sqlite3_wal_checkpoint_v2(db_, nullptr, SQLITE_CHECKPOINT_TRUNCATE, nullptr, nullptr);
    if (rc == SQLITE_OK) rc = syncFile();
    if (rc != SQLITE_OK) {
        setSqliteResult(ca, db_, rc);
        return false;
    }
    const char* file = sqlite3_db_filename(db_, nullptr);
    const int error = file && *file ? syncDirectoryOf(file) : 0;
    if (error != 0) {
        setResult(ca, SQL_ENGINE_ERROR, std::string("cannot sync the directory of '") + file + "': " +
                                            std::strerror(error));
        return false;
    }
    return true;
}

// The database file synced through SQLite's own file layer, as its commits and checkpoints
// sync it.
int Connection::syncFile() {
    sqlite3_file* file = nullptr;
    int rc = sqlite3_file_control(db_, nullptr, SQLITE_FCNTL_FILE_POINTER, &file);
    if (rc != SQLITE_OK || file == nullptr || file->pMethods == nullptr) return rc;
    return file->pMethods->xSync(file, SQLITE_SYNC_NORMAL);
}

// SQLite ends the transaction by itself after some errors; a new one is opened at once. The
// statement's own result stays in the area unless it was a success.
void Connection::reopenWhenEnded(SQLCA& ca) {
    if (!sqlite3_get_autocommit(db_)) return;
    widths_.rolledBack();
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
