// Tests of the removal of a project through its own destroy: the row, list entry, tables and
// (at the commit) the directory it takes, the removal refused while saved group versions are
// promoted or cannot be counted, the destroy right is missing or the stored directory name is
// no plain component, and a failed removal that a later one completes.
#include "CreatedProjectFixture.h"

#include "repository/core/TransactionOnLevel.h"
#include "tests/support/SourceSelection.h"
#include "tests/support/VerboseMessages.h"

#include <string>
#include <vector>

// The file's names apart from those of the other files compiled in one unit with it.
namespace project_removal_test {

using namespace projecttest;

namespace {

// Creates a project, calls its destroyProject under different conditions and checks whether all of
// it went or what had to stay did: row, list entry, tables, rights and directory. Obstacles are
// set up directly in the database, in the client's roles or in the drop script before the call.
// The raised sites tell which step refused, as each refusal in "project" has its own pair of
// lines. After some refusals the transaction is committed before the project is examined, so that
// a partial deletion would show.
const bool kVerbose = testsupport::addFileEnvironment(__FILE__, new coretest::VerboseMessages);

TEST_F(CreatedProjectTest, DestroyRemovesTheRowListEntryTablesAndAtTheCommitTheDirectory) {
    const Project made = created("Alpha");
    ASSERT_FALSE(made.isNull()) << raisedText();
    const int tableId = made->ownerId();
    const std::string directory = projectDirectory(made);
    {
        TransactionOnLevel level;
        ASSERT_EQ(level.begin(), 0) << raisedText();
        ASSERT_EQ(made.get()->destroyProject(), 0) << raisedText();
        // destroyProject has already answered 0, but the directory stays until the commit, the
        // mirror image of creation inside a transaction.
        EXPECT_EQ(modeOf(directory), 0755);
        ASSERT_EQ(level.commit(), 0) << raisedText();
    }
    EXPECT_EQ(modeOf(directory), -1);
    EXPECT_EQ(tablesOf(tableId), 0);
    // The handle still gives its id after the removal, which lets the test look for the row that
    // must be gone.
    EXPECT_EQ(rowsOf("project0", "c_id = '" + idText(made->id()) + "'"), 0);
    EXPECT_TRUE(corpProxy->findProject(String("Alpha")).isNull());
    EXPECT_TRUE(raised().empty()) << raisedText();
}

TEST_F(CreatedProjectTest, PromotedSavedGroupVersionsKeepTheProjectWhole) {
    const Project made = created("Alpha");
    ASSERT_FALSE(made.isNull()) << raisedText();
    // Each flag is one saved group version, true for a promoted one; two of these three are
    // promoted, hence "has 2" in the message below.
    savedGroupVersions(made->ownerId(), {true, true, false});
    EXPECT_EQ(made.get()->destroyProject(), -1);
    EXPECT_EQ(raisedSitesOf("project"),
              (std::vector<std::string>{"112250 \"project\", line 1164", "112140 \"project\", line 1165"}))
        << raisedText();
    EXPECT_NE(raisedText().find("has 2 saved group versions"), std::string::npos) << raisedText();
    // Commits before looking, so anything the refused removal had already deleted would be gone
    // for good and expectWhole would notice.
    run("COMMIT WORK");
    expectWhole(made);
}

TEST_F(CreatedProjectTest, ASinglePromotedSavedGroupVersionKeepsTheProjectWhole) {
    const Project made = created("Alpha");
    ASSERT_FALSE(made.isNull()) << raisedText();
    // One promoted version out of two is enough to refuse, so the limit lies at the first one.
    savedGroupVersions(made->ownerId(), {false, true});
    EXPECT_EQ(made.get()->destroyProject(), -1);
    EXPECT_EQ(raisedSitesOf("project"),
              (std::vector<std::string>{"112250 \"project\", line 1164", "112140 \"project\", line 1165"}))
        << raisedText();
    EXPECT_NE(raisedText().find("has 1 saved group versions"), std::string::npos) << raisedText();
    run("COMMIT WORK");
    expectWhole(made);
}

TEST_F(CreatedProjectTest, PromotedVersionsThatCannotBeCountedKeepTheProject) {
    const Project made = created("Alpha");
    ASSERT_FALSE(made.isNull()) << raisedText();
    // A table without the column: a missing table would count no promoted version.
    const std::string table = "svdgrpv" + std::to_string(made->ownerId());
    run("DROP TABLE " + table);
    run("CREATE TABLE " + table + " (c_id VARCHAR(80) PRIMARY KEY)");
    run("COMMIT WORK");
    EXPECT_EQ(made.get()->destroyProject(), -1);
    // The failed count has its own sites, 1159 and 1160, apart from 1164 and 1165 for versions
    // that were counted: an unknown number stops the removal just as a positive one does.
    EXPECT_EQ(raisedSitesOf("project"),
              (std::vector<std::string>{"112157 \"project\", line 1159", "112140 \"project\", line 1160"}))
        << raisedText();
    EXPECT_EQ(rowsOf("project0", "c_id = '" + idText(made->id()) + "'"), 1);
    EXPECT_EQ(modeOf(projectDirectory(made)), 0755);
}

TEST_F(CreatedProjectTest, AFailedRemovalKeepsTheRowListEntryRightsAndDirectoryForALaterOne) {
    const Project made = created("Alpha");
    ASSERT_FALSE(made.isNull()) << raisedText();
    const int tableId = made->ownerId();
    const std::string directory = projectDirectory(made);
    const std::string own = "c_object = '" + idText(made->id()) + "'";
    const std::string rightsTable = "roleright" + std::to_string(tableId);
    const int rights = rowsOf(rightsTable, own);
    // Makes sure the later comparison of rights is not 0 with 0, which would pass without proving
    // anything.
    ASSERT_GT(rights, 0);
    {
        // The drop script fails after its first table, as a locked database makes it.
        corporatetest::TemplateRoot templates;
        templates.write("proj_destroy", "DROP TABLE IF EXISTS svdgrpv~$tableSuffix;\nDROP TABLE broken (;\n");
        templates.install();
        EXPECT_EQ(made.get()->destroyProject(), -1);
    }
    // The drop script's failure is reported at 1150 and passed on by destroyProject at 1180, both
    // with 112140.
    EXPECT_EQ(raisedSitesOf("project"),
              (std::vector<std::string>{"112140 \"project\", line 1150", "112140 \"project\", line 1180"}))
        << raisedText();
    EXPECT_EQ(rowsOf("project0", "c_id = '" + idText(made->id()) + "'"), 1);
    // The rights on the project must outlive the failure, since the second attempt needs the
    // destroy right again.
    EXPECT_EQ(rowsOf(rightsTable, own), rights);
    EXPECT_EQ(corpProxy->findProject(String("Alpha")), made);
    EXPECT_EQ(modeOf(directory), 0755);
    // The script dropped "svdgrpv" before it failed, so exactly one table is missing.
    EXPECT_EQ(tablesOf(tableId), createdTableCount() - 1);

    ExceptionHandler::instance().clear();
    // The templates object has gone out of scope, and the removal now runs through even though
    // "svdgrpv" no longer exists: its absence counts as no promoted version and raises nothing.
    ASSERT_EQ(made.get()->destroyProject(), 0) << raisedText();
    EXPECT_TRUE(raised().empty()) << raisedText();
    EXPECT_EQ(rowsOf("project0", "c_id = '" + idText(made->id()) + "'"), 0);
    EXPECT_TRUE(corpProxy->findProject(String("Alpha")).isNull());
    EXPECT_EQ(modeOf(directory), -1);
    EXPECT_EQ(tablesOf(tableId), 0);
}

TEST_F(CreatedProjectTest, AClientThatMayNotDestroyTheProjectDropsNoTable) {
    const Project made = created("Alpha");
    ASSERT_FALSE(made.isNull()) << raisedText();
    client.clear();
    EXPECT_EQ(made.get()->destroyProject(), -1);
    // The refusal comes from the "controlo" module, where the right is checked, and no table may
    // have been dropped by then.
    EXPECT_EQ(raisedSitesOf("controlo"), std::vector<std::string>{"112140 \"controlo\", line 196"}) << raisedText();
    run("COMMIT WORK");
    // The client reads the project again with the fixture's role.
    client.hold(corpProxy->securityLevel(), corpProxy->findRole(String("SuperUser")));
    expectWhole(made);
}

TEST_F(CreatedProjectTest, SavedGroupVersionsThatWereNotPromotedDoNotStopTheRemoval) {
    const Project made = created("Alpha");
    ASSERT_FALSE(made.isNull()) << raisedText();
    // Neither version is promoted, so the count is 0 and their mere presence does not hold up the
    // removal.
    savedGroupVersions(made->ownerId(), {false, false});
    EXPECT_EQ(made.get()->destroyProject(), 0) << raisedText();
    EXPECT_EQ(tablesOf(made->ownerId()), 0);
    EXPECT_EQ(modeOf(projectDirectory(made)), -1);
}

TEST_F(CreatedProjectTest, AStoredDirectoryNameThatIsNoPlainComponentRemovesNothing) {
    const Project made = created("Alpha");
    ASSERT_FALSE(made.isNull()) << raisedText();
    // Fetched before the stored name is overwritten, so the checks in the loop keep looking at the
    // real directory.
    const std::string own = projectDirectory(made);
    // Joined to the corporate's directory, "." would mean that directory itself and ".." the one
    // above it, while a name with a separator would reach into another level.
    for (const char* name : {"", "..", "x/y", "x\\y", "."}) {
        storeDirectoryName(made, name);
        ExceptionHandler::instance().clear();
        EXPECT_EQ(made.get()->destroyProject(), -1) << name;
        EXPECT_EQ(raisedSitesOf("project"),
                  (std::vector<std::string>{"112405 \"project\", line 1169", "112140 \"project\", line 1170"}))
            << name << ": " << raisedText();
        // The corporate's directory is checked as well as the project's, because a name such as
        // "." would point the removal at it.
        EXPECT_EQ(modeOf(reposDir + "/corp1"), 0755) << name;
        EXPECT_EQ(modeOf(own), 0755) << name;
        // The full table count shows that the name is refused before the drop script runs, so the
        // same project can serve each pass of the loop.
        EXPECT_EQ(tablesOf(made->ownerId()), createdTableCount()) << name;
        EXPECT_EQ(rowsOf("project0"), 1) << name;
    }
}

}  // namespace

}  // namespace project_removal_test
