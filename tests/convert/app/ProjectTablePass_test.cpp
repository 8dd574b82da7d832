// The project table pass against a real database file whose tables the installation's
// "proj_create" made for the table id 5 of the project tree (tests/convert/app/
// ProjectTreeFixture.h), with one dumped row per table from the test dump writer (in the 6.1
// layout of its reader for a converted table): the pass restores and converts every table of
// the table id in its order, reading the dump files of that suffix; a project without the dump
// file of its first table gets no table filled; and a failure at the first conversion keeps
// every restored table.
#include "convert/app/ProjectTablePass.h"

#include "tests/convert/app/ConverterCases.h"
#include "tests/convert/app/PassTables.h"

#include <unistd.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

// The file's names apart from those of the other files compiled in one unit with it.
namespace project_table_pass_test {

namespace {

using namespace readertest;
using convertertest::ConverterCase;
using convertertest::converterCaseOf;
using dumpwriter::DumpFile;

constexpr int kTableId = kTreeTable;

class ProjectPassTest : public convertertest::ConverterTreeTest {
protected:
    void SetUp() override {
        ConverterTreeTest::SetUp();
        const TableSteps& steps = projectPassSteps();
        ASSERT_EQ(steps.size(), passtest::kProjectRestoredTables.size() + projectConvertedTableSteps().size());
        for (std::size_t i = 0; i < steps.size(); ++i) {
            const std::string name = std::string(steps[i].baseName) + std::to_string(kTableId);
            const sampletest::SampleRow row = dumpedRow(i);
            tables.push_back(name);
            rowIds.push_back(row.firstId);
            writeDump(name, DumpFile().record(row.record));
        }
        run("COMMIT WORK");
    }

    // The row of step i: in the class's columns for a restored table, in the reader's, with
    // what the reader needs, for a converted one.
    sampletest::SampleRow dumpedRow(std::size_t i) {
        const TableStep& step = projectPassSteps()[i];
        if (step.kind == TableStepKind::restored) {
            return sampletest::sampleRow(passtest::kProjectRestoredTables[i].describe, kTableId, kDumpImplemId,
                                         kRunImplemId);
        }
        const ConverterCase* converter = converterCaseOf(step.baseName);
        EXPECT_NE(converter, nullptr) << step.baseName;
        if (converter == nullptr) return sampletest::SampleRow();
        return preparedRow(*converter, kTableId);
    }

    // Runs the pass with the messenger's output captured.
    int runPass() {
        testing::internal::CaptureStdout();
        const int result = restoreProjectTables(String(dumpDir().c_str()), kTableId);
        output = testing::internal::GetCapturedStdout();
        return result;
    }

    // The rows of the first count steps are in their tables, the others' not.
    void expectFilled(std::size_t count) {
        for (std::size_t i = 0; i < tables.size(); ++i) {
            EXPECT_EQ(rowsOf(tables[i], rowIds[i]), i < count ? "1" : "0") << "step " << i + 1 << " " << tables[i];
        }
    }

    std::vector<std::string> tables;
    std::vector<OBID> rowIds;
    std::string output;
};

TEST_F(ProjectPassTest, RestoresThenConvertsEveryTableOfTheTableIdInTheOrderOfThePass) {
    EXPECT_EQ(runPass(), 0) << raisedText();
    std::string expected;
    for (std::size_t i = 0; i < tables.size(); ++i) {
        const bool restored = i < passtest::kProjectRestoredTables.size();
        expected += (restored ? "Restoring table " : "Converting table ") + tables[i] + " ...\n";
    }
    EXPECT_EQ(output, expected);
    expectFilled(tables.size());
    EXPECT_EQ(DbTransaction::innermost(), nullptr);
}

TEST_F(ProjectPassTest, WithoutTheFirstDumpFileNoTableIsFilled) {
    ASSERT_EQ(::unlink(dir.file("cell5.tbl").c_str()), 0);
    EXPECT_EQ(runPass(), -1);
    EXPECT_EQ(output, "Restoring table cell5 ...\n");
    expectFilled(0);
}

TEST_F(ProjectPassTest, AFailureAtTheFirstConversionKeepsEveryRestoredTable) {
    const std::size_t restored = passtest::kProjectRestoredTables.size();
    ASSERT_EQ(tables[restored], "phase5");
    ASSERT_EQ(::unlink(dir.file("phase5.tbl").c_str()), 0);
    EXPECT_EQ(runPass(), -1);
    ASSERT_FALSE(raised().empty());
    EXPECT_EQ(raised().front().number, 195007) << raisedText();
    expectFilled(restored);
}

}  // namespace

}  // namespace project_table_pass_test
