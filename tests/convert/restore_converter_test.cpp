// The table converter against a real database file and dump files from the test dump
// writer: rows routed by the table id in their "c_id", skipped rows outside the commit
// count, the answers of the row conversion, the new row kept between rows, failures, the
// printed error stack and the wrong-tag stop.
#include "convert/CommonTableConverter.h"
#include "convert/TableConverter.h"

#include "tests/convert/RestoreFixture.h"

#include "base/String.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <ostream>
#include <string>
#include <vector>

// The file's names apart from those of the other files compiled in one unit with it.
namespace restore_converter_test {

namespace {

using namespace restoretest;
using dumpwriter::DumpFile;
using dumpwriter::DumpRecord;

constexpr int kDecodeError = 110035;

// A 6.1 reader of the sample table. Its rows carry an identifier, a name, the answer that
// convert is to give for the row, and whether convert sets the new row's number. Answer -1
// pushes the reader's own message first; a name beginning "warn" pushes a WARNING and the
// row is converted all the same.
struct OldSample_proxy {
    static constexpr int kLeaveNumber = 0;

    static void describe(DatabaseObject& row) {
        row.addOBIDColumn("c_id");
        row.addStringColumn("c_oldname");
        row.addIntColumn("c_answer");
        row.addIntColumn("c_number");
        row.addIntColumn("c_setnumber");
    }
    static int convert(const DatabaseObject& oldRow, DatabaseObject& newRow) {
        ++calls;
        const int answer = oldRow.getInt("c_answer");
        const String name = oldRow.getString("c_oldname");
        if (answer == CommonTableConverter::kConversionFailed) {
            ExceptionHandler::instance().add(ERROR, String("reader failed on ") + name);
            return answer;
        }
        if (std::string(name.chars()).rfind("warn", 0) == 0) {
            ExceptionHandler::instance().add(WARNING, String("reader warns about ") + name);
        }
        newRow.set("c_id", oldRow.getOBID("c_id"));
        newRow.set("c_name", String("new ") + name);
        if (oldRow.getInt("c_setnumber") != kLeaveNumber) newRow.set("c_number", oldRow.getInt("c_number"));
        return answer;
    }

    static int calls;
};
int OldSample_proxy::calls = 0;

using SampleConverter = TableConverter<OldSample_proxy, Sample_proxy>;

// One 6.1 row: key sequence and table id, name, convert's answer, number (set when given).
DumpRecord oldRow(std::uint32_t sequence, std::uint32_t tableId, const std::string& name, int answer = 0,
                  int number = 0, bool setNumber = true) {
    return DumpRecord()
        .obid(dumpedId(sequence, tableId))
        .string(name)
        .integer(answer)
        .integer(number)
        .integer(setNumber ? 1 : 0);
}

class ConverterTest : public RestoreTest {
protected:
    void SetUp() override {
        RestoreTest::SetUp();
        OldSample_proxy::calls = 0;
        createTable(sampleTableDefinition("sample0"));
    }
    // Converts inside an enclosing scope, as the driver's table pass does.
    int convertInPass(SampleConverter& converter) {
        DbTransaction pass(db());
        EXPECT_EQ(pass.status(), 0) << stackText();
        const int result = converter.convert(dumpDir());
        afterConvertClosed = committedAndClosed();
        return result;
    }

    bool afterConvertClosed = false;
};

TEST_F(ConverterTest, HeaderOnlyFileCallsNoConversionPrintsTheStackAndCommits) {
    writeDump("sample0", DumpFile());
    ExceptionHandler::instance().addLiteral(MESSAGE, "left by an earlier step");
    SampleConverter converter(0);
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    const int result = convertInPass(converter);
    const std::string output = testing::internal::GetCapturedStdout();
    const std::string errors = testing::internal::GetCapturedStderr();
    EXPECT_EQ(result, 0) << stackText();
    EXPECT_EQ(output, "Converting table sample0 ...\n");
    EXPECT_NE(errors.find("left by an earlier step"), std::string::npos) << errors;
    EXPECT_EQ(stackEntries().size(), 1u);
    EXPECT_EQ(OldSample_proxy::calls, 0);
    EXPECT_TRUE(afterConvertClosed);
    EXPECT_EQ(outsideCount("sample0"), 0);
}

TEST_F(ConverterTest, RoutesEachRowByTheTableIdInItsIdentifier) {
    createTable(sampleTableDefinition("sample7"));
    writeDump("sample0", DumpFile()
                             .record(oldRow(1, 0, "a"))
                             .record(oldRow(2, 7, "b"))
                             .record(oldRow(3, 0, "c"))
                             .record(oldRow(4, 7, "d")));
    SampleConverter converter(0);
    EXPECT_EQ(converter.tableName(), String("sample0"));
    testing::internal::CaptureStdout();
    EXPECT_EQ(convertInPass(converter), 0) << stackText();
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "Converting table sample0 ...\n");

