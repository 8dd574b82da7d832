// The corporate table passes against a real database file whose tables the installation's
// "corp_create" made, with 6.1 dump files from the test dump writer: the first pass converts
// its five tables through their readers and restores four in its order, and its first failing
// table ends it with the tables before committed and none after filled; the final pass
// converts its eight tables in its order and then gives the objects the conversion created
// their rights, runs no fix-up after a failing table, and fails when the fix-up does, with its
// eight tables committed.
#include "convert/app/CorporateTablePasses.h"

#include "tests/convert/app/ConverterCases.h"
#include "tests/convert/app/PassTables.h"
#include "tests/convert/app/ReaderFixture.h"
#include "tests/convert/app/SampleRows.h"
#include "tests/repository/project/ProjectScript.h"

#include "convert/app/OldUser_proxy.h"
#include "convert/app/ReaderTables.h"

#include <unistd.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

// The file's names apart from those of the other files compiled in one unit with it.
namespace corporate_table_passes_test {

namespace {

using namespace readertest;
using dumpwriter::DumpFile;
using dumpwriter::DumpRecord;
using passtest::PassTable;

constexpr int kProjectTableId = 7;
// The class records' action bit that release 7.1 adds to the record of "Project".
constexpr int kProjectModelAction = 0x200;

class FirstCorporatePassTest : public ReaderTest {
protected:
    void SetUp() override {
        ReaderTest::SetUp();
        run("COMMIT WORK");
        {
            DbTransaction scope(theDatabase());
            ASSERT_EQ(projecttest::runProjectScript("corp_create", 0, coretest::kDatabaseName), 0) << raisedText();
            ASSERT_EQ(scope.commit(0), 0) << raisedText();
        }
        writeDump("user0", DumpFile()
                               .record(DumpRecord().obid(alice).string("alice").obid(corporate))
                               .record(DumpRecord().obid(dumpedId("User")).string("bob").obid(corporate)));
        writeDump("controlc0", DumpFile()
                                   .record(classRecord("Project", 0x1f))
                                   .record(classRecord("Phase", 0x1f)));
        writeDump("corporate0", DumpFile().record(corporateRow(corporate, "acme")));
        writeDump("project0", DumpFile().record(projectRow(project, "alpha", kProjectTableId)));
        writeDump("crpgrp0", DumpFile().record(groupRow(group, dumpedId("SavedGroup", kProjectTableId))));
        for (const PassTable& table : passtest::kCorporateRestoredTables) {
            writeDump(std::string(table.baseName) + "0",
                      DumpFile().record(sampletest::sampleRow(table.describe, 0, kDumpImplemId, kRunImplemId).record));
        }
    }

    DumpRecord classRecord(const char* name, short actions) const {
        return DumpRecord()
            .obid(dumpedId("ControlledClass"))
            .integer(1)
            .string(name)
            .string(name)
            .shortValue(actions)
            .obid(corporate);
    }

    // Runs the first pass with the messenger's output captured.
    int runPass() {
        testing::internal::CaptureStdout();
        const int result = restoreCorporateTables(String(dumpDir().c_str()));
        output = testing::internal::GetCapturedStdout();
        return result;
    }

    // The row counts of the pass's tables, in the pass's order.
    std::vector<std::string> counts() {
        std::vector<std::string> found;
        for (const auto* tables : {&passtest::kCorporateConvertedTables, &passtest::kCorporateRestoredTables}) {
            for (const PassTable& table : *tables) {
                found.push_back(std::string(table.baseName) + " " +
                                single(std::string("SELECT COUNT(*) FROM ") + table.baseName + "0"));
            }
        }
        return found;
    }

