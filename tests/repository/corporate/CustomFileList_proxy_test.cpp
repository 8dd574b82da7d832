// Custom file lists: finding a file by its name without white space and cut to 80 characters
// and by its exact type, the order of the files, loading the members of one level (a
// duplicate left out, a failed load leaving nothing), and inserting and removing members with
// each refusal, over the real database of the custom fixture.
#include "CustomFixture.h"
#include "RowLayout.h"

#include "tests/support/SourceSelection.h"
#include "tests/support/DescribedRow.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace customtest {
// The file's names apart from those of the other files compiled in one unit with it.
namespace custom_file_list_proxy_test {

using corporatetest::layout;

namespace {

// The constant is there for its initializer, which runs during static initialization and so hands
// over the VerboseMessages environment before a test starts.
const bool kVerbose = testsupport::addFileEnvironment(__FILE__, new VerboseMessages);

TEST(CustomFileListColumns, ItsRowIsTheControlledListColumns) {
    // The using-declaration in the inner namespace makes this corporatetest::layout, ahead of a
    // layout in customtest. Each expected string is a column name and its numeric type code, and a
    // change of order fails too.
    EXPECT_EQ(layout(&ControlledList_proxy::describeColumns),
              (std::vector<std::string>{"c_id 1", "c_hasacl 11", "c_owner 1", "c_hasncacl 11"}));
}

// Goes through the level's own list for each access. Rows can be created behind the list's back,
// so tests choose between a member the list knows of and one it must load.
class CustomFileListTest : public CustomTest {
protected:
    CustomFileList_proxy* list() { return customLevel.get()->customFileList().get(); }

    // A "customf3" row of a file of the level with the id of owner written directly.
    OBID insertFileRow(const OBID& owner, const std::string& name, const char* type) {
        // A fresh id for each call lets two rows share one name and type.
        const OBID id = OBID::create("CustomFile", kRunImplemId, kTableId);
        // The row goes straight to the table, so a list already in memory doesn't show it until it
        // is loaded again.
        run(testsupport::DescribedRow(&CustomFile_proxy::describeColumns)
                .set("c_id", id)
                .set("c_level", owner)
                .set("c_name", name)
                .set("c_type", type)
                .insert("customf3"));
        return id;
    }

    // The list read again from its row and the file table.
    void reload() {
        // Unloading first makes the list come from the rows, not from members kept in memory. A
        // failed ASSERT_EQ returns from this helper only; the calling test goes on.
        list()->unload();
        ASSERT_EQ(list()->ensureLoaded(), 0) << raisedText();
    }

