// The restored tables of the sample 6.1 repository's passes (support/SampleRepository.h): the
// project pass's restored steps over each project's dumps fill the tables "proj_create" made,
// and the first corporate pass's restored steps fill bare tables of their 7.1 columns, each
// with exactly the rows the sample dumped for it (a table of the header alone stays empty).
#include "convert/app/CorporateTablePasses.h"
#include "convert/app/ProjectTablePass.h"

#include "support/SampleLayouts.h"
#include "support/SampleObjects.h"
#include "support/SampleRepository.h"
#include "support/SampleTables.h"
#include "tests/convert/RestoreFixture.h"
#include "tests/convert/app/PassTables.h"
#include "tests/repository/project/ProjectScript.h"

#include <gtest/gtest.h>

// The file's names apart from those of the other files compiled in one unit with it.
namespace sample_restored_passes_test {

namespace {
using namespace restoretest;
using passtest::PassTable;

// CREATE TABLE of the columns describe declares, the first the key.
std::string definition(const std::string& table, passtest::Describe describe) {
    DatabaseObject row;
    describe(row);
    std::string text = "CREATE TABLE " + table + " (";
    for (int i = 0; i < row.count(); ++i) {
        const DBOField& f = row.field(i);
        const std::string n = f.name();
        if (i > 0) text += ", ";
        switch (f.type()) {
            case dbObid: text += n + " VARCHAR(80)"; break;
            case dbString: text += n + " VARCHAR(254)"; break;
            case dbLongString: text += n + "_t SMALLINT, " + n + "_s LONG VARCHAR"; break;
            case dbBinary: text += n + " BINARY(255)"; break;
            case dbLongBinary: text += n + " LONG BINARY"; break;
            case dbShort: text += n + " SMALLINT"; break;
            case dbFloat: text += n + " FLOAT"; break;
            default: text += n + " INTEGER"; break;
        }
        if (i == 0) text += " PRIMARY KEY";
    }
    return text + ")";
}

class SampleRestored : public RestoreTest {};

TEST_F(SampleRestored, ProjectsRestoreEveryDumpedRow) {
    const std::string root = dir.file("s");
    std::string error;
    ASSERT_TRUE(sample::writeSampleRepository(root, sample::SampleOptions(), nullptr, error)) << error;
    watcher->watched = "sqlite_master";
    for (int id : {1, 2}) {
        {
            DbTransaction scope(db());
            ASSERT_EQ(projecttest::runProjectScript("proj_create", id, kDatabaseName), 0) << stackText();
            ASSERT_EQ(scope.commit(0), 0) << stackText();
        }
        const std::string dumps = root + "/" + (id == 1 ? sample::projectOneDir() : sample::projectTwoDir()) + "/DBDUMP";
        testing::internal::CaptureStdout();
        EXPECT_EQ(runTablePass(projectRestoredTableSteps(), String(dumps.c_str()), id), 0) << stackText();
        testing::internal::GetCapturedStdout();
        const sample::TableRows rows = id == 1 ? sample::projectOneRows(sample::SampleOptions()) : sample::projectTwoRows(sample::SampleOptions());
        for (const PassTable& t : passtest::kProjectRestoredTables) {
            auto f = rows.find(t.baseName);
            EXPECT_EQ(outsideCount(t.baseName + std::to_string(id)), f == rows.end() ? 0 : (int)f->second.size()) << t.baseName << id;
        }
    }
}

TEST_F(SampleRestored, CorporateRestoresEveryDumpedRow) {
    const std::string root = dir.file("s");
    std::string error;
    ASSERT_TRUE(sample::writeSampleRepository(root, sample::SampleOptions(), nullptr, error)) << error;
    watcher->watched = "sqlite_master";
    for (const PassTable& t : passtest::kCorporateRestoredTables) createTable(definition(t.baseName + std::string("0"), t.describe));
    testing::internal::CaptureStdout();
    EXPECT_EQ(runTablePass(corporateRestoredTableSteps(), String((root + "/DBDUMP").c_str()), 0), 0) << stackText();
    testing::internal::GetCapturedStdout();
    const sample::TableRows rows = sample::corporateRows(sample::SampleOptions());
    for (const PassTable& t : passtest::kCorporateRestoredTables) {
        watcher->watched = t.baseName + std::string("0");
        EXPECT_EQ(outsideCount(t.baseName + std::string("0")), (int)rows.at(t.baseName).size()) << t.baseName;
    }
}
}  // namespace

}  // namespace sample_restored_passes_test