    const OBID corporate = dumpedId("Corporate");
    const OBID alice = dumpedId("User");
    const OBID project = dumpedId("Project");
    const OBID group = dumpedId("CorporateGroup");
    std::string output;
};

TEST_F(FirstCorporatePassTest, ConvertsFiveTablesThroughTheirReadersThenRestoresFour) {
    ASSERT_EQ(runPass(), 0) << raisedText();
    EXPECT_EQ(output,
              "Converting table user0 ...\nConverting table controlc0 ...\nConverting table corporate0 ...\n"
              "Converting table project0 ...\nConverting table crpgrp0 ...\nRestoring table crpgrpv0 ...\n"
              "Restoring table projectl0 ...\nRestoring table role0 ...\nRestoring table usrolink0 ...\n");
    // The corporate's reader added the model records to the two converted ones.
    EXPECT_EQ(counts(), (std::vector<std::string>{"user 2", "controlc 4", "corporate 1", "project 1", "crpgrp 1",
                                                  "crpgrpv 1", "projectl 1", "role 1", "usrolink 1"}));
    EXPECT_EQ(query("SELECT c_name FROM user0 ORDER BY rowid"), (std::vector<std::string>{"alice", "bob"}));
    EXPECT_EQ(single("SELECT c_actions FROM controlc0 WHERE c_name = 'Project'"), std::to_string(0x1f | kProjectModelAction));
    EXPECT_EQ(single("SELECT c_actions FROM controlc0 WHERE c_name = 'Phase'"), std::to_string(0x1f));
    // What the corporate opens with afterwards.
    EXPECT_EQ(single("SELECT c_id, c_release FROM corporate0"), stored(corporate) + "|QZ-7.1.1");
    EXPECT_EQ(single("SELECT COUNT(*) FROM modell0"), "1");
    // The group found its project, converted before it.
    EXPECT_EQ(single("SELECT c_project FROM crpgrp0"), stored(project));
    EXPECT_EQ(OldUser_proxy::userName(runId(alice)), String("alice"));
    EXPECT_EQ(DbTransaction::innermost(), nullptr);
}

TEST_F(FirstCorporatePassTest, WithoutTheUserDumpNoCorporateTableIsFilled) {
    ASSERT_EQ(::unlink(dir.file("user0.tbl").c_str()), 0);
    EXPECT_EQ(runPass(), -1);
    EXPECT_EQ(output, "Converting table user0 ...\n");
    ASSERT_FALSE(raised().empty());
    EXPECT_EQ(raised().front().number, 195007) << raisedText();
    EXPECT_EQ(counts(), (std::vector<std::string>{"user 0", "controlc 0", "corporate 0", "project 0", "crpgrp 0",
                                                  "crpgrpv 0", "projectl 0", "role 0", "usrolink 0"}));
    EXPECT_EQ(single("SELECT COUNT(*) FROM modell0"), "0");
}

TEST_F(FirstCorporatePassTest, AFailingTableKeepsTheTablesBeforeAndFillsNoneAfter) {
    // Step 8, the roles, has a row the table refuses: its key twice.
    const sampletest::SampleRow role = sampletest::sampleRow(&Role_proxy::describeColumns, 0, kDumpImplemId, kRunImplemId);
    writeDump("role0", DumpFile().record(role.record).record(role.record));
    EXPECT_EQ(runPass(), -1);
    ASSERT_FALSE(raised().empty());
    EXPECT_EQ(raised().back().number, 195011) << raisedText();
    EXPECT_EQ(counts(), (std::vector<std::string>{"user 2", "controlc 4", "corporate 1", "project 1", "crpgrp 1",
                                                  "crpgrpv 1", "projectl 1", "role 0", "usrolink 0"}));
}

// ---- the final pass ----

// The project tree's corporate tables, with a dump file of one row for each table of the final
// pass, and one object that the conversion created in the corporate.
class FinalCorporatePassTest : public convertertest::ConverterTreeTest {
protected:
    void SetUp() override {
        ConverterTreeTest::SetUp();
        for (const PassTable& table : passtest::kCorporateFinalTables) {
            const convertertest::ConverterCase* converter = convertertest::converterCaseOf(table.baseName);
            ASSERT_NE(converter, nullptr) << table.baseName;
            const sampletest::SampleRow row = preparedRow(*converter, 0);
            writeDump(std::string(table.baseName) + "0", DumpFile().record(row.record));
            rowIds.push_back(row.firstId);
        }
        // A right of the corporate's owner role, which the role-right fix-up passes on.
        run("INSERT INTO roleright0 (c_id, c_object, c_role, c_type, c_allowed, c_prohibited) VALUES ('" +
            stored(dumpedId("RoleRight")) + "', '" + stored(corporate) + "', '" + stored(ownerRole) + "', 1, 1, 0)");
        createdObjectLevels().insert(created, runId(corporate));
        run("COMMIT WORK");
    }

