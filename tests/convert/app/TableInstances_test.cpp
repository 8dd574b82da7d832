// The table instances of the passes against a real database file: the restored steps of the
// project pass and of the first corporate pass in their order, each with its base name, and
// each restoring a dump file written by the test dump writer into its table with the table
// suffixes 0, 7 and 12, every column read back by a second connection; the list tables in the
// one list layout; the project pass's restored steps as one pass over the tables "proj_create"
// makes; and the base names of the classes the converted steps fill.
#include "convert/app/CorporateTablePasses.h"
#include "convert/app/ProjectTablePass.h"

#include "tests/convert/RestoreFixture.h"
#include "tests/convert/app/PassTables.h"
#include "tests/convert/app/SampleRows.h"
#include "tests/repository/corporate/RowLayout.h"
#include "tests/repository/project/ProjectScript.h"
#include "tests/support/DescribedRow.h"

#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

// The file's names apart from those of the other files compiled in one unit with it.
namespace table_instances_test {

namespace {

using namespace restoretest;
using corporatetest::layout;
using dumpwriter::DumpFile;
using dumpwriter::DumpRecord;

using passtest::Describe;
using passtest::kCorporateRestoredTables;
using passtest::kProjectRestoredTables;
using passtest::listColumns;
using passtest::PassTable;
using sampletest::SampleRow;

constexpr int kProjectRestoredSteps = 54;
constexpr int kCorporateRestoredSteps = 4;
constexpr int kCorporateConvertedSteps = 5;
constexpr int kProjectConvertedSteps = 13;

SampleRow sampleRow(Describe describe, std::uint32_t tableId) {
    return sampletest::sampleRow(describe, tableId, kDumpImplemId, kRunImplemId);
}

void expectStepsInOrder(const TableSteps& steps, const std::vector<PassTable>& tables,
                        TableStepKind kind = TableStepKind::restored) {
    ASSERT_EQ(steps.size(), tables.size());
    for (std::size_t i = 0; i < steps.size(); ++i) {
        EXPECT_STREQ(steps[i].baseName, tables[i].baseName) << "step " << i + 1;
        EXPECT_EQ(steps[i].kind, kind) << tables[i].baseName;
        if (tables[i].list) {
            EXPECT_EQ(layout(tables[i].describe), layout(&listColumns)) << tables[i].baseName;
        }
    }
}

TEST(RestoredTableSteps, TheProjectPassRestoresItsTablesInItsOrder) {
    ASSERT_EQ(static_cast<int>(kProjectRestoredTables.size()), kProjectRestoredSteps);
    expectStepsInOrder(projectRestoredTableSteps(), kProjectRestoredTables);
}

TEST(RestoredTableSteps, TheFirstCorporatePassRestoresItsFourTablesInItsOrder) {
    ASSERT_EQ(static_cast<int>(kCorporateRestoredTables.size()), kCorporateRestoredSteps);
    expectStepsInOrder(corporateRestoredTableSteps(), kCorporateRestoredTables);
}

TEST(ConvertedTableSteps, TheFirstCorporatePassConvertsItsFiveTablesThenRestoresItsFour) {
    expectStepsInOrder(corporateConvertedTableSteps(), passtest::kCorporateConvertedTables, TableStepKind::converted);
    const TableSteps& steps = firstCorporatePassSteps();
    ASSERT_EQ(steps.size(), corporateConvertedTableSteps().size() + corporateRestoredTableSteps().size());
    ASSERT_EQ(static_cast<int>(passtest::kCorporateConvertedTables.size()), kCorporateConvertedSteps);
    const auto split = steps.begin() + kCorporateConvertedSteps;
    const TableSteps converted(steps.begin(), split), restored(split, steps.end());
    expectStepsInOrder(converted, passtest::kCorporateConvertedTables, TableStepKind::converted);
    expectStepsInOrder(restored, kCorporateRestoredTables);
}

TEST(ConvertedTableSteps, TheFinalCorporatePassConvertsItsEightTablesThenFixesTheRoleRights) {
    const TableSteps& steps = finalCorporatePassSteps();
    ASSERT_EQ(steps.size(), passtest::kCorporateFinalTables.size() + 1);
    expectStepsInOrder(TableSteps(steps.begin(), steps.end() - 1), passtest::kCorporateFinalTables,
                       TableStepKind::converted);
    EXPECT_EQ(steps.back().kind, TableStepKind::fixUp);
    EXPECT_EQ(steps.back().baseName, nullptr);
}

TEST(ConvertedTableSteps, TheProjectPassRestoresItsTablesThenConvertsThirteen) {
    ASSERT_EQ(static_cast<int>(passtest::kProjectConvertedTables.size()), kProjectConvertedSteps);
    expectStepsInOrder(projectConvertedTableSteps(), passtest::kProjectConvertedTables, TableStepKind::converted);
    const TableSteps& steps = projectPassSteps();
    ASSERT_EQ(steps.size(), projectRestoredTableSteps().size() + projectConvertedTableSteps().size());
    const auto split = steps.begin() + kProjectRestoredSteps;
    expectStepsInOrder(TableSteps(steps.begin(), split), kProjectRestoredTables);
    expectStepsInOrder(TableSteps(split, steps.end()), passtest::kProjectConvertedTables, TableStepKind::converted);
}

// The classes whose tables the passes convert name their tables too.
TEST(RestoredTableSteps, TheConvertedTablesClassesNameTheirTables) {
    const struct {
        const char* baseName;
        const char* expected;
    } classes[] = {
        {User_proxy::tableBaseName(), "user"},
        {ControlledClass_proxy::tableBaseName(), "controlc"},
        {Corporate_proxy::tableBaseName(), "corporate"},
        {Project_proxy::tableBaseName(), "project"},
        {CorporateGroup_proxy::tableBaseName(), "crpgrp"},
        {CustomFileList_proxy::tableBaseName(), "customfl"},
        {CustomFileVersionList_proxy::tableBaseName(), "customfvl"},
        {LevelCustomFileLink_proxy::tableBaseName(), "lvlcflink"},
        {LevelCustomFileLinkList_proxy::tableBaseName(), "lvlcflinkl"},
        {RoleRight_proxy::tableBaseName(), "roleright"},
        {PropertyValue_proxy::tableBaseName(), "propval"},
        {CustomFile_proxy::tableBaseName(), "customf"},
        {CustomFileVersion_proxy::tableBaseName(), "customfv"},
        {Phase_proxy::tableBaseName(), "phase"},
        {PhaseVersion_proxy::tableBaseName(), "phasev"},
        {GroupVersion_proxy::tableBaseName(), "groupv"},
        {Config_proxy::tableBaseName(), "config"},
        {ConfigVersion_proxy::tableBaseName(), "configv"},
        {SystemVersion_proxy::tableBaseName(), "systemv"},
        {FileVersion_proxy::tableBaseName(), "filev"},
        {SavedGroupVersion_proxy::tableBaseName(), "svdgrpv"},
        {WorkItem_proxy::tableBaseName(), "wrkitem"},
        {PropertyItemRef_proxy::tableBaseName(), "propitr"},
    };
    for (const auto& c : classes) EXPECT_STREQ(c.baseName, c.expected);
}

struct SuffixCase {
    const char* pass;
    const TableSteps& (*steps)();
    const std::vector<PassTable>* tables;
    int suffix;
};

std::ostream& operator<<(std::ostream& out, const SuffixCase& c) { return out << c.pass << " " << c.suffix; }

class RestoredTableTest : public RestoreTest, public testing::WithParamInterface<SuffixCase> {};

// Every step alone: the dump file of its base name and the suffix fills the table of that name,
// every column as dumped; the identifiers take this run's implementation id.
TEST_P(RestoredTableTest, EachStepRestoresItsTableWithTheSuffix) {
    const SuffixCase& c = GetParam();
    const TableSteps& steps = c.steps();
    ASSERT_EQ(steps.size(), c.tables->size());
    for (std::size_t i = 0; i < steps.size(); ++i) {
        const PassTable& table = (*c.tables)[i];
        const std::string name = table.baseName + std::to_string(c.suffix);
        watcher->watched = name;
        createTable(testsupport::DescribedRow::createTable(name, table.describe));
        const SampleRow first = sampleRow(table.describe, static_cast<std::uint32_t>(c.suffix));
        writeDump(name, DumpFile().record(first.record));

        testing::internal::CaptureStdout();
        EXPECT_EQ(runTablePass({steps[i]}, dumpDir(), c.suffix), 0) << name << "\n" << stackText();
        EXPECT_EQ(testing::internal::GetCapturedStdout(), "Restoring table " + name + " ...\n");
        EXPECT_EQ(outsideRows(name, first.selectList), std::vector<std::string>{first.expected}) << name;
        EXPECT_TRUE(stackEntries().empty()) << name << "\n" << stackText();
        ExceptionHandler::instance().clear();
    }
}

const SuffixCase kSuffixCases[] = {
    {"project", &projectRestoredTableSteps, &kProjectRestoredTables, 0},
    {"project", &projectRestoredTableSteps, &kProjectRestoredTables, 7},
    {"project", &projectRestoredTableSteps, &kProjectRestoredTables, 12},
    {"corporate", &corporateRestoredTableSteps, &kCorporateRestoredTables, 0},
    {"corporate", &corporateRestoredTableSteps, &kCorporateRestoredTables, 7},
    {"corporate", &corporateRestoredTableSteps, &kCorporateRestoredTables, 12},
};

INSTANTIATE_TEST_SUITE_P(Suffixes, RestoredTableTest, testing::ValuesIn(kSuffixCases));

// The project pass's restored steps as one pass over the tables "proj_create" makes for table
// id 7, each table's dump file holding one row.
class RestoredProjectPassTest : public RestoreTest {
protected:
    static constexpr int kTableId = 7;

