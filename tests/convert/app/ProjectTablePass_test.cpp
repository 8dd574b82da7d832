// The project table pass against a real database file whose tables the installation's
// "proj_create" made for table id 7, with one dumped row per table from the test dump writer
// (in the 6.1 layout of its reader for a converted table): the pass restores and converts
// every table of the table id in its order, a project without the dump file of its first
// table gets no table filled, and a failure at the first conversion keeps every restored table.
#include "convert/app/ProjectTablePass.h"

#include "tests/convert/app/ConverterCases.h"
#include "tests/convert/app/PassTables.h"
#include "tests/convert/app/ReaderFixture.h"
#include "tests/convert/app/SampleRows.h"
#include "tests/repository/project/ProjectScript.h"

#include <unistd.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using namespace readertest;
using convertertest::ConverterCase;
using convertertest::converterCaseOf;
using dumpwriter::DumpFile;
using sampletest::Describe;

constexpr int kTableId = 7;

class ProjectPassTest : public ReaderTest {
protected:
    void SetUp() override {
        ReaderTest::SetUp();
        run("COMMIT WORK");
        {
            DbTransaction scope(theDatabase());
            ASSERT_EQ(projecttest::runProjectScript("proj_create", kTableId, coretest::kDatabaseName), 0)
                << raisedText();
            ASSERT_EQ(scope.commit(0), 0) << raisedText();
        }
        const TableSteps& steps = projectPassSteps();
        ASSERT_EQ(steps.size(), passtest::kProjectRestoredTables.size() + projectConvertedTableSteps().size());
        for (std::size_t i = 0; i < steps.size(); ++i) {
            const std::string name = std::string(steps[i].baseName) + std::to_string(kTableId);
            tables.push_back(name);
            writeDump(name, DumpFile().record(sampletest::sampleRow(oldColumns(i), kTableId, kDumpImplemId, kRunImplemId)
                                                  .record));
        }
        run("COMMIT WORK");
    }

    // The columns the dump of step i holds: the class's for a restored table, the reader's for
    // a converted one (whose helper tables are made here).
    Describe oldColumns(std::size_t i) {
        const TableStep& step = projectPassSteps()[i];
        if (step.kind == TableStepKind::restored) return passtest::kProjectRestoredTables[i].describe;
        const ConverterCase* converter = converterCaseOf(step.baseName);
        EXPECT_NE(converter, nullptr) << step.baseName;
        if (converter == nullptr) return passtest::kProjectRestoredTables[0].describe;
        for (const convertertest::HelperTable& helper : converter->helpers) {
            if (single(std::string("SELECT COUNT(*) FROM sqlite_master WHERE name = '") + helper.name + "'") == "0") {
                createTable(helper.name, helper.describe);
            }
        }
        return converter->describeOld;
    }

    // Runs the pass with the messenger's output captured.
    int runPass() {
        testing::internal::CaptureStdout();
        const int result = restoreProjectTables(String(dumpDir().c_str()), kTableId);
        output = testing::internal::GetCapturedStdout();
        return result;
    }

    // The first count tables of the pass hold their row, the others none.
    void expectFilled(std::size_t count) {
        for (std::size_t i = 0; i < tables.size(); ++i) {
            EXPECT_EQ(single("SELECT COUNT(*) FROM " + tables[i]), i < count ? "1" : "0") << "step " << i + 1;
        }
    }

    std::vector<std::string> tables;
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
    ASSERT_EQ(::unlink(dir.file("cell7.tbl").c_str()), 0);
    EXPECT_EQ(runPass(), -1);
    EXPECT_EQ(output, "Restoring table cell7 ...\n");
    expectFilled(0);
}

TEST_F(ProjectPassTest, AFailureAtTheFirstConversionKeepsEveryRestoredTable) {
    const std::size_t restored = passtest::kProjectRestoredTables.size();
    ASSERT_EQ(tables[restored], "phase7");
    ASSERT_EQ(::unlink(dir.file("phase7.tbl").c_str()), 0);
    EXPECT_EQ(runPass(), -1);
    ASSERT_FALSE(raised().empty());
    EXPECT_EQ(raised().front().number, 195007) << raisedText();
    expectFilled(restored);
}

}  // namespace
