// Definition statements in a row, as a script of CREATE TABLE statements sends them: they run in
// one transaction, which is committed before the first statement of another kind (with the
// widths of the new tables known to it), at COMMIT or ROLLBACK, at the end of the connection,
// or when one of them fails; a second connection sees each commit.
#include "platform/esql/SqlCode.h"
#include "tests/platform/EsqlFixture.h"
#include "tests/platform/RunProgram.h"

#include <string>

// The file's names apart from those of the other files compiled in one unit with it.
namespace esql_definition_script_test {

using namespace platformtest;

namespace {

class DefinitionScriptTest : public EsqlTest {
protected:
    void SetUp() override {
        EsqlTest::SetUp();
        mustExec("CREATE TABLE t (c_id VARCHAR(80) PRIMARY KEY)");
        mustExec("COMMIT WORK");
    }
    std::string tables() {
        return sqlite3Output(database, "SELECT group_concat(name, ' ') FROM (SELECT name FROM sqlite_master"
                                       " WHERE type = 'table' AND name NOT LIKE 'esql%' ORDER BY name)");
    }
};

TEST_F(DefinitionScriptTest, DefinitionsInARowCommitOnceBeforeTheNextStatement) {
    mustExec("INSERT INTO t (c_id) VALUES ('before')");
    mustExec("CREATE TABLE a (c_text VARCHAR(3))");
    // What ran before the definitions is committed; the definitions are not yet.
    EXPECT_EQ(sqlite3Output(database, "SELECT c_id FROM t"), "before\n");
    EXPECT_EQ(tables(), "t\n");
    mustExec("CREATE TABLE b (c_text VARCHAR(2))");
    EXPECT_EQ(tables(), "t\n");
    // The next statement of another kind commits them and knows their widths.
    EXPECT_EQ(exec("INSERT INTO b (c_text) VALUES ('abc')"), esql::SQL_STRING_TOO_LONG);
    EXPECT_EQ(tables(), "a b t\n");
    EXPECT_EQ(exec("INSERT INTO a (c_text) VALUES ('abcd')"), esql::SQL_STRING_TOO_LONG);
    mustExec("INSERT INTO a (c_text) VALUES ('abc')");
    mustExec("ROLLBACK WORK");
    EXPECT_EQ(sqlite3Output(database, "SELECT count(*) FROM a"), "0\n");
}

TEST_F(DefinitionScriptTest, APreparedStatementOfAnotherKindCommitsThemAndKnowsTheirWidths) {
    mustExec("CREATE TABLE a (c_text VARCHAR(3))");
    SqlStatementNumber statement = 0;
    dbpp_prepare_describe(&ca, &statement, "INSERT INTO a (c_text) VALUES (?)", nullptr);
    ASSERT_EQ(ca.sqlcode, 0) << message();
    EXPECT_EQ(tables(), "a t\n");
    Area input = makeArea(1);
    char value[] = "abcd";
    setEntry(input->sqlvar[0], DT_STRING, sizeof value, value);
    dbpp_execute_into(&ca, statement, input.get(), nullptr);
    EXPECT_EQ(ca.sqlcode, esql::SQL_STRING_TOO_LONG);
    dbpp_dropstmt(&ca, &statement);
}

// Whatever ends the definitions' transaction, they are committed, as if each had committed on
// its own.
TEST_F(DefinitionScriptTest, CommitRollbackAndTheEndOfTheConnectionKeepThem) {
    const struct {
        const char* name;
        void (*end)(SQLCA&);
    } ends[] = {
        {"COMMIT WORK", [](SQLCA& area) { dbpp_execute_imm(&area, "COMMIT WORK"); }},
        {"ROLLBACK WORK", [](SQLCA& area) { dbpp_execute_imm(&area, "ROLLBACK WORK"); }},
        {"rollback", [](SQLCA& area) { dbpp_rollback(&area, 0); }},
        {"ROLLBACK WORK RELEASE", [](SQLCA& area) { dbpp_execute_imm(&area, "ROLLBACK WORK RELEASE"); }},
        {"release", [](SQLCA& area) { dbpp_rollback(&area, 1); }},
        {"db_fini", [](SQLCA& area) { db_fini(&area); }},
    };
    int made = 0;
    for (const auto& end : ends) {
        if (ca.connection == nullptr) {
            ASSERT_NE(db_string_connect(&ca, connectString(database, kStartPassword).c_str()), 0u) << ca.sqlmessage;
        }
        const std::string name = "n" + std::to_string(made++);
        mustExec("CREATE TABLE " + name + " (c_text VARCHAR(3))");
        mustExec("CREATE TABLE " + name + "x (c_text VARCHAR(3))");
        end.end(ca);
        EXPECT_EQ(ca.sqlcode, 0) << end.name << ": " << ca.sqlmessage;
        EXPECT_EQ(sqlite3Output(database, "SELECT count(*) FROM sqlite_master WHERE name IN ('" + name + "', '" +
                                              name + "x')"),
                  "2\n")
            << end.name;
    }
}

TEST_F(DefinitionScriptTest, AFailingDefinitionCommitsTheOnesBeforeIt) {
    mustExec("CREATE TABLE a (c_text VARCHAR(3))");
    EXPECT_EQ(exec("CREATE TABLE t (c_other INTEGER)"), esql::SQL_ITEM_EXISTS);
    EXPECT_EQ(tables(), "a t\n");
    // The next definitions start a transaction of their own, which a later failure commits.
    mustExec("CREATE TABLE b (c_text VARCHAR(2))");
    EXPECT_EQ(exec("DROP TABLE missing"), esql::SQL_TABLE_NOT_FOUND);
    EXPECT_EQ(tables(), "a b t\n");
    EXPECT_EQ(exec("INSERT INTO b (c_text) VALUES ('abc')"), esql::SQL_STRING_TOO_LONG);
}

}  // namespace

}  // namespace esql_definition_script_test
