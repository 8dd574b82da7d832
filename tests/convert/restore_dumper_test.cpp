// The table dumper against a real database file and dump files from the test dump writer:
// the progress message, the commit after every 1026th row as a second connection sees it,
// failures that keep only the committed rows, missing, empty, undecodable and truncated files,
// rows shorter or longer than the layout, the
// wrong-tag stop, identifiers with the run's implementation id, every column type, and
// dumped texts that look like SQL.
#include "convert/CommonTableDumper.h"
#include "convert/TableDump.h"

#include "tests/convert/RestoreFixture.h"

#include "base/Binary.h"
#include "base/String.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <ostream>
#include <string>
#include <vector>

// The file's names apart from those of the other files compiled in one unit with it.
namespace restore_dumper_test {

namespace {

using namespace restoretest;
using dumpwriter::DumpFile;
using dumpwriter::DumpRecord;

// The engine's SQLCODE for a primary key that is not unique, pushed as its absolute value.
constexpr int kDuplicateKeyError = 193;
// The engine's SQLCODE for a text longer than its column's declared width.
constexpr int kStringTooLongError = 638;
constexpr int kDecodeError = 110035;

class DumperTest : public RestoreTest {
protected:
    void SetUp() override {
        RestoreTest::SetUp();
        createTable(sampleTableDefinition("sample0"));
    }
    // Restores sample0 inside an enclosing scope, as the driver's table pass does; the
    // scope ends (committing or rolling back) before this returns.
    int restoreInPass(int tableId = 0) {
        DbTransaction pass(db());
        EXPECT_EQ(pass.status(), 0) << stackText();
        TableDump<Sample_proxy> dumper(tableId);
        const int result = dumper.restore(dumpDir());
        afterRestoreClosed = committedAndClosed();
        return result;
    }

