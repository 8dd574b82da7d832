// Tests of extraction: the latest edit and older edits from hand-written and generated
// histories checked against applying the edits one at a time, keyword expansion, the
// announcement, -t and the default action, -nw, -fw and the overwrite question, and the
// failures of a broken history.
#include "convert/Extract.h"

#include "convert/FscRun.h"
#include "tests/convert/FscTestRun.h"
#include "tests/convert/HistoryFixture.h"
#include "tests/convert/TextEdits.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <unistd.h>
#include <vector>

// The file's names apart from those of the other files compiled in one unit with it.
namespace extract_test {

namespace {

using fsctest::ChangeGroup;
using fsctest::errorMessages;
using fsctest::FscTest;
using fsctest::HistoryFixture;
using fsctest::Lines;
using fsctest::textOf;
using testsupport::TempDir;

// Keeps the module's history and source in one directory and the extracted files in another, so
// that outputs do not mix with stored files.
class ExtractTest : public FscTest {
protected:
    // Runs the arguments with the module "m" first and "-p" and the storage directory last.
    int run(std::vector<std::string> arguments) {
        // With -p at the end, an option whose value may be left out, such as a closing -e, meets
        // another option and takes no value.
        arguments.insert(arguments.begin(), "m");
        arguments.push_back("-p");
        arguments.push_back(store_.path());
        return fsctest::runArguments(arguments);
    }

    // Extracts edit spec of "m" quietly and answers the text.
    std::string extracted(const std::string& spec) {
        // An out left by an earlier extraction is removed, because an existing output would raise
        // the overwrite question, even at verbosity 0.
        std::string target = work_.file("out");
        ::unlink(target.c_str());
        EXPECT_EQ(run({"-e", spec, "-o", target, "-v", "0"}), 0) << ::testing::PrintToString(errorMessages());
        return TempDir::read(target);
    }

    TempDir store_;
    TempDir work_;
};

// A hand-written history of five edits. Edit 4 has a line ("inserted") that edit 3 lacks and
// edit 5 no longer has: edit 4's record inserts it, edit 3's deletes it again.
struct HandWritten {
    Lines latest{"alpha", "beta", "gamma", "delta"};
    std::vector<std::vector<ChangeGroup>> changes{
        {{1, 4, {}}},                                          // edit 1: 2 -> 1
        {{1, 2, {}}, {4, 0, {"new1", "new2"}}},                // edit 2: 3 -> 2
        {{4, 1, {}}, {5, 1, {"GAMMA"}}},                       // edit 3: 4 -> 3
        {{1, 0, {"zero"}}, {3, 0, {"inserted"}}, {4, 1, {}}},  // edit 4: 5 -> 4
    };

    void write(const TempDir& store) const {
        HistoryFixture history;
        // Records are stored in ascending order, entry n under edit number n + 1.
        for (std::size_t n = 0; n < changes.size(); ++n) history.edit(fsctest::editLines(long(n) + 1, changes[n]));
        history.edit(fsctest::latestEditLines(5), "v5");
        fsctest::writeModule(store, "m", history.bytes(), "B 5\n" + textOf(latest));
    }

