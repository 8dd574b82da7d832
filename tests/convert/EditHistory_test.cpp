// Tests of the edit-history readers: records and numbers, the header, the position table,
// finding an edit, the record state machine over the edits and the source-file check, each
// with its messages, on small hand-written histories.
#include "convert/EditHistory.h"

#include "convert/RecordFile.h"
#include "tests/convert/FscTestRun.h"
#include "tests/convert/HistoryFixture.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <string>
#include <sys/stat.h>
#include <vector>

// The file's names apart from those of the other files compiled in one unit with it.
namespace edit_history_test {

namespace {

using fsctest::FscTest;
using fsctest::HistoryFixture;

// Three edits: 1 and 2 hold changes, 3 is the latest; edit 3 is named v3 and v2.
HistoryFixture threeEdits() {
    // Edit 1 inserts one line and edit 2 deletes one, so the totals on their E lines, "1 0" and "0
    // 1", repeat the counts of their C lines. Edits are added oldest first, which gives edit n the
    // fixture index n - 1, as in editOffset(n - 1).
    HistoryFixture history;
    history.edit({"B 1", HistoryFixture::id(), "R first remark", "C 1 1 0", "T one", "E 1 1 0"});
    history.edit({"B 2", HistoryFixture::id("bob"), "C 2 0 1", "E 2 0 1"}, "v1");
    history.edit(fsctest::latestEditLines(3), "v3 v2");
    return history;
}

// Module "m" lives in the test's own directory, with its history in m.e and its source in m.s.
// Tests write those files first and then call the readers through run(), because a reader reports
// a failure by ending the module scope and not by a return value.
class EditHistoryTest : public FscTest {
protected:
    // Runs body as module "m" of the test's storage directory.
    template <class Body>
    int run(Body&& body) {
        // The result is 0 when body runs to its end and 1 when a reader ends the module. A failed
        // ASSERT inside body just returns from the lambda, so it shows up as a test failure and
        // not in this number.
        return inModule(dir_.path(), "m", body);
    }

    // The bytes go in exactly as given, so a case can hold a carriage return, a missing line or
    // text after the end line.
    void writeHistory(const std::string& bytes) { dir_.write("m.e", bytes); }

    // The last ERROR text on the stack.
    std::string lastError() const {
        std::vector<std::string> errors = fsctest::errorMessages();
        return errors.empty() ? std::string() : errors.back();
    }

