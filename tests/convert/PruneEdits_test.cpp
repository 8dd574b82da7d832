// Tests of -prune: the question and its answers, -fu, the new history's layout with shifted
// offsets, and the module after a prune.
#include "convert/PruneEdits.h"

#include "convert/RecordFile.h"
#include "tests/convert/ModuleStore.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

// The file's names apart from those of the other files compiled in one unit with it.
namespace prune_edits_test {

namespace {

using fsctest::errorMessages;
using fsctest::errorTexts;
using fsctest::HistoryFixture;

// Runs -prune on a real module of four edits and checks the history file it leaves. SetUp stores
// the texts below as edits 1 to 4 and keeps the resulting bytes in before_. A test that expects a
// prune compares the new history, with its dates fixed, with what expectedFrom derives from
// before_, while a test that expects none compares the file with before_ itself. Extracting edits
// afterwards shows that the moved offsets still lead to the right texts.
const char* const kTexts[] = {"one\n", "one\ntwo\n", "two\nthree\n", "three\nfour\nfive\n"};

class PruneEditsTest : public fsctest::ModuleStoreTest {
protected:
    // A module of four edits, kTexts[0] to kTexts[3]; edit 3 is named "v3".
    void SetUp() override {
        ModuleStoreTest::SetUp();
        ASSERT_EQ(create("m", kTexts[0]), 0);
        ASSERT_EQ(update("m", kTexts[1]), 0);
        ASSERT_EQ(update("m", kTexts[2], {"-name", "v3"}), 0);
        ASSERT_EQ(update("m", kTexts[3]), 0);
        before_ = history("m");
    }

    // The history as the fixture writer lays out the edits from first on of the history
    // before the prune (its lines, dates fixed), with their names.
    std::string expectedFrom(long first) const {
        std::vector<std::string> lines = linesOf(withFixedDates(before_));
        HistoryFixture expected(first);
        std::vector<std::string> edit;
        long number = 0;
        // Hands the collected edit to the fixture writer, or drops it when its number lies before
        // first. Only edit 3 has a name, as SetUp gave it.
        auto flush = [&] {
            if (number >= first) expected.edit(edit, number == 3 ? "v3" : "");
            edit.clear();
        };
        for (std::size_t i = 1; i < lines.size() && lines[i].rfind("P ", 0) != 0; ++i) {
            if (lines[i].rfind("B ", 0) == 0) {
                // The number is 0 until the first B line, when nothing has been collected yet.
                if (number) flush();
                number = std::stol(lines[i].substr(2));
            }
            edit.push_back(lines[i]);
        }
        // No B line follows the last edit, so it is handed over here.
        flush();
        return expected.bytes();
    }

    std::string before_;
};

TEST_F(PruneEditsTest, PruningToTheFirstEditPrunesNothing) {
    // With four edits, "-3" counts back from edit 4 to edit 1, so the three specs mean the same
    // edit.
    for (const char* spec : {"1", "oldest", "-3"}) {
        ASSERT_EQ(run("m", {"-prune", spec}), 0) << spec;
        EXPECT_EQ(history("m"), before_) << spec;
    }
    std::string line = "No edits pruned from module \"m\"\n";
    // The captured output adds up over the runs of one test, hence three lines.
    EXPECT_EQ(output(), line + line + line);
}

TEST_F(PruneEditsTest, WithForceTheEditsGoWithoutAQuestionAndTheOffsetsMove) {
    ASSERT_EQ(run("m", {"-prune", "3", "-fu"}), 0) << ::testing::PrintToString(errorTexts());
    EXPECT_EQ(output(), "Pruned 2 edits from module \"m\"\n");
    EXPECT_EQ(withFixedDates(history("m")), expectedFrom(3));
    std::size_t kept = before_.find("B 3\n");
    // The 12 characters at offset 23 of the header hold the offset of the position table, which is
    // also where the last edit ends.
    std::size_t formerTable = std::stoul(before_.substr(23, 12));
    // The first kept edit moves to offset 36, directly behind the header.
    EXPECT_EQ(history("m").substr(36, formerTable - kept), before_.substr(kept, formerTable - kept))
        << "the kept edits are copied byte for byte";
    EXPECT_EQ(extract("m", "3"), kTexts[2]);
    EXPECT_EQ(extract("m", "v3"), kTexts[2]);
    EXPECT_EQ(extract("m", "4"), kTexts[3]);
    EXPECT_EQ(extract("m", "2"), "(failed)");
    EXPECT_EQ(errorMessages(), std::vector<std::string>{"Edit number 2 for module \"m\" is not in the range 3 to 4"});
    EXPECT_EQ(source("m"), std::string("B 4\n") + kTexts[3]);
    EXPECT_FALSE(exists("m.n"));
    EXPECT_FALSE(exists("m.o"));
}

TEST_F(PruneEditsTest, TheModuleGoesOnAfterAPrune) {
    ASSERT_EQ(runQuiet("m", {"-prune", "newest", "-fu"}), 0);
    // Edit 4 keeps its number although it is now alone, so the next update makes edit 5.
    EXPECT_EQ(withFixedDates(history("m")), expectedFrom(4));
    ASSERT_EQ(update("m", "six\n"), 0) << ::testing::PrintToString(errorTexts());
    EXPECT_EQ(extract("m", "4"), kTexts[3]);
    EXPECT_EQ(extract("m", "5"), "six\n");
}

TEST_F(PruneEditsTest, TheQuestionNamesTheEditsAndOnlyYesPrunes) {
    setInput("no\n");
    ASSERT_EQ(run("m", {"-prune", "4"}), 0);
    EXPECT_EQ(output(), "The edit history for module \"m\" currently has edits 1 to 4.\n"
                        "Do you wish to irretrievably discard edits 1 to 3? ");
    EXPECT_EQ(history("m"), before_);

    setInput("  yes\n");
    ASSERT_EQ(run("m", {"-prune", "2"}), 0);
    // Output of the first run comes first: its question starts at offset 60, so a search from 80
    // passes it and finds the second one. The answer is not echoed, so the report follows the
    // question on the same line.
    EXPECT_EQ(output().substr(output().find("Do you wish", 80)),
              "Do you wish to irretrievably discard edit 1? Pruned 1 edit from module \"m\"\n");
    EXPECT_EQ(withFixedDates(history("m")), expectedFrom(2));
}

TEST_F(PruneEditsTest, TheEndOfTheInputIsNo) {
    setInput("");
    ASSERT_EQ(runQuiet("m", {"-prune", "3"}), 0);
    EXPECT_EQ(history("m"), before_);
}

TEST_F(PruneEditsTest, AFailedWriteOfTheNewHistoryLeavesTheHistoryAlone) {
    // SetUp has already stored the module, so the failure meets the prune alone.
    RecordFile::failWritesAfter(0);
    EXPECT_EQ(runQuiet("m", {"-prune", "3", "-fu"}), 1);
    // Writing must work again before the extract below, which writes a file.
    RecordFile::failWritesAfter(-1);
    EXPECT_EQ(errorMessages(),
              std::vector<std::string>{"Write error for temporary history file \"" + store_.file("m.n") + "\""});
    EXPECT_EQ(history("m"), before_);
    EXPECT_EQ(extract("m", "1"), kTexts[0]);
}

}  // namespace

}  // namespace prune_edits_test
