// One connection of the client to a database file: the SQLite handle, the always-open
// transaction, the prepared statements by number, the open cursors by name, the connection
// variables and the store of idle SQLite statements that statements of one shape share. The
// calls of esql.h forward to it; every operation leaves its result in the communication area
// it is given.
#pragma once

#include "platform/esql/ConnectionVariables.h"
#include "platform/esql/DeclaredWidths.h"
#include "platform/esql/StatementCache.h"
#include "platform/esql/StatementShape.h"
#include "platform/esql/StatementText.h"
#include "platform/esql/esql.h"

#include <map>
#include <memory>
#include <string>

struct sqlite3;
struct sqlite3_stmt;

namespace esql {

struct ConnectParameters;
struct Prepared;

class Connection {
public:
    // Opens the database file the parameters name (never creating one) and checks the user's
    // password. Answers null with the reason in the area.
    static std::unique_ptr<Connection> open(SQLCA& ca, const ConnectParameters& parameters);
    // Rolls back what is open and closes the file.
    ~Connection();
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    void executeImmediate(SQLCA& ca, const char* text);
    void prepare(SQLCA& ca, SqlStatementNumber* number, const char* text, SQLDA* output);
    void describe(SQLCA& ca, SqlStatementNumber number, SQLDA* area, int what);
    void execute(SQLCA& ca, SqlStatementNumber number, const SQLDA* input, SQLDA* output);
    void drop(SQLCA& ca, SqlStatementNumber* number);

    void openCursor(SQLCA& ca, const char* name, SqlStatementNumber number, const SQLDA* input);
    void fetch(SQLCA& ca, const char* name, SQLDA* output);
    void getData(SQLCA& ca, const char* name, unsigned column, uint32_t offset, SQLDA* piece);
    void closeCursor(SQLCA& ca, const char* name);

    void rollback(SQLCA& ca, bool release);
    void setOption(SQLCA& ca, bool temporary, const std::string& user, const std::string& option,
                   const std::string& value);

    // The value of a real literal's text as a statement holding it binds it (the lifted
    // literal's value); false when it cannot be read.
    bool readRealLiteral(const char* text, size_t length, double& value);

    // True after ROLLBACK WORK RELEASE: the connection is over and is to be deleted.
    bool released() const { return released_; }

    // Whether statements lift their literal values and share prepared SQLite statements (on
    // by default; off, every text is prepared as written). Turning it off drops what is kept.
    void setStatementReuse(bool reuse);
    // The most idle SQLite statements kept (StatementCache::kDefaultLimit by default).
    void setStatementLimit(size_t limit);
    // The number of idle SQLite statements kept now.
    size_t keptStatements() const;

private:
    struct Cursor {
        Prepared* prepared;
        bool hasRow;
    };

    explicit Connection(sqlite3* db);

    std::unique_ptr<Prepared> compile(SQLCA& ca, const char* caller);
    std::unique_ptr<Prepared> compileText(SQLCA& ca, const char* caller);
    bool reprepare(SQLCA& ca, SqlStatementNumber* number, const char* text, SQLDA* output);
    VariableTest variableTest();
    std::unique_ptr<SqliteStatement> prepareSqlite(SQLCA& ca, std::string key);
    bool prepareByShape(Prepared& prepared, const char* text);
    bool prepareLifted(Prepared& prepared, const char* text);
    bool takeOrPrepareLifted(Prepared& prepared, const char* text, const std::string& lifted);
    bool bindLiterals(SqliteStatement& statement, const char* text);
    bool readReal(const char* text, size_t length, double& value);
    void retire(std::unique_ptr<Prepared> prepared);
    void run(SQLCA& ca, Prepared& prepared, const SQLDA* input, SQLDA* output);
    void runSql(SQLCA& ca, Prepared& prepared, const SQLDA* input, SQLDA* output);
    void runDataDefinition(SQLCA& ca, Prepared& prepared, const SQLDA* input, SQLDA* output);
    bool settleDefinitions(SQLCA& ca);
    bool isDefinition(const char* text);
    void assignVariable(SQLCA& ca, Prepared& prepared, const SQLDA* input);
    void createVariable(SQLCA& ca, const EngineStatement& statement);
    void dropVariable(SQLCA& ca, const EngineStatement& statement);
    void grant(SQLCA& ca, EngineStatement& statement);
    enum class HostValues { Borrowed, Copied };
    bool bindAll(SQLCA& ca, Prepared& prepared, const SQLDA* input, HostValues host = HostValues::Borrowed);
    bool checkWidths(SQLCA& ca, SqliteStatement& statement);
    void storeRow(SQLCA& ca, Prepared& prepared, SQLDA* output);

    bool commit(SQLCA& ca);
    bool begin(SQLCA& ca);
    // Puts what the connection committed on disk, at its release; false with the area set.
    bool syncAll(SQLCA& ca);
    // Syncs the database file: SQLite's result code.
    int syncFile();
    void reopenWhenEnded(SQLCA& ca);
    void closeAllCursors();
    Prepared* find(SQLCA& ca, SqlStatementNumber number);
    Cursor* findCursor(SQLCA& ca, const char* name);

    sqlite3* db_;
    // The database keeps a write-ahead log: the connection syncs nothing before its release.
    bool inLog_ = false;
    bool released_ = false;
    // Definition statements ran since the last commit; their widths are not read yet.
    bool definitionsPending_ = false;
    SqlStatementNumber lastNumber_ = 0;
    using Statements = std::map<SqlStatementNumber, std::unique_ptr<Prepared>>;
    Statements statements_;
    std::map<std::string, Cursor> cursors_;
    ConnectionVariables variables_;
    bool reuse_ = true;
    StatementCache cache_;
    sqlite3_stmt* numberReader_ = nullptr;
    // Reused across statements: the text being read, its SQLite form, its lifted literals,
    // a folded name.
    StatementText text_;
    std::string sql_;
    std::vector<Literal> literals_;
    std::string folded_;
    // The shape of the last lifted statement, which the next text of that shape takes.
    StatementShape shape_;
    // A statement and an entry of statements_ left by the last drop, for the next prepare.
    std::unique_ptr<Prepared> sparePrepared_;
    Statements::node_type spareNode_;
    DeclaredWidths widths_;
    // The SQLite text of a statement being learnt by widths_.
    StatementText widthText_;
};

}  // namespace esql
