// The statements the database layer builds, run once through a client that lifts literal
// values and reuses prepared statements and once through a client that prepares every text
// as written: the same statuses, the same error stack and the same rows, each value with its
// type and bits (quotes and non-ASCII bytes in texts and identifiers, numbers at their limits,
// long texts and binaries, updates and deletes by literal conditions).
#include "base/Binary.h"
#include "base/Date.h"
#include "base/ExceptionHandler.h"
#include "base/PathName.h"
#include "base/VersionNumber.h"
#include "database/Database.h"
#include "database/LongValue.h"
#include "database/SSADbHandler.h"
#include "orb/OBID.h"
#include "platform/esql/Connection.h"
#include "platform/esql/DatabaseFile.h"
#include "tests/database/StoredRows.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <limits>
#include <memory>
#include <string>
#include <vector>

// The file's names apart from those of the other files compiled in one unit with it.
namespace statement_reuse_test {

namespace {

using testdb::identifier;
using testdb::stackText;

constexpr char kPassword[] = "secret";
constexpr int kPageSize = 4096;
constexpr size_t kLongLength = 10000;
constexpr size_t kShortBinaryLength = 255;
constexpr char kCreateTable[] =
    "CREATE TABLE item0 (c_id VARCHAR(80) PRIMARY KEY, c_name VARCHAR(254), c_ref VARCHAR(80), "
    "c_path VARCHAR(254), c_version VARCHAR(40), c_bin BINARY(255), c_date INTEGER, c_short SMALLINT, "
    "c_int INTEGER, c_long INTEGER, c_float REAL, c_text_t SMALLINT, c_text_s LONG VARCHAR, c_blob LONG BINARY)";

Binary bytesOf(size_t length) {
    std::string bytes;
    for (size_t i = 0; i < length; ++i) bytes += char((i * 31 + i / 256) % 256);
    return Binary(bytes.data(), static_cast<uint32_t>(bytes.size()));
}

// One row's values: the text and identifier carry quotes and non-ASCII bytes, the numbers
// sit at their limits.
struct RowValues {
    const char* key;
    OBID ref;
    const char* name;
    short shortNumber;
    int intNumber;
    long longNumber;
    float floatNumber;
    long seconds;
};

const RowValues kRows[] = {
    {"a'1", identifier("O'Brien", 1), "O'Neil; \"quoted\" ?", std::numeric_limits<short>::min(),
     std::numeric_limits<int>::min(), std::numeric_limits<int>::min(), std::numeric_limits<float>::max(), 0},
    {"b\xc3\xa9", identifier("Fil\xc3\xa9", 2), "caf\xc3\xa9 \xff\xfe\x80 ''", std::numeric_limits<short>::max(),
     std::numeric_limits<int>::max(), std::numeric_limits<int>::max(), -std::numeric_limits<float>::max(),
     std::numeric_limits<int>::max()},
    {"c", OBID(), "", 0, 0, 0, std::numeric_limits<float>::denorm_min(), -1},
    {"d", identifier("System", 3), "12", -1, -1, -1, -0.0f, 1600000000},
    {"e", identifier("System", 4), "0.1", 1, 1, 1, 0.1f, 1},
};

class StatementReuseTest : public ::testing::Test {
protected:
    void TearDown() override { ExceptionHandler::instance().clear(); }

    // Runs the statements of the scenario in a new database file, with statement reuse on or
    // off; answers each statement's result and status, then the rows.
    std::vector<std::string> scenario(const std::string& name, bool reuse) {
        SSADbHandler::install();
        ExceptionHandler::instance().clear();
        std::string error;
        EXPECT_TRUE(esql::createDatabaseFile(dir.file(name + ".db"), kPageSize, kPassword, error)) << error;
        Database db(String(), String(), String(dir.path().c_str()), String(name.c_str()), String("DBA"), String());
        db.setPassword(String(kPassword), 0);
        if (SSADbHandler::of(db)->connect() != 0) {
            ADD_FAILURE() << "cannot connect: " << stackText();
            return {};
        }
        SSADbHandler::sqlca().connection->setStatementReuse(reuse);
        std::vector<std::string> outcomes;
        auto record = [&](int result) {
            outcomes.push_back(std::to_string(result) + " " + std::to_string(db.status()) + " " + stackText());
            ExceptionHandler::instance().clear();
        };
        db.newStatement(kCreateTable);
        record(db.execute());
        for (const RowValues& row : kRows) {
            db.newInsert();
            db.insertInto("item0");
            db.insertValue("c_id", row.key);
            db.insertValue("c_name", String(row.name));
            db.insertValue("c_ref", row.ref);
            db.insertValue("c_path", PathName("/repo/it's/\xc3\xa9.txt"));
            db.insertValue("c_version", VersionNumber("1.2'3"));
            db.insertValue("c_bin", bytesOf(kShortBinaryLength));
            db.insertValue("c_date", Date(row.seconds));
            db.insertValue("c_short", row.shortNumber);
            db.insertValue("c_int", row.intNumber);
            db.insertValue("c_long", row.longNumber);
            db.insertValue("c_float", row.floatNumber);
            db.insertValue("c_text", LongText(String(std::string(kLongLength, 'T').c_str())));
            record(db.execute());
        }
        db.newUpdate();
        db.update("item0");
        db.setValue("c_int", 7);
        db.setValue("c_blob", LongBinary(bytesOf(kLongLength)));
        db.where("c_ref = ", identifier("O'Brien", 1));
        record(db.execute());
        db.newUpdate();
        db.update("item0");
        db.setValue("c_float", 2.5f);
        db.setValue("c_name", String("renamed"));
        db.where("c_short = ", static_cast<short>(-1));
        db.where("OR c_date = ", Date(std::numeric_limits<int>::max()));
        record(db.execute());
        db.newDelete();
        db.deleteFrom("item0");
        db.where("c_float = ", 0.1f);
        record(db.execute());
        db.newDelete();
        db.deleteFrom("item0");
        db.where("c_long = ", 123L);
        record(db.execute());
        db.newInsert();
        db.insertInto("item0");
        db.insertValue("c_id", "a'1");
        record(db.execute());
        db.newStatement("COMMIT WORK");
        record(db.execute());
        SSADbHandler::of(db)->disconnect();
        std::vector<std::string> rows = testdb::storedRows(dir.file(name + ".db"), "item0");
        outcomes.insert(outcomes.end(), rows.begin(), rows.end());
        return outcomes;
    }

    testsupport::TempDir dir;
};

TEST_F(StatementReuseTest, TheSameStatementsGiveTheSameResultsAndRowsWithAndWithoutReuse) {
    std::vector<std::string> reused = scenario("reused", true);
    std::vector<std::string> plain = scenario("plain", false);
    EXPECT_EQ(reused, plain);
    // Five inserts, two updates, two deletes, a duplicate, the commit, then four rows.
    ASSERT_EQ(reused.size(), 1u + 5u + 5u + 1u + 4u);
    EXPECT_EQ(reused[9].substr(0, 7), "-1 100 ");
    EXPECT_NE(reused[10].find("-193"), std::string::npos) << reused[10];
    EXPECT_NE(reused[12].find("3:O'Brien:"), std::string::npos) << reused[12];
}

}  // namespace

}  // namespace statement_reuse_test
