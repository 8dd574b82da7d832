// Tests of the writer of 6.1 edit histories (support/HistoryWriter.h): every edit of the
// histories it writes reads back through the edit-history program, by number and by name, and
// the program's check accepts them.
#include "support/HistoryWriter.h"

#include "tests/convert/FscTestRun.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

// The file's names apart from those of the other files compiled in one unit with it.
namespace history_writer_test {

namespace {

using fsctest::errorMessages;
using fsctest::FscTest;
using historywriter::EditHistory;
using testsupport::TempDir;

struct Edit {
    std::string text;
    std::string name;
};

struct HistoryCase {
    const char* what;
    std::vector<Edit> edits;
};

class HistoryWriterTest : public FscTest, public ::testing::WithParamInterface<HistoryCase> {
protected:
    // Puts the module name "m" first and the storage directory with "-v 0" last around the given
    // options, so a test names just what it asks of the program. The result is fscMain's, and 0
    // counts as success here.
    int run(std::vector<std::string> arguments) {
        arguments.insert(arguments.begin(), "m");
        arguments.insert(arguments.end(), {"-p", store_.path(), "-v", "0"});
        return fsctest::runArguments(arguments);
    }

    // The text of edit spec of "m", or "<failed>".
    std::string extracted(const std::string& spec) {
        // The target is removed before each extraction, so text left by an earlier one cannot pass
        // for this edit's.
        const std::string target = work_.file("out");
        ::unlink(target.c_str());
        // The marker keeps a failed run apart from an edit that is empty, which reads back as "".
        if (run({"-e", spec, "-o", target}) != 0) return "<failed>";
        return TempDir::read(target);
    }

    TempDir store_;
    TempDir work_;
};

TEST_P(HistoryWriterTest, EveryEditReadsBackByNumberAndByName) {
    EditHistory history;
    for (const Edit& edit : GetParam().edits) history.edit(edit.text, edit.name);
    // Without the files in the store every later expectation would fail for the same reason, so
    // the test stops here.
    ASSERT_TRUE(history.writeTo(store_.path(), "m"));
    EXPECT_EQ(run({"-check"}), 0) << ::testing::PrintToString(errorMessages());
    for (std::size_t i = 0; i < GetParam().edits.size(); ++i) {
        const Edit& edit = GetParam().edits[i];
        std::string expected;
        // The expected text is joined from the writer's own lines, not taken from edit.text, so
        // "no end", which lacks a final line end, is compared as the writer divides it.
        for (const std::string& line : historywriter::linesOf(edit.text)) expected += line;
        // Edits are numbered from 1 in the order they were added, so index 0 is asked for as "1".
        EXPECT_EQ(extracted(std::to_string(i + 1)), expected) << "edit " << i + 1;
        if (!edit.name.empty()) {
            EXPECT_EQ(extracted(edit.name), expected) << edit.name;
        }
    }
}

// The what strings become parts of the test names, so each must be unique and made of characters
// GoogleTest accepts there.
INSTANTIATE_TEST_SUITE_P(
    Histories, HistoryWriterTest,
    ::testing::Values(
        HistoryCase{"OneEdit", {{"only\nline\n", "vone"}}},
        HistoryCase{"CreatedEmptyThenUpdated", {{"", ""}, {"first\n", "va1"}, {"second\nthird\n", "va2"}}},
        HistoryCase{"EqualNeighbours", {{"same\n", "vx"}, {"same\n", "vy"}, {"other\n", "vz"}}},
        HistoryCase{"EmptyLatest", {{"full\ntext\n", "vfull"}, {"", "vnone"}}},
        HistoryCase{"BlankLinesAndNoFinalLineEnd", {{"\n\nspaced  \n", "vb"}, {"no end", "ve"}}},
        HistoryCase{"UnnamedMiddle", {{"a\n", "vfirst"}, {"b\n", ""}, {"c\n", "vlast"}}}),
    [](const ::testing::TestParamInfo<HistoryCase>& info) { return std::string(info.param.what); });

TEST(HistoryWriterLayout, TheHeaderNamesThePositionTableAndTheEndLineItsOwnOffset) {
    EditHistory history;
    history.edit("a\n", "va").edit("b\n", "vb");
    const std::string identification = std::string("R tester   ") + historywriter::kDate + "\n";
    // Edit 1's text "a" stands in the history as a T line, while the latest edit has no T line:
    // its text "b" is found in the source bytes, below "B 2".
    const std::string first = "B 1\n" + identification + "C 1 1 1\nT a\nE 1 1 1\n";
    const std::string latest = "B 2\n" + identification + "F 0\nE 2 0 0\n";
    // Edit 1 starts right after the 36-byte header and edit 2 follows it at 36 + first.size(). The
    // table begins where edit 2 ends, and that offset goes into the header.
    const std::size_t table = 36 + first.size() + latest.size();
    const std::string positions =
        "P 2 " + std::to_string(36 + first.size()) + " vb\nP 1 36 va\n";
    char header[40];
    std::snprintf(header, sizeof header, "H 000001 000002 000000 %012zu\n", table);
    EXPECT_EQ(history.historyBytes(),
              header + first + latest + positions + "Z " + std::to_string(table + positions.size()) + "\n");
    EXPECT_EQ(history.sourceBytes(), "B 2\nb\n");
}

// With no edits even the header and the Z line are absent.
TEST(HistoryWriterLayout, NoEditsWriteNothing) {
    EXPECT_EQ(EditHistory().historyBytes(), "");
    EXPECT_EQ(EditHistory().sourceBytes(), "");
}

}  // namespace

}  // namespace history_writer_test
