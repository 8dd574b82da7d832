// Tests of the differences actions: both listings byte for byte (blocks, ranges, the quick
// form, identical texts, tab expansion), the comparison of edits through temporary
// extractions that are created privately and removed on every path, also with -nw, and the
// -du / -cu answers for unchanged texts.
#include "convert/Differences.h"

#include "convert/FscRun.h"
#include "tests/convert/FscTestRun.h"
#include "tests/convert/HistoryFixture.h"
#include "tests/convert/TextEdits.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <dirent.h>
#include <regex>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

// The file's names apart from those of the other files compiled in one unit with it.
namespace differences_test {

namespace {

using fsctest::errorMessages;
using fsctest::FscTest;
using fsctest::Lines;
using fsctest::textOf;
using testsupport::TempDir;

// The names in directory, "." and ".." left out.
std::vector<std::string> entriesOf(const std::string& directory) {
    std::vector<std::string> names;
    DIR* listing = ::opendir(directory.c_str());
    // A directory that cannot be opened gives the same empty list as one without entries.
    if (!listing) return names;
    while (const dirent* entry = ::readdir(listing)) {
        // The name is copied at once, since the next readdir may overwrite the entry.
        std::string name = entry->d_name;
        if (name != "." && name != "..") names.push_back(name);
    }
    ::closedir(listing);
    return names;
}

// Points TMPDIR at a directory of the test's own, so that an empty temp_ after a run shows that
// the temporary extractions are gone. Modules live in store_ and input files in work_, which keeps
// both out of that check.
class DifferencesTest : public FscTest {
protected:
    void SetUp() override {
        FscTest::SetUp();
        const char* previous = std::getenv("TMPDIR");
        // An unset TMPDIR and an empty one are told apart, so that TearDown can restore either.
        // The value is copied into a string because setenv may invalidate the pointer from getenv.
        hadTmpdir_ = previous != nullptr;
        if (previous) previousTmpdir_ = previous;
        ::setenv("TMPDIR", temp_.path().c_str(), 1);
    }
    void TearDown() override {
        if (hadTmpdir_) {
            ::setenv("TMPDIR", previousTmpdir_.c_str(), 1);
        } else {
            ::unsetenv("TMPDIR");
        }
        FscTest::TearDown();
    }

    // Module "m" whose latest text is latest (edits 1 and 2 the same text).
    void latestIs(const Lines& latest) {
        // The source's begin line has to name the latest edit of the history, here 2. It is no
        // part of the text, so line A1 of a listing is the first line of latest.
        fsctest::writeModule(store_, "m", fsctest::unchangedHistory(1, 2).bytes(), "B 2\n" + textOf(latest));
    }

    // The module's name goes first and the store's path last, so that tests pass only the action
    // and its options.
    int run(std::vector<std::string> arguments) {
        arguments.insert(arguments.begin(), "m");
        arguments.push_back("-p");
        arguments.push_back(store_.path());
        return fsctest::runArguments(arguments);
    }

    std::string source() const { return store_.file("m.s"); }

    // The head of a difference listing.
    static std::string head(const std::string& a, const std::string& b, long inserted, long deleted, long matched) {
        // Inserted lines are those only in B, deleted ones those only in A. The empty line before
        // a block is not part of the head, so each expected block begins with its own newline.
        return "FILE A: " + a + "\nFILE B: " + b + "\nTOTALS: " + std::to_string(inserted) + " inserted  " +
               std::to_string(deleted) + " deleted  " + std::to_string(matched) + " matched\n";
    }

