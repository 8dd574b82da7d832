// Tests of -u (and -cu, -du): the bytes an update appends, the recorded-edit check, the
// roll-back after a failed write or a failed exchange of the source files, remarks, and the
// conversion's store-and-extract round trip over many versions.
#include "convert/UpdateModule.h"

#include "convert/EditHistory.h"
#include "convert/FscMain.h"
#include "convert/RecordFile.h"
#include "tests/convert/ModuleStore.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

// The file's names apart from those of the other files compiled in one unit with it.
namespace update_module_test {

namespace {

using fsctest::errorMessages;
using fsctest::errorTexts;
using fsctest::HistoryFixture;

// Shared by the tests below. Most of them check a whole history or source file rather than single
// records, so a change in the order or layout of what an update writes shows up here.
class UpdateModuleTest : public fsctest::ModuleStoreTest {
protected:
    // The message for an update that failed after the history was touched but whose former end
    // could be written back. An update that fails earlier, or whose roll-back fails too, gives
    // another message.
    std::string failedUpdate() const {
        return "Update of history file \"" + store_.file("m.e") + "\" failed (file still correct)";
    }
};

// Even without a difference a plain -u adds an edit: the former one then ends with zero inserts
// and zero deletes.
TEST_F(UpdateModuleTest, AnUnchangedFileStillAddsAnEditAndTheFormerOneHasNoChanges) {
    ASSERT_EQ(create("m", "a\nb\n"), 0);
    ASSERT_EQ(update("m", "a\nb\n"), 0) << ::testing::PrintToString(errorTexts());
    HistoryFixture expected;
    expected.edit({"B 1", idLine(), "E 1 0 0"});
    // The newest edit has no change records because its whole text is in the source file. The F
    // record stands only in the newest edit, so edit 1 loses its own when edit 2 arrives.
    expected.edit({"B 2", idLine(), "F 0", "E 2 0 0"});
    EXPECT_EQ(withFixedDates(history("m")), expected.bytes());
    EXPECT_EQ(source("m"), "B 2\na\nb\n");
    // The new source is first written as m.n and the former one moves to m.o during the exchange.
    // Neither may remain after a successful update.
    EXPECT_FALSE(exists("m.n"));
    EXPECT_FALSE(exists("m.o"));
}

TEST_F(UpdateModuleTest, TheFormerEditHoldsTheChangesFromTheNewTextBackToIt) {
    std::string work = working("m", "a\nx\nc\nd\n");
    ASSERT_EQ(create("m", "a\nb\nc\n"), 0);
    ASSERT_EQ(run("m", {"-u", "-i", work}), 0) << ::testing::PrintToString(errorTexts());
    HistoryFixture expected;
    expected.edit({"B 1", idLine(), "C 2 1 1", "T b", "C 4 0 1", "E 1 1 2"});
    expected.edit({"B 2", idLine(), "F 0", "E 2 0 0"});
    EXPECT_EQ(withFixedDates(history("m")), expected.bytes());
    EXPECT_EQ(source("m"), "B 2\na\nx\nc\nd\n");
    // These counts run the other way from those in the history, from the old text to the new: x
    // and d are inserted, b is deleted, a and c match.
    EXPECT_EQ(output(), "Installing \"" + work + "\" as edit 2 of module \"m\"\n" +
                            "Edit 2 of module \"m\" saved (inserts 2, deletes 1, matches 2)\n");
    // Edit 1 is no longer stored whole, so this rebuilds it from the source of edit 2 and the
    // change records kept with edit 1.
    EXPECT_EQ(extract("m", "1"), "a\nb\nc\n");
}

TEST_F(UpdateModuleTest, NamesAndRemarksGoWithTheNewEdit) {
    ASSERT_EQ(create("m", "one\n", {"-name", "v1"}), 0);
    std::string remarks = working("remarks", "why it changed\n");
    ASSERT_EQ(update("m", "two\n", {"-name", "Release2", "-r", remarks}), 0) << ::testing::PrintToString(errorTexts());
    HistoryFixture expected;
    expected.edit({"B 1", idLine(), "C 1 1 1", "T one", "E 1 1 1"}, "v1");
    // The name is stored in lower case although it was given as Release2, and the remark comes
    // between the identification and the F record.
    expected.edit({"B 2", idLine(), "R why it changed", "F 0", "E 2 0 0"}, "release2");
    EXPECT_EQ(withFixedDates(history("m")), expected.bytes());
}

TEST_F(UpdateModuleTest, AnInputThatRecordsAnotherEditIsRefusedUnlessForced) {
    ASSERT_EQ(create("m", "text\n"), 0);
    std::string before = history("m");
    // The marker in the text says which edit the input was made from. Here it says 5 while the
    // module is at edit 1.
    std::string work = working("m.work", "[# edit 5 #]\ntext\n");
    EXPECT_EQ(runQuiet("m", {"-u", "-i", work}), 1);
    EXPECT_EQ(errorMessages(),
              std::vector<std::string>{"Input file \"" + work + "\" contains edit 5 instead of 1 for module \"m\""});
    EXPECT_EQ(history("m"), before);
    EXPECT_EQ(source("m"), "B 1\ntext\n");
    EXPECT_FALSE(exists("m.n"));

    // Errors pile up in the one shared handler, so the refusal above has to go before the next run
    // is judged.
    ExceptionHandler::instance().clear();
    EXPECT_EQ(runQuiet("m", {"-u", "-i", work, "-fu"}), 0) << ::testing::PrintToString(errorTexts());
    // The number is taken out of the marker before the text is stored: "[# edit 5 #]" becomes "[#
    // edit #]".
    EXPECT_EQ(source("m"), "B 2\n[# edit #]\ntext\n");
}

TEST_F(UpdateModuleTest, AnInputThatRecordsTheLatestEditIsStored) {
    ASSERT_EQ(create("m", "text\n"), 0);
    // Edit 1 is the module's latest, so no force is needed. The values of both keywords, 1 and x,
    // are dropped from the stored text.
    EXPECT_EQ(update("m", "[# edit 1, user x #]\nmore\n"), 0) << ::testing::PrintToString(errorTexts());
    EXPECT_EQ(source("m"), "B 2\n[# edit, user #]\nmore\n");
}

TEST_F(UpdateModuleTest, AMissingModuleIsReported) {
    EXPECT_EQ(update("m", "text\n"), 1);
    EXPECT_EQ(errorMessages(), std::vector<std::string>{"Module \"m\" does not exist"});
    EXPECT_FALSE(exists("m.s"));
}

// A zero byte in either text would not survive the history's text records: the update is
// refused and the module stays as it was.
TEST_F(UpdateModuleTest, ATextWithAZeroByteIsRefusedAndTheModuleStaysAsItWas) {
    ASSERT_EQ(create("m", "a\nb\n"), 0);
    const std::string before = history("m");
    // The length 6 is needed: without it the string would end at the zero byte and hold only
    // "a\nb".
    EXPECT_EQ(update("m", std::string("a\nb\0c\n", 6)), 1);
    const std::vector<std::string> messages = errorMessages();
    ASSERT_FALSE(messages.empty());
    EXPECT_NE(messages[0].find("holds a zero byte"), std::string::npos) << ::testing::PrintToString(messages);
    EXPECT_EQ(history("m"), before);
    EXPECT_EQ(source("m"), "B 1\na\nb\n");
    EXPECT_EQ(extract("m", "1"), "a\nb\n");
}

// Write failures at three points of an update: while the new source is written (nothing of
// the history touched), while the history is appended to (rolled back), and when even the
// roll-back cannot be written.
TEST_F(UpdateModuleTest, AFailedWriteLeavesTheHistoryReadableWithItsFormerContents) {
    // The byte budgets below depend on these exact texts, so they are computed from the file
    // contents instead of being written as numbers.
    ASSERT_EQ(create("m", "one\ntwo\n"), 0);
    const std::string before = history("m");
    const std::string formerSource = source("m");
    // The size of the complete new source with its B line: 4 + 4 + 6 = 14 bytes.
    const long newSource = static_cast<long>(std::string("B 2\none\nthree\n").size());
    // An update replaces the history from the F record onward, so this is how many bytes a
    // roll-back has to write again.
    const long rollBack = static_cast<long>(before.size() - before.find("F 0\n"));
    struct Case {
        long budget;
        std::string message;
    };
    // With 13 bytes the new source itself falls one byte short. With 14 plus the roll-back size,
    // the source fits and the longer new end of the history does not, yet the former end can still
    // be restored. With exactly 14 nothing is left for the history, so the append and the
    // roll-back both fail.
    const Case cases[] = {
        {newSource - 1, "Error closing \"" + store_.file("m.n") + "\""},
        {newSource + rollBack, failedUpdate()},
        {newSource, "Rewrite of position table failed - history file \"" + store_.file("m.e") + "\" damaged"},
    };
    for (const Case& failure : cases) {
        ExceptionHandler::instance().clear();
        RecordFile::failWritesAfter(failure.budget);
        EXPECT_EQ(update("m", "one\nthree\n"), 1) << failure.budget;
        // The limit is static and would also hit the extractions below, so it is lifted before
        // anything else is checked.
        RecordFile::failWritesAfter(-1);
        EXPECT_EQ(errorMessages(), std::vector<std::string>{failure.message}) << failure.budget;
        ASSERT_EQ(errorTexts().size(), 2u) << "the system error comes first";
        EXPECT_NE(errorTexts()[0].find("No space left on device"), std::string::npos) << errorTexts()[0];
        // This holds in the last case too, although its message speaks of damage: no byte of the
        // history could be written, so the old contents are still there.
        EXPECT_EQ(history("m"), before) << failure.budget;
        EXPECT_EQ(source("m"), formerSource) << failure.budget;
        EXPECT_EQ(extract("m", "1"), "one\ntwo\n") << failure.budget;
    }
    ExceptionHandler::instance().clear();
    // The same update now succeeds and becomes edit 2, so the three failed attempts used up no
    // edit number.
    ASSERT_EQ(update("m", "one\nthree\n"), 0) << ::testing::PrintToString(errorTexts());
    EXPECT_EQ(extract("m", "1"), "one\ntwo\n");
    EXPECT_EQ(extract("m", "2"), "one\nthree\n");
}

TEST_F(UpdateModuleTest, AFailedExchangeOfTheSourceFilesIsRolledBack) {
    ASSERT_EQ(create("m", "one\n"), 0);
    ASSERT_EQ(update("m", "two\n"), 0);
    const std::string before = history("m");
    // A directory in the way of the backup name makes the rename of the source fail.
    ASSERT_EQ(::mkdir(store_.file("m.o").c_str(), 0755), 0);
    // A file inside keeps the directory from being removed with a plain rmdir, so the backup name
    // stays taken.
    store_.write("m.o/blocker", "x");
    EXPECT_EQ(update("m", "three\n"), 1);
    EXPECT_EQ(errorMessages(), std::vector<std::string>{failedUpdate()});
    // The appended edit had reached the file: the former end is written back over it, and
    // what follows the restored Z line is ignored by the readers.
    std::string after = history("m");
    ASSERT_GT(after.size(), before.size());
    EXPECT_EQ(after.substr(0, before.size()), before);
    EXPECT_EQ(source("m"), "B 2\ntwo\n");
    EXPECT_EQ(extract("m", "1"), "one\n");
    EXPECT_EQ(extract("m", "2"), "two\n");

    ::unlink(store_.file("m.o/blocker").c_str());
    ::rmdir(store_.file("m.o").c_str());
    ExceptionHandler::instance().clear();
    // The next update must continue from the restored end and not from the physical end of the
    // file, where bytes of the failed edit remain. It becomes edit 3.
    ASSERT_EQ(update("m", "three\n"), 0) << ::testing::PrintToString(errorTexts());
    EXPECT_EQ(extract("m", "2"), "two\n");
    EXPECT_EQ(extract("m", "3"), "three\n");
}

TEST_F(UpdateModuleTest, CompareUpdateStoresTheSameEditAsAPlainUpdate) {
    for (const char* module : {"plain", "cu", "du"}) ASSERT_EQ(create(module, "a\nb\nc\nd\n"), 0);
    // One line is deleted (b), one is inserted in the middle (new) and one is added at the end
    // (e), so the three ways of updating must agree on several separate changes.
    std::string changed = working("changed", "a\nc\nnew\nd\ne\n");
    ASSERT_EQ(runQuiet("plain", {"-u", "-i", changed}), 0) << ::testing::PrintToString(errorTexts());
    ASSERT_EQ(runQuiet("cu", {"-cu", "-i", changed}), 0) << ::testing::PrintToString(errorTexts());
    ASSERT_EQ(runQuiet("du", {"-du", "-i", changed}), 0) << ::testing::PrintToString(errorTexts());
    EXPECT_EQ(withFixedDates(history("cu")), withFixedDates(history("plain")));
    EXPECT_EQ(withFixedDates(history("du")), withFixedDates(history("plain")));
    EXPECT_EQ(extract("cu", "1"), "a\nb\nc\nd\n");
    EXPECT_EQ(extract("du", "1"), "a\nb\nc\nd\n");
}

// Unlike -u, which would add an edit for the same text, -cu leaves the history alone and still
// ends with 0.
TEST_F(UpdateModuleTest, CompareUpdateOfAnUnchangedFileStoresNothing) {
    ASSERT_EQ(create("m", "a\n"), 0);
    std::string before = history("m");
    ASSERT_EQ(run("m", {"-cu", "-i", working("same", "a\n")}), 0);
    EXPECT_EQ(output(), "Module \"m\" does not need updating\n");
    EXPECT_EQ(history("m"), before);
}

TEST_F(UpdateModuleTest, QuittingTheRemarksLeavesTheModuleAsItWas) {
    ASSERT_EQ(create("m", "one\n"), 0);
    std::string before = history("m");
    setInput("!q\n");
    // Here -r has no file name after it, so the remarks come from the input set above. Quitting
    // there counts as a normal end: the result is 0 and no error is recorded.
    EXPECT_EQ(run("m", {"-u", "-i", working("work", "two\n"), "-r"}), 0);
    EXPECT_TRUE(errorTexts().empty());
    EXPECT_EQ(history("m"), before);
    EXPECT_EQ(source("m"), "B 1\none\n");
    EXPECT_FALSE(exists("m.n"));
}

TEST_F(UpdateModuleTest, RemarksTypedAtTheTerminalAreStored) {
    ASSERT_EQ(create("m", "one\n"), 0);
    // The empty line ends the remarks and is not stored itself.
    setInput("first\nsecond\n\n");
    ASSERT_EQ(runQuiet("m", {"-u", "-i", working("work", "two\n"), "-r"}), 0);
    std::vector<std::string> lines = linesOf(history("m"));
    ASSERT_GE(lines.size(), 10u);
    // One header line and the five lines of edit 1 (B, identification, C, T, E) come first, so
    // edit 2 starts at index 6.
    EXPECT_EQ(lines[6], "B 2");
    EXPECT_TRUE(isIdentification(lines[7]));
    EXPECT_EQ(lines[8], "R first");
    EXPECT_EQ(lines[9], "R second");
}

// Random texts over a small set of lines, each derived from the one before, so that the
// versions share most of their lines.
class VersionMaker {
public:
    explicit VersionMaker(unsigned seed) : random_(seed) {}

