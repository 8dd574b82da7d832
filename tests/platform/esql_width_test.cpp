// The client holds CHAR(n) and VARCHAR(n) columns to their declared width on write: a longer
// text fails with SQLCODE -638 and stores nothing, for inserts and updates, host values and
// literals, for tables created through the client, changed by it, or found in the file at
// connect; the checks live with the connection and leave the database file as it was. The
// client checks the values of single-row inserts itself; every form it checks gives what the
// width trigger gives an INSERT ... SELECT of the same value.
#include "platform/esql/Connection.h"
#include "platform/esql/SqlCode.h"
#include "tests/platform/EsqlFixture.h"
#include "tests/platform/RunProgram.h"

#include <cstdio>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

// The file's names apart from those of the other files compiled in one unit with it.
namespace esql_width_test {

using namespace platformtest;

namespace {

const char kTableT[] =
    "CREATE TABLE t (c_id VARCHAR(8) PRIMARY KEY, c_name CHAR(5), c_n INTEGER, c_long LONG VARCHAR)";

class EsqlWidthTest : public EsqlTest {
protected:
    void SetUp() override {
        EsqlTest::SetUp();
        mustExec(kTableT);
    }

    // Inserts id and name through host values; answers the SQLCODE.
    int32_t insert(const std::string& id, const std::string& name) {
        SqlStatementNumber statement = 0;
        dbpp_prepare_describe(&ca, &statement, "INSERT INTO t (c_id, c_name) VALUES (?, ?)", nullptr);
        EXPECT_EQ(ca.sqlcode, 0) << message();
        Area input = makeArea(2);
        std::string idText = id, nameText = name;
        setEntry(input->sqlvar[0], DT_STRING, int32_t(idText.size() + 1), &idText[0]);
        setEntry(input->sqlvar[1], DT_STRING, int32_t(nameText.size() + 1), &nameText[0]);
        dbpp_execute_into(&ca, statement, input.get(), nullptr);
        const int32_t code = ca.sqlcode;
        const std::string text = message();
        dbpp_dropstmt(&ca, &statement);
        ca.sqlcode = code;
        std::snprintf(ca.sqlmessage, sizeof ca.sqlmessage, "%s", text.c_str());
        return code;
    }
    // Connects again; with statements, runs them by another program in between.
    void reconnect(const std::string& statements = "") {
        db_fini(&ca);
        if (!statements.empty()) outside(statements);
        db_init(&ca);
        ASSERT_NE(db_string_connect(&ca, connectString(database, kStartPassword).c_str()), 0u)
            << ca.sqlmessage;
    }
    std::string outside(const std::string& statement) { return sqlite3Output(database, statement); }
};

// A value written into t.c_name (CHAR(5)): as a host value of its type and as a literal.
struct WidthCase {
    const char* what;
    enum Type { Text, Integer, Real, Null, Binary } type;
    std::string bytes;  // Text, Binary
    int32_t integer;
    double real;
    const char* literal;  // Integer, Real: the literal as written
    int32_t code;
};

const std::vector<WidthCase> kWidthCases = {
    {"exactly the width", WidthCase::Text, "12345", 0, 0, nullptr, 0},
    {"one byte beyond", WidthCase::Text, "123456", 0, 0, nullptr, esql::SQL_STRING_TOO_LONG},
    {"empty", WidthCase::Text, "", 0, 0, nullptr, 0},
    {"a quote inside, at the width", WidthCase::Text, "ab'cd", 0, 0, nullptr, 0},
    {"a quote inside, beyond", WidthCase::Text, "ab'cde", 0, 0, nullptr, esql::SQL_STRING_TOO_LONG},
    {"three characters in five bytes", WidthCase::Text, "\xc3\xa9\xc3\xa9" "a", 0, 0, nullptr, 0},
    {"three characters in six bytes", WidthCase::Text, "\xc3\xa9\xc3\xa9\xc3\xa9", 0, 0, nullptr,
     esql::SQL_STRING_TOO_LONG},
    {"NULL", WidthCase::Null, "", 0, 0, nullptr, 0},
    {"an integer of five digits", WidthCase::Integer, "", 12345, 0, "12345", 0},
    {"an integer of six digits", WidthCase::Integer, "", 123456, 0, "123456", esql::SQL_STRING_TOO_LONG},
    {"a negative integer in five", WidthCase::Integer, "", -1234, 0, "-1234", 0},
    {"a negative integer in six", WidthCase::Integer, "", -12345, 0, "-12345", esql::SQL_STRING_TOO_LONG},
    {"a real in three", WidthCase::Real, "", 0, 1.5, "1.5", 0},
    {"a real in six", WidthCase::Real, "", 0, 123.25, "123.25", esql::SQL_STRING_TOO_LONG},
    {"a real with an exponent", WidthCase::Real, "", 0, 1.5e300, "1.5e300", esql::SQL_STRING_TOO_LONG},
    {"five binary bytes", WidthCase::Binary, std::string("\x01\x00\x02\x03\x04", 5), 0, 0, nullptr, 0},
    {"six binary bytes", WidthCase::Binary, std::string("\x01\x00\x02\x03\x04\x05", 6), 0, 0, nullptr,
     esql::SQL_STRING_TOO_LONG},
};

std::string literalOf(const WidthCase& value) {
    switch (value.type) {
    case WidthCase::Text: {
        std::string text = "'";
        for (char c : value.bytes) text += c == '\'' ? std::string("''") : std::string(1, c);
        return text + "'";
    }
    case WidthCase::Null: return "NULL";
    case WidthCase::Binary: {
        static const char kHex[] = "0123456789ABCDEF";
        std::string text = "X'";
        for (unsigned char c : value.bytes) text += std::string(1, kHex[c >> 4]) + kHex[c & 15];
        return text + "'";
    }
    default: return value.literal;
    }
}

class EsqlWidthFormsTest : public EsqlWidthTest {
protected:
    // "code message" of a statement run at once.
    std::string run(const std::string& text) {
        exec(text);
        return std::to_string(ca.sqlcode) + " " + message();
    }
    // Inserts (id, value) through host values of the value's type.
    std::string insertHost(const std::string& id, const WidthCase& value) {
        SqlStatementNumber statement = 0;
        dbpp_prepare_describe(&ca, &statement, "INSERT INTO t (c_id, c_name) VALUES (?, ?)", nullptr);
        EXPECT_EQ(ca.sqlcode, 0) << message();
        Area input = makeArea(2);
        std::string idText = id, text = value.bytes;
        Counted binary(8);
        int32_t integer = value.integer;
        double real = value.real;
        int32_t nullIndicator = -1;
        setEntry(input->sqlvar[0], DT_STRING, int32_t(idText.size() + 1), &idText[0]);
        SQLVAR& entry = input->sqlvar[1];
        switch (value.type) {
        case WidthCase::Text: setEntry(entry, DT_STRING, int32_t(text.size() + 1), &text[0]); break;
        case WidthCase::Integer: setEntry(entry, DT_INT, sizeof integer, &integer); break;
        case WidthCase::Real: setEntry(entry, DT_DOUBLE, sizeof real, &real); break;
        case WidthCase::Null:
            setEntry(entry, DT_STRING + DT_NULLS_ALLOWED, int32_t(text.size() + 1), &text[0]);
            entry.sqlind = &nullIndicator;
            break;
        case WidthCase::Binary:
            binary.set(value.bytes);
            setEntry(entry, DT_BINARY, binary.length(), binary.data());
            break;
        }
        dbpp_execute_into(&ca, statement, input.get(), nullptr);
        std::string outcome = std::to_string(ca.sqlcode) + " " + message();
        dbpp_dropstmt(&ca, &statement);
        return outcome;
    }
    // The outcome of the value's insert in the forms the client checks itself, by form.
    std::map<char, std::string> insertInCheckedForms(const std::string& id, const WidthCase& value) {
        std::map<char, std::string> outcomes;
        const std::string literal = literalOf(value);
        outcomes['h'] = insertHost(id + "h", value);
        outcomes['l'] = run("INSERT INTO t (c_id, c_name) VALUES ('" + id + "l', " + literal + ")");
        ca.connection->setStatementReuse(false);
        outcomes['p'] = run("INSERT INTO t (c_id, c_name) VALUES ('" + id + "p', " + literal + ")");
        ca.connection->setStatementReuse(true);
        return outcomes;
    }
};

TEST_F(EsqlWidthFormsTest, EveryFormOfAnInsertHoldsTheWidthAsTheTriggerDoes) {
    auto idOf = [](size_t i) { return "k" + std::to_string(10 + i); };
    std::vector<std::map<char, std::string>> checked;
    for (size_t i = 0; i < kWidthCases.size(); ++i) checked.push_back(insertInCheckedForms(idOf(i), kWidthCases[i]));
    // An INSERT ... SELECT puts the trigger in place, which then holds every insert: the
    // trigger's outcomes come after all the client's own.
    for (size_t i = 0; i < kWidthCases.size(); ++i) {
        const WidthCase& value = kWidthCases[i];
        const std::string byTrigger =
            run("INSERT INTO t (c_id, c_name) SELECT '" + idOf(i) + "s', " + literalOf(value));
        for (const auto& outcome : checked[i])
            EXPECT_EQ(outcome.second, byTrigger) << value.what << ", form " << outcome.first;
        if (value.code == 0) {
            EXPECT_EQ(byTrigger.substr(0, 2), "0 ") << value.what;
        } else {
            EXPECT_EQ(byTrigger, "-638 Right truncation of string data: t.c_name holds at most 5 bytes") << value.what;
        }
    }
    mustExec("COMMIT WORK");
    // Every form stored the same value, or none stored it.
    std::map<std::string, std::set<std::string>> stored;
    std::map<std::string, int> rows;
    std::istringstream lines(outside("SELECT c_id, quote(c_name) FROM t ORDER BY c_id"));
    for (std::string line; std::getline(lines, line);) {
        const std::string id = line.substr(0, 3);
        stored[id].insert(line.substr(line.find('|') + 1));
        ++rows[id];
    }
    for (size_t i = 0; i < kWidthCases.size(); ++i) {
        EXPECT_EQ(rows[idOf(i)], kWidthCases[i].code == 0 ? 4 : 0) << kWidthCases[i].what;
        EXPECT_LE(stored[idOf(i)].size(), 1u) << kWidthCases[i].what;
    }
    EXPECT_EQ(*stored["k10"].begin(), "'12345'");
    EXPECT_EQ(*stored["k18"].begin(), "'12345'");
    EXPECT_EQ(*stored["k22"].begin(), "'1.5'");
    EXPECT_EQ(*stored["k17"].begin(), "NULL");
}

// With two values too long, the first column of the table is the one reported, whatever the
// order of the statement's column list.
TEST_F(EsqlWidthFormsTest, TheFirstColumnOfTheTableTooLongIsReported) {
    const std::string reported = "-638 Right truncation of string data: t.c_id holds at most 8 bytes";
    EXPECT_EQ(run("INSERT INTO t (c_name, c_id) VALUES ('abcdef', '123456789')"), reported);
    EXPECT_EQ(run("INSERT INTO t (c_name, c_id) SELECT 'abcdef', '123456789'"), reported);
    EXPECT_EQ(run("INSERT INTO t VALUES ('123456789', 'abcdef', 1, NULL)"), reported);
    EXPECT_EQ(run("INSERT INTO t (c_name, c_id) VALUES ('abcdef', 'a')"),
              "-638 Right truncation of string data: t.c_name holds at most 5 bytes");
}

// Values from connection variables, numbered parameters and a statement held across the
// transaction's end are checked as the values they are when the statement runs.
TEST_F(EsqlWidthFormsTest, VariablesAndHeldStatementsAreCheckedAtEachRun) {
    mustExec("CREATE VARIABLE v LONG VARCHAR");
    mustExec("SET v = 'abcdef'");
    EXPECT_EQ(exec("INSERT INTO t (c_id, c_name) VALUES ('v', v)"), esql::SQL_STRING_TOO_LONG);
    mustExec("SET v = 'abcde'");
    EXPECT_EQ(exec("INSERT INTO t (c_id, c_name) VALUES ('v', v)"), 0) << message();
    EXPECT_EQ(insert("w", "abcdef"), esql::SQL_STRING_TOO_LONG);
    mustExec("COMMIT WORK");
    EXPECT_EQ(outside("SELECT c_id || '=' || c_name FROM t"), "v=abcde\n");
}

// A statement prepared before its table was dropped and made again with other widths is held
// to the new widths.
TEST_F(EsqlWidthFormsTest, AHeldStatementTakesTheWidthsOfATableMadeAgain) {
    SqlStatementNumber statement = 0;
    dbpp_prepare_describe(&ca, &statement, "INSERT INTO t (c_id, c_name) VALUES (?, ?)", nullptr);
    ASSERT_EQ(ca.sqlcode, 0) << message();
    auto execute = [&](const std::string& id, const std::string& name) {
        Area input = makeArea(2);
        std::string idText = id, nameText = name;
        setEntry(input->sqlvar[0], DT_STRING, int32_t(idText.size() + 1), &idText[0]);
        setEntry(input->sqlvar[1], DT_STRING, int32_t(nameText.size() + 1), &nameText[0]);
        dbpp_execute_into(&ca, statement, input.get(), nullptr);
        return std::to_string(ca.sqlcode) + " " + message();
    };
    EXPECT_EQ(execute("a", "abcdef").substr(0, 4), "-638");
    mustExec("DROP TABLE t");
    mustExec("CREATE TABLE t (c_id VARCHAR(8) PRIMARY KEY, c_name CHAR(3))");
    EXPECT_EQ(execute("b", "abcd"), "-638 Right truncation of string data: t.c_name holds at most 3 bytes");
    EXPECT_EQ(execute("c", "abc").substr(0, 2), "0 ");
    mustExec("DROP TABLE t");
    mustExec("CREATE TABLE t (c_id VARCHAR(8) PRIMARY KEY, c_name VARCHAR(10))");
    EXPECT_EQ(execute("d", "abcdefghij").substr(0, 2), "0 ");
    EXPECT_EQ(execute("e", "abcdefghijk").substr(0, 4), "-638");
    // The same through literals of one shape, whose prepared statement was kept.
    EXPECT_EQ(exec("INSERT INTO t (c_id, c_name) VALUES ('f', 'abcdefghij')"), 0) << message();
    mustExec("DROP TABLE t");
    mustExec("CREATE TABLE t (c_id VARCHAR(8) PRIMARY KEY, c_name VARCHAR(2))");
    EXPECT_EQ(exec("INSERT INTO t (c_id, c_name) VALUES ('g', 'abc')"), esql::SQL_STRING_TOO_LONG);
    dbpp_dropstmt(&ca, &statement);
    mustExec("COMMIT WORK");
    EXPECT_EQ(outside("SELECT count(*) FROM t"), "0\n");
}

// Inserts the client does not read (a query's rows, a column's default) are held by the
// trigger, also after a rollback took back the transaction that put the trigger in place.
TEST_F(EsqlWidthFormsTest, InsertsOfOtherFormsAreHeldAlsoAfterARollback) {
    mustExec("CREATE TABLE d (k INTEGER, c CHAR(2) DEFAULT 'abc')");
    EXPECT_EQ(exec("INSERT INTO t (c_id, c_name) SELECT 'a', 'abcdef'"), esql::SQL_STRING_TOO_LONG);
    mustExec("ROLLBACK WORK");
    EXPECT_EQ(exec("INSERT INTO t (c_id, c_name) SELECT 'b', 'abcdef'"), esql::SQL_STRING_TOO_LONG);
    EXPECT_EQ(exec("INSERT INTO d (k) VALUES (1)"), esql::SQL_STRING_TOO_LONG);
    EXPECT_EQ(message(), "Right truncation of string data: d.c holds at most 2 bytes");
    EXPECT_EQ(exec("INSERT INTO d (k, c) VALUES (2, 'ab')"), 0) << message();
    EXPECT_EQ(exec("INSERT INTO t (c_id, c_name) VALUES ('c', 'abc'), ('d', 'abcdef')"), esql::SQL_STRING_TOO_LONG);
    mustExec("COMMIT WORK");
    EXPECT_EQ(outside("SELECT count(*) FROM t"), "0\n");
    EXPECT_EQ(outside("SELECT k || c FROM d"), "2ab\n");
}

// A trigger of the database's own may insert into any table: such inserts are held too.
TEST_F(EsqlWidthFormsTest, InsertsMadeByTheSchemasTriggersAreHeld) {
    ASSERT_NO_FATAL_FAILURE(reconnect("CREATE TABLE log (c_what CHAR(3)); CREATE TABLE src (v TEXT);"
                                      " CREATE TRIGGER copy AFTER INSERT ON src"
                                      " BEGIN INSERT INTO log VALUES (NEW.v); END;"));
    EXPECT_EQ(exec("INSERT INTO src VALUES ('abcd')"), esql::SQL_STRING_TOO_LONG);
    EXPECT_EQ(message(), "Right truncation of string data: log.c_what holds at most 3 bytes");
    EXPECT_EQ(exec("INSERT INTO src VALUES ('abc')"), 0) << message();
    mustExec("COMMIT WORK");
    EXPECT_EQ(outside("SELECT c_what FROM log"), "abc\n");
}

TEST_F(EsqlWidthTest, InsertBeyondTheWidthFailsAndStoresNothing) {
    EXPECT_EQ(insert("a", "12345"), 0);
    EXPECT_EQ(insert("b", "123456"), esql::SQL_STRING_TOO_LONG);
    EXPECT_EQ(message(), "Right truncation of string data: t.c_name holds at most 5 bytes");
    EXPECT_EQ(insert("123456789", "x"), esql::SQL_STRING_TOO_LONG);
    EXPECT_EQ(message(), "Right truncation of string data: t.c_id holds at most 8 bytes");
    EXPECT_EQ(exec("INSERT INTO t (c_id, c_name) VALUES ('c', 'abcdef')"), esql::SQL_STRING_TOO_LONG);
    // Texts of other types and other columns are not held.
    EXPECT_EQ(exec("INSERT INTO t (c_id, c_n, c_long) VALUES ('d', 1234567, '" + std::string(5000, 'l') + "')"), 0);
    mustExec("COMMIT WORK");
    EXPECT_EQ(outside("SELECT c_id || '=' || c_name FROM t WHERE c_name IS NOT NULL"), "a=12345\n");
    EXPECT_EQ(outside("SELECT count(*) FROM t"), "2\n");
}

TEST_F(EsqlWidthTest, UpdateBeyondTheWidthFailsAndKeepsTheRow) {
    ASSERT_EQ(insert("a", "abc"), 0);
    EXPECT_EQ(exec("UPDATE t SET c_name = 'abcdef' WHERE c_id = 'a'"), esql::SQL_STRING_TOO_LONG);
    EXPECT_EQ(exec("UPDATE t SET c_name = 'abcde' WHERE c_id = 'a'"), 0);
    mustExec("COMMIT WORK");
    EXPECT_EQ(outside("SELECT c_name FROM t"), "abcde\n");
    // A row stored too wide by another program can still change in its other columns.
    outside("UPDATE t SET c_name = 'much too wide'");
    EXPECT_EQ(exec("UPDATE t SET c_n = 2 WHERE c_id = 'a'"), 0) << message();
    EXPECT_EQ(exec("UPDATE t SET c_name = c_name || 'x' WHERE c_id = 'a'"), esql::SQL_STRING_TOO_LONG);
}

TEST_F(EsqlWidthTest, ChangedAndRecreatedTablesAreHeldToTheirNewWidths) {
    mustExec("ALTER TABLE t ADD COLUMN c_tag VARCHAR(2)");
    EXPECT_EQ(exec("INSERT INTO t (c_id, c_tag) VALUES ('a', 'abc')"), esql::SQL_STRING_TOO_LONG);
    EXPECT_EQ(message(), "Right truncation of string data: t.c_tag holds at most 2 bytes");
    mustExec("DROP TABLE t");
    mustExec("CREATE TABLE t (c_id VARCHAR(8) PRIMARY KEY, c_name VARCHAR(7))");
    EXPECT_EQ(insert("a", "1234567"), 0);
    EXPECT_EQ(insert("b", "12345678"), esql::SQL_STRING_TOO_LONG);
}

// A table dropped and made again exactly as it was has its triggers again, which the drop
// took with it.
TEST_F(EsqlWidthTest, ATableMadeAgainAsItWasIsHeldAsBefore) {
    ASSERT_EQ(insert("a", "abc"), 0);
    EXPECT_EQ(exec("UPDATE t SET c_name = 'abcdef' WHERE c_id = 'a'"), esql::SQL_STRING_TOO_LONG);
    EXPECT_EQ(exec("INSERT INTO t (c_id, c_name) SELECT 'b', 'abcdef'"), esql::SQL_STRING_TOO_LONG);
    mustExec("COMMIT WORK");
    mustExec("DROP TABLE t");
    mustExec(kTableT);
    ASSERT_EQ(insert("c", "abc"), 0);
    EXPECT_EQ(exec("UPDATE t SET c_name = 'abcdef' WHERE c_id = 'c'"), esql::SQL_STRING_TOO_LONG);
    EXPECT_EQ(exec("INSERT INTO t (c_id, c_name) SELECT 'd', 'abcdef'"), esql::SQL_STRING_TOO_LONG);
    mustExec("COMMIT WORK");
    EXPECT_EQ(outside("SELECT c_id || '=' || c_name FROM t"), "c=abc\n");
}

// A trigger put in place for a statement of a transaction that is rolled back goes with it,
// and is put in place again for the next statement that needs it.
TEST_F(EsqlWidthTest, ChecksPutInPlaceInARolledBackTransactionHoldAgain) {
    ASSERT_EQ(insert("a", "abc"), 0);
    mustExec("COMMIT WORK");
    for (const char* statement : {"UPDATE t SET c_name = 'abcdef' WHERE c_id = 'a'",
                                  "INSERT INTO t (c_id, c_name) SELECT 'b', 'abcdef'"}) {
        EXPECT_EQ(exec(statement), esql::SQL_STRING_TOO_LONG) << statement;
        mustExec("ROLLBACK WORK");
        EXPECT_EQ(exec(statement), esql::SQL_STRING_TOO_LONG) << statement;
        mustExec("ROLLBACK WORK");
    }
    mustExec("COMMIT WORK");
    EXPECT_EQ(outside("SELECT c_id || '=' || c_name FROM t"), "a=abc\n");
}

// Every form of statement that may update a table is held, whatever table it names or how.
TEST_F(EsqlWidthTest, EveryFormOfAnUpdateIsHeld) {
    mustExec("CREATE TABLE u (c_code CHAR(3))");
    ASSERT_EQ(insert("a", "abc"), 0);
    ASSERT_EQ(exec("INSERT INTO u VALUES ('abc')"), 0) << message();
    mustExec("COMMIT WORK");
    const std::string tooLongT = "-638 Right truncation of string data: t.c_name holds at most 5 bytes";
    const std::string tooLongU = "-638 Right truncation of string data: u.c_code holds at most 3 bytes";
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"UPDATE t SET c_name = 'abcdef'", tooLongT},
        {"UPDATE \"T\" SET c_name = 'abcdef'", tooLongT},
        {"UPDATE main.t SET c_name = 'abcdef'", tooLongT},
        {"update or replace u set c_code = 'abcd'", tooLongU},
        {"UPDATE t SET c_n = 1, c_name = c_name || c_name", tooLongT},
        {"WITH v(x) AS (SELECT 'abcd') UPDATE u SET c_code = (SELECT x FROM v)", tooLongU},
        {"INSERT INTO u (rowid, c_code) VALUES (1, 'x') ON CONFLICT (rowid) DO UPDATE SET c_code = 'abcd'",
         tooLongU},
        {"INSERT INTO t (c_id, c_name) VALUES ('a', 'x') ON CONFLICT (c_id) DO UPDATE SET c_name = 'abcdef'",
         tooLongT},
    };
    for (const auto& entry : cases) {
        exec(entry.first);
        EXPECT_EQ(std::to_string(ca.sqlcode) + " " + message(), entry.second) << entry.first;
        mustExec("ROLLBACK WORK");
    }
    EXPECT_EQ(outside("SELECT c_name FROM t") + outside("SELECT c_code FROM u"), "abc\nabc\n");
}