    // GoogleTest builds a new fixture object for each test, so no history, source or output file
    // is carried over from one test to the next.
    testsupport::TempDir dir_;
};

// Records and numbers.

TEST_F(EditHistoryTest, ParseNumberReadsSignedDecimalNumbersEndedByABlankOrLineEnd) {
    long value = 0;
    // The result points just past the last digit, with the blank still unread, so a caller can
    // parse the next number of a record from there. Leading blanks are skipped.
    const char* rest = parseNumber("  12 x", &value);
    ASSERT_NE(rest, nullptr);
    EXPECT_EQ(value, 12);
    EXPECT_STREQ(rest, " x");
    ASSERT_NE(parseNumber("-5\n", &value), nullptr);
    EXPECT_EQ(value, -5);
    ASSERT_NE(parseNumber("7\r\n", &value), nullptr);
    EXPECT_EQ(value, 7);
    // The accepted range is that of a 32-bit integer even where long is wider: -2147483648 is
    // taken, while 2147483648 below is refused.
    ASSERT_NE(parseNumber("-2147483648", &value), nullptr);
    EXPECT_EQ(value, -2147483648L);
    // A digit must be followed by a blank, a line end or the end of the text, so "12a" gives null
    // and not 12.
    EXPECT_EQ(parseNumber("12a", &value), nullptr);
    EXPECT_EQ(parseNumber("", &value), nullptr);
    EXPECT_EQ(parseNumber("-", &value), nullptr);
    EXPECT_EQ(parseNumber("2147483648", &value), nullptr);
    EXPECT_EQ(parseNumber("99999999999999999999999", &value), nullptr);
}

TEST_F(EditHistoryTest, ReadRecordChecksTheKindAndReadsALoneLetterAsAnEmptyText) {
    // The lines start at offsets 0, 2, 9, 13 and 15. The seeks to 2 and 13 below depend on these
    // lengths, so a change to any line moves them.
    std::string path = dir_.write("records", "T\nT text\nB 4\nX\nTx\n");
    EXPECT_EQ(run([&] {
        RecordFile& file = fsc().history;
        ASSERT_EQ(file.open(path.c_str(), 0), 0);
        // An offset of -1 reads on from the current position, and a kind of -1 takes any record
        // and returns the whole line with its letter. With a kind given, the text starts after the
        // letter and its blank.
        const char* empty = readRecord(&file, -1, 'T');
        ASSERT_NE(empty, nullptr);
        EXPECT_STREQ(empty, "\n");
        // The length counts the returned text with its newline: 1 for "\n", 5 for "text\n" and 7
        // for the whole line "T text\n".
        EXPECT_EQ(fsc().lastLineLength, 1);
        const char* text = readRecord(&file, -1, 'T');
        EXPECT_STREQ(text, "text\n");
        EXPECT_EQ(fsc().lastLineLength, 5);
        EXPECT_EQ(readRecord(&file, -1, 'T'), nullptr) << "a B line is not a T record";
        EXPECT_STREQ(empty, "\n") << "T texts are copies that survive later reads";
        const char* whole = readRecord(&file, 2, -1);
        EXPECT_STREQ(whole, "T text\n");
        EXPECT_EQ(fsc().lastLineLength, 7);
        // A lone letter gets a blank before its newline, so code that skips two characters to
        // reach the text still lands on the newline.
        EXPECT_STREQ(readRecord(&file, 13, -1), "X \n");
        // The read at 13 leaves the file at 15, the start of "Tx".
        EXPECT_EQ(readRecord(&file, -1, 'T'), nullptr) << "a T line's letter is followed by a blank";
    }), 0);
}

TEST_F(EditHistoryTest, TheDebugFlagPrintsEveryRecordWithItsOffset) {
    std::string path = dir_.write("records", "B 1\nR x\n");
    EXPECT_EQ(run([&] {
        fsc().debug = true;
        ASSERT_EQ(fsc().history.open(path.c_str(), 0), 0);
        readRecord(&fsc().history, -1, 'B');
        readRecord(&fsc().history, -1, 'R');
    }), 0);
    // "B 1\n" is four bytes long, so the second record starts at offset 4. The offset is padded to
    // five columns.
    EXPECT_EQ(output(), "    0: B 1\n    4: R x\n");
}

// The header.

TEST_F(EditHistoryTest, ReadsTheHeaderValues) {
    HistoryFixture history = threeEdits();
    writeHistory(history.bytes());
    EXPECT_EQ(run([&] {
        readHistoryHeader(0);
        EXPECT_EQ(fsc().firstEdit, 1);
        EXPECT_EQ(fsc().latestEdit, 3);
        // The table starts right after the last edit's lines, and the header is where the reader
        // learns that offset.
        EXPECT_EQ(fsc().tableOffset, history.tableOffset());
        EXPECT_TRUE(fsc().history.isOpen());
    }), 0);
}

// One broken header, given as the whole content of the history file, and the one message it must
// produce.
struct HeaderCase {
    const char* bytes;
    const char* message;
};

class HeaderTest : public EditHistoryTest, public ::testing::WithParamInterface<HeaderCase> {};

TEST_P(HeaderTest, ABrokenHeaderEndsTheModule) {
    writeHistory(GetParam().bytes);
    EXPECT_EQ(run([] { readHistoryHeader(0); }), 1);
    // Comparing the whole list also checks that nothing else was pushed before or after the
    // message.
    EXPECT_EQ(fsctest::errorTexts(), std::vector<std::string>{GetParam().message});
    EXPECT_EQ(fsc().status, 1);
}

// The checks run in stages: the record kind, the length of 36 bytes, the numbers, then their
// values. Each later case passes the stages before it. The "\r\n" header has 37 bytes and fails on
// length, while the one with "x6" has the right length and fails as a number. The last three parse
// but have a first edit above the latest, a negative edit and a table offset of 0.
INSTANTIATE_TEST_SUITE_P(
    Headers, HeaderTest,
    ::testing::Values(HeaderCase{"", "Cannot read header line"},
                      HeaderCase{"X 000001 000001 000000 000000000036\n", "Cannot read header line"},
                      HeaderCase{"H 000001 000001 000000 000000000036\r\n", "Header line has wrong length"},
                      HeaderCase{"H 1 1 0 36\n", "Header line has wrong length"},
                      HeaderCase{"H 000001 000001 000000 0000000000x6\n", "Bad header line"},
                      HeaderCase{"H 000001 000001 000000             \n", "Bad header line"},
                      HeaderCase{"H 000002 000001 000000 000000000036\n", "Bad edit values in header line"},
                      HeaderCase{"H -00001 000001 000000 000000000036\n", "Bad edit values in header line"},
                      HeaderCase{"H 000001 000001 000000 000000000000\n", "Bad edit values in header line"}));

TEST_F(EditHistoryTest, AMissingModuleDoesNotExist) {
    EXPECT_EQ(run([] { readHistoryHeader(0); }), 1);
    EXPECT_EQ(fsctest::errorTexts(), std::vector<std::string>{"Module \"m\" does not exist"});
}

TEST_F(EditHistoryTest, AnUnreadableHistoryIsASystemError) {
    // A directory in place of the history file makes the path exist, so this takes a different way
    // from the missing module above, yet it cannot be opened as a history.
    ASSERT_EQ(::mkdir(dir_.file("m.e").c_str(), 0755), 0);
    EXPECT_EQ(run([] { readHistoryHeader(0); }), 1);
    std::vector<std::string> texts = fsctest::errorTexts();
    ASSERT_EQ(texts.size(), 2u);
    // The system error lies below the module's own message on the stack: index 0 holds the cause
    // and index 1 says which file was meant.
    EXPECT_EQ(ExceptionHandler::instance().at(0).severity(), SYSERR);
    EXPECT_EQ(texts[1], "Cannot open edit history file \"" + dir_.file("m.e") + "\"");
}

TEST_F(EditHistoryTest, PathsAndNamesArePushedLiterally) {
    testsupport::TempDir odd;
    // Both the directory and the module name contain printf conversions. If either were used as a
    // format, "%s" or "%d" would ask for arguments that nobody passed.
    std::string storage = odd.file("100%s");
    ASSERT_EQ(::mkdir(storage.c_str(), 0755), 0);
    EXPECT_EQ(inModule(storage, "a%d", [] { readHistoryHeader(0); }), 1);
    EXPECT_EQ(fsctest::errorTexts(), std::vector<std::string>{"Module \"a%d\" does not exist"});
}

// The position table.

TEST_F(EditHistoryTest, ReadsThePositionTableWithItsNames) {
    HistoryFixture history = threeEdits();
    // Reading stops at the Z line, so the extra text must not change the result.
    writeHistory(history.bytes() + "garbage after the end line\n");
    EXPECT_EQ(run([&] {
        readHistoryHeader(0);
        PositionTable table = readPositionTable(&fsc().history);
        // Three edits give four entries: entry 0, then edits 3, 2 and 1, latest first as in the
        // file.
        ASSERT_EQ(table.entries.size(), 4u);
        EXPECT_EQ(table.entries[0].offset, -1) << "entry 0 is kept for a new edit";
        EXPECT_TRUE(table.entries[0].names.isEmpty());
        EXPECT_EQ(table.forEdit(3).offset, history.editOffset(2));
        EXPECT_STREQ(table.forEdit(3).names.chars(), "v3 v2");
        EXPECT_EQ(table.forEdit(2).offset, history.editOffset(1));
        EXPECT_STREQ(table.forEdit(2).names.chars(), "v1");
        EXPECT_EQ(table.forEdit(1).offset, history.editOffset(0));
        EXPECT_TRUE(table.forEdit(1).names.isEmpty());
    }), 0);
}

TEST_F(EditHistoryTest, TheTableTraceIsPrintedAtVerbosityTwo) {
    writeHistory(threeEdits().bytes());
    EXPECT_EQ(run([&] {
        fsc().verbosity = 2;
        readHistoryHeader(0);
        readPositionTable(&fsc().history);
    }), 0);
    EXPECT_EQ(output(), "[Saving old position table]\n");
}

// The text that takes the place of the fixture's table, with the message expected for it. The name
// becomes part of the test's name, so it must be unique and hold just letters, digits or
// underscores.
struct TableCase {
    const char* name;
    std::string table;
    std::string message;
};

class PositionTableTest : public EditHistoryTest, public ::testing::WithParamInterface<TableCase> {};

TEST_P(PositionTableTest, ABrokenTableEndsTheModule) {
    HistoryFixture history = threeEdits();
    // The header still gives the end of the body as the table offset, so the replacement begins
    // exactly where the reader looks. It also still names edits 1 to 3, so entries for 3, 2 and 1
    // and then a Z line are expected.
    writeHistory(history.header() + history.body() + GetParam().table);
    EXPECT_EQ(run([] {
        readHistoryHeader(0);
        readPositionTable(&fsc().history);
    }), 1);
    EXPECT_EQ(lastError(), GetParam().message);
}

// The offsets 10, 20 and 30 point at no edit, yet the last three cases get past them, so reading
// the table does not follow them. The number on the Z line must be the offset of that line itself,
// which is why 999 is refused.
INSTANTIATE_TEST_SUITE_P(
    Tables, PositionTableTest,
    ::testing::Values(TableCase{"MissingEntry", "P 3 10\nP 2 20\nZ 99\n", "Cannot read position entry for edit 1"},
                      TableCase{"NoOffset", "P 3\n", "Bad numbers in position entry for edit 3"},
                      TableCase{"BadNumber", "P 3 x\n", "Bad numbers in position entry for edit 3"},
                      TableCase{"WrongEdit", "P 3 10\nP 1 20\n", "Wrong edit number in position entry for edit 2"},
                      TableCase{"NoEndLine", "P 3 10\nP 2 20\nP 1 30\n", "Cannot read end of file line"},
                      TableCase{"EndLineWithoutNumber", "P 3 10\nP 2 20\nP 1 30\nZ x\n",
                                "No position in end of file line"},
                      TableCase{"EndLineElsewhere", "P 3 10\nP 2 20\nP 1 30\nZ 999\n",
                                "Wrong position 999 in end of file line"}),
    [](const ::testing::TestParamInfo<TableCase>& info) { return std::string(info.param.name); });

// Finding an edit.

TEST_F(EditHistoryTest, SeekToEditPositionsAfterTheBeginLineAndReadsTheIdentification) {
    writeHistory(threeEdits().bytes());
    EXPECT_EQ(run([] {
        readHistoryHeader(0);
        String identification;
        // With a string to fill, the remark after the B line is read too and the file is left at
        // the C line. With null, as in the calls below, the remark is still the next record. The
        // edits are sought in the order 2, 3, 1 to show that each seek starts afresh from the
        // table.
        seekToEdit(&fsc().history, 2, &identification);
        EXPECT_STREQ(identification.chars(), "bob   Sat Feb 19 10:01:02 1994\n");
        EXPECT_STREQ(readRecord(&fsc().history, -1, 'C'), "2 0 1\n");
        seekToEdit(&fsc().history, 3, nullptr);
        EXPECT_STREQ(readRecord(&fsc().history, -1, -1), "R tester   Sat Feb 19 10:01:02 1994\n");
        seekToEdit(&fsc().history, 1, nullptr);
        EXPECT_STREQ(readRecord(&fsc().history, -1, -1), "R tester   Sat Feb 19 10:01:02 1994\n");
    }), 0);
}

TEST_F(EditHistoryTest, AnIdentificationOfAnyLengthIsKeptWhole) {
    // The identification becomes 228 characters with its date and newline, well beyond an ordinary
    // user name.
    std::string user(200, 'u');
    HistoryFixture history;
    history.edit({"B 1", HistoryFixture::id(user), "F 0", "E 1 0 0"});
    writeHistory(history.bytes());
    EXPECT_EQ(run([&] {
        readHistoryHeader(0);
        String identification;
        seekToEdit(&fsc().history, 1, &identification);
        EXPECT_EQ(std::string(identification.chars()), user + "   Sat Feb 19 10:01:02 1994\n");
    }), 0);
}

struct SeekCase {
    const char* name;
    long edit;
    // Whether the seek is asked for the identification. Without it a missing remark line goes
    // unnoticed.
    bool identification;
    // The table text, or empty for the fixture's own; "#1" and "#2" stand for the offsets of
    // the first and the second edit.
    std::string table;
    std::string message;
};

class SeekToEditTest : public EditHistoryTest, public ::testing::WithParamInterface<SeekCase> {};

TEST_P(SeekToEditTest, ABrokenWayToTheEditEndsTheModule) {
    HistoryFixture history;
    history.edit({"B 1", HistoryFixture::id(), "E 1 0 0"});
    // Edit 2 has no R line on purpose, for the NoRemark case. The other cases fail before that
    // matters or do not ask for it.
    history.edit({"B 2", "E 2 0 0"});
    history.edit(fsctest::latestEditLines(3));
    std::string table = GetParam().table.empty() ? history.table() : GetParam().table;
    for (int edit = 1; edit <= 2; ++edit) {
        std::string mark = "#" + std::to_string(edit);
        // The search starts again from the front after each replacement. It ends because the
        // digits put in contain no "#".
        for (auto at = table.find(mark); at != std::string::npos; at = table.find(mark)) {
            table.replace(at, mark.size(), std::to_string(history.editOffset(static_cast<std::size_t>(edit - 1))));
        }
    }
    writeHistory(history.header() + history.body() + table);
    SeekCase seek = GetParam();
    EXPECT_EQ(run([&] {
        readHistoryHeader(0);
        String identification;
        seekToEdit(&fsc().history, seek.edit, seek.identification ? &identification : nullptr);
    }), 1);
    EXPECT_EQ(lastError(), seek.message);
}

// The seek walks the table from the latest edit downwards until it meets the wanted number. Asking
// for edit 0 passes 3, 2 and 1 and runs into the Z line, hence "too short". Entries passed on the
// way are not followed, so their offset can be a dummy 1. Offset 0 leads to the header line, and
// "P 2 #1" leads to a B line that belongs to edit 1.
INSTANTIATE_TEST_SUITE_P(
    Seeks, SeekToEditTest,
    ::testing::Values(
        SeekCase{"NoTable", 3, false, "X\n", "Cannot read initial position table line"},
        SeekCase{"NoFirstNumber", 3, false, "P x 36\n", "No edit number in start of position table"},
        SeekCase{"FirstNotLatest", 3, false, "P 2 36\n", "Wrong edit number at start of position table"},
        SeekCase{"BelowTheFirstEdit", 0, false, "", "Position table too short"},
        SeekCase{"NoNumberLater", 1, false, "P 3 1\nP x\n", "No edit number in position entry"},
        SeekCase{"RepeatedEntry", 1, false, "P 3 1\nP 3 1\n", "Non-decreasing position table entry"},
        SeekCase{"NoPosition", 3, false, "P 3\n", "No edit position"},
        SeekCase{"NotABeginLine", 3, false, "P 3 0\n", "Not at start of first edit"},
        SeekCase{"OtherEdit", 2, false, "P 3 1\nP 2 #1\n", "Not at beginning of correct edit"},
        SeekCase{"NoRemark", 2, true, "", "Cannot read first remark line of edit 2"}),
    [](const ::testing::TestParamInfo<SeekCase>& info) { return std::string(info.param.name); });

// The record state machine.

// Collects what the reader reports.
class Recorder : public EditVisitor {
public:
    void beginEdit(long edit) override { events.push_back("B" + std::to_string(edit)); }
    void remark(const char* text, int) override { events.push_back(std::string("R:") + text); }
    void change(long line, long inserts, long deletes) override {
        events.push_back("C" + std::to_string(line) + "," + std::to_string(inserts) + "," + std::to_string(deletes));
    }
    void insertedText(const char* text, int length) override {
        // The text is cut by the length passed in and not at its terminator, so the expected
        // events check that length as well.
        events.push_back("T:" + std::string(text, static_cast<std::size_t>(length)));
    }
    void fileLine() override { events.push_back("F"); }
    void endEdit(long edit, long inserts, long deletes) override {
        events.push_back("E" + std::to_string(edit) + "," + std::to_string(inserts) + "," + std::to_string(deletes));
    }

