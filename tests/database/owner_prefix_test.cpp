// The owner prefix of ZQ_dbowner: table names of every statement kind get it, condition
// and ORDER BY texts only their alias qualification. (The prefix is made on first use, so
// ZQ_dbowner is set before the first statement; the program makes it again after each test.)
#include "tests/database/RecordingEngine.h"

#include "base/ZQEnvironment.h"
#include "base/ZQVar.h"
#include "orb/OBID.h"

#include <gtest/gtest.h>

#include <string>

// The file's names apart from those of the other files compiled in one unit with it.
namespace owner_prefix_test {

namespace {

using testdb::RecordingEngine;

class OwnerPrefixTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        ASSERT_EQ(ZQUBEnvironment::instance()->set("ZQ_dbowner", "DBA", ZQVar::PW), 0);
    }
    void SetUp() override { RecordingEngine::instance().reset(); }
    std::string lastText() const { return RecordingEngine::instance().sent.back().text; }

    // The engine is installed before the database is made, which takes its handler then.
    struct Installed {
        Installed() { RecordingEngine::install(); }
    } installed_;
    Database db_;
};

TEST_F(OwnerPrefixTest, PrefixIsTheQuotedOwnerAndAPoint) {
    EXPECT_EQ(Query::ownerPrefix(), "'DBA'.");
}

TEST_F(OwnerPrefixTest, InsertNamesTheOwnedTable) {
    db_.newInsert();
    db_.insertInto("corporate0");
    db_.insertValue("c_n", 1);
    db_.execute();
    EXPECT_EQ(lastText(), "INSERT INTO 'DBA'.corporate0 (c_n) VALUES (1)");
}

TEST_F(OwnerPrefixTest, SelectPrefixesTablesButNotConditionsOrOrdering) {
    OBID id;
    db_.newSelect();
    db_.select("c_id", &id, "p");
    db_.from("corporate0", "p");
    db_.from("project0");
    db_.where("p.c_id = project0.c_corporate");
    db_.orderBy("p.c_name");
    db_.execute();
    EXPECT_EQ(lastText(),
              "SELECT DISTINCT v_p.c_id FROM 'DBA'.corporate0 v_p,'DBA'.project0 "
              "WHERE v_p.c_id = v_project0.c_corporate ORDER BY v_p.c_name");
}

TEST_F(OwnerPrefixTest, UpdateAndDeleteNameTheOwnedTable) {
    db_.newUpdate();
    db_.update("corporate0");
    db_.setValue("c_n", 2);
    db_.where("c_n = ", 1);
    db_.execute();
    EXPECT_EQ(lastText(), "UPDATE 'DBA'.corporate0 SET c_n=2 WHERE c_n =  1");
    db_.newDelete();
    db_.deleteFrom("corporate0");
    db_.execute();
    EXPECT_EQ(lastText(), "DELETE FROM 'DBA'.corporate0");
}

TEST_F(OwnerPrefixTest, LiteralStatementsAreSentAsWritten) {
    db_.newStatement("COMMIT WORK");
    db_.execute();
    EXPECT_EQ(lastText(), "COMMIT WORK ");
}

}  // namespace

}  // namespace owner_prefix_test