    void SetUp() override {
        RestoreTest::SetUp();
        watcher->watched = "sqlite_master";
        {
            DbTransaction scope(db());
            ASSERT_EQ(projecttest::runProjectScript("proj_create", kTableId, kDatabaseName), 0) << stackText();
            ASSERT_EQ(scope.commit(0), 0) << stackText();
        }
        for (const PassTable& table : kProjectRestoredTables) {
            writeDump(nameOf(table), DumpFile().record(sampleRow(table.describe, kTableId).record));
        }
    }

    static std::string nameOf(const PassTable& table) { return table.baseName + std::to_string(kTableId); }

    // Runs the restored steps as one pass, with the messenger's output captured.
    int runPass() {
        testing::internal::CaptureStdout();
        const int result = runTablePass(projectRestoredTableSteps(), dumpDir(), kTableId);
        output = testing::internal::GetCapturedStdout();
        return result;
    }

    // The first count tables hold their row, the others none.
    void expectFilled(std::size_t count) {
        for (std::size_t i = 0; i < kProjectRestoredTables.size(); ++i) {
            EXPECT_EQ(outsideCount(nameOf(kProjectRestoredTables[i])), i < count ? 1 : 0) << "step " << i + 1;
        }
    }

    std::string output;
};

TEST_F(RestoredProjectPassTest, FillsEveryTableOfTheTableIdInTheOrderOfThePass) {
    EXPECT_EQ(runPass(), 0) << stackText();
    std::string expected;
    for (const PassTable& table : kProjectRestoredTables) expected += "Restoring table " + nameOf(table) + " ...\n";
    EXPECT_EQ(output, expected);
    expectFilled(kProjectRestoredTables.size());
    EXPECT_TRUE(stackEntries().empty()) << stackText();
}

TEST_F(RestoredProjectPassTest, WithoutTheFirstDumpFileNoTableIsFilled) {
    ASSERT_EQ(::unlink(dir.file("cell7.tbl").c_str()), 0);
    EXPECT_EQ(runPass(), -1);
    EXPECT_EQ(output, "Restoring table cell7 ...\n");
    ASSERT_FALSE(stackEntries().empty());
    EXPECT_EQ(stackEntries().front().number, 195007) << stackText();
    expectFilled(0);
}

TEST_F(RestoredProjectPassTest, AFailingStepKeepsTheTablesOfTheStepsBefore) {
    // Step 30, "lvlcflink", has no dump file.
    constexpr std::size_t kFailingStep = 30;
    ASSERT_STREQ(kProjectRestoredTables[kFailingStep - 1].baseName, "lvlcflink");
    ASSERT_EQ(::unlink(dir.file("lvlcflink7.tbl").c_str()), 0);
    EXPECT_EQ(runPass(), -1);
    expectFilled(kFailingStep - 1);
}

}  // namespace

}  // namespace table_instances_test