    // One short string for each call, in call order, so a test can compare the whole run at once.
    std::vector<std::string> events;
};

class StateMachineTest : public EditHistoryTest {
protected:
    // Reads text from just after its first line (the B line of edit 1) with latest as the
    // latest edit; answers the module scope's result.
    int readFrom(const std::string& text, long latest, Recorder* recorder = nullptr) {
        std::string path = dir_.write("edits", text);
        return run([&] {
            // No header is read here, so the number that tells readEdits where to stop must be set
            // by hand.
            fsc().latestEdit = latest;
            ASSERT_EQ(fsc().history.open(path.c_str(), 0), 0);
            // This leaves the file where seekToEdit would, just after the B line, and so the
            // recorded events begin without a "B1".
            ASSERT_EQ(fsc().history.skipLines(1), 0);
            readEdits(&fsc().history, 1, recorder);
        });
    }
};

TEST_F(StateMachineTest, ReadsEveryEditUpToTheEndOfTheLatest) {
    Recorder recorder;
    // The totals on the E line add up over all changes of the edit: 1 + 2 inserts and 0 + 1
    // deletes give "E 1 3 1". The bare "T" is an inserted empty line and still counts as one.
    EXPECT_EQ(readFrom("B 1\nR id\nC 1 1 0\nT\nC 3 2 1\nT a\nT b\nE 1 3 1\n"
                       "B 2\nR id\nF 0\nE 2 0 0\ngarbage after the latest edit\n",
                       2, &recorder),
              0);
    EXPECT_EQ(recorder.events, (std::vector<std::string>{"R:id\n", "C1,1,0", "T:\n", "C3,2,1", "T:a\n", "T:b\n",
                                                          "E1,3,1", "B2", "R:id\n", "F", "E2,0,0"}));
}

// A change may start right after the lines the one before deleted, or after the line the one
// before inserted at.
TEST_F(StateMachineTest, ChangeLinesMayFollowOneAnotherClosely) {
    Recorder recorder;
    EXPECT_EQ(readFrom("B 1\nC 5 0 2\nC 7 1 0\nT x\nC 8 0 1\nE 1 1 3\nB 2\nF 0\nE 2 0 0\n", 2, &recorder), 0);
    EXPECT_EQ(recorder.events,
              (std::vector<std::string>{"C5,0,2", "C7,1,0", "T:x\n", "C8,0,1", "E1,1,3", "B2", "F", "E2,0,0"}));
}

struct MachineCase {
    const char* name;
    std::string text;
    std::string message;
};

class StateMachineErrorTest : public StateMachineTest, public ::testing::WithParamInterface<MachineCase> {};

TEST_P(StateMachineErrorTest, EndsTheModuleWithItsMessage) {
    // The latest edit is 2, so reading goes on after "E 1 0 0". The cases with a line between
    // edits need this, since with 1 the reader would stop before reaching it. No visitor is
    // passed, which readEdits must accept.
    EXPECT_EQ(readFrom(GetParam().text, 2), 1);
    EXPECT_EQ(fsctest::errorTexts(), std::vector<std::string>{GetParam().message});
}

INSTANTIATE_TEST_SUITE_P(
    Edits, StateMachineErrorTest,
    ::testing::Values(
        MachineCase{"EndOfFile", "B 1\nR id\n", "Error reading edit"},
        MachineCase{"BeginWithoutNumber", "B 1\nE 1 0 0\nB x\n", "no number in begin edit"},
        MachineCase{"BeginInsideEdit", "B 1\nR id\nB 2\n", "Beginning edit 2 without ending previous one"},
        MachineCase{"BeginSkipsAnEdit", "B 1\nE 1 0 0\nB 3\n", "Non-consecutive begin edit"},
        MachineCase{"ChangeBetweenEdits", "B 1\nE 1 0 0\nC 1 1 0\n", "Change line outside of edit"},
        MachineCase{"ChangeAfterFileLine", "B 1\nF 0\nC 1 1 0\n", "Change line not expected in edit"},
        MachineCase{"ChangeWithoutLine", "B 1\nC x 1 0\n", "Missing line number in change line"},
        MachineCase{"ChangeInsideTheDeletedLines", "B 1\nC 5 0 2\nC 6 1 0\nT a\n",
                    "Decreasing line number in change line"},
        MachineCase{"ChangeAtTheSameLineAfterAnInsert", "B 1\nC 5 1 0\nT a\nC 5 0 1\n",
                    "Decreasing line number in change line"},
        MachineCase{"ChangeAtLineZero", "B 1\nC 0 0 1\n", "Decreasing line number in change line"},
        MachineCase{"ChangeWithOneCount", "B 1\nC 1 1\n", "Bad line counts in change line"},
        MachineCase{"ChangeWithANegativeCount", "B 1\nC 1 -1 2\n", "Bad line counts in change line"},
        MachineCase{"ChangeDoingNothing", "B 1\nC 5 0 0\n", "Change line does nothing"},
        MachineCase{"TextLineMissing", "B 1\nC 1 2 0\nT a\nE 1 2 0\n", "Expected text line missing"},
        MachineCase{"EndBetweenEdits", "B 1\nE 1 0 0\nE 1 0 0\n", "Ending edit not yet started"},
        MachineCase{"EndWithoutNumber", "B 1\nE x\n", "No edit number at end of edit"},
        MachineCase{"EndOfOtherEdit", "B 1\nE 2 0 0\n", "End of edit 1 not correct number"},
        MachineCase{"EndWithOneTotal", "B 1\nE 1 0\n", "Bad total counts in end of edit line"},
        MachineCase{"EndWithWrongInserts", "B 1\nC 1 1 0\nT a\nE 1 2 0\n", "Wrong insert count at end of edit"},
        MachineCase{"EndWithWrongDeletes", "B 1\nC 1 0 3\nE 1 0 2\n", "Wrong delete count at end of edit"},
        MachineCase{"FileLineBetweenEdits", "B 1\nE 1 0 0\nF 0\n", "File line not inside edit"},
        MachineCase{"FileLineAfterChange", "B 1\nC 1 0 1\nF 0\n", "File line not expected in edit"},
        MachineCase{"FileLineTwice", "B 1\nF 0\nF 0\n", "File line not expected in edit"},
        MachineCase{"FileLineWithoutNumber", "B 1\nF\n", "Missing file number in file line"},
        MachineCase{"RemarkBetweenEdits", "B 1\nE 1 0 0\nR late\n", "Remark line outside of edit"},
        MachineCase{"TextBetweenEdits", "B 1\nE 1 0 0\nT x\n", "Text line not within edit"},
        MachineCase{"TextWithoutChange", "B 1\nR id\nT x\n", "Unexpected text line"},
        MachineCase{"EndOfFileLine", "B 1\nZ 10\n", "Unexpected end of file line"},
        MachineCase{"PositionLine", "B 1\nP 1 36\n", "Unexpected line in edit"},
        MachineCase{"HeaderLine", "B 1\nH 000001 000001 000000 000000000036\n", "Unexpected line in edit"},
        MachineCase{"UnknownKind", "B 1\nX 1\n", "Unexpected line in edit"},
        MachineCase{"KindWithoutBlank", "B 1\nE1 0 0\n", "Unexpected line in edit"},
        MachineCase{"EmptyLine", "B 1\n\n", "Unexpected line in edit"}),
    [](const ::testing::TestParamInfo<MachineCase>& info) { return std::string(info.param.name); });

// The source file.

struct SourceCase {
    const char* name;
    std::string source;
    // The directory's path is known just at run time, so the table of cases holds a mark in its
    // place.
    std::string message;  // with "@" for the source path
};

class SourceHeaderTest : public EditHistoryTest, public ::testing::WithParamInterface<SourceCase> {};

TEST_P(SourceHeaderTest, ABadFirstLineEndsTheModule) {
    dir_.write("m.s", GetParam().source);
    EXPECT_EQ(run([] {
        // The check compares the first line with this number, which would otherwise come from the
        // history header.
        fsc().latestEdit = 2;
        checkSourceHeader();
    }), 1);
    std::string message = GetParam().message;
    // Every message must contain an "@": replace() throws std::out_of_range when find() returns
    // npos.
    message.replace(message.find('@'), 1, dir_.file("m.s"));
    EXPECT_EQ(fsctest::errorTexts(), std::vector<std::string>{message});
}

INSTANTIATE_TEST_SUITE_P(
    Sources, SourceHeaderTest,
    ::testing::Values(SourceCase{"NotABeginLine", "X 2\ntext\n", "Bad first line in source file \"@\""},
                      SourceCase{"Empty", "", "Bad first line in source file \"@\""},
                      SourceCase{"NoNumber", "B x\n", "No number in first line of source file \"@\""},
                      SourceCase{"OtherEdit", "B 1\ntext\n", "First line contains 1 instead of 2 in source file \"@\""}),
    [](const ::testing::TestParamInfo<SourceCase>& info) { return std::string(info.param.name); });

TEST_F(EditHistoryTest, TheSourceCheckLeavesTheSourceAtTheFirstTextLine) {
    dir_.write("m.s", "B 2\nfirst text line\n");
    EXPECT_EQ(run([] {
        fsc().latestEdit = 2;
        checkSourceHeader();
        // The check must consume exactly the B line and keep the file open, because the reading of
        // the text goes on from there.
        EXPECT_STREQ(fsc().source.readLine(nullptr), "first text line\n");
    }), 0);
}

TEST_F(EditHistoryTest, AMissingSourceIsASystemError) {
    // No m.s was written, so opening it fails before any line is looked at.
    EXPECT_EQ(run([] { checkSourceHeader(); }), 1);
    std::vector<std::string> texts = fsctest::errorTexts();
    ASSERT_EQ(texts.size(), 2u);
    EXPECT_EQ(ExceptionHandler::instance().at(0).severity(), SYSERR);
    EXPECT_EQ(texts[1], "Cannot open source file \"" + dir_.file("m.s") + "\"");
}

// The writers.

TEST_F(EditHistoryTest, WrittenHeadersAndTablesReadBack) {
    HistoryFixture history = threeEdits();
    std::string body = history.body();
    EXPECT_EQ(run([&] {
        RecordFile& file = fsc().output;
        ASSERT_EQ(file.open(fsc().historyPath.chars(), 1), 0);
        // The table offset is not known until the edits are written, so a header of zeros first
        // reserves the 36 bytes. It is overwritten at the end, which works because a header has
        // the same length whatever its values are.
        ASSERT_EQ(writeHeaderLine(&file, 0, 0, 0), 0);
        ASSERT_EQ(file.offset(), kHeaderLineLength);
        ASSERT_EQ(file.write(body.data(), body.size()), 0);
        PositionTable table;
        table.firstEdit = 1;
        table.latestEdit = 3;
        // Latest first, as the reader returns them. Entry 0 stays without an edit and must give no
        // line, since the expected table begins with edit 3.
        table.entries = {PositionEntry{}, PositionEntry{history.editOffset(2), "v3 v2"},
                         PositionEntry{history.editOffset(1), "v1"}, PositionEntry{history.editOffset(0), ""}};
        long tableOffset = file.offset();
        ASSERT_EQ(writePositionLines(&file, table, 1, 0), 0);
        ASSERT_EQ(file.seek(0), 0);
        ASSERT_EQ(writeHeaderLine(&file, 1, 3, tableOffset), 0);
        ASSERT_EQ(file.close(), 0);
    }), 0);
    // The file is compared after close(), when everything written has reached it.
    EXPECT_EQ(testsupport::TempDir::read(dir_.file("m.e")), history.bytes());
}

TEST_F(EditHistoryTest, WrittenTablesShiftOffsetsAndPlaceANewEditFirst) {
    EXPECT_EQ(run([&] {
        RecordFile& file = fsc().output;
        ASSERT_EQ(file.open(fsc().historyPath.chars(), 1), 0);
        PositionTable table;
        table.firstEdit = 4;
        table.latestEdit = 5;
        table.entries = {PositionEntry{900, "new"}, PositionEntry{500, ""}, PositionEntry{100, "old"}};
        // The entries stand for edits 6, 5 and 4. The third argument is the lowest edit to write,
        // so 4 is dropped, and the fourth is subtracted from each offset: 900 - 50 = 850 and 500 -
        // 50 = 450.
        ASSERT_EQ(writePositionLines(&file, table, 5, 50), 0);
        EXPECT_EQ(writeHeaderLine(&file, 1, 1000000, 1), -1) << "a header that would not be 36 bytes";
        EXPECT_EQ(writeHeaderLine(&file, 1, 1, -1), -1);
        // Takes the error kept by the two refused headers before close() is asked to succeed.
        file.takeError();
        ASSERT_EQ(file.close(), 0);
    }), 0);
    // The Z line gives its own place in this file, 12 + 8 = 20 bytes for the two P lines, and is
    // not shifted.
    EXPECT_EQ(testsupport::TempDir::read(dir_.file("m.e")), "P 6 850 new\nP 5 450\nZ 20\n");
}

// A header line is 36 bytes: a value that would not fit its field writes nothing, fails with
// EOVERFLOW kept on the file, and an error already kept there stays the file's error.
TEST_F(EditHistoryTest, AHeaderValueOutsideItsFieldWritesNothing) {
    struct Case {
        long first;
        long latest;
        long tableOffset;
    };
    // Each row puts one value just outside its field, either -1 or one more than the largest:
    // 999999 for the edits and 999999999999 for the table offset.
    const Case refused[] = {
        {-1, 1, 1},      {1000000, 1, 1},        {1, -1, 1},
        {1, 1000000, 1}, {1, 1, -1},             {1, 1, 1000000000000L},
    };
    EXPECT_EQ(run([&] {
        RecordFile& file = fsc().output;
        ASSERT_EQ(file.open(fsc().historyPath.chars(), 1), 0);
        for (const Case& c : refused) {
            SCOPED_TRACE(std::to_string(c.first) + " " + std::to_string(c.latest) + " " + std::to_string(c.tableOffset));
            EXPECT_EQ(writeHeaderLine(&file, c.first, c.latest, c.tableOffset), -1);
            EXPECT_EQ(file.takeError(), EOVERFLOW);
            // An offset still at 0 shows that no part of the line was written before the value was
            // refused.
            EXPECT_EQ(file.offset(), 0);
        }
        file.putError(EIO);
        EXPECT_EQ(writeHeaderLine(&file, -1, 1, 1), -1);
        EXPECT_EQ(file.takeError(), EIO);
        // The largest value in each field still fits, and the call succeeds after the refusals
        // once their errors have been taken.
        ASSERT_EQ(writeHeaderLine(&file, 999999, 999999, 999999999999L), 0);
        EXPECT_EQ(file.offset(), kHeaderLineLength);
        ASSERT_EQ(file.close(), 0);
    }), 0);
    EXPECT_EQ(testsupport::TempDir::read(dir_.file("m.e")), "H 999999 999999 000000 999999999999\n");
}

}  // namespace

}  // namespace edit_history_test