    // The text of edit n, applying the records from the latest edit down one at a time.
    Lines textOfEdit(long n) const {
        Lines text = latest;
        // Edit 5 skips the loop and is the latest text itself; edit 3 applies changes[3] and then
        // changes[2]. n must be at least 1, as 0 would index before the first entry.
        for (long k = 4; k >= n; --k) text = fsctest::applyChanges(text, changes[static_cast<std::size_t>(k - 1)]);
        return text;
    }
};

TEST_F(ExtractTest, EveryEditOfAHandWrittenHistoryMatchesTheEditsAppliedOneAtATime) {
    HandWritten module;
    module.write(store_);
    // The reference model is pinned to hand-worked texts first, so that an error in it cannot pass
    // as agreement. Edit 1 is empty, which covers a record that deletes every line.
    ASSERT_EQ(module.textOfEdit(4), (Lines{"zero", "alpha", "beta", "inserted", "gamma"}));
    ASSERT_EQ(module.textOfEdit(3), (Lines{"zero", "alpha", "beta", "GAMMA"}));
    ASSERT_TRUE(module.textOfEdit(1).empty());
    for (long n = 1; n <= 5; ++n) {
        EXPECT_EQ(extracted(std::to_string(n)), textOf(module.textOfEdit(n))) << "edit " << n;
    }
    EXPECT_EQ(extracted("v5-2"), textOf(module.textOfEdit(3)));
    EXPECT_EQ(output(), "") << "verbosity 0 prints nothing";
}

TEST_F(ExtractTest, GeneratedHistoriesGiveBackEveryStoredText) {
    // The fixed seed repeats the same histories, so a failing round can be run again.
    std::mt19937 random(77);
    for (int round = 0; round < 40; ++round) {
        std::vector<Lines> texts{fsctest::randomLines(random, 25, 6)};
        // Each text is a mutation of the one before, giving eight edits whose records build on one
        // another.
        for (int n = 1; n < 8; ++n) texts.push_back(fsctest::mutated(random, texts.back(), 6));
        fsctest::ModuleFiles files = fsctest::moduleOf(texts);
        fsctest::writeModule(store_, "m", files.history, files.source);
        for (std::size_t n = 0; n < texts.size(); ++n) {
            // texts[n] is edit n + 1, so edit 8 comes straight from the source and edit 1 lies
            // seven records behind it.
            ASSERT_EQ(extracted(std::to_string(n + 1)), textOf(texts[n])) << "round " << round << " edit " << n + 1;
        }
    }
}

TEST_F(ExtractTest, TheLatestEditIsTheSourceWithKeywordsExpandedInTheFirstLinesOnly) {
    // The last of the four text lines ends without a newline, and the output must keep it so.
    fsctest::writeModule(store_, "m", fsctest::unchangedHistory(1, 2).bytes(),
                         "B 2\n/* [# edit, date, user, module #] */\nplain\n/* [# edit #] */\nlast line no newline");
    std::string target = work_.file("out");
    EXPECT_EQ(run({"-e", "-o", target, "-m", "2"}), 0) << ::testing::PrintToString(errorMessages());
    EXPECT_EQ(TempDir::read(target),
              "/* [# edit 2, date 19-Feb-94, user tester, module m #] */\nplain\n/* [# edit #] */\n"
              "last line no newline");
    EXPECT_EQ(output(), "Extracting latest edit 2 of module \"m\" to file \"" + target + "\"\n");
}

TEST_F(ExtractTest, AnOlderEditIsExpandedWithItsOwnValues) {
    HistoryFixture history;
    history.edit({"B 1", HistoryFixture::id("ann", "Mon Jan  3 09:00:00 1994"), "C 2 1 0",
                  "T old [# edit, user, date #] line", "E 1 1 0"});
    history.edit(fsctest::latestEditLines(2));
    fsctest::writeModule(store_, "m", history.bytes(), "B 2\n[# edit #] top\nbottom\n");
    // The line top comes from edit 2's source, yet it shows edit 1: expansion uses the extracted
    // edit's values for kept and inserted lines alike.
    EXPECT_EQ(extracted("1"), "[# edit 1 #] top\nold [# edit 1, user ann, date 3-Jan-94 #] line\nbottom\n");
}

TEST_F(ExtractTest, AnnouncementsNameTheEditAndTheFile) {
    HandWritten module;
    module.write(store_);
    std::string target = work_.file("out");
    struct Case {
        std::string spec;
        std::string text;
    };
    const Case cases[] = {
        {"1", "Extracting initial edit 1 of module \"m\" to file \"" + target + "\"\n"},
        {"3", "Extracting edit 3 of module \"m\" to file \"" + target + "\"\n"},
        {"newest", "Extracting latest edit 5 of module \"m\" to file \"" + target + "\"\n"},
    };
    for (const Case& c : cases) {
        // output() gathers the text of all runs in the test, so each run is judged by what it
        // adds.
        std::string before = output();
        // -fw is needed from the second case on, when out already exists.
        EXPECT_EQ(run({"-e", c.spec, "-o", target, "-fw"}), 0);
        EXPECT_EQ(output().substr(before.size()), c.text);
    }
}

TEST_F(ExtractTest, TypeWritesTheEditToTheOutputStreamWithoutAnnouncement) {
    HandWritten module;
    module.write(store_);
    // Here -2 is the value of -t, two before edit 5, and not an option.
    EXPECT_EQ(run({"-t", "-2"}), 0) << ::testing::PrintToString(errorMessages());
    EXPECT_EQ(output(), textOf(module.textOfEdit(3)));
}

TEST_F(ExtractTest, NoActionExtractsTheLatestEditToTheModulesName) {
    fsctest::writeModule(store_, "m", fsctest::unchangedHistory(1, 3).bytes(), "B 3\nlatest text\n");
    char current[4096];
    ASSERT_NE(::getcwd(current, sizeof current), nullptr);
    // Without -o the output is named after the module in the current directory, so the test moves
    // into its work directory.
    ASSERT_EQ(::chdir(work_.path().c_str()), 0);
    int result = run({});
    // The old directory is restored before the checks, so that a failed assertion cannot leave
    // later tests in a temporary one.
    ASSERT_EQ(::chdir(current), 0);
    EXPECT_EQ(result, 0) << ::testing::PrintToString(errorMessages());
    EXPECT_EQ(TempDir::read(work_.file("m")), "latest text\n");
    EXPECT_EQ(output(), "Extracting latest edit 3 of module \"m\"\n");
}

TEST_F(ExtractTest, NoWriteLeavesAnExistingOutputAlone) {
    fsctest::writeModule(store_, "m", fsctest::unchangedHistory(1, 2).bytes(), "B 2\nnew\n");
    std::string target = work_.write("out", "keep me\n");
    EXPECT_EQ(run({"-e", "-o", target, "-nw"}), 0);
    EXPECT_EQ(TempDir::read(target), "keep me\n");
    EXPECT_EQ(output(), "Existing file \"" + target + "\" not overwritten by module \"m\"\n");

    EXPECT_EQ(run({"-e", "-o", target, "-nw", "-v", "0"}), 0);
    // The text is the same as before the second run, so that run printed nothing.
    EXPECT_EQ(output(), "Existing file \"" + target + "\" not overwritten by module \"m\"\n") << "silent at 0";

    std::string absent = work_.file("absent");
    EXPECT_EQ(run({"-e", "-o", absent, "-nw", "-v", "0"}), 0);
    EXPECT_EQ(TempDir::read(absent), "new\n") << "-nw writes a file that does not exist";
}

TEST_F(ExtractTest, ForceWriteOverwritesWithoutAQuestion) {
    fsctest::writeModule(store_, "m", fsctest::unchangedHistory(1, 2).bytes(), "B 2\nnew\n");
    // The old text is the longer one; if the file were not cut, its tail would show after new.
    std::string target = work_.write("out", "old text that is longer\n");
    EXPECT_EQ(run({"-e", "-o", target, "-fw", "-v", "0"}), 0);
    EXPECT_EQ(TempDir::read(target), "new\n");
    EXPECT_EQ(output(), "");
}

TEST_F(ExtractTest, AnExistingOutputIsOverwrittenOnlyWhenTheAnswerIsYes) {
    fsctest::writeModule(store_, "m", fsctest::unchangedHistory(1, 2).bytes(), "B 2\nnew\n");
    std::string target = work_.file("out");
    struct Answer {
        std::string typed;
        bool overwritten;
    };
    // The first character that is not blank decides, in capitals or not: Yes please is yes, and x
    // y is no because x comes first. A Y without a newline is enough; an empty line or the end of
    // input means no.
    const Answer answers[] = {{"y\n", true}, {"  Yes please\n", true}, {"Y", true}, {"n\n", false},
                              {"\n", false},  {"", false},              {" x y\n", false}};
    for (const Answer& answer : answers) {
        work_.write("out", "old\n");
        setInput(answer.typed);
        std::string before = output();
        // Declining is no failure, so the run answers 0 either way.
        EXPECT_EQ(run({"-e", "-o", target, "-v", "0"}), 0);
        EXPECT_EQ(TempDir::read(target), answer.overwritten ? "new\n" : "old\n") << "answer " << answer.typed;
        EXPECT_EQ(output().substr(before.size()),
                  "Output file \"" + target + "\" already exists.  Ok to overwrite it? ");
    }
}

TEST_F(ExtractTest, MayOverwriteFollowsTheWriteFlags) {
    std::string existing = work_.write("existing", "x");
    FscRun& state = fsc();
    // This test calls mayOverwrite without a run, so it sets the default flags itself.
    state.resetRun();
    // A null name stands for the output stream, where there is nothing to overwrite.
    EXPECT_TRUE(mayOverwrite(nullptr));
    EXPECT_TRUE(mayOverwrite(work_.file("absent").c_str()));
    state.forceWrite = true;
    EXPECT_TRUE(mayOverwrite(existing.c_str()));
    state.forceWrite = false;
    state.noWrite = true;
    EXPECT_FALSE(mayOverwrite(existing.c_str()));
    EXPECT_TRUE(mayOverwrite(work_.file("absent").c_str())) << "-nw keeps existing files only";
    EXPECT_EQ(output(), "") << "no question asked";
}

TEST_F(ExtractTest, ADeleteBeyondTheSourceIsAPrematureEnd) {
    HistoryFixture history;
    history.edit({"B 1", HistoryFixture::id(), "C 2 0 5", "E 1 0 5"});
    history.edit(fsctest::latestEditLines(2));
    fsctest::writeModule(store_, "m", history.bytes(), "B 2\na\nb\n");
    EXPECT_EQ(run({"-e", "1", "-o", work_.file("out"), "-v", "0"}), 1);
    EXPECT_EQ(errorMessages(), std::vector<std::string>{"Premature end of file from source file"});
}

TEST_F(ExtractTest, ACopyBeyondTheSourceIsAPrematureEnd) {
    HistoryFixture history;
    history.edit({"B 1", HistoryFixture::id(), "C 9 1 0", "T x", "E 1 1 0"});
    history.edit(fsctest::latestEditLines(2));
    fsctest::writeModule(store_, "m", history.bytes(), "B 2\na\nb\n");
    EXPECT_EQ(run({"-e", "1", "-o", work_.file("out"), "-v", "0"}), 1);
    EXPECT_EQ(errorMessages(), std::vector<std::string>{"Premature end of file from source file"});
}

TEST_F(ExtractTest, ASourceOfAnotherEditIsRefused) {
    // The source says edit 1 while the history's latest is 2. Records applied to the wrong text
    // would give a wrong result, so the pair is refused.
    fsctest::writeModule(store_, "m", fsctest::unchangedHistory(1, 2).bytes(), "B 1\ntext\n");
    EXPECT_EQ(run({"-e", "-o", work_.file("out"), "-v", "0"}), 1);
    EXPECT_EQ(errorMessages(), std::vector<std::string>{"First line contains 1 instead of 2 in source file \"" +
                                                        store_.file("m.s") + "\""});
}

TEST_F(ExtractTest, AnUnknownEditNameIsReported) {
    HandWritten module;
    module.write(store_);
    EXPECT_EQ(run({"-e", "v9", "-o", work_.file("out"), "-v", "0"}), 1);
    EXPECT_EQ(errorMessages(), std::vector<std::string>{"Edit name \"v9\" does not exist for module \"m\""});
    EXPECT_EQ(TempDir::read(work_.file("out")), "") << "nothing is written";
}

TEST_F(ExtractTest, AnOutputThatCannotBeCreatedIsReportedWithTheSystemError) {
    HandWritten module;
    module.write(store_);
    std::string target = work_.file("no/such/dir/out");
    // An older edit and the latest one fail with different texts: edit 2 with Cannot open, edit 5
    // with Cannot create.
    EXPECT_EQ(run({"-e", "2", "-o", target, "-v", "0"}), 1);
    EXPECT_EQ(errorMessages(), std::vector<std::string>{"Cannot open output file \"" + target + "\""});
    // errorMessages leaves the system error out, so the handler itself is asked for both entries,
    // the system error being the first.
    ASSERT_EQ(ExceptionHandler::instance().count(), 2);
    EXPECT_EQ(ExceptionHandler::instance().at(0).severity(), SYSERR);
    EXPECT_EQ(run({"-e", "5", "-o", target, "-v", "0"}), 1);
    EXPECT_EQ(errorMessages().back(), "Cannot create output file \"" + target + "\"");
}

TEST_F(ExtractTest, TheDebugTraceShowsTheMerges) {
    HistoryFixture history;
    history.edit({"B 1", HistoryFixture::id(), "C 1 0 1", "E 1 0 1"});
    history.edit({"B 2", HistoryFixture::id(), "C 1 1 0", "T x", "E 2 1 0"});
    history.edit(fsctest::latestEditLines(3));
    fsctest::writeModule(store_, "m", history.bytes(), "B 3\na\n");
    std::string target = work_.file("out");
    EXPECT_EQ(run({"-e", "1", "-o", target, "-v", "0", "-debug"}), 0) << ::testing::PrintToString(errorMessages());
    EXPECT_EQ(TempDir::read(target), "a\n");
    std::string trace = output();
    // Edit 1's delete goes before the old end command (case 1 + 6), then edit 2's insert is
    // deleted again by it (case 0 + 3).
    EXPECT_NE(trace.find("\nold list\nedit at "), std::string::npos);
    EXPECT_NE(trace.find("\nnew list\nedit at "), std::string::npos);
    EXPECT_NE(trace.find("\nMERGES:\ncase 7:   op: at "), std::string::npos) << trace;
    EXPECT_NE(trace.find("\ncase 3:   op: at "), std::string::npos) << trace;
    EXPECT_NE(trace.find(": line 1: delete 1\n"), std::string::npos) << trace;
    EXPECT_NE(trace.find("\nUpdated old list\n"), std::string::npos);
}

}  // namespace

}  // namespace extract_test