    std::vector<std::string> next(std::vector<std::string> lines) {
        // One to six changes are tried, but some may have no effect, so a version can equal the
        // one before it.
        int changes = 1 + static_cast<int>(random_() % 6);
        for (int i = 0; i < changes; ++i) {
            // The position may be one past the last line. With three lines it runs from 0 to 3: at
            // 3 an insertion appends, while a deletion or replacement does nothing.
            std::size_t at = lines.empty() ? 0 : random_() % (lines.size() + 1);
            switch (random_() % 3) {
                case 0: lines.insert(lines.begin() + static_cast<long>(at), line()); break;
                case 1:
                    if (at < lines.size()) lines.erase(lines.begin() + static_cast<long>(at));
                    break;
                default:
                    if (at < lines.size()) lines[at] = line();
                    break;
            }
        }
        return lines;
    }

    static std::string textOf(const std::vector<std::string>& lines) {
        std::string text;
        for (const std::string& line : lines) text += line + "\n";
        return text;
    }

private:
    // Only 25 numbers, each with or without a tab, give 50 possible lines. Repeated lines are
    // therefore common, which makes the matching of old and new text harder.
    std::string line() { return "line " + std::to_string(random_() % 25) + (random_() % 4 == 0 ? "\tx" : ""); }

    std::mt19937 random_;
};

TEST_F(UpdateModuleTest, TwentyStoredVersionsAreExtractedByNameByteForByte) {
    const std::string dir = store_.path();
    std::string empty = working("empty", "");
    // The argument list has no count and ends at a null pointer. The cast makes sure that a real
    // pointer is passed through the variable arguments.
    ASSERT_EQ(runFsc("file.txt", "-create", "-i", empty.c_str(), "-p", dir.c_str(), "-v", "0",
                     static_cast<const char*>(nullptr)),
              0)
        << ::testing::PrintToString(errorTexts());
    VersionMaker maker(17);
    std::vector<std::string> lines;
    std::vector<std::string> versions;
    for (int n = 1; n <= 20; ++n) {
        lines = maker.next(lines);
        versions.push_back(VersionMaker::textOf(lines));
        std::string work = working("work", versions.back());
        // The module was created with an empty text as edit 1, so version Vn is stored as edit n +
        // 1.
        std::string name = "V" + std::to_string(n);
        ASSERT_EQ(runFsc("file.txt", "-u", "-i", work.c_str(), "-name", name.c_str(), "-p", dir.c_str(), "-v", "0",
                         static_cast<const char*>(nullptr)),
                  0)
            << n << ::testing::PrintToString(errorTexts());
    }
    std::string target = workPath("target");
    for (int n = 1; n <= 20; ++n) {
        std::string name = "V" + std::to_string(n);
        // The name is given with a capital V although it is stored in lower case, so the lookup
        // must not depend on case.
        ASSERT_EQ(runFsc("file.txt", "-e", name.c_str(), "-o", target.c_str(), "-fw", "-p", dir.c_str(), "-v", "0",
                         static_cast<const char*>(nullptr)),
                  0)
            << n << ::testing::PrintToString(errorTexts());
        EXPECT_EQ(testsupport::TempDir::read(target), versions[static_cast<std::size_t>(n - 1)]) << name;
    }
    // The oldest edit lies behind all the others: reaching it means undoing the changes of all
    // twenty updates, down to no lines at all.
    EXPECT_EQ(extract("file.txt", "1"), "") << "edit 1 holds the empty text";
    EXPECT_EQ(output(), "");

    // Every reader accepts the result: the header, the table, every edit's records.
    int ended = inModule(dir, "file.txt", [] {
        readHistoryHeader(0);
        PositionTable table = readPositionTable(&fsc().history);
        // One creation and twenty updates make 21 edits, and the last carries the name given as
        // V20.
        EXPECT_EQ(table.forEdit(21).names, String("v20"));
        seekToEdit(&fsc().history, 1, nullptr);
        readEdits(&fsc().history, 1, nullptr);
        checkSourceHeader();
    });
    EXPECT_EQ(ended, 0) << ::testing::PrintToString(errorTexts());
}

}  // namespace

}  // namespace update_module_test
