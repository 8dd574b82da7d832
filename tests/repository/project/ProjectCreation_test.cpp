// Tests of the creation of projects through the corporate: the tables, directory, creator's
// link, class records, lists and row a new project gets, the refusals of a bad name, a missing
// or failing "proj_create", the rights evaluation at the corporate's level and the new phase
// step. The removal of a project is tested in ProjectRemoval_test.cpp.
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

// Creates projects and phases through a built corporate and compares the outcome with what is
// really there: rows and tables read by SQL, directory modes on disk, and the numbers and sites of
// the raised messages. A successful creation is traced through tables, link row, class records,
// lists and directory, while a refused one must leave no project directory behind. The tests that
// make creation fail swap in their own script templates before calling it. Raised messages
// accumulate in the shared ExceptionHandler, so a test that compares a full list twice clears it
// in between.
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
    // The level of the link is the project's own id, so the creator holds SuperUser at the new
    // project itself and not just at the corporate.
    EXPECT_EQ(query("SELECT c_linkuse FROM usrolink" + tid + " WHERE c_user = '" + idText(owner->id()) +
                    "' AND c_role = '" + idText(superUser->id()) + "' AND c_level = '" + idText(made->id()) + "'"),
              "1\n");
    EXPECT_EQ(rowsOf("controlc" + tid), 48);
    EXPECT_EQ(rowsOf("configl" + tid, "c_id = '" + idText(made->configList()->id()) + "'"), 1);
    EXPECT_EQ(rowsOf("phasel" + tid, "c_id = '" + idText(made->phaseList()->id()) + "'"), 1);
    // The directory name is built from the table id, not from the project's name: id 1 gives
    // "project001", the path the refusal tests look for under corp1.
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
        // The path can be asked for as soon as the project exists, but nothing is on disk until
        // the commit; modeOf answers -1 for a directory that is not there.
        EXPECT_EQ(modeOf(directory), -1);
        ASSERT_EQ(level.commit(), 0) << raisedText();
    }
    EXPECT_EQ(modeOf(directory), 0755);
    EXPECT_EQ(modeOf(directory + "/BACKUP"), 0755);
}

TEST_F(CreatedProjectTest, ANameWithASeparatorIsRefusedBeforeAnythingExists) {
    for (const char* name : {"a/b", "a\\b"}) {
        // Without this the second name would find the first one's messages in front of its own,
        // and the exact comparison of numbers would fail.
        ExceptionHandler::instance().clear();
        EXPECT_TRUE(corpProxy->createProject(String(name)).isNull()) << name;
        // The cause comes first and the caller's message after it: 112300 is raised outside the
        // "project" module, and 112133 is the one message "project" adds, as the next check shows.
        EXPECT_EQ(raisedNumbers(), (std::vector<int>{112300, 112133})) << raisedText();
        EXPECT_EQ(raisedSitesOf("project"), std::vector<std::string>{"112133 \"project\", line 1100"});
    }
    // Two names were tried, so the first two table ids are both checked for leftover tables.
    EXPECT_EQ(tablesOf(1), 0);
    EXPECT_EQ(tablesOf(2), 0);
    EXPECT_EQ(modeOf(reposDir + "/corp1/project001"), -1);
    EXPECT_EQ(rowsOf("project0"), 0);
}

TEST_F(CreatedProjectTest, AMissingCreateTemplateMakesNoDirectory) {
    corporatetest::TemplateRoot templates;
    // The installation's own drop script is copied in, so "proj_create" is the one project script
    // that is missing.
    templates.write("proj_destroy", testsupport::TempDir::read(templates.installationHome() + "/templates/proj_destroy.dbt"));
    templates.install();
    EXPECT_TRUE(corpProxy->createProject(String("Alpha")).isNull());
    // 110027 reports the cause, then each of two nested steps in "project" adds its own 112133,
    // the inner site (1120) before the outer one (1105).
    EXPECT_EQ(raisedNumbers(), (std::vector<int>{110027, 112133, 112133})) << raisedText();
    EXPECT_EQ(raisedSitesOf("project"), (std::vector<std::string>{"112133 \"project\", line 1120",
                                                                  "112133 \"project\", line 1105"}));
    EXPECT_NE(raisedText().find(FullName(112260).text().chars()), std::string::npos) << raisedText();
    EXPECT_EQ(modeOf(reposDir + "/corp1/project001"), -1);
    EXPECT_EQ(rowsOf("project0"), 0);
}

