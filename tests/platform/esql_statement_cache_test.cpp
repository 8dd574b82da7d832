// The lifting of literal values into parameters and the store of prepared statements: the
// same statements through a client that reuses statements and through one that prepares
// every text as written give the same results, codes, messages and rows (down to each
// value's type and bits); statements stay right across DROP TABLE / CREATE TABLE of the same
// name; and the store keeps no more statements than its limit.
#include "platform/esql/Connection.h"
#include "platform/esql/DatabaseFile.h"
#include "platform/esql/SqlCode.h"
#include "platform/esql/esql.h"
#include "tests/platform/EsqlFixture.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

// The file's names apart from those of the other files compiled in one unit with it.
namespace esql_statement_cache_test {

namespace {

using platformtest::connectString;
using platformtest::kPageSize;
using platformtest::kStartPassword;

constexpr size_t kLongTextLength = 100000;
constexpr int32_t kFetchedTextSize = 512;

const std::string kLongText(kLongTextLength, 'L');

// The statements run at once, in order, by both clients.
const std::vector<std::string> kStatements = {
    "CREATE TABLE t (k INTEGER PRIMARY KEY, s VARCHAR(200000), i INTEGER, r REAL, x TEXT, n NUMERIC)",
    "INSERT INTO t (k, s, i, r, x, n) VALUES (1, 'O''Neil', 9223372036854775807, 1.5, NULL, '12')",
    "INSERT INTO t (k, s, i, r, x, n) VALUES (2, 'caf\xc3\xa9 \xff\xfe\x80', -9223372036854775808, -0.0, '', 12.0)",
    "INSERT INTO t (k, s, i, r, x, n) VALUES (3, '" + kLongText +
        "', 9223372036854775808, 340282346638528859811704183484516925440.000000, '''', 1e3)",
    "INSERT INTO t (k, s, i, r, x, n) VALUES (4, '', -1, 4.9e-324, 'a''''b', '0x1F')",
    "INSERT INTO t (k, s, i, r, x, n) VALUES (5, '12', 007, 1.7976931348623157e308, 'x', -5)",
    "INSERT INTO t (k, s, i, r, x, n) VALUES (6, 'v', +3, 123456789012345678901234567890.5, 'y', 0.1)",
    "INSERT INTO t (k, s, i, r, x, n) VALUES (7, 'w', '42', '2.5', 1.25, 2.2250738585072014e-308)",
    "INSERT INTO t (k, s, i, r, x) VALUES (8, 'p', 1, 0.000001, 'first'), (9, 'q', 2, 1E+5, 'second')",
    "UPDATE t SET s = 'changed', i = -5, r = 2.5e10 WHERE k = 1",
    "UPDATE t SET x = 'where''s' WHERE s = 'caf\xc3\xa9 \xff\xfe\x80' AND i < 0",
    "UPDATE t SET i = i + 1 WHERE r >= 1e300 OR k <> 4",
    "UPDATE t SET n = -0.5 WHERE (k = 8 OR k = 9) AND x <> 'none'",
    "DELETE FROM t WHERE k = 6",
    "DELETE FROM t WHERE s = 'no such row'",
    "INSERT INTO t (k, s) VALUES (1, 'duplicate')",
    "INSERT INTO t (k, s) VALUES (10, 'a' 'b')",
    "INSERT INTO t (k, s) VALUES (11, 'x', 3)",
    "SELECT nosuch FROM t WHERE k = 1",
    "UPDATE t SET s = 'unterminated WHERE k = 2",
    "COMMIT WORK",
};

// The queries read through a cursor by both clients: ORDER BY and GROUP BY positions, LIMIT
// and result-list literals keep their meaning.
const std::vector<std::string> kQueries = {
    "SELECT k, s FROM t WHERE i > -10 AND k < 3 ORDER BY 1",
    "SELECT k, x FROM t ORDER BY 2 DESC, 1",
    "SELECT x, COUNT(*) FROM t GROUP BY 1 ORDER BY 1",
    "SELECT k FROM t WHERE k >= 2 ORDER BY k LIMIT 2",
    "SELECT k FROM t WHERE s = 'O''Neil' OR s = 'changed'",
    "SELECT k, 5, 'five' FROM t WHERE k = 2",
    "SELECT k FROM t WHERE r = 340282346638528859811704183484516925440.000000",
    "SELECT k FROM t WHERE n = '12' ORDER BY 1",
};

// One value as SQLite holds it: its type and its exact bytes.
std::string describeValue(sqlite3_stmt* statement, int column) {
    switch (sqlite3_column_type(statement, column)) {
    case SQLITE_INTEGER: return "integer " + std::to_string(sqlite3_column_int64(statement, column));
    case SQLITE_FLOAT: {
        double value = sqlite3_column_double(statement, column);
        uint64_t bits = 0;
        std::memcpy(&bits, &value, sizeof bits);
        return "real " + std::to_string(bits);
    }
    case SQLITE_TEXT: {
        const char* text = reinterpret_cast<const char*>(sqlite3_column_text(statement, column));
        return "text " + std::string(text, size_t(sqlite3_column_bytes(statement, column)));
    }
    case SQLITE_BLOB: {
        const char* bytes = static_cast<const char*>(sqlite3_column_blob(statement, column));
        return "blob " + std::string(bytes ? bytes : "", size_t(sqlite3_column_bytes(statement, column)));
    }
    default: return "null";
    }
}

// A database file of its own and a connection to it that reuses statements or not.
class Client {
public:
    Client(const testsupport::TempDir& dir, const std::string& name, bool reuse)
        : file_(dir.file(name + ".db")) {
        std::string error;
        EXPECT_TRUE(esql::createDatabaseFile(file_, kPageSize, kStartPassword, error)) << error;
        db_init(&ca);
        EXPECT_NE(db_string_connect(&ca, connectString(file_, kStartPassword).c_str()), 0u) << ca.sqlmessage;
        if (ca.connection) ca.connection->setStatementReuse(reuse);
    }
    ~Client() { db_fini(&ca); }
    Client(const Client&) = delete;
    Client& operator=(const Client&) = delete;