// A trigger of the database's own may update any table: such updates are held too.
TEST_F(EsqlWidthTest, UpdatesMadeByTheSchemasTriggersAreHeld) {
    ASSERT_NO_FATAL_FAILURE(reconnect("CREATE TABLE log (c_what CHAR(3)); INSERT INTO log VALUES ('abc');"
                                      " CREATE TABLE src (v TEXT); CREATE TRIGGER touch AFTER INSERT ON src"
                                      " BEGIN UPDATE log SET c_what = NEW.v; END;"));
    EXPECT_EQ(exec("INSERT INTO src VALUES ('abcd')"), esql::SQL_STRING_TOO_LONG);
    EXPECT_EQ(message(), "Right truncation of string data: log.c_what holds at most 3 bytes");
    EXPECT_EQ(exec("INSERT INTO src VALUES ('xyz')"), 0) << message();
    mustExec("COMMIT WORK");
    EXPECT_EQ(outside("SELECT c_what FROM log"), "xyz\n");
}

// A rollback of the work after a table was made does not take its checks with it.
TEST_F(EsqlWidthTest, ChecksSurviveARollback) {
    ASSERT_EQ(insert("a", "abc"), 0);
    mustExec("ROLLBACK WORK");
    EXPECT_EQ(insert("b", "abcdef"), esql::SQL_STRING_TOO_LONG);
}

TEST_F(EsqlWidthTest, TablesInTheFileAreHeldFromConnectAndTheFileGetsNoTrigger) {
    ASSERT_NO_FATAL_FAILURE(reconnect("CREATE TABLE other (c_code CHAR(3))"));
    EXPECT_EQ(exec("INSERT INTO other VALUES ('abcd')"), esql::SQL_STRING_TOO_LONG);
    EXPECT_EQ(exec("INSERT INTO other VALUES ('abc')"), 0);
    EXPECT_EQ(insert("a", "abcdef"), esql::SQL_STRING_TOO_LONG);
    mustExec("COMMIT WORK");
    EXPECT_EQ(outside("SELECT count(*) FROM sqlite_master WHERE type = 'trigger'"), "0\n");
    reconnect();
    EXPECT_EQ(insert("b", "abcdef"), esql::SQL_STRING_TOO_LONG);
}

}  // namespace

}  // namespace esql_width_test
