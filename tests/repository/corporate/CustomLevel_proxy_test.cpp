// Custom levels: the one column a level adds to its class's table, the two ways a level finds
// a custom file, creating a custom file with each refusal, and the level's list made,
// destroyed and given rights with the level, over the real database of the custom fixture.
#include "CustomFixture.h"
#include "RowLayout.h"

#include "tests/support/SourceSelection.h"
#include "tests/support/DescribedRow.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace customtest {
// The file's names apart from those of the other files compiled in one unit with it.
namespace custom_level_proxy_test {

using corporatetest::layout;

namespace {

const bool kVerbose = testsupport::addFileEnvironment(__FILE__, new VerboseMessages);

TEST(CustomLevelColumns, ALevelAddsOnlyItsCustomFileList) {
    EXPECT_EQ(layout(&CustomLevel_proxy::describeColumns), (std::vector<std::string>{"c_customfl 1"}));
}

class CustomLevelTest : public CustomTest {
protected:
    // A level of the fixture's kind that was never created: it has no custom file list.
    CustomLevel listlessLevel() { return CustomLevel(new TestLevel(level, corp, repoText())); }
    static TestLevel* testLevel(const CustomLevel& handle) { return dynamic_cast<TestLevel*>(handle.get()); }

    // A "customf3" row of a file of level written directly.
    OBID insertFileRow(const CustomLevel& owner, const char* name, const char* type) {
        const OBID id = OBID::create("CustomFile", kRunImplemId, kTableId);
        run(testsupport::DescribedRow(&CustomFile_proxy::describeColumns)
                .set("c_id", id)
                .set("c_level", owner.get()->id())
                .set("c_name", name)
                .set("c_type", type)
                .insert("customf3"));
        return id;
    }
};

TEST_F(CustomLevelTest, ALevelWithoutListReadsTheOneFileRowWithTheConditionsAsWritten) {
    const CustomLevel other = listlessLevel();
    const OBID id = insertFileRow(other, "setup", "TCL");
    insertFileRow(customLevel, "setup", "TCL");
    const std::size_t before = trace().size();
    const CustomFile found = other.get()->findCustomFile(String("setup"), String("TCL"));
    ASSERT_FALSE(found.isNull()) << raisedText();
    EXPECT_EQ(found.get()->id().compare(id), 0);
    EXPECT_EQ(found.get()->customLevel(), other);
    const std::string statements = traceSince(before);
    EXPECT_NE(statements.find("FROM customf3"), std::string::npos) << statements;
    // The name and the type are bound values.
    EXPECT_NE(statements.find("WHERE     c_name  =  ? and c_type  =  ? and c_level =  '" + idText(other.get()->id()) +
                              "'"),
              std::string::npos)
        << statements;
    EXPECT_EQ(statements.find("customfl3"), std::string::npos) << statements;
    // The direct query compares the name as given; another type is another file.
    EXPECT_TRUE(other.get()->findCustomFile(String("set up"), String("TCL")).isNull());
    EXPECT_TRUE(other.get()->findCustomFile(String("setup"), String("TK")).isNull());
    EXPECT_TRUE(raised().empty()) << raisedText();
}

TEST_F(CustomLevelTest, ALevelWithoutListHasNoFilesAndCreatesNone) {
    const CustomLevel other = listlessLevel();
    insertFileRow(other, "setup", "TCL");
    EXPECT_EQ(other.get()->customFiles().length, 0);
    EXPECT_TRUE(other.get()->createCustomFile(String("new"), String("TCL")).isNull());
    EXPECT_EQ(raisedNumbers(), std::vector<int>{112133});
    EXPECT_NE(raisedText().find("Custom file 'new' of type 'TCL'"), std::string::npos) << raisedText();
    EXPECT_EQ(count("customf3"), "1\n");
    // Without a list there is nothing to destroy or to give rights.
    EXPECT_EQ(testLevel(other)->destroy(), 0);
    EXPECT_EQ(testLevel(other)->copyRights(Controlled_proxy::RightsIndex(&RoleRight_proxy::roleKey)), 0);
}

TEST_F(CustomLevelTest, ALevelWithItsListFindsThroughTheListWithoutWhiteSpace) {
    const CustomFile made = newFile("setup", "TCL");
    const std::size_t before = trace().size();
    EXPECT_EQ(customLevel.get()->findCustomFile(String(" set up "), String("TCL")), made);
    EXPECT_EQ(traceSince(before).find("customf3"), std::string::npos) << traceSince(before);
    EXPECT_TRUE(customLevel.get()->findCustomFile(String("setup"), String("TK")).isNull());
    const ORB_Sequence<CustomFile> files = customLevel.get()->customFiles();
    ASSERT_EQ(files.length, 1);
    EXPECT_EQ(files[0], made);
}

TEST_F(CustomLevelTest, ANewFileIsStoredWithItsVersionListAndJoinsTheLevelsList) {
    const CustomFile made = newFile("setup", "TCL");
    CustomFile_proxy* file = made.get();
    EXPECT_EQ(file->tableName(), String("customf3"));
    EXPECT_EQ(file->name(), String("setup"));
    EXPECT_EQ(file->type(), String("TCL"));
    EXPECT_EQ(file->customLevel(), customLevel);
    ASSERT_FALSE(file->customFileVersionList().isNull());
    EXPECT_EQ(rows("c_level, c_name, c_type, c_versionl", "customf3"),
              idText(levelProxy_->id()) + "|setup|TCL|" + idText(file->customFileVersionList().get()->id()) + "\n");
    EXPECT_EQ(rows("c_owner", "customfvl3"), idText(file->id()) + "\n");
    EXPECT_EQ(rows("c_owner", "customfl3"), idText(levelProxy_->id()) + "\n");
    EXPECT_TRUE(raised().empty()) << raisedText();
}

TEST_F(CustomLevelTest, AnExistingNameAndTypeIsRefusedAndNothingIsWritten) {
    newFile("setup", "TCL");
    ExceptionHandler::instance().clear();
    const std::string before = count("customfvl3");
    EXPECT_TRUE(customLevel.get()->createCustomFile(String("setup"), String("TCL")).isNull());
    EXPECT_EQ(raisedNumbers(), (std::vector<int>{112172, 112133})) << raisedText();
    EXPECT_NE(raisedText().find("Custom file 'setup' of type 'TCL'"), std::string::npos) << raisedText();
    EXPECT_EQ(count("customf3"), "1\n");
    EXPECT_EQ(count("customfvl3"), before);
    // The same name with another type is another file.
    ExceptionHandler::instance().clear();
    EXPECT_FALSE(customLevel.get()->createCustomFile(String("setup"), String("TK")).isNull()) << raisedText();
}

TEST_F(CustomLevelTest, AListRefusingTheFileRollsTheFileBack) {
    prohibit(customLevel.get()->customFileList().get(), 0x20);
    const CustomLevel other = customLevel;
    EXPECT_TRUE(other.get()->createCustomFile(String("setup"), String("TCL")).isNull());
    const std::vector<std::string> lines = raisedLines();
    ASSERT_GE(lines.size(), 2u) << raisedText();
    EXPECT_EQ(lines[lines.size() - 2].substr(0, 6), "112147") << raisedText();
    EXPECT_EQ(lines.back().substr(0, 6), "112133") << raisedText();
    EXPECT_EQ(count("customf3"), "0\n");
    EXPECT_EQ(count("customfvl3"), "0\n");
    EXPECT_EQ(other.get()->customFiles().length, 0);
    // The history was never made: the transaction that registered it rolled back.
    EXPECT_EQ(listing(repo() + "/BACKUP").size(), 0u);
}

TEST_F(CustomLevelTest, DestroyingTheLevelDestroysItsListAndFiles) {
    newFile("setup", "TCL");
    newFile("other", "TCL");
    ASSERT_EQ(count("customf3"), "2\n");
    EXPECT_EQ(inTransaction([&] { return levelProxy_->destroy(); }), 0) << raisedText();
    EXPECT_EQ(count("customf3"), "0\n");
    EXPECT_EQ(count("customfl3"), "0\n");
    EXPECT_EQ(count("customfvl3"), "0\n");
}

TEST_F(CustomLevelTest, TheListThatCannotBeDestroyedFailsTheLevel) {
    newFile("setup", "TCL");
    prohibit(customLevel.get()->customFileList().get(), 0x04);
    EXPECT_EQ(inTransaction([&] { return levelProxy_->destroy(); }), -1);
    EXPECT_EQ(raisedLines().back(), "112140 400") << raisedText();
    EXPECT_NE(raisedText().find("Level L could not"), std::string::npos) << raisedText();
    EXPECT_EQ(count("customfl3"), "1\n");
}

}  // namespace
}  // namespace custom_level_proxy_test
}  // namespace customtest