    EXPECT_EQ(outsideRows("sample0", "c_name"), (std::vector<std::string>{"new a", "new c"}));
    EXPECT_EQ(outsideRows("sample7", "c_name"), (std::vector<std::string>{"new b", "new d"}));
    // The identifiers were read with this run's implementation id; their table ids stay.
    OBID moved = dumpedId(2, 7);
    moved.implemId = kRunImplemId;
    EXPECT_EQ(outsideRows("sample7", "c_id").at(0), moved.asString().chars());
    EXPECT_EQ(converter.tableId(), 7);
    EXPECT_EQ(converter.tableName(), String("sample7"));
    EXPECT_EQ(converter.dumpName(), String("sample0"));
}

TEST_F(ConverterTest, FailedInsertNamesTheTableOfTheRow) {
    // No table sample7 exists.
    writeDump("sample0", DumpFile().record(oldRow(1, 0, "a")).record(oldRow(2, 7, "b")));
    SampleConverter converter(0);
    EXPECT_EQ(convertInPass(converter), -1);
    const std::vector<StackEntry> stack = stackEntries();
    ASSERT_FALSE(stack.empty());
    EXPECT_EQ(stack.back().number, 195011) << stackText();
    EXPECT_NE(stack.back().text.find("'sample7'"), std::string::npos) << stack.back().text;
    EXPECT_EQ(outsideCount("sample0"), 0);
}

struct SkipCase {
    int rows;              // every second row, starting with the first, is skipped
    std::vector<int> commits;
};

std::ostream& operator<<(std::ostream& out, const SkipCase& c) { return out << c.rows << " rows"; }

class SkippedRowsTest : public ConverterTest, public testing::WithParamInterface<SkipCase> {};

TEST_P(SkippedRowsTest, SkippedRowsAreNotInsertedAndDoNotCountTowardsACommit) {
    DumpFile file;
    for (int n = 1; n <= GetParam().rows; ++n) {
        const int answer = n % 2 == 1 ? CommonTableConverter::kSkipRow : 0;
        file.record(oldRow(static_cast<std::uint32_t>(n), 0, "r" + std::to_string(n), answer, n));
    }
    writeDump("sample0", file);
    SampleConverter converter(0);
    EXPECT_EQ(convertInPass(converter), 0) << stackText();
    EXPECT_EQ(OldSample_proxy::calls, GetParam().rows);
    EXPECT_EQ(watcher->commits, GetParam().commits);
    EXPECT_EQ(outsideCount("sample0"), GetParam().rows / 2);
    EXPECT_EQ(outsideRows("sample0", "c_number").at(0), "2");
}

INSTANTIATE_TEST_SUITE_P(Rows, SkippedRowsTest,
                         testing::Values(SkipCase{2000, {1000}}, SkipCase{2060, {1026, 1030}}));

TEST_F(ConverterTest, AnyAnswerButFailureAndSkipInsertsTheRow) {
    writeDump("sample0", DumpFile().record(oldRow(1, 0, "one", 1)).record(oldRow(2, 0, "zero", 0)).record(
                             oldRow(3, 0, "seven", 7)));
    SampleConverter converter(0);
    EXPECT_EQ(convertInPass(converter), 0) << stackText();
    EXPECT_EQ(outsideRows("sample0", "c_name"), (std::vector<std::string>{"new one", "new zero", "new seven"}));
}

TEST_F(ConverterTest, ColumnLeftUnsetKeepsThePreviousRowsValue) {
    writeDump("sample0", DumpFile()
                             .record(oldRow(1, 0, "first", 0, 42, true))
                             .record(oldRow(2, 0, "second", 0, 0, false))
                             .record(oldRow(3, 0, "third", 0, 5, true)));
    SampleConverter converter(0);
    EXPECT_EQ(convertInPass(converter), 0) << stackText();
    EXPECT_EQ(outsideRows("sample0", "c_name, c_number"),
              (std::vector<std::string>{"new first|42", "new second|42", "new third|5"}));
}

TEST_F(ConverterTest, FailedConversionStopsTheTableWithTheDumpName) {
    createTable(sampleTableDefinition("sample7"));
    writeDump("sample0", DumpFile()
                             .record(oldRow(1, 7, "a"))
                             .record(oldRow(2, 7, "b"))
                             .record(oldRow(3, 7, "bad", CommonTableConverter::kConversionFailed))
                             .record(oldRow(4, 7, "never")));
    SampleConverter converter(0);
    testing::internal::CaptureStderr();
    EXPECT_EQ(convertInPass(converter), -1);
    const std::string errors = testing::internal::GetCapturedStderr();
    const std::vector<StackEntry> stack = stackEntries();
    ASSERT_EQ(stack.size(), 2u) << stackText();
    EXPECT_EQ(stack[0].text, "reader failed on bad");
    EXPECT_EQ(stack[1].severity, ERROR);
    EXPECT_EQ(stack[1].number, 195024);
    EXPECT_NE(stack[1].text.find("sample0"), std::string::npos) << stack[1].text;
    // The stack is printed only after a table read without error.
    EXPECT_EQ(errors.find("reader failed"), std::string::npos) << errors;
    EXPECT_EQ(OldSample_proxy::calls, 3);
    EXPECT_EQ(outsideCount("sample7"), 0);
}

TEST_F(ConverterTest, ConversionMessagesArePrintedAndStayOnTheStack) {
    writeDump("sample0", DumpFile().record(oldRow(1, 0, "plain")).record(oldRow(2, 0, "warn me")));
    SampleConverter converter(0);
    testing::internal::CaptureStderr();
    {
        DbTransaction pass(db());
        EXPECT_EQ(converter.convert(dumpDir()), 0) << stackText();
    }
    const std::string errors = testing::internal::GetCapturedStderr();
    EXPECT_NE(errors.find("reader warns about warn me"), std::string::npos) << errors;
    ASSERT_EQ(stackEntries().size(), 1u) << stackText();
    EXPECT_EQ(stackEntries()[0].severity, WARNING);
    // The table's own commit keeps its rows although the enclosing scope ends with the
    // warning on the stack.
    EXPECT_EQ(outsideCount("sample0"), 2);
}

TEST_F(ConverterTest, FileEndingInsideARecordIsAReadFailure) {
    DumpFile file = DumpFile().record(oldRow(1, 0, "a")).record(oldRow(2, 0, "b"));
    ASSERT_TRUE(DumpFile::empty().raw(file.cut(file.size() - 6)).writeTo(dir.file("sample0.tbl")));
    SampleConverter converter(0);
    EXPECT_EQ(convertInPass(converter), -1);
    EXPECT_EQ(stackNumbers(), (std::vector<int>{kDecodeError, 195010})) << stackText();
    EXPECT_EQ(OldSample_proxy::calls, 1);
    EXPECT_EQ(outsideCount("sample0"), 0);
}

TEST_F(ConverterTest, RowRecordLongerThanTheOldLayoutIsAReadFailure) {
    writeDump("sample0", DumpFile().record(oldRow(1, 0, "a")).record(oldRow(2, 0, "b").string("surplus")));
    SampleConverter converter(0);
    EXPECT_EQ(convertInPass(converter), -1);
    EXPECT_EQ(stackNumbers(), (std::vector<int>{kDecodeError, 195010})) << stackText();
    EXPECT_EQ(OldSample_proxy::calls, 1);
    EXPECT_EQ(outsideCount("sample0"), 0);
}

TEST_F(ConverterTest, MissingFileIsNamedByTheDumpName) {
    SampleConverter converter(3);
    EXPECT_EQ(converter.convert(dumpDir()), -1);
    const std::vector<StackEntry> stack = stackEntries();
    ASSERT_EQ(stack.size(), 2u) << stackText();
    EXPECT_EQ(stack[0].number, 195007);
    EXPECT_NE(stack[0].text.find(dir.file("sample3.tbl")), std::string::npos) << stack[0].text;
    EXPECT_EQ(stack[1].severity, SYSERR);
    EXPECT_EQ(watcher->clientCalls, 0);
}

TEST(ConverterWrongTagTest, EndsTheProcessWithStatus1BeforeAnyConversion) {
    testsupport::TempDir dir;
    ASSERT_TRUE(DumpFile("Vexlar-4.0/1").record(oldRow(1, 0, "a")).writeTo(dir.file("sample0.tbl")));
    ExceptionHandler::instance().clear();
    OldSample_proxy::calls = 0;
    SampleConverter converter(0);
    EXPECT_EXIT(
        {
            converter.convert(String(dir.path().c_str()));
            // Not reached when the tag stops the process; a conversion call would show here.
            std::fprintf(stderr, "calls %d\n", OldSample_proxy::calls);
            std::exit(0);
        },
        testing::ExitedWithCode(1), "FATAL \\[195013\\]: [^\n]*'Vexlar-4\\.0/1'[^\n]*\nWARNING \\[195014\\]");
}

}  // namespace

}  // namespace restore_converter_test