    // The code and message of a statement run at once.
    std::string run(const std::string& text) {
        dbpp_execute_imm(&ca, text.c_str());
        return std::to_string(ca.sqlcode) + " " + ca.sqlmessage;
    }
    // The code of a statement run at once.
    int32_t code(const std::string& text) {
        dbpp_execute_imm(&ca, text.c_str());
        return ca.sqlcode;
    }

    // The code of every step and each row as texts, with the described column names.
    std::vector<std::string> query(const std::string& text) {
        std::vector<std::string> lines;
        SqlStatementNumber statement = 0;
        platformtest::Area output = platformtest::makeArea(3);
        dbpp_prepare_describe(&ca, &statement, text.c_str(), output.get());
        lines.push_back("prepare " + std::to_string(ca.sqlcode) + " " + ca.sqlmessage);
        if (ca.sqlcode < 0) return lines;
        std::string names;
        for (int i = 0; i < output->sqld; ++i) names += std::string(output->sqlvar[i].sqlname) + "|";
        lines.push_back("columns " + names);
        std::vector<std::vector<char>> values(size_t(output->sqld), std::vector<char>(kFetchedTextSize));
        for (int i = 0; i < output->sqld; ++i)
            platformtest::setEntry(output->sqlvar[i], DT_STRING + DT_NULLS_ALLOWED, kFetchedTextSize, values[size_t(i)].data());
        dbpp_open(&ca, "c", statement, nullptr);
        while (ca.sqlcode == 0) {
            dbpp_fetch(&ca, "c", output.get());
            if (ca.sqlcode != 0) break;
            std::string row;
            for (int i = 0; i < output->sqld; ++i)
                row += (*output->sqlvar[i].sqlind < 0 ? std::string("NULL") : std::string(values[size_t(i)].data())) + "|";
            lines.push_back(row);
        }
        lines.push_back("end " + std::to_string(ca.sqlcode));
        dbpp_close(&ca, "c");
        dbpp_dropstmt(&ca, &statement);
        return lines;
    }