TEST_F(CreatedProjectTest, AFailingScriptLeavesItsMessagesAndNoneOfTheCleanUps) {
    corporatetest::TemplateRoot templates;
    // The first statement is valid and the second is not, so the script stops with one table
    // already made. The suffix becomes the table id, which is why the text is searched for
    // "broken1" below.
    templates.write("proj_create", "CREATE TABLE item~$tableSuffix (c_id VARCHAR(80));\nCREATE TABLE broken~$tableSuffix (;\n");
    // This drop script fails too, because its table never existed. If a clean-up left its messages
    // behind, "missing1" would show up in the raised text.
    templates.write("proj_destroy", "DROP TABLE missing~$tableSuffix;\n");
    templates.install();
    EXPECT_TRUE(corpProxy->createProject(String("Alpha")).isNull());
    const std::vector<int> numbers = raisedNumbers();
    // At least three messages means the database's own plus the two of "project"; the check also
    // keeps end() - 2 below inside the vector.
    ASSERT_GE(numbers.size(), 3u) << raisedText();
    // Just the last two numbers are compared, since how many messages the database puts before
    // them is not fixed here.
    EXPECT_EQ(std::vector<int>(numbers.end() - 2, numbers.end()), (std::vector<int>{112133, 112133})) << raisedText();
    EXPECT_EQ(raisedSitesOf("project"), (std::vector<std::string>{"112133 \"project\", line 1125",
                                                                  "112133 \"project\", line 1105"}));
    EXPECT_NE(raisedText().find("broken1"), std::string::npos) << raisedText();
    EXPECT_EQ(raisedText().find("missing1"), std::string::npos) << raisedText();
    // 112140 is the number a failed destroyProject raises, so its absence shows that no failed
    // removal is reported on top of the failed creation.
    EXPECT_EQ(std::count(numbers.begin(), numbers.end(), 112140), 0) << raisedText();
    EXPECT_EQ(modeOf(reposDir + "/corp1/project001"), -1);
}

TEST_F(CreatedProjectTest, RightsAreEvaluatedAtTheCorporatesLevelWhateverLevelIsPassed) {
    const Project made = created("Alpha");
    ASSERT_FALSE(made.isNull()) << raisedText();
    // The answer at the corporate's level is the yardstick: passing the project's own level or a
    // null level must give the same value.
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
    // Blanks go from inside the name as well as from its ends, so "  De sign " is stored as
    // "Design".
    const Phase spaced = made.get()->newPhase(String("  De sign "), String("T"));
    ASSERT_FALSE(spaced.isNull()) << raisedText();
    EXPECT_EQ(spaced->name(), String("Design"));
    // The name is compared in its stored form, so "Design" meets the phase made from "  De sign "
    // and is refused.
    EXPECT_TRUE(made.get()->newPhase(String("Design"), String("T")).isNull());
    EXPECT_EQ(raisedSitesOf("project"),
              (std::vector<std::string>{"112172 \"project\", line 1135", "112133 \"project\", line 1136"}));
    ExceptionHandler::instance().clear();
    // The same name with type "U" is accepted, so a phase is a duplicate only when name and type
    // both match.
    EXPECT_FALSE(made.get()->newPhase(String("Design"), String("U")).isNull()) << raisedText();
    const Phase longName = made.get()->newPhase(String(std::string(100, 'p').c_str()), String("T"));
    ASSERT_FALSE(longName.isNull()) << raisedText();
    EXPECT_EQ(std::string(longName->name().chars()), std::string(80, 'p'));
    // A new phase is not chained to the ones made before it, although two others already exist in
    // this project.
    EXPECT_TRUE(longName->previous().isNull());
    EXPECT_TRUE(longName->next().isNull());
    EXPECT_EQ(level.commit(), 0) << raisedText();
}

}  // namespace

}  // namespace project_creation_test
