// The sample 6.1 repository converted from end to end by the program stratmig
// (tests/convert/app/StratmigRun.h runs it): a complete run, given the directory with a
// trailing separator, leaves every table, stored version and working file as a complete
// conversion must and deletes exactly the replaced 6.1 histories; a run that fails on the
// first stored version changes no file of the 6.1 tree, and the runs after it take its server
// definition over.
#include "tests/convert/app/StratmigRun.h"

#include "support/SampleTables.h"
#include "tests/convert/app/PassTables.h"
#include "tests/support/DirectoryTree.h"

#include <string>
#include <vector>

// The file's names apart from those of the other files compiled in one unit with it.
namespace stratmig_conversion_test {

namespace {

using namespace stratmigtest;

// The rows a complete conversion of the sample leaves in the tables the readers fill or that
// rows are moved into; the other restored tables of project one hold their dumped rows. The
// corporate gains the process's user, its own role and two links (to that role and to
// "SuperUser").
struct TableCount {
    const char* table;
    int rows;
};
const TableCount kConvertedCounts[] = {
    {"user0", 3},       {"usrolink0", 3},  {"role0", 3},       {"controlc0", 13},  {"corporate0", 1},
    {"modell0", 1},     {"project0", 2},   {"projectl0", 1},   {"crpgrp0", 1},     {"crpgrpv0", 1},
    {"propval0", 2},    {"customf0", 1},   {"customfl0", 1},   {"customfv0", 2},   {"customfvl0", 1},
    {"lvlcflink0", 1},  {"lvlcflinkl0", 1}, {"roleright0", 7}, {"customfl1", 4},   {"customfvl1", 2},
    {"lvlcflink1", 2},  {"lvlcflinkl1", 4}, {"customf1", 2},   {"customfv1", 3},   {"roleright1", 4},
    {"propval1", 9},    {"wrkitem1", 2},   {"propitr1", 1},    {"filev1", 7},      {"configl2", 1},
    {"phasel2", 1},     {"customfl2", 1},  {"lvlcflinkl2", 1}, {"customf2", 0},    {"roleright2", 0},
};

bool counted(const std::string& table) {
    for (const TableCount& count : kConvertedCounts) {
        if (table == count.table) return true;
    }
    return false;
}

TEST_F(StratmigTest, ConvertsTheSampleGivenWithATrailingSeparator) {
    const SampleManifest manifest = writeSample();
    const ProgramResult run = convert("converted", repository() + "/");
    ASSERT_EQ(run.status, 0) << run.output << run.errors;

    // The console: banners, one empty line per project, the progress on standard error.
    EXPECT_EQ(run.output.rfind("\nStratmig V7.1.1-F\t", 0), 0u) << run.output;
    EXPECT_TRUE(endsWithEndBanner(run.output)) << run.output;
    EXPECT_EQ(emptyLines(run.output), kBannerEmptyLines + 2) << run.output;
    for (const char* line : {"Converting projects ...", "Converting project 'A_b'", "Converting project 'Plain'",
                             kSuccessLine}) {
        EXPECT_TRUE(hasLine(run.errors, line)) << line << "\n" << run.errors;
    }
    EXPECT_EQ(removedFiles(run.errors), manifest.obsoleteFiles) << run.errors;

    // The database: the release, the model list, the moved and converted rows.
    for (const TableCount& count : kConvertedCounts) {
        EXPECT_EQ(rows("converted", count.table), count.rows) << count.table;
    }
    const sample::TableRows projectOne = sample::projectOneRows(SampleOptions());
    for (const passtest::PassTable& table : passtest::kProjectRestoredTables) {
        if (counted(table.baseName + std::string("1"))) continue;
        const auto dumped = projectOne.find(table.baseName);
        EXPECT_EQ(rows("converted", table.baseName + std::string("1")),
                  dumped == projectOne.end() ? 0 : static_cast<int>(dumped->second.size()))
            << table.baseName;
    }
    EXPECT_EQ(sql("converted", "SELECT c_release FROM corporate0"), "QZ-7.1.1\n");
    EXPECT_EQ(sql("converted", "SELECT count(*) FROM corporate0 WHERE c_modell IN (SELECT c_id FROM modell0)"),
              "1\n");
    EXPECT_EQ(sql("converted", "SELECT c_name, c_tableid FROM project0 ORDER BY c_tableid"), "A_b|1\nPlain|2\n");
    EXPECT_EQ(sql("converted", "SELECT c_creator FROM customfv0 ORDER BY c_creator"), "alice\nbob\n");
    // Renamed on the way: names with '/', the phase type, a property moved to its work item.
    EXPECT_EQ(sql("converted", "SELECT c_name, c_type FROM phase1"), "Analysis_Design|OO-A\n");
    EXPECT_EQ(sql("converted", "SELECT c_name FROM config1"), "Release_1\n");
    EXPECT_EQ(sql("converted", "SELECT c_name, c_value_s FROM propval0 WHERE c_name LIKE 'attrib%'"),
              "attrib_visibility|protected\n");
    EXPECT_EQ(sql("converted", "SELECT c_creator FROM filev1 ORDER BY c_creator"),
              "\nalice\nalice\nalice\nbob\nbob\nbob\n");
    EXPECT_EQ(sql("converted", "SELECT count(*) FROM roleright0 r, role0 o WHERE r.c_role = o.c_id AND "
                               "o.c_name = 'SuperUser' AND r.c_type = 1 AND r.c_allowed = 1 AND r.c_prohibited = 0 "
                               "AND (r.c_object IN (SELECT c_id FROM modell0) OR r.c_object IN "
                               "(SELECT c_id FROM controlc0 WHERE c_name IN ('Model', 'ModelList')))"),
              "3\n");

    // The files: every stored version converted, "phases" rewritten, the histories gone.
    for (const sample::StoredVersion& version : manifest.storedVersions) {
        EXPECT_EQ(storedBytes(version), version.converted) << version.historyDir << "/" << version.history;
    }
    for (const sample::WorkingFile& file : manifest.workingFiles) {
        EXPECT_EQ(testsupport::TempDir::read(file.path), file.converted) << file.path;
    }
    for (const std::string& path : manifest.obsoleteFiles) EXPECT_FALSE(fs::exists(path)) << path;
    for (const std::string& path : manifest.dumpFiles) EXPECT_TRUE(fs::exists(path)) << path;

    // The definition made here: acknowledged, under the directory's own name, its id in the rows.
    ServerRecord record;
    ASSERT_TRUE(definition(record));
    EXPECT_EQ(record.implemId(), corporateImplemId("converted"));
    EXPECT_NE(record.implemId(), 0u);
}

TEST_F(StratmigTest, AFailedRunChangesNoFileAndTheNextRunsTakeItsDefinitionOver) {
    SampleOptions damaged;
    damaged.damagedSystemItems = true;
    writeSample(damaged);
    const auto before = testsupport::treeOf(repository());
    const ProgramResult failed = convert("first", repository());
    EXPECT_EQ(failed.status, 1) << failed.output << failed.errors;
    EXPECT_TRUE(endsWithEndBanner(failed.output, "Error converting project tables.")) << failed.output;
    EXPECT_FALSE(hasLine(failed.errors, kSuccessLine));
    EXPECT_TRUE(testsupport::treeOf(repository()) == before) << "the 6.1 tree changed";
    ServerRecord made;
    ASSERT_TRUE(definition(made));
    EXPECT_TRUE(namesDatabase(made, "first")) << made.cmdln();

    // Failing again with another database: the definition is taken over and left as it was.
    const ProgramResult again = convert("again", repository());
    EXPECT_EQ(again.status, 1) << again.output << again.errors;
    ServerRecord kept;
    ASSERT_TRUE(definition(kept));
    EXPECT_EQ(kept.implemId(), made.implemId());
    EXPECT_TRUE(namesDatabase(kept, "first")) << kept.cmdln();
    EXPECT_EQ(corporateImplemId("again"), made.implemId());

    // The repaired sample under the same name: converted with the same id, and the definition
    // changed for the new database once every pass succeeded.
    fs::remove_all(repository());
    const SampleManifest manifest = writeSample();
    const ProgramResult repaired = convert("second", repository());
    ASSERT_EQ(repaired.status, 0) << repaired.output << repaired.errors;
    EXPECT_EQ(removedFiles(repaired.errors), manifest.obsoleteFiles);
    EXPECT_EQ(corporateImplemId("second"), made.implemId());
    ServerRecord changed;
    ASSERT_TRUE(definition(changed));
    EXPECT_EQ(changed.implemId(), made.implemId());
    EXPECT_TRUE(namesDatabase(changed, "second")) << changed.cmdln();
}

}  // namespace

}  // namespace stratmig_conversion_test