    // Every row of the table as a second connection reads it, each value with its type.
    std::vector<std::string> rows(const std::string& table) {
        std::vector<std::string> lines;
        sqlite3* db = nullptr;
        if (sqlite3_open_v2(file_.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
            sqlite3_close(db);
            return {"cannot open"};
        }
        sqlite3_stmt* select = nullptr;
        std::string text = "SELECT * FROM " + table + " ORDER BY 1";
        if (sqlite3_prepare_v2(db, text.c_str(), -1, &select, nullptr) == SQLITE_OK) {
            while (sqlite3_step(select) == SQLITE_ROW) {
                std::string line;
                for (int i = 0; i < sqlite3_column_count(select); ++i) line += describeValue(select, i) + "|";
                lines.push_back(line);
            }
        }
        sqlite3_finalize(select);
        sqlite3_close(db);
        return lines;
    }

    esql::Connection& connection() { return *ca.connection; }

    SQLCA ca;

private:
    std::string file_;
};

class StatementCacheTest : public ::testing::Test {
protected:
    testsupport::TempDir dir;
};

TEST_F(StatementCacheTest, ReusedAndPlainStatementsGiveTheSameResultsAndRows) {
    Client reused(dir, "reused", true);
    Client plain(dir, "plain", false);
    for (const std::string& statement : kStatements) {
        std::string outcome = reused.run(statement);
        EXPECT_EQ(outcome, plain.run(statement)) << statement.substr(0, 120);
    }
    EXPECT_GT(reused.connection().keptStatements(), 0u);
    EXPECT_EQ(plain.connection().keptStatements(), 0u);
    for (const std::string& query : kQueries) EXPECT_EQ(reused.query(query), plain.query(query)) << query;
    std::vector<std::string> rows = reused.rows("t");
    EXPECT_EQ(rows, plain.rows("t"));
    ASSERT_EQ(rows.size(), 8u);
    EXPECT_EQ(rows[0], "integer 1|text changed|integer -4|real 4762354806503243776|null|integer 12|");
}

TEST_F(StatementCacheTest, StatementsOfOneShapeShareOnePreparation) {
    Client client(dir, "shape", true);
    ASSERT_EQ(client.code("CREATE TABLE u (a INTEGER, b VARCHAR(20))"), 0);
    ASSERT_EQ(client.connection().keptStatements(), 0u);
    for (int n = 0; n < 20; ++n) {
        std::string insert = "INSERT INTO u (a, b) VALUES (" + std::to_string(n) + ", 'row " + std::to_string(n) + "')";
        ASSERT_EQ(client.code(insert), 0) << insert;
    }
    EXPECT_EQ(client.connection().keptStatements(), 1u);
    ASSERT_EQ(client.code("COMMIT WORK"), 0);
    std::vector<std::string> rows = client.rows("u");
    ASSERT_EQ(rows.size(), 20u);
    EXPECT_EQ(rows[19], "integer 19|text row 19|");
}

TEST_F(StatementCacheTest, AStatementAfterTheTableIsDroppedAndCreatedAgainUsesTheNewTable) {
    Client reused(dir, "reused", true);
    Client plain(dir, "plain", false);
    const std::vector<std::string> statements = {
        "CREATE TABLE u (a INTEGER, b VARCHAR(20))",
        "INSERT INTO u (a, b) VALUES (1, 'one')",
        "INSERT INTO u VALUES (2, 'two')",
        "DROP TABLE u",
        "CREATE TABLE u (b VARCHAR(20), c INTEGER DEFAULT 7, a REAL)",
        "INSERT INTO u (a, b) VALUES (3, 'three')",
        "INSERT INTO u VALUES (4, 'four')",
        "COMMIT WORK",
    };
    for (const std::string& statement : statements) {
        EXPECT_EQ(reused.run(statement), plain.run(statement)) << statement;
        if (statement.compare(0, 4, "DROP") == 0 || statement.compare(0, 6, "CREATE") == 0) {
            EXPECT_EQ(reused.connection().keptStatements(), 0u) << statement;
        }
    }
    std::vector<std::string> rows = reused.rows("u");
    EXPECT_EQ(rows, plain.rows("u"));
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0], "text three|integer 7|real 4613937818241073152|");
}

TEST_F(StatementCacheTest, TheStoreKeepsNoMoreThanItsLimit) {
    Client client(dir, "bound", true);
    ASSERT_EQ(client.code("CREATE TABLE u (a INTEGER, b VARCHAR(20))"), 0);
    ASSERT_EQ(client.code("INSERT INTO u VALUES (1, 'one')"), 0);
    const size_t limit = esql::StatementCache::kDefaultLimit;
    for (size_t shape = 0; shape < 3 * limit; ++shape) {
        std::string alias = "SELECT a AS c" + std::to_string(shape) + " FROM u WHERE a = 1";
        std::vector<std::string> lines = client.query(alias);
        ASSERT_EQ(lines.size(), 4u) << alias;
        EXPECT_EQ(lines[1], "columns c" + std::to_string(shape) + "|");
        EXPECT_EQ(lines[2], "1|");
        EXPECT_LE(client.connection().keptStatements(), limit);
    }
    EXPECT_EQ(client.connection().keptStatements(), limit);
    client.connection().setStatementLimit(2);
    EXPECT_EQ(client.connection().keptStatements(), 2u);
    for (int shape = 0; shape < 5; ++shape) client.query("SELECT b AS d" + std::to_string(shape) + " FROM u WHERE a = 1");
    EXPECT_EQ(client.connection().keptStatements(), 2u);
}

// Statements of two and three shapes in turn, with the store held to one, two and the default
// number of statements: each shape takes back the statement it kept (the one kept last waits
// apart from the others), the store never holds more than its limit, and the rows are those
// of a client that prepares every text as written.
TEST_F(StatementCacheTest, ShapesInTurnKeepTheirStatementsWithinTheLimit) {
    for (size_t limit : {size_t(0), size_t(1), size_t(2), esql::StatementCache::kDefaultLimit}) {
        const std::string name = "turns" + std::to_string(limit);
        Client reused(dir, name + "r", true);
        Client plain(dir, name + "p", false);
        reused.connection().setStatementLimit(limit);
        const std::string create = "CREATE TABLE u (a INTEGER, b VARCHAR(20), c REAL)";
        ASSERT_EQ(reused.code(create), 0);
        ASSERT_EQ(plain.code(create), 0);
        for (int n = 0; n < 30; ++n) {
            const std::string number = std::to_string(n);
            std::vector<std::string> statements = {
                "INSERT INTO u (a, b, c) VALUES (" + number + ", 'it''s " + number + "', " + number + ".5)",
                "UPDATE u SET b = 'set " + number + "' WHERE a = " + std::to_string(n / 2)};
            if (n % 3 == 0) statements.push_back("DELETE FROM u WHERE a = " + std::to_string(n / 3) + " AND c < 1e9");
            for (const std::string& statement : statements) {
                EXPECT_EQ(reused.run(statement), plain.run(statement)) << statement;
                EXPECT_LE(reused.connection().keptStatements(), limit) << statement;
            }
        }
        EXPECT_EQ(reused.connection().keptStatements(), std::min<size_t>(limit, 3)) << limit;
        ASSERT_EQ(reused.code("COMMIT WORK"), 0);
        ASSERT_EQ(plain.code("COMMIT WORK"), 0);
        EXPECT_EQ(reused.rows("u"), plain.rows("u")) << limit;
    }
}

// The codes and messages of preparing texts one after another under one statement number,
// each run with one host value, as the database layer sends a row-by-row restore; then the
// number the last one got, whether the number before it still names a statement, and the rows.
std::vector<std::string> preparedInTurn(Client& client, const std::vector<std::string>& texts) {
    std::vector<std::string> lines;
    SqlStatementNumber statement = 0;
    SqlStatementNumber before = 0;
    platformtest::Area input = platformtest::makeArea(1);
    char value[] = "host value";
    for (const std::string& text : texts) {
        before = statement;
        dbpp_prepare_describe(&client.ca, &statement, text.c_str(), nullptr);
        lines.push_back("prepare " + std::to_string(client.ca.sqlcode) + " " + client.ca.sqlmessage);
        if (client.ca.sqlcode < 0) continue;
        dbpp_describe(&client.ca, statement, input.get(), SQL_DESCRIBE_INPUT);
        lines.push_back("inputs " + std::to_string(input->sqld));
        input->sqld = 1;
        platformtest::setEntry(input->sqlvar[0], DT_STRING, int32_t(sizeof value), value);
        dbpp_execute_into(&client.ca, statement, input.get(), nullptr);
        lines.push_back("execute " + std::to_string(client.ca.sqlcode) + " " + client.ca.sqlmessage);
    }
    lines.push_back("last number " + std::to_string(statement));
    dbpp_execute_into(&client.ca, before, input.get(), nullptr);
    lines.push_back("number before " + std::to_string(client.ca.sqlcode));
    dbpp_dropstmt(&client.ca, &statement);
    return lines;
}

// A text of the shape of the statement it replaces under one number takes over that
// statement: every code, message, number and row is the one of a client that prepares every
// text as written, also across a change of the table and statements of other shapes between.
TEST_F(StatementCacheTest, ATextReplacingAStatementOfItsShapeGivesWhatPreparingItAfreshGives) {
    Client reused(dir, "reused", true);
    Client plain(dir, "plain", false);
    const std::string create = "CREATE TABLE u (a INTEGER PRIMARY KEY, b VARCHAR(20), c REAL, d VARCHAR(20))";
    ASSERT_EQ(reused.code(create), 0);
    ASSERT_EQ(plain.code(create), 0);
    std::vector<std::string> texts;
    for (int n = 0; n < 12; ++n) {
        const std::string number = std::to_string(n);
        texts.push_back("INSERT INTO u (a, b, c, d) VALUES (" + number + ", 'r''" + number + "', " + number + ".25, ?)");
    }
    texts.push_back("INSERT INTO u (a, b, c, d) VALUES (3, 'duplicate', 1.5, ?)");
    texts.push_back("INSERT INTO u (a, b, c, d) VALUES (20, 'too long for b at twenty', 1.5, ?)");
    texts.push_back("UPDATE u SET b = 'set' WHERE a = 4 AND d = ?");
    texts.push_back("INSERT INTO u (a, b, c, d) VALUES (21, 'after', 2.5, ?)");
    texts.push_back("INSERT INTO u (a, b, c, d) VALUES (22, 'after', 2.5, ?)");
    texts.push_back("ALTER TABLE u ADD COLUMN e INTEGER DEFAULT 9");
    texts.push_back("INSERT INTO u (a, b, c, d) VALUES (23, 'altered', 3.5, ?)");
    texts.push_back("INSERT INTO u (a, b, c, d) VALUES (24, 'altered', 3.5, ?)");
    texts.push_back("INSERT INTO u (a, b, c, d) VALUES (25, 'unterminated, 3.5, ?)");
    texts.push_back("INSERT INTO u (a, b, c, d) VALUES (26, 'last', 4.5, ?)");
    EXPECT_EQ(preparedInTurn(reused, texts), preparedInTurn(plain, texts));
    ASSERT_EQ(reused.code("COMMIT WORK"), 0);
    ASSERT_EQ(plain.code("COMMIT WORK"), 0);
    std::vector<std::string> rows = reused.rows("u");
    EXPECT_EQ(rows, plain.rows("u"));
    EXPECT_EQ(rows.size(), 17u);
}

// Texts of one shape whose number literals are read on the short way (integers of up to 18
// digits, reals that are exact) beside those that are not (longer integers, integers at and
// past the 64-bit limits, numbers glued to letters or points, reals that are no exact binary
// value, exponents): every code, message and row, down to each value's type and bits, is the
// one of a client that prepares every text as written.
TEST_F(StatementCacheTest, NumberLiteralsOfTheShapeGiveWhatPreparingAfreshGives) {
    Client reused(dir, "reused", true);
    Client plain(dir, "plain", false);
    const std::string create = "CREATE TABLE v (a INTEGER PRIMARY KEY, b, c, d VARCHAR(20))";
    ASSERT_EQ(reused.code(create), 0);
    ASSERT_EQ(plain.code(create), 0);
    const std::vector<std::string> integers = {
        "0", "7", "007", "42", "123456789012345678", "999999999999999999", "1234567890123456789",
        "9223372036854775807", "9223372036854775808", "99999999999999999999", "12e3", "12E+3", "12.", "12.5",
        "12abc", "0x1F", "1_000", "5 + 1", "(3)"};
    const std::vector<std::string> reals = {
        "0.250000", "0.100000", "24999.750000", "0.000000", "16777216.000000", "1e3", "1.5E-3",
        "340282346638528859811704183484516925440.000000", "4.9e-324", "0.000001", "12", "12.5.5",
        "9007199254740993.000000", "1.00000000000000000000001", "2.5e", "7.25x"};
    std::vector<std::string> texts;
    int key = 1;
    for (const std::string& integer : integers) {
        texts.push_back("INSERT INTO v (a, b, c, d) VALUES (" + std::to_string(key++) + ", " + integer + ", 0.5, ?)");
    }
    for (const std::string& real : reals) {
        texts.push_back("INSERT INTO v (a, b, c, d) VALUES (" + std::to_string(key++) + ", 1, " + real + ", ?)");
    }
    EXPECT_EQ(preparedInTurn(reused, texts), preparedInTurn(plain, texts));
    ASSERT_EQ(reused.code("COMMIT WORK"), 0);
    ASSERT_EQ(plain.code("COMMIT WORK"), 0);
    const std::vector<std::string> rows = reused.rows("v");
    EXPECT_EQ(rows, plain.rows("v"));
    EXPECT_GE(rows.size(), 20u);
}

// Texts of one shape whose text literals the shape reads on its short way (no quote inside)
// beside those that are not (doubled quotes first, inside, last or alone, an empty string, two
// strings in a row, a string left open, non-ASCII bytes, a long text): every code, message and
// row, down to each value's bytes, is the one of a client that prepares every text as written.
TEST_F(StatementCacheTest, TextLiteralsOfTheShapeGiveWhatPreparingAfreshGives) {
    Client reused(dir, "reused", true);
    Client plain(dir, "plain", false);
    const std::string create = "CREATE TABLE w (a INTEGER PRIMARY KEY, b VARCHAR(200000), c, d VARCHAR(20))";
    ASSERT_EQ(reused.code(create), 0);
    ASSERT_EQ(plain.code(create), 0);
    const std::vector<std::string> literals = {
        "'plain'", "''''", "'''first'", "'in''side'", "'last'''", "''", "'two''''quotes'", "'a' 'b'",
        "'a''", "'caf\xc3\xa9 \xff\xfe\x80'", "'" + kLongText + "'", "'" + kLongText + "'''", "'after'",
        "'open"};
    std::vector<std::string> texts;
    int key = 1;
    for (const std::string& literal : literals) {
        texts.push_back("INSERT INTO w (a, b, c, d) VALUES (" + std::to_string(key++) + ", " + literal + ", 'c', ?)");
        texts.push_back("INSERT INTO w (a, b, c, d) VALUES (" + std::to_string(key++) + ", 'b', " + literal + ", ?)");
    }
    EXPECT_EQ(preparedInTurn(reused, texts), preparedInTurn(plain, texts));
    ASSERT_EQ(reused.code("COMMIT WORK"), 0);
    ASSERT_EQ(plain.code("COMMIT WORK"), 0);
    const std::vector<std::string> rows = reused.rows("w");
    EXPECT_EQ(rows, plain.rows("w"));
    EXPECT_GE(rows.size(), 20u);
    EXPECT_NE(std::find(rows.begin(), rows.end(), "integer 7|text in'side|text c|text host value|"), rows.end());
}

// One prepared statement run again and again, after runs that failed, after a cursor read to its
// end or closed early, and after an assignment of a connection variable: each run binds its
// values anew and gives its own result.
TEST_F(StatementCacheTest, AStatementRunsAgainAfterEveryKindOfEarlierRun) {
    for (bool reuse : {true, false}) {
        Client client(dir, reuse ? "again-reused" : "again-plain", reuse);
        ASSERT_EQ(client.code("CREATE TABLE r (a INTEGER PRIMARY KEY, b VARCHAR(4))"), 0);
        SqlStatementNumber insert = 0;
        dbpp_prepare_describe(&client.ca, &insert, "INSERT INTO r (a, b) VALUES (?, ?)", nullptr);
        ASSERT_EQ(client.ca.sqlcode, 0);
        platformtest::Area input = platformtest::makeArea(2);
        input->sqld = 2;
        char key[8] = "";
        char value[8] = "";
        platformtest::setEntry(input->sqlvar[0], DT_STRING, int32_t(sizeof key), key);
        platformtest::setEntry(input->sqlvar[1], DT_STRING, int32_t(sizeof value), value);
        struct Run {
            const char* key;
            const char* value;
            int32_t code;
        };
        const Run runs[] = {{"1", "one", 0}, {"1", "dup", esql::SQL_PRIMARY_KEY}, {"2", "two", 0},
                            {"3", "three", esql::SQL_STRING_TOO_LONG}, {"3", "thr", 0}};
        for (const Run& run : runs) {
            std::strcpy(key, run.key);
            std::strcpy(value, run.value);
            dbpp_execute_into(&client.ca, insert, input.get(), nullptr);
            EXPECT_EQ(client.ca.sqlcode, run.code) << run.key << " " << run.value << " " << client.ca.sqlmessage;
        }
        const std::vector<std::string> read = {"prepare 0 Statement completed", "columns a|b|", "1|one|", "2|two|", "3|thr|", "end 100"};
        EXPECT_EQ(client.query("SELECT a, b FROM r ORDER BY a"), read);
        EXPECT_EQ(client.query("SELECT a, b FROM r ORDER BY a"), read);
        SqlStatementNumber select = 0;
        dbpp_prepare_describe(&client.ca, &select, "SELECT b FROM r WHERE a >= 1 ORDER BY a", nullptr);
        ASSERT_EQ(client.ca.sqlcode, 0);
        platformtest::Area output = platformtest::makeArea(1);
        output->sqld = 1;
        char fetched[16] = "";
        platformtest::setEntry(output->sqlvar[0], DT_STRING, int32_t(sizeof fetched), fetched);
        for (int turn = 0; turn < 2; ++turn) {
            dbpp_open(&client.ca, "early", select, nullptr);
            ASSERT_EQ(client.ca.sqlcode, 0);
            dbpp_fetch(&client.ca, "early", output.get());
            EXPECT_EQ(client.ca.sqlcode, 0);
            EXPECT_STREQ(fetched, "one");
            dbpp_close(&client.ca, "early");
            EXPECT_EQ(client.ca.sqlcode, 0);
        }
        ASSERT_EQ(client.code("CREATE VARIABLE counted INTEGER"), 0);
        for (int turn = 0; turn < 2; ++turn) {
            EXPECT_EQ(client.code("SET counted = (SELECT COUNT(*) FROM r)"), 0) << turn;
            std::strcpy(key, turn == 0 ? "4" : "5");
            std::strcpy(value, "var");
            dbpp_execute_into(&client.ca, insert, input.get(), nullptr);
            EXPECT_EQ(client.ca.sqlcode, 0) << client.ca.sqlmessage;
        }
        EXPECT_EQ(client.code("UPDATE r SET b = 'n' WHERE a = counted"), 0);
        dbpp_dropstmt(&client.ca, &select);
        dbpp_dropstmt(&client.ca, &insert);
        ASSERT_EQ(client.code("COMMIT WORK"), 0);
        const std::vector<std::string> rows = client.rows("r");
        ASSERT_EQ(rows.size(), 5u);
        EXPECT_EQ(rows[3], "integer 4|text n|");
        EXPECT_EQ(rows[4], "integer 5|text var|");
    }
}

// A text of the last statement's shape names a connection variable made since: the shape is
// not taken, and the name is the variable, as it is for a client that reuses nothing.
TEST_F(StatementCacheTest, ATextOfAnEarlierShapeTakesANewConnectionVariable) {
    Client reused(dir, "reused", true);
    Client plain(dir, "plain", false);
    const std::vector<std::string> statements = {
        "CREATE TABLE u (k INTEGER, v INTEGER, b VARCHAR(20))",
        "INSERT INTO u (k, v, b) VALUES (1, 10, 'one')",
        "UPDATE u SET b = 'by column' WHERE v = 10",
        "CREATE VARIABLE v INTEGER",
        "SET v = 5",
        "UPDATE u SET b = 'by variable' WHERE v = 10",
        "UPDATE u SET b = 'by variable' WHERE v = 5",
        "DROP VARIABLE v",
        "UPDATE u SET b = 'by column again' WHERE v = 10",
        "COMMIT WORK",
    };
    for (const std::string& statement : statements) EXPECT_EQ(reused.run(statement), plain.run(statement)) << statement;
    std::vector<std::string> rows = reused.rows("u");
    EXPECT_EQ(rows, plain.rows("u"));
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0], "integer 1|integer 10|text by column again|");
}

}  // namespace

}  // namespace esql_statement_cache_test