    bool afterRestoreClosed = false;
};

TEST_F(DumperTest, HeaderOnlyFileInsertsNothingCommitsAndPrintsTheProgressMessage) {
    writeDump("sample0", DumpFile());
    testing::internal::CaptureStdout();
    const int result = restoreInPass();
    const std::string output = testing::internal::GetCapturedStdout();
    EXPECT_EQ(result, 0) << stackText();
    EXPECT_EQ(output, "Restoring table sample0 ...\n");
    EXPECT_TRUE(afterRestoreClosed);
    EXPECT_EQ(outsideCount("sample0"), 0);
    EXPECT_EQ(watcher->rollbacks, 0);
    EXPECT_TRUE(stackEntries().empty()) << stackText();
}

struct CadenceCase {
    int rows;
    std::vector<int> commits;  // rows a second connection sees at each engine commit
};

std::ostream& operator<<(std::ostream& out, const CadenceCase& c) { return out << c.rows << " rows"; }

class CommitCadenceTest : public DumperTest, public testing::WithParamInterface<CadenceCase> {};

TEST_P(CommitCadenceTest, CommitsRightAfterEvery1026thRowAndAtTheEnd) {
    writeDump("sample0", sampleDump(GetParam().rows));
    EXPECT_EQ(restoreInPass(), 0) << stackText();
    EXPECT_EQ(watcher->commits, GetParam().commits);
    EXPECT_TRUE(afterRestoreClosed);
    EXPECT_EQ(outsideCount("sample0"), GetParam().rows);
    EXPECT_EQ(watcher->rollbacks, 0);
}

// A final commit with nothing sent since the last intermediate one needs no engine call.
INSTANTIATE_TEST_SUITE_P(Rows, CommitCadenceTest,
                         testing::Values(CadenceCase{1, {1}}, CadenceCase{1025, {1025}},
                                         CadenceCase{1026, {1026}}, CadenceCase{1027, {1026, 1027}},
                                         CadenceCase{2052, {1026, 2052}}));

struct FailureCase {
    int goodRows;  // rows inserted before the row whose key repeats the first row's
    int kept;      // rows that stay after the enclosing scope rolled back
};

std::ostream& operator<<(std::ostream& out, const FailureCase& c) {
    return out << c.goodRows << " rows before the duplicate";
}

class InsertFailureTest : public DumperTest, public testing::WithParamInterface<FailureCase> {};

TEST_P(InsertFailureTest, DuplicateKeyStopsTheTableAndKeepsOnlyCommittedRows) {
    DumpFile file = sampleDump(GetParam().goodRows);
    file.record(DumpRecord().obid(dumpedId(1)).string("again").integer(0));
    file.record(DumpRecord().obid(dumpedId(999999)).string("after").integer(0));
    writeDump("sample0", file);

    EXPECT_EQ(restoreInPass(), -1);
    const std::vector<StackEntry> stack = stackEntries();
    ASSERT_GE(stack.size(), 2u) << stackText();
    EXPECT_EQ(stack.front().number, kDuplicateKeyError) << stackText();
    EXPECT_EQ(stack.back().severity, ERROR);
    EXPECT_EQ(stack.back().number, 195011);
    EXPECT_NE(stack.back().text.find("'sample0'"), std::string::npos) << stack.back().text;
    EXPECT_EQ(watcher->rollbacks, 1);
    EXPECT_EQ(outsideCount("sample0"), GetParam().kept);
    EXPECT_EQ(outsideRows("sample0", "c_name").size(), static_cast<size_t>(GetParam().kept));
}

INSTANTIATE_TEST_SUITE_P(Rows, InsertFailureTest,
                         testing::Values(FailureCase{3, 0}, FailureCase{1025, 0}, FailureCase{1026, 1026},
                                         FailureCase{2051, 1026}, FailureCase{2052, 2052}));

// A row whose identifier does not read (nil) stops the table where it stands: the message
// names the file, the row's number after the header and the column; nothing is committed.
TEST_F(DumperTest, ARowWithoutIdentifierStopsTheTableNamingItsNumber) {
    DumpFile file = sampleDump(2);
    file.record(DumpRecord().obid(OBID()).string("no identifier").integer(0));
    file.record(DumpRecord().obid(dumpedId(999999)).string("after").integer(0));
    writeDump("sample0", file);

    EXPECT_EQ(restoreInPass(), -1);
    const std::vector<StackEntry> stack = stackEntries();
    ASSERT_EQ(stack.size(), 1u) << stackText();
    EXPECT_EQ(stack[0].number, 195113);
    EXPECT_EQ(stack[0].text.find("The row 3 of the dump file '" + dir.file("sample0.tbl") +
                                 "' has no identifier in its column 'c_id'"),
              0u)
        << stack[0].text;
    EXPECT_EQ(outsideCount("sample0"), 0);
}

TEST_F(DumperTest, MissingFileReportsItsFullPathAndLeavesTheDatabaseAlone) {
    TableDump<Sample_proxy> dumper(0);
    EXPECT_EQ(dumper.restore(dumpDir()), -1);
    const std::vector<StackEntry> stack = stackEntries();
    ASSERT_EQ(stack.size(), 2u) << stackText();
    EXPECT_EQ(stack[0].severity, ERROR);
    EXPECT_EQ(stack[0].number, 195007);
    EXPECT_NE(stack[0].text.find("'" + dir.file("sample0.tbl") + "'"), std::string::npos) << stack[0].text;
    EXPECT_EQ(stack[1].severity, SYSERR);
    EXPECT_EQ(stack[1].number, ENOENT);
    EXPECT_EQ(watcher->clientCalls, 0);
    EXPECT_EQ(db().inTransaction(), 0);
    EXPECT_EQ(DbTransaction::innermost(), nullptr);
}

// The end of the file is no system error: the read failure is told without one.
TEST_F(DumperTest, EmptyFileFailsAtTheHeader) {
    writeDump("sample0", DumpFile::empty());
    TableDump<Sample_proxy> dumper(0);
    EXPECT_EQ(dumper.restore(dumpDir()), -1);
    const std::vector<StackEntry> stack = stackEntries();
    ASSERT_EQ(stack.size(), 1u) << stackText();
    EXPECT_EQ(stack[0].number, 195010);
    EXPECT_NE(stack[0].text.find(dir.file("sample0.tbl")), std::string::npos) << stack[0].text;
    EXPECT_EQ(watcher->clientCalls, 0);
}

// Bytes that are no dump: the stream's own message and the file's, no "system error" of
// errno 0.
TEST_F(DumperTest, AFileOfOtherBytesFailsAtTheHeaderWithoutASystemError) {
    ASSERT_TRUE(DumpFile::empty().raw(std::string("\x80\x00\x00\x08garbage!", 12)).writeTo(dir.file("sample0.tbl")));
    TableDump<Sample_proxy> dumper(0);
    EXPECT_EQ(dumper.restore(dumpDir()), -1);
    EXPECT_EQ(stackNumbers(), (std::vector<int>{kDecodeError, 195010})) << stackText();
    EXPECT_EQ(watcher->clientCalls, 0);
}

struct TruncationCase {
    int completeRows;
    int kept;
};

std::ostream& operator<<(std::ostream& out, const TruncationCase& c) {
    return out << c.completeRows << " complete rows";
}

class TruncatedFileTest : public DumperTest, public testing::WithParamInterface<TruncationCase> {};

TEST_P(TruncatedFileTest, FileEndingInsideARecordIsAReadFailure) {
    const DumpFile complete = sampleDump(GetParam().completeRows);
    DumpFile file = sampleDump(GetParam().completeRows + 1);
    // The last record loses its last four bytes: its fragment is incomplete.
    const std::string bytes = file.cut(file.size() - 4);
    ASSERT_GT(bytes.size(), complete.size());
    ASSERT_TRUE(DumpFile::empty().raw(bytes).writeTo(dir.file("sample0.tbl")));

    EXPECT_EQ(restoreInPass(), -1);
    EXPECT_EQ(stackNumbers(), (std::vector<int>{kDecodeError, 195010})) << stackText();
    EXPECT_EQ(outsideCount("sample0"), GetParam().kept);
}

INSTANTIATE_TEST_SUITE_P(Rows, TruncatedFileTest,
                         testing::Values(TruncationCase{0, 0}, TruncationCase{3, 0}, TruncationCase{1030, 1026}));

TEST_F(DumperTest, RowRecordShorterThanTheLayoutIsAReadFailure) {
    DumpFile file = sampleDump(2);
    file.record(DumpRecord().obid(dumpedId(3)).string("no number"));
    writeDump("sample0", file);
    EXPECT_EQ(restoreInPass(), -1);
    EXPECT_EQ(stackNumbers(), (std::vector<int>{kDecodeError, 195010})) << stackText();
    EXPECT_EQ(outsideCount("sample0"), 0);
}

// The layout is the table's whole layout: more data in a row means a dump of another layout.
TEST_F(DumperTest, RowRecordLongerThanTheLayoutIsAReadFailure) {
    DumpFile file = sampleDump(2);
    file.record(DumpRecord().obid(dumpedId(3)).string("one more").integer(3).integer(4));
    file.record(DumpRecord().obid(dumpedId(4)).string("after").integer(5));
    writeDump("sample0", file);
    EXPECT_EQ(restoreInPass(), -1);
    EXPECT_EQ(stackNumbers(), (std::vector<int>{kDecodeError, 195010})) << stackText();
    EXPECT_EQ(outsideCount("sample0"), 0);
}

TEST_F(DumperTest, IdentifiersCarryTheRunsImplementationIdAndKeepTheirTableId) {
    createTable("CREATE TABLE ref0 (c_id VARCHAR(80) PRIMARY KEY, c_ref VARCHAR(80))");
    struct Ref_proxy {
        static const char* tableBaseName() { return "ref"; }
        static void describeColumns(DatabaseObject& row) {
            row.addOBIDColumn("c_id");
            row.addOBIDColumn("c_ref");
        }
    };
    OBID corporateLevel = dumpedId(1, 0);
    corporateLevel.implemId = 0;  // an identifier without implementation id keeps 0
    writeDump("ref0", DumpFile()
                          .record(DumpRecord().obid(dumpedId(1, 7)).obid(OBID()))
                          .record(DumpRecord().obid(dumpedId(2, 0)).obid(corporateLevel)));

    TableDump<Ref_proxy> dumper(0);
    ASSERT_EQ(dumper.restore(dumpDir()), 0) << stackText();

    const std::vector<std::string> rows = outsideRows("ref0", "c_id, c_ref");
    ASSERT_EQ(rows.size(), 2u);
    OBID expected = dumpedId(1, 7);
    expected.implemId = kRunImplemId;
    EXPECT_EQ(rows[0], std::string(expected.asString().chars()) + "|0");
    OBID second = dumpedId(2, 0);
    second.implemId = kRunImplemId;
    EXPECT_EQ(rows[1], std::string(second.asString().chars()) + "|" + corporateLevel.asString().chars());
}

// A dumped text wider than its column is not cut on the way in: the restore stops at that
// row with the engine's refusal and the table's own message, and the scope keeps nothing.
TEST_F(DumperTest, TextWiderThanItsColumnStopsTheTableWithTheEngineError) {
    DumpFile file = sampleDump(3);
    file.record(DumpRecord().obid(dumpedId(999998)).string(std::string(255, 'w')).integer(0));
    writeDump("sample0", file);

    EXPECT_EQ(restoreInPass(), -1);
    const std::vector<StackEntry> stack = stackEntries();
    ASSERT_GE(stack.size(), 2u) << stackText();
    EXPECT_EQ(stack.front().number, kStringTooLongError) << stackText();
    EXPECT_EQ(stack.front().severity, ERROR);
    EXPECT_NE(stack.front().text.find("sample0.c_name holds at most 254 bytes"), std::string::npos)
        << stack.front().text;
    EXPECT_EQ(stack.back().number, 195011);
    EXPECT_NE(stack.back().text.find("'sample0'"), std::string::npos) << stack.back().text;
    EXPECT_EQ(watcher->rollbacks, 1);
    EXPECT_EQ(outsideCount("sample0"), 0);
}

TEST_F(DumperTest, DumpedTextsThatLookLikeSqlAreStoredAsTheyAre) {
    const std::vector<std::string> names = {"O'Brien", "x'); DROP TABLE sample0; --", "a;b", "'", "''", "\"q\""};
    DumpFile file;
    std::uint32_t sequence = 1;
    for (const std::string& name : names) {
        file.record(DumpRecord().obid(dumpedId(sequence++)).string(name).integer(1));
    }
    // A class name is part of an identifier's text and so of its quoted literal.
    file.record(DumpRecord().obid(dumpedId(sequence, 0, "Sa'm;ple')--")).string("id").integer(2));
    writeDump("sample0", file);

    ASSERT_EQ(restoreInPass(), 0) << stackText();
    const std::vector<std::string> stored = outsideRows("sample0", "c_name");
    std::vector<std::string> expected = names;
    expected.push_back("id");
    EXPECT_EQ(stored, expected);
    OBID odd = dumpedId(sequence, 0, "Sa'm;ple')--");
    odd.implemId = kRunImplemId;
    EXPECT_EQ(sqlite3Output(databaseFile(), "SELECT c_id FROM sample0 WHERE c_number = 2"),
              std::string(odd.asString().chars()) + "\n");
}

// A statement carries at most one long value: the long text here, the long binary below.
TEST_F(DumperTest, RestoresEveryKindOfColumn) {
    createTable(
        "CREATE TABLE typed0 (c_id VARCHAR(80) PRIMARY KEY, c_name VARCHAR(254), c_text_t SMALLINT, "
        "c_text_s LONG VARCHAR, c_bin BINARY(255), c_short SMALLINT, c_int INTEGER, "
        "c_long INTEGER, c_float REAL)");
    struct Typed_proxy {
        static const char* tableBaseName() { return "typed"; }
        static void describeColumns(DatabaseObject& row) {
            row.addOBIDColumn("c_id");
            row.addStringColumn("c_name");
            row.addLongTextColumn("c_text");
            row.addBinaryColumn("c_bin");
            row.addShortColumn("c_short");
            row.addIntColumn("c_int");
            row.addLongColumn("c_long");
            row.addFloatColumn("c_float");
        }
    };
    const std::string longText(9000, 'L');
    writeDump("typed0", DumpFile().record(DumpRecord()
                                              .obid(dumpedId(1))
                                              .string("name")
                                              .string(longText)
                                              .binary(std::string("\x00\x01\xff", 3))
                                              .shortValue(-2)
                                              .integer(70000)
                                              .integer(-5)
                                              .floatValue(1.5f)));

    TableDump<Typed_proxy> dumper(0);
    ASSERT_EQ(dumper.restore(dumpDir()), 0) << stackText();
    EXPECT_EQ(outsideRows("typed0", "c_name, length(c_text_s), substr(c_text_s, 8999), hex(c_bin), "
                                    "c_short, c_int, c_long, c_float"),
              (std::vector<std::string>{"name|9000|LL|0001FF|-2|70000|-5|1.5"}));
}

TEST_F(DumperTest, RestoresALongBinary) {
    createTable("CREATE TABLE blob0 (c_id VARCHAR(80) PRIMARY KEY, c_blob LONG BINARY)");
    struct Blob_proxy {
        static const char* tableBaseName() { return "blob"; }
        static void describeColumns(DatabaseObject& row) {
            row.addOBIDColumn("c_id");
            row.addLongBinaryColumn("c_blob");
        }
    };
    std::string bytes;
    for (int i = 0; i < 5000; ++i) bytes += static_cast<char>(i % 256);
    writeDump("blob0", DumpFile().record(DumpRecord().obid(dumpedId(1)).binary(bytes)));
    TableDump<Blob_proxy> dumper(0);
    ASSERT_EQ(dumper.restore(dumpDir()), 0) << stackText();
    EXPECT_EQ(outsideRows("blob0", "length(c_blob), hex(substr(c_blob, 256, 3))"),
              (std::vector<std::string>{"5000|FF0001"}));
}

TEST_F(DumperTest, TableIdNamesTheDumpFileAndTheTable) {
    createTable(sampleTableDefinition("sample12"));
    writeDump("sample12", sampleDump(2, 12));
    TableDump<Sample_proxy> dumper(12);
    EXPECT_EQ(dumper.tableName(), String("sample12"));
    EXPECT_EQ(dumper.database(), &theDatabase());
    testing::internal::CaptureStdout();
    EXPECT_EQ(dumper.restore(dumpDir()), 0) << stackText();
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "Restoring table sample12 ...\n");
    EXPECT_EQ(outsideCount("sample12"), 2);
    EXPECT_EQ(outsideCount("sample0"), 0);
}

// ---- the wrong-tag stop (no database needed: the process ends before the first row) ----

class WrongTagTest : public testing::TestWithParam<std::string> {
protected:
    testsupport::TempDir dir;
};

TEST_P(WrongTagTest, EndsTheProcessWithStatus1AfterPrintingTheStack) {
    ASSERT_TRUE(DumpFile(GetParam()).record(DumpRecord().string("row")).writeTo(dir.file("sample0.tbl")));
    ExceptionHandler::instance().clear();
    TableDump<Sample_proxy> dumper(0);
    // Newest first: the FATAL with the tag read, then the WARNING with the tag expected.
    const std::string expected = "FATAL \\[195013\\]: [^\n]*'" + GetParam() +
                                 "'[^\n]*\nWARNING \\[195014\\]: [^\n]*'Vexlar-4\\.0/01'";
    EXPECT_EXIT(dumper.restore(String(dir.path().c_str())), testing::ExitedWithCode(1), expected);
}

INSTANTIATE_TEST_SUITE_P(Tags, WrongTagTest,
                         testing::Values("Vexlar-4.0/02", "Vexlar-4.0/01x", "vexlar-4.0/01", "Vexlar-4.0/0",
                                         ""));

}  // namespace

}  // namespace restore_dumper_test
