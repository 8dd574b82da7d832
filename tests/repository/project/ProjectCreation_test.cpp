// Tests of the creation and removal of projects through the corporate and the project's own
// destroy: the tables, directory, creator's link, class records, lists and row a new project
// gets, the refusals of a bad name, a missing or failing "proj_create", the removal refused
// while saved group versions are promoted, the destroy right is missing or the stored directory
// name is no plain component, a failed removal that a later one completes, the rights
// evaluation at the corporate's level and the new phase step.
#include "CreatedProjectFixture.h"

#include "repository/core/TransactionOnLevel.h"
#include "repository/project/ConfigList_proxy.h"
#include "repository/project/PhaseList_proxy.h"
#include "repository/project/Phase_proxy.h"
#include "tests/repository/core/PropertyFixture.h"
#include "tests/support/SourceSelection.h"

#include <algorithm>
#include <string>
#include <vector>

// The file's names apart from those of the other files compiled in one unit with it.
namespace project_creation_test {

using namespace projecttest;

namespace {

const bool kVerbose = testsupport::addFileEnvironment(__FILE__, new coretest::VerboseMessages);

TEST_F(CreatedProjectTest, ACreatedProjectHasItsTablesDirectoryLinkRecordsListsAndRow) {
    const Project made = created("Alpha");
    ASSERT_FALSE(made.isNull()) << raisedText();
    const std::string tid = std::to_string(made->ownerId());
    EXPECT_EQ(tablesOf(made->ownerId()), createdTableCount());
    const std::string directory = projectDirectory(made);
    EXPECT_EQ(modeOf(directory), 0755);
    EXPECT_EQ(modeOf(directory + "/BACKUP"), 0755);
    const User owner = corpProxy->findUser(String("owner"));
    const Role superUser = corpProxy->findRole(String("SuperUser"));
    EXPECT_EQ(query("SELECT c_linkuse FROM usrolink" + tid + " WHERE c_user = '" + idText(owner->id()) +
                    "' AND c_role = '" + idText(superUser->id()) + "' AND c_level = '" + idText(made->id()) + "'"),
              "1\n");
    EXPECT_EQ(rowsOf("controlc" + tid), 48);
    EXPECT_EQ(rowsOf("configl" + tid, "c_id = '" + idText(made->configList()->id()) + "'"), 1);
    EXPECT_EQ(rowsOf("phasel" + tid, "c_id = '" + idText(made->phaseList()->id()) + "'"), 1);
    EXPECT_EQ(query("SELECT c_name, c_tableid, c_directory FROM project0 WHERE c_id = '" + idText(made->id()) + "'"),
              "Alpha|" + tid + "|project00" + tid + "\n");
    EXPECT_EQ(corpProxy->findProject(String("Alpha")), made);
}

TEST_F(CreatedProjectTest, InsideATransactionTheDirectoriesComeAtTheCommit) {
    Project made;
    std::string directory;
    {
        TransactionOnLevel level;
        ASSERT_EQ(level.begin(), 0) << raisedText();
        made = corpProxy->createProject(String("Alpha"));
        ASSERT_FALSE(made.isNull()) << raisedText();
        directory = projectDirectory(made);
        EXPECT_EQ(modeOf(directory), -1);
        ASSERT_EQ(level.commit(), 0) << raisedText();
    }
    EXPECT_EQ(modeOf(directory), 0755);
    EXPECT_EQ(modeOf(directory + "/BACKUP"), 0755);
}

TEST_F(CreatedProjectTest, DestroyRemovesTheRowListEntryTablesAndAtTheCommitTheDirectory) {
    const Project made = created("Alpha");
    ASSERT_FALSE(made.isNull()) << raisedText();
    const int tableId = made->ownerId();
    const std::string directory = projectDirectory(made);
    {
        TransactionOnLevel level;
        ASSERT_EQ(level.begin(), 0) << raisedText();
        ASSERT_EQ(made.get()->destroyProject(), 0) << raisedText();
        EXPECT_EQ(modeOf(directory), 0755);
        ASSERT_EQ(level.commit(), 0) << raisedText();
    }
    EXPECT_EQ(modeOf(directory), -1);
    EXPECT_EQ(tablesOf(tableId), 0);
    EXPECT_EQ(rowsOf("project0", "c_id = '" + idText(made->id()) + "'"), 0);
    EXPECT_TRUE(corpProxy->findProject(String("Alpha")).isNull());
    EXPECT_TRUE(raised().empty()) << raisedText();
}

TEST_F(CreatedProjectTest, ANameWithASeparatorIsRefusedBeforeAnythingExists) {
    for (const char* name : {"a/b", "a\\b"}) {
        ExceptionHandler::instance().clear();
        EXPECT_TRUE(corpProxy->createProject(String(name)).isNull()) << name;
        EXPECT_EQ(raisedNumbers(), (std::vector<int>{112300, 112133})) << raisedText();
        EXPECT_EQ(raisedSitesOf("project"), std::vector<std::string>{"112133 \"project\", line 1100"});
    }
    EXPECT_EQ(tablesOf(1), 0);
    EXPECT_EQ(tablesOf(2), 0);
    EXPECT_EQ(modeOf(reposDir + "/corp1/project001"), -1);
    EXPECT_EQ(rowsOf("project0"), 0);
}

TEST_F(CreatedProjectTest, AMissingCreateTemplateMakesNoDirectory) {
    corporatetest::TemplateRoot templates;
    templates.write("proj_destroy", testsupport::TempDir::read(templates.installationHome() + "/templates/proj_destroy.dbt"));
    templates.install();
    EXPECT_TRUE(corpProxy->createProject(String("Alpha")).isNull());
    EXPECT_EQ(raisedNumbers(), (std::vector<int>{110027, 112133, 112133})) << raisedText();
    EXPECT_EQ(raisedSitesOf("project"), (std::vector<std::string>{"112133 \"project\", line 1120",
                                                                  "112133 \"project\", line 1105"}));
    EXPECT_NE(raisedText().find(FullName(112260).text().chars()), std::string::npos) << raisedText();
    EXPECT_EQ(modeOf(reposDir + "/corp1/project001"), -1);
    EXPECT_EQ(rowsOf("project0"), 0);
}

TEST_F(CreatedProjectTest, AFailingScriptLeavesItsMessagesAndNoneOfTheCleanUps) {
    corporatetest::TemplateRoot templates;
    templates.write("proj_create", "CREATE TABLE item~$tableSuffix (c_id VARCHAR(80));\nCREATE TABLE broken~$tableSuffix (;\n");
    templates.write("proj_destroy", "DROP TABLE missing~$tableSuffix;\n");
    templates.install();
    EXPECT_TRUE(corpProxy->createProject(String("Alpha")).isNull());
    const std::vector<int> numbers = raisedNumbers();
    ASSERT_GE(numbers.size(), 3u) << raisedText();
    EXPECT_EQ(std::vector<int>(numbers.end() - 2, numbers.end()), (std::vector<int>{112133, 112133})) << raisedText();
    EXPECT_EQ(raisedSitesOf("project"), (std::vector<std::string>{"112133 \"project\", line 1125",
                                                                  "112133 \"project\", line 1105"}));
    EXPECT_NE(raisedText().find("broken1"), std::string::npos) << raisedText();
    EXPECT_EQ(raisedText().find("missing1"), std::string::npos) << raisedText();
    EXPECT_EQ(std::count(numbers.begin(), numbers.end(), 112140), 0) << raisedText();
    EXPECT_EQ(modeOf(reposDir + "/corp1/project001"), -1);
}

TEST_F(CreatedProjectTest, PromotedSavedGroupVersionsKeepTheProjectWhole) {
    const Project made = created("Alpha");
    ASSERT_FALSE(made.isNull()) << raisedText();
    savedGroupVersions(made->ownerId(), {true, true, false});
    EXPECT_EQ(made.get()->destroyProject(), -1);
    EXPECT_EQ(raisedSitesOf("project"),
              (std::vector<std::string>{"112250 \"project\", line 1164", "112140 \"project\", line 1165"}))
        << raisedText();
    EXPECT_NE(raisedText().find("has 2 saved group versions"), std::string::npos) << raisedText();
    run("COMMIT WORK");
    expectWhole(made);
}

TEST_F(CreatedProjectTest, ASinglePromotedSavedGroupVersionKeepsTheProjectWhole) {
    const Project made = created("Alpha");
    ASSERT_FALSE(made.isNull()) << raisedText();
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
    ASSERT_GT(rights, 0);
    {
        // The drop script fails after its first table, as a locked database makes it.
        corporatetest::TemplateRoot templates;
        templates.write("proj_destroy", "DROP TABLE IF EXISTS svdgrpv~$tableSuffix;\nDROP TABLE broken (;\n");
        templates.install();
        EXPECT_EQ(made.get()->destroyProject(), -1);
    }
    EXPECT_EQ(raisedSitesOf("project"),
              (std::vector<std::string>{"112140 \"project\", line 1150", "112140 \"project\", line 1180"}))
        << raisedText();
    EXPECT_EQ(rowsOf("project0", "c_id = '" + idText(made->id()) + "'"), 1);
    EXPECT_EQ(rowsOf(rightsTable, own), rights);
    EXPECT_EQ(corpProxy->findProject(String("Alpha")), made);
    EXPECT_EQ(modeOf(directory), 0755);
    EXPECT_EQ(tablesOf(tableId), createdTableCount() - 1);

    ExceptionHandler::instance().clear();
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
    EXPECT_EQ(raisedSitesOf("controlo"), std::vector<std::string>{"112140 \"controlo\", line 196"}) << raisedText();
    run("COMMIT WORK");
    // The client reads the project again with the fixture's role.
    client.hold(corpProxy->securityLevel(), corpProxy->findRole(String("SuperUser")));
    expectWhole(made);
}

TEST_F(CreatedProjectTest, SavedGroupVersionsThatWereNotPromotedDoNotStopTheRemoval) {
    const Project made = created("Alpha");
    ASSERT_FALSE(made.isNull()) << raisedText();
    savedGroupVersions(made->ownerId(), {false, false});
    EXPECT_EQ(made.get()->destroyProject(), 0) << raisedText();
    EXPECT_EQ(tablesOf(made->ownerId()), 0);
    EXPECT_EQ(modeOf(projectDirectory(made)), -1);
}

TEST_F(CreatedProjectTest, AStoredDirectoryNameThatIsNoPlainComponentRemovesNothing) {
    const Project made = created("Alpha");
    ASSERT_FALSE(made.isNull()) << raisedText();
    const std::string own = projectDirectory(made);
    for (const char* name : {"", "..", "x/y", "x\\y", "."}) {
        storeDirectoryName(made, name);
        ExceptionHandler::instance().clear();
        EXPECT_EQ(made.get()->destroyProject(), -1) << name;
        EXPECT_EQ(raisedSitesOf("project"),
                  (std::vector<std::string>{"112405 \"project\", line 1169", "112140 \"project\", line 1170"}))
            << name << ": " << raisedText();
        EXPECT_EQ(modeOf(reposDir + "/corp1"), 0755) << name;
        EXPECT_EQ(modeOf(own), 0755) << name;
        EXPECT_EQ(tablesOf(made->ownerId()), createdTableCount()) << name;
        EXPECT_EQ(rowsOf("project0"), 1) << name;
    }
}

TEST_F(CreatedProjectTest, RightsAreEvaluatedAtTheCorporatesLevelWhateverLevelIsPassed) {
    const Project made = created("Alpha");
    ASSERT_FALSE(made.isNull()) << raisedText();
    const int atCorporate = made.get()->access(Controlled::Read, corpProxy->securityLevel(), 0);
    EXPECT_EQ(made.get()->access(Controlled::Read, made.get()->securityLevel(), 0), atCorporate);
    EXPECT_EQ(made.get()->access(Controlled::Read, SecurityLevel(), 0), atCorporate);
    EXPECT_FALSE(made.get()->controlledClass().isNull()) << raisedText();
}

// ---- the new phase step ----

TEST_F(CreatedProjectTest, NewPhaseTakesTheNameWithoutBlanksCutTo80AndRefusesASecond) {
    const Project made = created("Alpha");
    ASSERT_FALSE(made.isNull()) << raisedText();
    TransactionOnLevel level;
    ASSERT_EQ(level.begin(), 0) << raisedText();
    const Phase spaced = made.get()->newPhase(String("  De sign "), String("T"));
    ASSERT_FALSE(spaced.isNull()) << raisedText();
    EXPECT_EQ(spaced->name(), String("Design"));
    EXPECT_TRUE(made.get()->newPhase(String("Design"), String("T")).isNull());
    EXPECT_EQ(raisedSitesOf("project"),
              (std::vector<std::string>{"112172 \"project\", line 1135", "112133 \"project\", line 1136"}));
    ExceptionHandler::instance().clear();
    EXPECT_FALSE(made.get()->newPhase(String("Design"), String("U")).isNull()) << raisedText();
    const Phase longName = made.get()->newPhase(String(std::string(100, 'p').c_str()), String("T"));
    ASSERT_FALSE(longName.isNull()) << raisedText();
    EXPECT_EQ(std::string(longName->name().chars()), std::string(80, 'p'));
    EXPECT_TRUE(longName->previous().isNull());
    EXPECT_TRUE(longName->next().isNull());
    EXPECT_EQ(level.commit(), 0) << raisedText();
}

}  // namespace

}  // namespace project_creation_test
