// A database file written by an earlier build of the client (tests/platform/data/earlier.db:
// a converted sample reduced to its users table, its DBA password "before-the-change" stored
// by a GRANT of that build) opens with its password and refuses any other, and takes a new
// password in the form this build stores.
#include "platform/esql/SqlCode.h"
#include "tests/platform/EsqlFixture.h"
#include "tests/platform/RunProgram.h"

#include <cstdlib>
#include <filesystem>
#include <string>

// The file's names apart from those of the other files compiled in one unit with it.
namespace esql_earlier_database_test {

using namespace platformtest;

namespace {

constexpr char kEarlierPassword[] = "before-the-change";

class EarlierDatabaseTest : public ::testing::Test {
protected:
    void SetUp() override {
        const std::string kept = std::string(std::getenv("STRATMIG_SOURCE_DIR")) + "/tests/platform/data/earlier.db";
        std::filesystem::copy_file(kept, database);
        db_init(&ca);
    }
    void TearDown() override { db_fini(&ca); }

    int32_t connectCode(const std::string& password) {
        db_string_connect(&ca, connectString(database, password).c_str());
        const int32_t code = ca.sqlcode;
        if (ca.connection != nullptr) dbpp_rollback(&ca, 1);
        return code;
    }

    testsupport::TempDir dir;
    std::string database = dir.file("earlier.db");
    SQLCA ca;
};

TEST_F(EarlierDatabaseTest, OpensWithItsPasswordAndRefusesAnother) {
    EXPECT_EQ(connectCode(kEarlierPassword), 0) << ca.sqlmessage;
    EXPECT_EQ(connectCode("before-the-Change"), esql::SQL_BAD_LOGIN);
    EXPECT_EQ(connectCode(""), esql::SQL_BAD_LOGIN);
    EXPECT_EQ(sqlite3Output(database, "SELECT c_name FROM user0 ORDER BY c_name"), "alice\nbob\nroot\n");
}

TEST_F(EarlierDatabaseTest, TakesANewPassword) {
    ASSERT_NE(db_string_connect(&ca, connectString(database, kEarlierPassword).c_str()), 0u) << ca.sqlmessage;
    dbpp_execute_imm(&ca, "GRANT CONNECT TO DBA IDENTIFIED BY \"after-the-change\"");
    ASSERT_EQ(ca.sqlcode, 0) << ca.sqlmessage;
    dbpp_rollback(&ca, 1);
    EXPECT_EQ(connectCode(kEarlierPassword), esql::SQL_BAD_LOGIN);
    EXPECT_EQ(connectCode("after-the-change"), 0) << ca.sqlmessage;
}

}  // namespace

}  // namespace esql_earlier_database_test
