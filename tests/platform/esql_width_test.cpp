// The client holds CHAR(n) and VARCHAR(n) columns to their declared width on write: a longer
// text fails with SQLCODE -638 and stores nothing, for inserts and updates, host values and
// literals, for tables created through the client, changed by it, or found in the file at
// connect; the checks live with the connection and leave the database file as it was.
#include "platform/esql/SqlCode.h"
#include "tests/platform/EsqlFixture.h"
#include "tests/platform/RunProgram.h"

#include <cstdio>
#include <string>

using namespace platformtest;

namespace {

class EsqlWidthTest : public EsqlTest {
protected:
    void SetUp() override {
        EsqlTest::SetUp();
        mustExec("CREATE TABLE t (c_id VARCHAR(8) PRIMARY KEY, c_name CHAR(5), c_n INTEGER, "
                 "c_long LONG VARCHAR)");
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
    void reconnect() {
        db_fini(&ca);
        db_init(&ca);
        ASSERT_NE(db_string_connect(&ca, connectString(database, kStartPassword).c_str()), 0u)
            << ca.sqlmessage;
    }
    std::string outside(const std::string& statement) { return sqlite3Output(database, statement); }
};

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

// A rollback of the work after a table was made does not take its checks with it.
TEST_F(EsqlWidthTest, ChecksSurviveARollback) {
    ASSERT_EQ(insert("a", "abc"), 0);
    mustExec("ROLLBACK WORK");
    EXPECT_EQ(insert("b", "abcdef"), esql::SQL_STRING_TOO_LONG);
}

TEST_F(EsqlWidthTest, TablesInTheFileAreHeldFromConnectAndTheFileGetsNoTrigger) {
    db_fini(&ca);
    outside("CREATE TABLE other (c_code CHAR(3))");
    db_init(&ca);
    ASSERT_NE(db_string_connect(&ca, connectString(database, kStartPassword).c_str()), 0u) << ca.sqlmessage;
    EXPECT_EQ(exec("INSERT INTO other VALUES ('abcd')"), esql::SQL_STRING_TOO_LONG);
    EXPECT_EQ(exec("INSERT INTO other VALUES ('abc')"), 0);
    EXPECT_EQ(insert("a", "abcdef"), esql::SQL_STRING_TOO_LONG);
    mustExec("COMMIT WORK");
    EXPECT_EQ(outside("SELECT count(*) FROM sqlite_master WHERE type = 'trigger'"), "0\n");
    reconnect();
    EXPECT_EQ(insert("b", "abcdef"), esql::SQL_STRING_TOO_LONG);
}

}  // namespace