    TempDir store_;
    TempDir work_;
    TempDir temp_;
    // Tells TearDown whether to set TMPDIR again or to unset it.
    bool hadTmpdir_ = false;
    std::string previousTmpdir_;
};

// An insert has no lines in A, so A gives the place where the lines would go: with no lines before
// it that is A1.
TEST_F(DifferencesTest, AnEmptyLatestTextAgainstThreeLinesIsOneInsertBlock) {
    latestIs({});
    std::string input = work_.write("in", "x\ny\nz\n");
    EXPECT_EQ(run({"-d", "-i", input}), 0) << ::testing::PrintToString(errorMessages());
    EXPECT_EQ(output(), head(source(), input, 3, 0, 0) + "\n******************** INSERT [A1, B1-3]:\nx\ny\nz\n");
}

// Replaced lines count on both sides. After the match k1, the four lines A2-5 give 4 deleted and
// the six lines B2-7 give 6 inserted, leaving k1 and k2 as the 2 matched.
TEST_F(DifferencesTest, FourLinesReplacedBySixAreOneReplaceBlock) {
    latestIs({"k1", "a1", "a2", "a3", "a4", "k2"});
    std::string input = work_.write("in", textOf({"k1", "b1", "b2", "b3", "b4", "b5", "b6", "k2"}));
    EXPECT_EQ(run({"-d", "-i", input}), 0);
    EXPECT_EQ(output(), head(source(), input, 6, 4, 2) +
                            "\n******************** REPLACE [A2-5, B2-7]:\na1\na2\na3\na4\n"
                            "******************** WITH:\nb1\nb2\nb3\nb4\nb5\nb6\n");
}

TEST_F(DifferencesTest, DeleteBlocksShowWhereTheLinesWereInB) {
    latestIs({"a", "b", "c", "d", "e"});
    std::string input = work_.write("in", textOf({"a", "c", "d"}));
    EXPECT_EQ(run({"-d", "-i", input}), 0);
    EXPECT_EQ(output(), head(source(), input, 0, 2, 3) +
                            "\n******************** DELETE [A2, B2]:\nb\n"
                            "\n******************** DELETE [A5, B4]:\ne\n");
}

// A range of one line is written as a single number, A2, beside B2-3 for two lines.
TEST_F(DifferencesTest, TheListingGoesToTheOutputFile) {
    latestIs({"one", "two"});
    std::string input = work_.write("in", textOf({"one", "2", "three"}));
    std::string listing = work_.file("listing");
    EXPECT_EQ(run({"-d", "-i", input, "-o", listing}), 0);
    EXPECT_EQ(output(), "");
    EXPECT_EQ(TempDir::read(listing), head(source(), input, 2, 1, 1) +
                                          "\n******************** REPLACE [A2, B2-3]:\ntwo\n"
                                          "******************** WITH:\n2\nthree\n");
}

TEST_F(DifferencesTest, IdenticalTextsAreSaidToBeIdentical) {
    latestIs({"same"});
    // The input ends without a newline, which is not counted as a difference.
    std::string input = work_.write("in", "same");
    EXPECT_EQ(run({"-d", "-i", input}), 0);
    EXPECT_EQ(output(), "Files \"" + source() + "\" and \"" + input + "\" are identical\n");
    EXPECT_EQ(run({"-d", "-i", input, "-v", "0"}), 0);
    // The output of the runs in a test adds up, so the same text as before means that the second
    // run printed nothing.
    EXPECT_EQ(output(), "Files \"" + source() + "\" and \"" + input + "\" are identical\n") << "silent at 0";
}

TEST_F(DifferencesTest, QuickGivesTheNamesAndTheTotals) {
    latestIs({"a", "b", "c"});
    std::string input = work_.write("in", textOf({"a", "x", "c"}));
    EXPECT_EQ(run({"-d", "-i", input, "-q"}), 0);
    EXPECT_EQ(output(), "Files \"" + source() + "\" and \"" + input + "\":\n1 inserted  1 deleted  2 matched\n");
}

// Tab stops are every 8 columns, counted from the start of the text and not from the four-column
// margin. So "a" is followed by 7 spaces, the tab before "new" gives 8, and "abcdefgh", which
// fills the first 8 columns, is followed by 8 more.
TEST_F(DifferencesTest, WhatListsEveryLineWithItsTabsExpanded) {
    latestIs({"a\tb", "keep", "old", "abcdefgh\ti", "end"});
    std::string input = work_.write("in", textOf({"a\tb", "keep", "\tnew", "abcdefgh\ti", "end", "more"}));
    EXPECT_EQ(run({"-d", "-i", input, "-w"}), 0);
    EXPECT_EQ(output(), head(source(), input, 2, 1, 4) +
                            "    a       b\n"
                            "    keep\n"
                            "|-  old\n"
                            "|+          new\n"
                            "    abcdefgh        i\n"
                            "    end\n"
                            "|+  more\n");
}

// Edit 3 is the latest, so edits 1 and 2 both have to be extracted, to files whose names end in
// six characters that differ from run to run. The names are therefore read from the listing's head
// and then used to check the trace and the blocks.
TEST_F(DifferencesTest, TwoEditsAreComparedThroughPrivateTemporaryFiles) {
    std::vector<Lines> texts{{"a", "b", "c"}, {"a", "B", "c", "d"}, {"a", "B", "c"}};
    fsctest::ModuleFiles files = fsctest::moduleOf(texts);
    fsctest::writeModule(store_, "m", files.history, files.source);
    EXPECT_EQ(run({"-d", "1", "2", "-v", "2"}), 0) << ::testing::PrintToString(errorMessages());
    // The matches in names refer to positions in this string, so it has to outlive them unchanged.
    std::string text = output();
    std::smatch names;
    ASSERT_TRUE(std::regex_search(text, names, std::regex("FILE A: (.*/SC1_[A-Za-z0-9]{6})\nFILE B: (.*/SC2_[A-Za-z0-9]{6})\n")))
        << text;
    EXPECT_EQ(names[1].str().rfind(temp_.path() + "/", 0), 0u) << "made in $TMPDIR";
    EXPECT_NE(text.find("[Extracting initial edit 1 of module \"m\" to file \"" + names[1].str() + "\"]\n"),
              std::string::npos);
    EXPECT_NE(text.find("[Deleting temporary files \"" + names[1].str() + "\" and \"" + names[2].str() + "\"]\n"),
              std::string::npos);
    // B and d are inserted, b is deleted, and a and c match. The insert stands at A4 because edit
    // 1 has three lines.
    EXPECT_NE(text.find(head(names[1], names[2], 2, 1, 2) +
                        "\n******************** REPLACE [A2, B2]:\nb\n******************** WITH:\nB\n"
                        "\n******************** INSERT [A4, B4]:\nd\n"),
              std::string::npos)
        << text;
    EXPECT_TRUE(entriesOf(temp_.path()).empty()) << "the temporary files are removed";
}

// Edit 2 is the latest, so its text is read from the source file and only edit 1 needs a temporary
// file. The quick form also gives its totals at verbosity 0 and for equal texts, as the first run
// shows.
TEST_F(DifferencesTest, AnEditIsComparedWithTheInputAndTheLatestEditWithTheSource) {
    std::vector<Lines> texts{{"one"}, {"two"}};
    fsctest::ModuleFiles files = fsctest::moduleOf(texts);
    fsctest::writeModule(store_, "m", files.history, files.source);
    std::string input = work_.write("in", "one\n");
    EXPECT_EQ(run({"-d", "1", "-i", input, "-v", "0", "-q"}), 0);
    EXPECT_NE(output().find("\" and \"" + input + "\":\n0 inserted  0 deleted  1 matched\n"), std::string::npos);
    EXPECT_EQ(run({"-d", "2", "1", "-v", "0", "-q"}), 0);
    // Only the start of the line can be checked, since the second name is that of a temporary
    // file.
    EXPECT_NE(output().find("Files \"" + source() + "\" and \""), std::string::npos) << output();
    EXPECT_NE(output().find("1 inserted  1 deleted  0 matched\n"), std::string::npos);
    EXPECT_TRUE(entriesOf(temp_.path()).empty());
}

TEST_F(DifferencesTest, TemporaryExtractionsAreWrittenEvenWithNoWrite) {
    std::vector<Lines> texts{{"old"}, {"new"}};
    fsctest::ModuleFiles files = fsctest::moduleOf(texts);
    fsctest::writeModule(store_, "m", files.history, files.source);
    EXPECT_EQ(run({"-d", "1", "2", "-nw", "-v", "0", "-q"}), 0) << ::testing::PrintToString(errorMessages());
    // If -nw kept the extraction of edit 1 from being written, file A would be empty and the
    // totals would show 0 deleted instead of 1.
    EXPECT_NE(output().find("1 inserted  1 deleted  0 matched\n"), std::string::npos) << output();
    EXPECT_TRUE(entriesOf(temp_.path()).empty());
}

TEST_F(DifferencesTest, TemporaryFilesAreRemovedWhenTheExtractionFails) {
    fsctest::HistoryFixture history;
    // Edit 1 asks for more lines than the two, a and b, that the source holds after its begin
    // line, so extracting it runs into the end of the source.
    history.edit({"B 1", fsctest::HistoryFixture::id(), "C 3 0 4", "E 1 0 4"});
    history.edit({"B 2", fsctest::HistoryFixture::id(), "E 2 0 0"});
    history.edit(fsctest::latestEditLines(3));
    fsctest::writeModule(store_, "m", history.bytes(), "B 3\na\nb\n");
    EXPECT_EQ(run({"-d", "2", "1", "-v", "0"}), 1);
    EXPECT_EQ(errorMessages(), std::vector<std::string>{"Premature end of file from source file"});
    EXPECT_TRUE(entriesOf(temp_.path()).empty());
    // The failed run must also leave no descriptor registered, not just no file behind.
    EXPECT_EQ(registeredDescriptorCount(), 0);
}

// Two objects with the same number must get different paths, since the number only selects the
// SC1_ or SC2_ prefix. The inner block ends both objects before the directory is looked at.
TEST_F(DifferencesTest, TemporaryExtractionFilesArePrivateAndGoWithTheirObject) {
    std::string path;
    {
        TemporaryExtraction first(1);
        TemporaryExtraction second(1);
        path = first.path();
        EXPECT_NE(path, second.path());
        struct stat status;
        ASSERT_EQ(::stat(path.c_str(), &status), 0);
        EXPECT_EQ(status.st_mode & 0777, 0600u);
        EXPECT_GE(*first.descriptor(), 0);
    }
    EXPECT_TRUE(entriesOf(temp_.path()).empty());

    ::setenv("TMPDIR", work_.file("missing").c_str(), 1);
    // In a missing directory the constructor fails, and fscModuleScope turns that into status 1.
    // The message shows the name with its X's still in place because no file was made. TearDown
    // restores TMPDIR afterwards.
    EXPECT_EQ(fscModuleScope([] { TemporaryExtraction failing(2); }), 1);
    EXPECT_EQ(errorMessages(), std::vector<std::string>{"Cannot open output file \"" + work_.file("missing") +
                                                        "/SC2_XXXXXX\""});
}

TEST_F(DifferencesTest, DiffUpdateAndCompareUpdateLeaveAnUnchangedModuleAlone) {
    latestIs({"same", "text"});
    std::string input = work_.write("in", "same\ntext\n");
    EXPECT_EQ(run({"-du", "-i", input}), 0) << ::testing::PrintToString(errorMessages());
    EXPECT_EQ(output(), "Module \"m\" does not need updating\n");
    EXPECT_EQ(run({"-cu", "-i", input}), 0);
    // The line appears twice because the output of both runs is kept: one from -du and one from
    // -cu.
    EXPECT_EQ(output(), "Module \"m\" does not need updating\nModule \"m\" does not need updating\n");
}

TEST_F(DifferencesTest, DiffUpdateListsTheDifferencesBeforeUpdating) {
    latestIs({"old"});
    std::string input = work_.write("in", "new\n");
    fscActions().updateModule = [](const char*, const char*) { fscPrint("<update>\n"); };
    EXPECT_EQ(run({"-du", "-i", input}), 0);
    EXPECT_EQ(output(), head(source(), input, 1, 1, 0) +
                            "\n******************** REPLACE [A1, B1]:\nold\n******************** WITH:\nnew\n"
                            "\n<update>\n");
}

}  // namespace

}  // namespace differences_test
