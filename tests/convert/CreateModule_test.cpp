// Tests of -create: the bytes of a new module's files, the refusals, keyword values removed
// from the stored text, and a failed creation that leaves nothing behind.
#include "convert/CreateModule.h"

#include "convert/RecordFile.h"
#include "tests/convert/ModuleStore.h"

#include <gtest/gtest.h>

#include <string>
#include <sys/stat.h>

// The file's names apart from those of the other files compiled in one unit with it.
namespace create_module_test {

namespace {

using fsctest::errorMessages;
using fsctest::errorTexts;
using fsctest::HistoryFixture;

// Each test runs the command and then reads back the two files of the module: m.s with the begin
// line and the text, m.e with the history. Runs within one test add to the same list of errors, so
// a test that provokes several failures clears the list in between.
class CreateModuleTest : public fsctest::ModuleStoreTest {};

TEST_F(CreateModuleTest, FromAnEmptyFileTheSourceIsTheBeginLineAndEditOneHoldsNoText) {
    ASSERT_EQ(create("m", ""), 0) << ::testing::PrintToString(errorTexts());
    EXPECT_EQ(source("m"), "B 1\n");
    std::string written = history("m");
    std::vector<std::string> lines = linesOf(written);
    ASSERT_EQ(lines.size(), 7u);
    // The identification line holds a date, so only its form is checked, and the line as written
    // is taken over into the expected bytes.
    EXPECT_TRUE(isIdentification(lines[2])) << lines[2];
    std::string id = lines[2] + "\n";
    // The table starts after the header's 36 bytes, 4 of "B 1", the identification, 4 of "F 0" and
    // 8 of "E 1 0 0", newlines counted. The P line takes 7 bytes, so the Z line gives its own
    // position as table + 7.
    long table = 36 + 4 + static_cast<long>(id.size()) + 4 + 8;
    std::string expected = HistoryFixture::headerLine(1, 1, table) + "B 1\n" + id + "F 0\nE 1 0 0\nP 1 36\n" +
                           "Z " + std::to_string(table + 7) + "\n";
    EXPECT_EQ(written, expected);
    EXPECT_EQ(output(), "") << "verbosity 0 prints nothing";
    EXPECT_TRUE(errorTexts().empty());
}

// The name given as V1 is stored as v1, and the second remark gets a full R line although its file
// ends without a newline. Dates are replaced before the comparison because they differ from run to
// run.
TEST_F(CreateModuleTest, TheHistoryIsTheFixtureLayoutWithNameAndRemarks) {
    std::string remarks = working("remarks", "first remark\nsecond remark");
    ASSERT_EQ(create("m", "alpha\nbeta\n", {"-name", "V1", "-r", remarks}), 0) << ::testing::PrintToString(errorTexts());
    HistoryFixture expected;
    expected.edit({"B 1", idLine(), "R first remark", "R second remark", "F 0", "E 1 0 0"}, "v1");
    EXPECT_EQ(withFixedDates(history("m")), expected.bytes());
    EXPECT_EQ(source("m"), "B 1\nalpha\nbeta\n");
}

// Without -v only the creation is reported; -v 2 adds the bracketed steps, which are searched for
// one by one so that other traced lines do not matter.
TEST_F(CreateModuleTest, ReportsTheCreationAndTracesItsStepsByVerbosity) {
    std::string initial = working("initial", "text\n");
    ASSERT_EQ(run("m", {"-create", "-i", initial}), 0);
    EXPECT_EQ(output(), "Creating new module \"m\" from initial file \"" + initial + "\"\n");
    ASSERT_EQ(run("n", {"-create", "-i", initial, "-v", "2"}), 0);
    std::string traced = output();
    for (const std::string& line :
         {"[Copying \"" + initial + "\" to \"" + store_.file("n.s") + "\"]\n",
          "[Creating history file \"" + store_.file("n.e") + "\"]\n", std::string("[Creation complete]\n")}) {
        EXPECT_NE(traced.find(line), std::string::npos) << line;
    }
}

TEST_F(CreateModuleTest, CreatingTwiceFailsAndLeavesTheModuleAsItWas) {
    ASSERT_EQ(create("m", "one\n"), 0);
    std::string before = history("m");
    EXPECT_EQ(create("m", "two\n"), 1);
    // The path in the message is the module's, without the .s or .e of its files.
    EXPECT_EQ(errorMessages(), std::vector<std::string>{"Module \"m\" already exists as \"" + store_.file("m") + "\""});
    EXPECT_EQ(history("m"), before);
    EXPECT_EQ(source("m"), "B 1\none\n");
}

// There is no m.e here, so the source alone has to stop the creation.
TEST_F(CreateModuleTest, ASourceWithoutAHistoryIsNotOverwritten) {
    store_.write("m.s", "B 4\nkept\n");
    EXPECT_EQ(create("m", "new\n"), 1);
    EXPECT_EQ(errorMessages(),
              std::vector<std::string>{"Source for module \"m\" already exists as \"" + store_.file("m") + "\""});
    EXPECT_EQ(source("m"), "B 4\nkept\n");
    EXPECT_FALSE(exists("m.e"));
}

TEST_F(CreateModuleTest, ADirectoryOrAMissingFileIsNoInitialFile) {
    // An input directory stands for the module's file in it, here a directory itself.
    std::string directory = workPath("folder");
    ASSERT_EQ(::mkdir(directory.c_str(), 0755), 0);
    ASSERT_EQ(::mkdir((directory + "/m").c_str(), 0755), 0);
    EXPECT_EQ(runQuiet("m", {"-create", "-i", directory}), 1);
    EXPECT_EQ(errorMessages(), std::vector<std::string>{"Filename \"" + directory + "/m\" is a directory"});

    // Otherwise the message of the first run would still be in the list compared below.
    ExceptionHandler::instance().clear();
    std::string missing = workPath("missing");
    EXPECT_EQ(runQuiet("m", {"-create", "-i", missing}), 1);
    EXPECT_EQ(errorMessages(), std::vector<std::string>{"Cannot open initial source file \"" + missing + "\""});
    // errorTexts also holds the system's own text, which errorMessages leaves out, hence two here
    // against one above.
    EXPECT_EQ(errorTexts().size(), 2u) << "the system error comes first";
    EXPECT_FALSE(exists("m.e"));
    EXPECT_FALSE(exists("m.s"));
}

// With -m 2 only the first two lines lose their values: "edit 12" in line one becomes "edit",
// while "edit 7" in line three stays.
TEST_F(CreateModuleTest, KeywordValuesOfTheFirstLinesAreNotStored) {
    std::string text = "[# edit 12, date 3-Mar-94 #] head\n[# user someone #]\n[# edit 7 #] below\n";
    ASSERT_EQ(create("m", text, {"-m", "2"}), 0);
    EXPECT_EQ(source("m"), "B 1\n[# edit, date #] head\n[# user #]\n[# edit 7 #] below\n");
}

TEST_F(CreateModuleTest, ALastLineWithoutNewlineIsKeptAsItStands) {
    ASSERT_EQ(create("m", "one\ntwo", {"-m", "1"}), 0);
    EXPECT_EQ(source("m"), "B 1\none\ntwo");
}

TEST_F(CreateModuleTest, AFailedWriteLeavesNoFilesAndTheCreationCanBeRepeated) {
    // Enough for the source file, not for the history.
    RecordFile::failWritesAfter(static_cast<long>(std::string("B 1\nline\n").size()));
    // The limit is 9 bytes, 4 for "B 1" and 5 for "line" with their newlines. The source is
    // therefore already written when the history fails, and it has to be removed as well.
    EXPECT_EQ(create("m", "line\n"), 1);
    EXPECT_EQ(errorMessages(), std::vector<std::string>{"Cannot write initial history file \"" + store_.file("m.e") + "\""});
    EXPECT_FALSE(exists("m.e"));
    EXPECT_FALSE(exists("m.s"));

    // With no bytes allowed the source itself fails, and the failure is reported when that file is
    // closed.
    RecordFile::failWritesAfter(0);
    ExceptionHandler::instance().clear();
    EXPECT_EQ(create("m", "line\n"), 1);
    EXPECT_EQ(errorMessages(), std::vector<std::string>{"Error closing \"" + store_.file("m.s") + "\""});
    EXPECT_FALSE(exists("m.s"));

    // -1 lifts the limit, which is static and would otherwise stay in force for later tests in the
    // same process.
    RecordFile::failWritesAfter(-1);
    ExceptionHandler::instance().clear();
    EXPECT_EQ(create("m", "line\n"), 0) << ::testing::PrintToString(errorTexts());
    EXPECT_EQ(source("m"), "B 1\nline\n");
}

TEST_F(CreateModuleTest, QuittingTheRemarksWritesNothing) {
    // Given without a file, -r takes the remarks from the input, where "!q" gives up the creation.
    // That is no failure: the status is 0 although one remark had been entered.
    setInput("a remark\n!q\n");
    EXPECT_EQ(run("m", {"-create", "-i", working("initial", "text\n"), "-r"}), 0);
    EXPECT_TRUE(errorTexts().empty());
    EXPECT_FALSE(exists("m.e"));
    EXPECT_FALSE(exists("m.s"));
}

}  // namespace

}  // namespace create_module_test