    // Gives "name type" in sequence order, so comparing the result checks the sorting as well as
    // the content.
    static std::vector<std::string> names(const ORB_Sequence<CustomFile>& files) {
        std::vector<std::string> found;
        for (int32_t i = 0; i < files.length; ++i) {
            found.push_back(std::string(files[i].get()->name().chars()) + " " + files[i].get()->type().chars());
        }
        return found;
    }
};

TEST_F(CustomFileListTest, ANameIsFoundWithoutItsWhiteSpaceAndCutTo80Characters) {
    const std::string long80(80, 'n');
    const CustomFile longFile = newFile(long80.c_str(), "TCL");
    const CustomFile setup = newFile("setup", "TCL");
    // The leading blank, the inner tab and the final newline all go, which leaves "setup".
    EXPECT_EQ(list()->find(String(" se\ttup\n"), String("TCL")), setup);
    // A name of 100 characters compares its first 80.
    EXPECT_EQ(list()->find(String((long80 + std::string(20, 'x')).c_str()), String("TCL")), longFile);
    // White space goes before the cut: these 81 characters lose one blank and become exactly 80
    // n's. Cutting first would keep the blank and leave 79, which matches nothing.
    EXPECT_EQ(list()->find(String(("n n" + std::string(78, 'n')).c_str()), String("TCL")), longFile);
    // The type is compared exactly.
    EXPECT_TRUE(list()->find(String("setup"), String("TK")).isNull());
    EXPECT_TRUE(list()->find(String("setup"), String("tcl")).isNull());
    // The blank in the name would be dropped, so the miss comes from the blank in the type, which
    // is kept.
    EXPECT_TRUE(list()->find(String("setup "), String("TCL ")).isNull());
    // Finding nothing is an ordinary result and raises no message.
    EXPECT_TRUE(raised().empty()) << raisedText();
}

TEST_F(CustomFileListTest, AFileCreatedUnderANameWithBlanksIsNotFoundThroughTheList) {
    const CustomFile spaced = newFile("my file", "TCL");
    EXPECT_EQ(spaced.get()->name(), String("my file"));
    // The file keeps its blank while the searched name becomes "myfile", so the two never meet.
    // The file is still a member, as the length shows.
    EXPECT_TRUE(list()->find(String("my file"), String("TCL")).isNull());
    EXPECT_EQ(list()->customFiles().length, 1);
}

TEST_F(CustomFileListTest, FilesAreListedByNameThenType) {
    // Created in the reverse of the expected order, so creation order can't pass for sorting. The
    // order is checked after inserting and again after loading.
    newFile("zeta", "TCL");
    newFile("alpha", "TK");
    newFile("alpha", "ABC");
    EXPECT_EQ(names(list()->customFiles()), (std::vector<std::string>{"alpha ABC", "alpha TK", "zeta TCL"}));
    reload();
    EXPECT_EQ(names(list()->customFiles()), (std::vector<std::string>{"alpha ABC", "alpha TK", "zeta TCL"}));
    const ORB_Sequence<ControlledObject> members = list()->members();
    ASSERT_EQ(members.length, 3);
    // Both handles are brought to the common ORB_proxy base to compare addresses: members() must
    // give the same object, not a copy.
    EXPECT_EQ(static_cast<ORB_proxy*>(members[0].get()), static_cast<ORB_proxy*>(list()->customFiles()[0].get()));
}

TEST_F(CustomFileListTest, TheListLoadsTheFilesOfItsOwnLevelOnly) {
    const CustomFile setup = newFile("setup", "TCL");
    const OBID other = OBID::create("Project", kRunImplemId, kTableId);
    insertFileRow(other, "stranger", "TCL");
    const OBID direct = insertFileRow(levelProxy_->id(), "direct", "TCL");
    reload();
    EXPECT_EQ(names(list()->customFiles()), (std::vector<std::string>{"direct TCL", "setup TCL"}));
    EXPECT_EQ(list()->find(String("direct"), String("TCL")).get()->id().compare(direct), 0);
    EXPECT_TRUE(list()->find(String("stranger"), String("TCL")).isNull());
    EXPECT_NE(trace().find("FROM customf3 WHERE c_level =  '" + idText(levelProxy_->id()) + "'"), std::string::npos);
}

TEST_F(CustomFileListTest, ASecondRowOfOneNameAndTypeStaysOutOfTheIndex) {
    const OBID first = insertFileRow(levelProxy_->id(), "setup", "TCL");
    insertFileRow(levelProxy_->id(), "setup", "TCL");
    run("COMMIT WORK");
    list()->unload();
    // Cleared so that the messages counted below come from the load that customFiles() sets off on
    // the unloaded list.
    ExceptionHandler::instance().clear();
    const ORB_Sequence<CustomFile> files = list()->customFiles();
    ASSERT_EQ(files.length, 1) << raisedText();
    EXPECT_EQ(files[0].get()->id().compare(first), 0);
    // Only the index's duplicate-key message: the load went on and succeeded.
    const std::vector<int> numbers = raisedNumbers();
    // Without this check an empty list of messages would pass the next line, as 0 equals 0.
    ASSERT_FALSE(numbers.empty());
    EXPECT_EQ(std::count(numbers.begin(), numbers.end(), 112093), static_cast<long>(numbers.size())) << raisedText();
    // Loading again gives the same one member.
    ExceptionHandler::instance().clear();
    EXPECT_EQ(list()->loadMembers(), 0);
    EXPECT_EQ(raisedNumbers().front(), 112093) << raisedText();
    ASSERT_EQ(list()->customFiles().length, 1);
    EXPECT_EQ(list()->customFiles()[0].get()->id().compare(first), 0);
}

TEST_F(CustomFileListTest, AFailedLoadLeavesNoMemberBehind) {
    newFile("setup", "TCL");
    // Shows that a member was loaded, so the zero length after the failure means it was dropped.
    ASSERT_EQ(list()->customFiles().length, 1);
    run("DROP TABLE customf3");
    run("COMMIT WORK");
    EXPECT_EQ(list()->loadMembers(), -1);
    EXPECT_EQ(raisedLines().back(), "112159 136") << raisedText();
    EXPECT_NE(raisedText().find("The custom files of Level L"), std::string::npos) << raisedText();
    EXPECT_EQ(list()->customFiles().length, 0);
    EXPECT_TRUE(list()->find(String("setup"), String("TCL")).isNull());
}

TEST_F(CustomFileListTest, ReadingNeedsTheReadRight) {
    newFile("setup", "TCL");
    // The right is withheld after the file exists, so the empty results come from the refusal and
    // not from an empty list.
    prohibit(list(), 0x08);
    EXPECT_EQ(list()->customFiles().length, 0);
    EXPECT_EQ(list()->members().length, 0);
    EXPECT_TRUE(list()->find(String("setup"), String("TCL")).isNull());
}

TEST_F(CustomFileListTest, InsertingNeedsTheInsertRight) {
    newFile("setup", "TCL");
    prohibit(list(), 0x20);
    const CustomFile loose(new CustomFile_proxy(customLevel, String("loose"), String("TCL")));
    EXPECT_EQ(list()->insert(loose), -1);
    EXPECT_EQ(raisedLines().back(), "112147 154") << raisedText();
    // Reading still works, as only inserting was prohibited, and shows the refused file was not
    // added.
    EXPECT_EQ(names(list()->customFiles()), std::vector<std::string>{"setup TCL"});
}

TEST_F(CustomFileListTest, AMemberIsRemovedAsAControlledObject) {
    const CustomFile setup = newFile("setup", "TCL");
    newFile("other", "TCL");
    EXPECT_EQ(list()->removeMember(ControlledObject(static_cast<ControlledObject_proxy*>(setup.get()))), 0)
        << raisedText();
    EXPECT_EQ(names(list()->customFiles()), std::vector<std::string>{"other TCL"});
    // Not a member any more.
    EXPECT_EQ(list()->remove(setup), -1);
    EXPECT_EQ(raisedLines().back(), "112156 171") << raisedText();
}

TEST_F(CustomFileListTest, AMemberOfAnotherClassOrNoneIsRefused) {
    newFile("setup", "TCL");
    EXPECT_EQ(list()->removeMember(ControlledObject(static_cast<ControlledObject_proxy*>(
                  dynamic_cast<Door_proxy*>(doorProxy())))),
              -1);
    // The first number is the same as for removing a file that is no longer a member; the second,
    // 188 instead of 171, tells the refusals apart.
    EXPECT_EQ(raisedLines(), std::vector<std::string>{"112156 188"}) << raisedText();
    EXPECT_NE(raisedText().find("Door"), std::string::npos) << raisedText();
    ExceptionHandler::instance().clear();
    EXPECT_EQ(list()->removeMember(ControlledObject()), -1);
    // A null member raises 112173 first and then the general refusal 112156.
    EXPECT_EQ(raisedNumbers(), (std::vector<int>{112173, 112156})) << raisedText();
    EXPECT_EQ(names(list()->customFiles()), std::vector<std::string>{"setup TCL"});
}

}  // namespace
}  // namespace custom_file_list_proxy_test
}  // namespace customtest
