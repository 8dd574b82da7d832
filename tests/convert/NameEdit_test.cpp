// Tests of naming the latest edit: the position table rewritten in place, names in lower
// case and newest first, and a failed rewrite that puts the former table back.
#include "convert/NameEdit.h"

#include "convert/RecordFile.h"
#include "tests/convert/ModuleStore.h"

#include <gtest/gtest.h>

#include <string>

// The file's names apart from those of the other files compiled in one unit with it.
namespace name_edit_test {

namespace {

using fsctest::errorMessages;
using fsctest::errorTexts;
using fsctest::HistoryFixture;

class NameEditTest : public fsctest::ModuleStoreTest {};

TEST_F(NameEditTest, NamingTwiceGivesBothNamesNewestFirstAndLeavesTheHeader) {
    ASSERT_EQ(create("m", "text\n"), 0);
    std::string created = history("m");
    ASSERT_EQ(runQuiet("m", {"-name", "First"}), 0) << ::testing::PrintToString(errorTexts());
    ASSERT_EQ(runQuiet("m", {"-name", "SECOND"}), 0) << ::testing::PrintToString(errorTexts());
    HistoryFixture expected;
    expected.edit({"B 1", idLine(), "F 0", "E 1 0 0"}, "second first");
    std::string named = history("m");
    EXPECT_EQ(withFixedDates(named), expected.bytes());
    EXPECT_EQ(named.substr(0, 36), created.substr(0, 36));
    EXPECT_EQ(extract("m", "first"), "text\n");
}

TEST_F(NameEditTest, OnlyTheLatestEditIsNamed) {
    ASSERT_EQ(create("m", "one\n", {"-name", "v1"}), 0);
    ASSERT_EQ(update("m", "two\n"), 0);
    ASSERT_EQ(run("m", {"-name", "v2"}), 0);
    EXPECT_EQ(output(), "Latest edit 2 of module \"m\" being named \"v2\"\n");
    std::vector<std::string> lines = linesOf(history("m"));
    ASSERT_GE(lines.size(), 3u);
    EXPECT_EQ(lines[lines.size() - 3].rfind("P 2 ", 0), 0u);
    EXPECT_NE(lines[lines.size() - 3].find(" v2"), std::string::npos);
    EXPECT_EQ(lines[lines.size() - 2], "P 1 36 v1");
    EXPECT_EQ(extract("m", "v1"), "one\n");
    EXPECT_EQ(extract("m", "v2"), "two\n");
}

TEST_F(NameEditTest, AMissingModuleIsReported) {
    EXPECT_EQ(runQuiet("m", {"-name", "v1"}), 1);
    EXPECT_EQ(errorMessages(), std::vector<std::string>{"Module \"m\" does not exist"});
}

TEST_F(NameEditTest, AFailedRewritePutsTheFormerTableBack) {
    ASSERT_EQ(create("m", "text\n"), 0);
    std::string before = history("m");
    // Room for the former table ("P 1 36\n" and the Z line), not for the longer new one.
    std::size_t table = before.find("P 1 36\n");
    RecordFile::failWritesAfter(static_cast<long>(before.size() - table));
    EXPECT_EQ(runQuiet("m", {"-name", "v1"}), 1);
    EXPECT_EQ(errorMessages(),
              std::vector<std::string>{"Update of history file \"" + store_.file("m.e") + "\" failed (file still correct)"});
    ASSERT_EQ(errorTexts().size(), 2u);
    EXPECT_NE(errorTexts()[0].find("No space left on device"), std::string::npos) << errorTexts()[0];
    RecordFile::failWritesAfter(-1);
    EXPECT_EQ(history("m"), before);
    EXPECT_EQ(extract("m", "oldest"), "text\n");
}

TEST_F(NameEditTest, ARewriteThatCannotBeUndoneSaysTheHistoryIsDamaged) {
    ASSERT_EQ(create("m", "text\n"), 0);
    RecordFile::failWritesAfter(0);
    EXPECT_EQ(runQuiet("m", {"-name", "v1"}), 1);
    EXPECT_EQ(errorMessages(), std::vector<std::string>{"Rewrite of position table failed - history file \"" +
                                                        store_.file("m.e") + "\" damaged"});
}

}  // namespace

}  // namespace name_edit_test
