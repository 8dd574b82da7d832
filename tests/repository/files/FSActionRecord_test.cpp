// Tests of the action log's records: performing every code (inside a transaction, so that
// now = 1 shows), the unknown codes, the bytes a record writes, reading and marking a record
// in a log file (LF and CR LF, cut short, failing), and which paths count as lying inside a
// log's directory.
#include "repository/files/FSActionRecord.h"

#include "tests/repository/files/FileStoreFixture.h"

#include "repository/files/FSDir.h"
#include "repository/files/VersionStore.h"

#include <sys/stat.h>

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

// The file's names apart from those of the other files compiled in one unit with it.
namespace fsaction_record_test {

namespace {

using namespace filestoretest;
using storetest::stack;
using testsupport::TempDir;

// Opens in binary mode, so the CR LF bytes the cases rely on reach the disk unchanged, and an
// existing file is cut to nothing first. The function has to return void because ASSERT_NE leaves
// it with a plain return; the calling test then still goes on.
void writeFile(const std::string& path, const std::string& bytes) {
    std::FILE* file = std::fopen(path.c_str(), "wb");
    ASSERT_NE(file, nullptr) << path;
    std::fwrite(bytes.data(), 1, bytes.size(), file);
    std::fclose(file);
}

// Goes through c_str(), so a text with a NUL inside would be cut there; the paths used here have
// none.
String text(const std::string& s) {
    return String(s.c_str());
}

// ---- performing ----------------------------------------------------------------------

struct Performance {
    // Becomes the last part of the test's name through the generator at the end of the
    // instantiation, so it must be unique in the list and made of letters and digits.
    const char* what;
    // Prepares the disk, given the repository directory.
    std::function<void(const std::string& repo)> prepare;
    // A function and not a finished record: parameters are built when the tests are registered,
    // before a fixture exists that could tell the repository directory.
    std::function<FSActionRecord(const std::string& repo)> record;
    // What the disk shows afterwards.
    std::function<std::string(const std::string& repo)> outcome;
    // Compared byte for byte with what outcome returns, including a return code or a "(none)" that
    // outcome puts into its text.
    std::string expected;
};

class FSActionRecordPerformTest : public FileStoreTest, public ::testing::WithParamInterface<Performance> {};

// The preparation, the record and the look at the disk all get the same repository directory. The
// look comes before any commit, so an effect that was merely put off until the commit would be
// missing from it.
TEST_P(FSActionRecordPerformTest, PerformsTheCodeAtOnceEvenInsideATransaction) {
    const Performance& c = GetParam();
    // Runs before begin(), so the files and directories a case needs are made outside the
    // transaction. A failed ASSERT in a preparation ends just that lambda, and the test carries on
    // to the checks below.
    c.prepare(repo());
    begin();
    EXPECT_EQ(c.record(repo()).execute(), 0) << coretest::raisedText();
    EXPECT_EQ(c.outcome(repo()), c.expected);
    // An operation that was deferred would have opened the log to write a record. The closed log
    // shows that performing a record does not log another one.
    EXPECT_FALSE(fileLog().isOpen());
    EXPECT_EQ(ExceptionHandler::instance().count(), 0) << coretest::raisedText();
}

// Stands in for a preparation where a case needs none; calling an empty std::function would throw
// std::bad_function_call.
void nothing(const std::string&) {}

// Joins the sorted entries with blanks, such as "BACKUP tmp". A missing path gives "(none)" and an
// existing empty directory gives "", so the cases can tell removed from empty.
std::string names(const std::string& directory) {
    std::string text;
    for (const std::string& name : listing(directory)) text += (text.empty() ? "" : " ") + name;
    return pathExists(directory) ? text : "(none)";
}

// A stored text version "a", CR, LF of history "h", key "k" in repo/d.
void storedVersion(const std::string& r) {
    // The working file has a CR LF line end so that a text retrieval, which drops the CR, differs
    // from a binary one, which keeps it.
    writeFile(r + "/w", "a\r\n");
    // The directory d need not exist: storing makes it together with its history. The 0 marks the
    // version as text, and the 1 performs the call at once.
    ASSERT_EQ(FSDir(text(r + "/d")).storeVersion(PathName(text(r + "/w")), "h", "k", 0, 1), 0);
}

// Each case goes from preparation to record to outcome. For code 108 the last argument decides:
// "0" turns the stored "a", CR, LF into "a", LF, while "10" starts with '1' and gives all three
// bytes back. Code 101 succeeds for a missing file too, and code 999 succeeds while leaving the
// repository directory empty.
INSTANTIATE_TEST_SUITE_P(
    Codes, FSActionRecordPerformTest,
    ::testing::Values(
        Performance{"CreateFileTruncates", [](const std::string& r) { writeFile(r + "/f", "old"); },
                    [](const std::string& r) { return FSActionRecord(100, text(r + "/f")); },
                    [](const std::string& r) { return "[" + TempDir::read(r + "/f") + "]"; }, "[]"},
        Performance{"RemoveFile", [](const std::string& r) { writeFile(r + "/f", "x"); },
                    [](const std::string& r) { return FSActionRecord(101, text(r + "/f")); },
                    [](const std::string& r) { return names(r + "/f"); }, "(none)"},
        Performance{"RemoveMissingFile", nothing, [](const std::string& r) { return FSActionRecord(101, text(r + "/f")); },
                    [](const std::string& r) { return names(r + "/f"); }, "(none)"},
        Performance{"CopyFile", [](const std::string& r) { writeFile(r + "/a", "A\r\n"); },
                    [](const std::string& r) { return FSActionRecord(102, text(r + "/a"), text(r + "/b")); },
                    [](const std::string& r) { return TempDir::read(r + "/b"); }, "A\r\n"},
        Performance{"CreateDirectory", nothing, [](const std::string& r) { return FSActionRecord(103, text(r + "/d")); },
                    [](const std::string& r) { return names(r + "/d"); }, "BACKUP"},
        Performance{"CreateWithTemp", nothing, [](const std::string& r) { return FSActionRecord(104, text(r + "/d")); },
                    [](const std::string& r) { return names(r + "/d"); }, "BACKUP tmp"},
        Performance{"RemoveDirectory", [](const std::string& r) { ASSERT_EQ(FSDir(text(r + "/d")).create(1), 0); },
                    [](const std::string& r) { return FSActionRecord(105, text(r + "/d")); },
                    [](const std::string& r) { return names(r + "/d"); }, "(none)"},
        Performance{"CreateHistory", [](const std::string& r) { ASSERT_EQ(FSDir(text(r + "/d")).create(1), 0); },
                    [](const std::string& r) { return FSActionRecord(106, text(r + "/d"), "h", "1"); },
                    [](const std::string& r) { return TempDir::read(r + "/d/BACKUP/h/map"); }, "0\n"},
        Performance{"StoreVersion", [](const std::string& r) { writeFile(r + "/w", "a\r\n"); },
                    [](const std::string& r) { return FSActionRecord(107, text(r + "/d"), text(r + "/w"), "h", "k", "1"); },
                    [](const std::string& r) {
                        // Reads the history directly and not through FSDir, so the key must be
                        // given as it is stored: the record's "k" has become "Vk".
                        const int got = retrieveVersion(text(r + "/d/BACKUP"), "h", "Vk", PathName(text(r + "/out")));
                        // Puts the return code before the bytes, so a failed retrieval shows in
                        // the one text compared: success gives "0 a" followed by CR LF.
                        return std::to_string(got) + " " + TempDir::read(r + "/out");
                    },
                    "0 a\r\n"},
        Performance{"RetrieveTextVersion", storedVersion,
                    [](const std::string& r) { return FSActionRecord(108, text(r + "/d"), text(r + "/t"), "h", "k", "0"); },
                    [](const std::string& r) { return TempDir::read(r + "/t"); }, "a\n"},
        // A flag counts as binary by its first character.
        Performance{"RetrieveBinaryByFirstCharacter", storedVersion,
                    [](const std::string& r) { return FSActionRecord(108, text(r + "/d"), text(r + "/t"), "h", "k", "10"); },
                    [](const std::string& r) { return TempDir::read(r + "/t"); }, "a\r\n"},
        Performance{"RenameDirectory", [](const std::string& r) { ASSERT_EQ(FSDir(text(r + "/d")).create(1), 0); },
                    [](const std::string& r) { return FSActionRecord(109, text(r + "/d"), text(r + "/e")); },
                    [](const std::string& r) { return names(r + "/d") + " " + names(r + "/e"); }, "(none) BACKUP"},
        Performance{"AlreadyPerformed", nothing,
                    [](const std::string& r) { return FSActionRecord(999, text(r + "/d")); },
                    [](const std::string& r) { return names(r); }, ""}),
    [](const ::testing::TestParamInfo<Performance>& info) { return info.param.what; });

// Arguments that are not given must be empty texts, because a record is written with all five
// argument lines whatever its code.
TEST(FSActionRecordTest, AnEmptyRecordHasCodeMinusOneAndEmptyArguments) {
    const FSActionRecord empty;
    EXPECT_EQ(empty.code(), -1);
    // The list holds pointers because an initializer list cannot hold references; the accessors
    // must therefore return references to members and not temporaries.
    for (const String* arg : {&empty.arg1(), &empty.arg2(), &empty.arg3(), &empty.arg4(), &empty.arg5()}) {
        EXPECT_TRUE(arg->isEmpty());
    }
    const FSActionRecord two(102, "a", "b");
    EXPECT_EQ(str(two.arg2()), "b");
    EXPECT_TRUE(two.arg3().isEmpty());
}

// The codes tried are the neighbours of the known ones, 99 and 110 around 100 to 109 and 998 and
// 1000 around 999, and also 0 and the -1 of an empty record.
TEST(FSActionRecordTest, AnyOtherCodeFailsWith112241) {
    for (int code : {-1, 0, 99, 110, 998, 1000}) {
        // The exception stack is shared by the whole process, so without this the count of one
        // below would also take in the exception of the previous code.
        ExceptionHandler::instance().clear();
        // The code -1 comes from the default constructor, so the case covers a record that was
        // never filled; the others carry an argument that must not matter.
        const FSActionRecord unknown = code == -1 ? FSActionRecord() : FSActionRecord(code, "/x");
        EXPECT_EQ(unknown.execute(), -1) << code;
        // An ASSERT and not an EXPECT, because the next lines read entry 0, which has to exist.
        ASSERT_EQ(ExceptionHandler::instance().count(), 1) << code;
        EXPECT_EQ(ExceptionHandler::instance().at(0).number(), 112241);
        EXPECT_EQ(str(ExceptionHandler::instance().at(0).text()), "Unknown file-system action " + std::to_string(code) + ".");
    }
    // These tests have no fixture to tidy up after them, so the last exception is removed here
    // before another test counts the stack.
    ExceptionHandler::instance().clear();
}

// Writing a flag turns any nonzero number into "1", so 7 gives "1". Reading looks at the first
// character alone: "1x" is binary, "01" is not, and an empty text counts as not binary.
TEST(FSActionRecordTest, FlagsAreOneAndZeroAndCountByTheirFirstCharacter) {
    EXPECT_EQ(str(FSActionRecord::flagText(1)), "1");
    EXPECT_EQ(str(FSActionRecord::flagText(7)), "1");
    EXPECT_EQ(str(FSActionRecord::flagText(0)), "0");
    EXPECT_EQ(FSActionRecord::isBinaryFlag("1"), 1);
    EXPECT_EQ(FSActionRecord::isBinaryFlag("1x"), 1);
    EXPECT_EQ(FSActionRecord::isBinaryFlag("0"), 0);
    EXPECT_EQ(FSActionRecord::isBinaryFlag("01"), 0);
    EXPECT_EQ(FSActionRecord::isBinaryFlag(""), 0);
}

// ---- writing, reading and marking ------------------------------------------------------

class FSActionRecordLogTest : public storetest::StoreTest {
protected:
    // Hides the base fixture's version, which therefore has to be called explicitly, and first.
    void SetUp() override {
        StoreTest::SetUp();
        preloadCatalogues();
    }
    // Opens the log file "log" holding bytes for reading and writing, at offset.
    std::FILE* openLog(const std::string& bytes, long offset) {
        dir_.write("log", bytes);
        // Mode "r+" keeps the contents and allows overwriting in the middle, which marking a
        // record needs. Mode "w" would empty the log, and "a" would send each write to its end.
        std::FILE* log = std::fopen(dir_.file("log").c_str(), "r+");
        // ASSERT_NE cannot be used in a function that returns a value, so a failed open is
        // reported here and the null pointer goes back to the caller, who otherwise closes the
        // file.
        EXPECT_NE(log, nullptr);
        if (log != nullptr) {
            EXPECT_EQ(std::fseek(log, offset, SEEK_SET), 0);
        }
        return log;
    }
    // Reads the file by its name and not through the open stream, so it shows just what has been
    // flushed so far.
    std::string logText() const { return read("log"); }
    std::string file(const std::string& name) const { return dir_.file(name); }
};

// The code is padded to three characters so that a later 999 can replace it without moving any
// byte: code 5 is written as two blanks and a 5. Five argument lines follow even when the
// arguments are empty, so a reader can count lines without knowing the code.
TEST_F(FSActionRecordLogTest, WriteAppendsSixLinesWithTheCodeInThreeCharacters) {
    std::FILE* log = std::fopen(file("log").c_str(), "w");
    ASSERT_NE(log, nullptr);
    EXPECT_EQ(FSActionRecord(107, "/r/d", "/r/w", "h", "k", "0").write(log), 0);
    // Read while the stream is still open, so the text can be there only if write itself flushed
    // it.
    EXPECT_EQ(logText(), "107\n/r/d\n/r/w\nh\nk\n0\n") << "flushed by write";
    EXPECT_EQ(FSActionRecord(5, "x").write(log), 0);
    std::fclose(log);
    EXPECT_EQ(logText(), "107\n/r/d\n/r/w\nh\nk\n0\n  5\nx\n\n\n\n\n");
}

// A record is found again by counting lines, so a line end inside an argument would shift all that
// follows. CR is refused as well as LF, since a CR before the LF is dropped on reading. The last
// case has its CR in the fifth argument, so the check must reach that far.
TEST_F(FSActionRecordLogTest, OnlyArgumentsWithoutLineEndsFitOneLine) {
    EXPECT_TRUE(FSActionRecord(100, "a b\t|c").fitsOneLine());
    EXPECT_FALSE(FSActionRecord(100, "a\nb").fitsOneLine());
    EXPECT_FALSE(FSActionRecord(107, "d", "f", "h", "k", "0\r").fitsOneLine());
}

TEST_F(FSActionRecordLogTest, RedoPerformsAndMarksTheRecordAndStopsAfterIt) {
    const std::string a = file("a");
    // The first line is seven bytes with its LF, which is where the log is positioned. Two records
    // of six lines follow; the second removes a file that does not exist, which counts as success.
    const std::string bytes = "COMMIT\n100\n" + a + "\n\n\n\n\n101\n" + file("gone") + "\n\n\n\n\n";
    std::FILE* log = openLog(bytes, 7);
    FSActionRecord record;
    int atEnd = 0;
    EXPECT_EQ(record.redo(log, atEnd), 0) << joined(pushedSince(0));
    EXPECT_EQ(record.code(), 100);
    // Marking goes back to the code, so the position must be put right afterwards or the next redo
    // would start in the wrong place. The record is "100" and LF, 4 bytes, the path, and 5 line
    // ends: 9 bytes and the path.
    EXPECT_EQ(std::ftell(log), static_cast<long>(7 + 9 + a.size()));
    EXPECT_TRUE(pathExists(a));
    EXPECT_EQ(record.redo(log, atEnd), 0);
    // Both the end of the log and a failure answer -1; atEnd tells them apart, and the end raises
    // nothing.
    EXPECT_EQ(record.redo(log, atEnd), -1);
    EXPECT_EQ(atEnd, 1);
    std::fclose(log);
    // Both codes are now 999 and every other byte is as before, so a second pass over this log
    // would find nothing left to perform.
    EXPECT_EQ(logText(), "COMMIT\n999\n" + a + "\n\n\n\n\n999\n" + file("gone") + "\n\n\n\n\n");
    EXPECT_EQ(stack().count(), 0);
}

TEST_F(FSActionRecordLogTest, RecordsWithCarriageReturnsAreReadAndMarkedInPlace) {
    const std::string a = file("a");
    // The first line takes 8 bytes here because of its CR. Marking replaces three digits, so the
    // CR behind them has to survive.
    std::FILE* log = openLog("------\r\n100\r\n" + a + "\r\n\r\n\r\n\r\n\r\n", 8);
    FSActionRecord record;
    int atEnd = 0;
    EXPECT_EQ(record.redo(log, atEnd), 0) << joined(pushedSince(0));
    EXPECT_EQ(str(record.arg1()), a) << "the CR is no part of the argument";
    std::fclose(log);
    EXPECT_TRUE(pathExists(a));
    EXPECT_EQ(logText(), "------\r\n999\r\n" + a + "\r\n\r\n\r\n\r\n\r\n");
}

// The first log lacks its last line end: the code and four arguments are complete, the fifth is
// not. The second holds one whole record and then the start of another, "10". In both the
// incomplete record must answer as the end of the log, without an exception.
TEST_F(FSActionRecordLogTest, ARecordCutShortIsTheEnd) {
    for (const std::string& cut : {std::string("100\n") + file("a") + "\n\n\n\n", std::string("100\n") + file("a") +
                                                                                     "\n\n\n\n\n" + "10"}) {
        std::FILE* log = openLog(cut, 0);
        FSActionRecord record;
        int atEnd = 0;
        // Tells the two logs apart by their last character: a line end for the one that has
        // nothing but a cut record, '0' for the one that has a whole record in front.
        const bool onlyCut = cut.back() != '0';
        if (!onlyCut) {
            EXPECT_EQ(record.redo(log, atEnd), 0);
        }
        EXPECT_EQ(record.redo(log, atEnd), -1);
        EXPECT_EQ(atEnd, 1);
        std::fclose(log);
        EXPECT_EQ(pathExists(file("a")), !onlyCut) << "a cut record is not performed";
        EXPECT_EQ(stack().count(), 0);
        // Clears the file for the next log, whose check must not see a file left by this one;
        // where none was made the call does nothing.
        unlink(file("a").c_str());
    }
}

// The source of the copy is missing. The record keeps its code 102, so a later redo can try it
// again, and atEnd stays 0 so that the caller does not take the failure for the end of the log.
TEST_F(FSActionRecordLogTest, AFailingActionLeavesItsRecordUnmarked) {
    const std::string bytes = "102\n" + file("missing") + "\n" + file("b") + "\n\n\n\n";
    std::FILE* log = openLog(bytes, 0);
    FSActionRecord record;
    int atEnd = 0;
    EXPECT_EQ(record.redo(log, atEnd), -1);
    EXPECT_EQ(atEnd, 0);
    std::fclose(log);
    EXPECT_EQ(logText(), bytes);
    EXPECT_EQ(pushedSince(0), (Pushed{"SYSERR", "11017"}));
}

TEST_F(FSActionRecordLogTest, AConfinedRedoRefusesAPathOutsideAndPerformsNothing) {
    const std::string bytes = "100\n" + file("a") + "\n\n\n\n\n";
    std::FILE* log = openLog(bytes, 0);
    FSActionRecord record;
    int atEnd = 0;
    // This directory is not created; the check compares texts and needs nothing on disk.
    const String elsewhere(file("elsewhere").c_str());
    EXPECT_EQ(record.redo(log, atEnd, &elsewhere), -1);
    EXPECT_EQ(atEnd, 0);
    std::fclose(log);
    EXPECT_FALSE(pathExists(file("a")));
    // A refused record is left unmarked, just as one whose action failed.
    EXPECT_EQ(logText(), bytes);
    EXPECT_EQ(pushedSince(0), Pushed{"112407"});
    EXPECT_EQ(storetest::textAt(0), "The path '" + file("a") + "' of a logged file-system action lies outside the directory '" +
                                        file("elsewhere") + "' of its log.");
}

// ---- paths inside a log's directory ---------------------------------------------------

struct Confinement {
    FSActionRecord record;
    // Points to a string literal, which outlives the table.
    const char* directory;
    bool inside;
};

TEST(FSActionRecordPathsTest, PathsLieInsideTheDirectoryByTheirTextsAlone) {
    // Whole path parts are compared, so "/rx/a" is outside "/r". Steps up are followed one by one:
    // "/r/a/b/../../c" is back at "/r" before "c" and stays inside, while "/r/../r/a" has left
    // "/r" on its way and is refused although it ends there. For codes 102, 107, 108 and 109 one
    // path outside is enough to refuse the record.
    const std::vector<Confinement> cases = {
        {FSActionRecord(100, "/r/a"), "/r", true},
        {FSActionRecord(100, "/r"), "/r", true},
        {FSActionRecord(100, "/r/./a//b"), "/r", true},
        {FSActionRecord(100, "/r/a/../b"), "/r", true},
        {FSActionRecord(100, "/r/a/b/../../c"), "/r", true},
        {FSActionRecord(100, "/r/a"), "/r/", true},
        {FSActionRecord(100, "/r/a"), "/r/s/..", true},
        {FSActionRecord(100, "/r/.."), "/r", false},
        {FSActionRecord(100, "/r/a/../../x"), "/r", false},
        {FSActionRecord(100, "/r/../r/a"), "/r", false},
        {FSActionRecord(100, "/x/a"), "/r", false},
        {FSActionRecord(100, "/rx/a"), "/r", false},
        {FSActionRecord(100, "/"), "/r", false},
        // '\' separates as in texts written on Windows.
        {FSActionRecord(100, "/r/a\\..\\..\\x"), "/r", false},
        {FSActionRecord(101, "/x"), "/r", false},
        {FSActionRecord(102, "/r/a", "/r/b"), "/r", true},
        {FSActionRecord(102, "/r/a", "/x/b"), "/r", false},
        {FSActionRecord(102, "/x/a", "/r/b"), "/r", false},
        {FSActionRecord(103, "/r/d"), "/r", true},
        {FSActionRecord(104, "/x"), "/r", false},
        {FSActionRecord(105, "/r/d/.."), "/r", true},
        {FSActionRecord(105, "/r/.."), "/r", false},
        {FSActionRecord(106, "/r/d", "h", "0"), "/r", true},
        // The history lies in the directory's BACKUP: two levels up from it stay inside.
        {FSActionRecord(106, "/r/d", "../../x", "0"), "/r", true},
        {FSActionRecord(106, "/r/d", "../../../x", "0"), "/r", false},
        {FSActionRecord(107, "/r/d", "/r/w", "h", "k", "0"), "/r", true},
        {FSActionRecord(107, "/r/d", "/etc/passwd", "h", "k", "0"), "/r", false},
        {FSActionRecord(108, "/r/d", "/r/../t", "h", "k", "0"), "/r", false},
        {FSActionRecord(108, "/x/d", "/r/t", "h", "k", "0"), "/r", false},
        {FSActionRecord(109, "/r/a", "/r/b"), "/r", true},
        {FSActionRecord(109, "/r/a", "/b"), "/r", false},
        // Relative texts are taken from the current directory, both of them.
        {FSActionRecord(100, "rel/a"), "rel", true},
        {FSActionRecord(100, "rel/../a"), "rel", false},
        {FSActionRecord(100, "/r/a"), "rel", false},
        // Records that name no path.
        {FSActionRecord(999, "/x"), "/r", true},
        {FSActionRecord(0, "/x"), "/r", true},
    };
    for (const Confinement& c : cases) {
        // Starts from an empty stack so that the count below belongs to this case alone.
        ExceptionHandler::instance().clear();
        EXPECT_EQ(c.record.pathsLieInside(c.directory), c.inside)
            << c.record.code() << " " << c.record.arg1().chars() << " " << c.record.arg2().chars() << " in "
            << c.directory;
        // A refusal raises exactly one exception and an accepted record none, so callers need not
        // raise their own.
        EXPECT_EQ(ExceptionHandler::instance().count(), c.inside ? 0 : 1);
    }
    ExceptionHandler::instance().clear();
}

}  // namespace

}  // namespace fsaction_record_test