    // Runs the final pass with the messenger's output captured.
    int runPass() {
        testing::internal::CaptureStdout();
        const int result = finishCorporateTables(String(dumpDir().c_str()));
        output = testing::internal::GetCapturedStdout();
        return result;
    }

    // Whether the row of each of the first count tables is there, the others' not.
    void expectFilled(std::size_t count) {
        for (std::size_t i = 0; i < rowIds.size(); ++i) {
            const std::string table = std::string(passtest::kCorporateFinalTables[i].baseName) + "0";
            EXPECT_EQ(rowsOf(table, rowIds[i]), i < count ? "1" : "0") << table;
        }
    }

    // The rights on the created object: "<role>|<type>|<allowed>|<prohibited>" lines.
    std::vector<std::string> createdRights() {
        return query("SELECT c_role, c_type, c_allowed, c_prohibited FROM roleright0 WHERE c_object = '" +
                     std::string(created.asString().chars()) + "'");
    }

    const OBID ownerRole = dumpedId("Role");
    // A model list of this run, as the corporate's reader makes them.
    const OBID created = OBID::create(String("ModelList"), kRunImplemId, 0);
    std::vector<OBID> rowIds;
    std::string output;
};

TEST_F(FinalCorporatePassTest, ConvertsEightTablesThenGivesTheCreatedObjectsTheirRights) {
    ASSERT_EQ(runPass(), 0) << raisedText();
    std::string expected;
    for (const PassTable& table : passtest::kCorporateFinalTables) {
        expected += std::string("Converting table ") + table.baseName + "0 ...\n";
    }
    EXPECT_EQ(output, expected);
    expectFilled(rowIds.size());
    EXPECT_EQ(createdRights(), std::vector<std::string>{stored(ownerRole) + "|1|1|0"});
    EXPECT_EQ(DbTransaction::innermost(), nullptr);
}

TEST_F(FinalCorporatePassTest, AFailingRoleRightTableKeepsTheSevenBeforeAndRunsNoFixUp) {
    ASSERT_STREQ(passtest::kCorporateFinalTables.back().baseName, "roleright");
    ASSERT_EQ(::unlink(dir.file("roleright0.tbl").c_str()), 0);
    EXPECT_EQ(runPass(), -1);
    ASSERT_FALSE(raised().empty());
    EXPECT_EQ(raised().front().number, 195007) << raisedText();
    expectFilled(rowIds.size() - 1);
    EXPECT_TRUE(createdRights().empty());
}

TEST_F(FinalCorporatePassTest, AFailingFixUpFailsThePassWithItsEightTablesCommitted) {
    // The database refuses the created object's right.
    const std::vector<std::string> refused = query("CREATE TRIGGER refuse BEFORE INSERT ON roleright0 WHEN NEW.c_object = '" +
                                      std::string(created.asString().chars()) +
                                      "' BEGIN SELECT RAISE(ABORT, 'refused'); END");
    ASSERT_TRUE(refused.empty()) << refused[0];
    EXPECT_EQ(runPass(), -1);
    EXPECT_FALSE(raised().empty());
    expectFilled(rowIds.size());
    EXPECT_TRUE(createdRights().empty());
}

}  // namespace

}  // namespace corporate_table_passes_test
