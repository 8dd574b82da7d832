// The installation's table scripts for the conversion against a real database file: "corp_create"
// and "proj_create" with the table id 7 make every table of the corporate passes and of the
// project pass with its class's columns in order, and "corp_droptables" drops every table that
// "corp_create" makes and finds nothing to fail on when run again.
#include "tests/convert/RestoreFixture.h"
#include "tests/convert/app/PassTables.h"
#include "tests/repository/corporate/RowLayout.h"
#include "tests/repository/project/ProjectScript.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

// The file's names apart from those of the other files compiled in one unit with it.
namespace table_templates_test {

namespace {

using namespace restoretest;
using corporatetest::columnNames;
using passtest::PassTable;
using projecttest::runProjectScript;

constexpr int kTableId = 7;

class TableTemplateTest : public RestoreTest {
protected:
    void SetUp() override {
        RestoreTest::SetUp();
        // The one table that always exists.
        watcher->watched = "sqlite_master";
    }

    // Runs the script in its own committed scope: 0 or -1.
    int runScript(const char* name, int tableId) {
        DbTransaction scope(db());
        if (runProjectScript(name, tableId, kDatabaseName) != 0) return -1;
        return scope.commit(0);
    }

    // The column names of table in order, as a second connection reports them.
    std::vector<std::string> tableColumns(const std::string& table) {
        std::vector<std::string> names;
        for (const std::string& line : lines(sqlite3Output(databaseFile(), "PRAGMA table_info(" + table + ")"))) {
            const std::size_t first = line.find('|');
            names.push_back(line.substr(first + 1, line.find('|', first + 1) - first - 1));
        }
        return names;
    }

    void expectTables(const std::vector<const std::vector<PassTable>*>& passes, int tableId) {
        for (const std::vector<PassTable>* pass : passes) {
            for (const PassTable& table : *pass) {
                const std::string name = table.baseName + std::to_string(tableId);
                EXPECT_EQ(tableColumns(name), columnNames(table.describe)) << name;
            }
        }
    }

    std::string query(const std::string& sql) { return sqlite3Output(databaseFile(), sql); }
};

TEST_F(TableTemplateTest, TheCorporateScriptMakesEveryTableOfTheCorporatePasses) {
    ASSERT_EQ(runScript("corp_create", kTableId), 0) << stackText();
    expectTables({&passtest::kCorporateConvertedTables, &passtest::kCorporateRestoredTables,
                  &passtest::kCorporateFinalTables},
                 kTableId);
}

TEST_F(TableTemplateTest, TheProjectScriptMakesEveryTableOfTheProjectPass) {
    ASSERT_EQ(runScript("proj_create", kTableId), 0) << stackText();
    expectTables({&passtest::kProjectRestoredTables, &passtest::kProjectConvertedTables}, kTableId);
}

TEST_F(TableTemplateTest, TheCorporateDropScriptDropsEveryCorporateTable) {
    ASSERT_EQ(runScript("corp_create", 0), 0) << stackText();
    ASSERT_NE(query("SELECT COUNT(*) FROM sqlite_master WHERE type = 'table' AND name GLOB '*[a-z]0'"), "0\n");
    // The other table scripts' tables stay.
    ASSERT_EQ(runScript("proj_create", kTableId), 0) << stackText();
    const std::string projectTables = query("SELECT COUNT(*) FROM sqlite_master WHERE name GLOB '*[a-z]7'");

    // A second run finds no table and fails on nothing.
    for (int run = 0; run < 2; ++run) EXPECT_EQ(runScript("corp_droptables", 0), 0) << "run " << run << "\n" << stackText();
    EXPECT_EQ(query("SELECT COUNT(*) FROM sqlite_master WHERE name GLOB '*[a-z]0'"), "0\n");
    EXPECT_EQ(query("SELECT COUNT(*) FROM sqlite_master WHERE name GLOB '*[a-z]7'"), projectTables);
    EXPECT_TRUE(stackEntries().empty()) << stackText();
}

}  // namespace

}  // namespace table_templates_test
