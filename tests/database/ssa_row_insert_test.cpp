// The INSERT of a row object that the engine binding keeps prepared (Database::insertRowInto),
// run beside the INSERT the query builds for the same row (newInsert, insertRow, insertInto,
// execute), each in a database file of its own: the same results, statuses and error stacks,
// and the same stored rows, each value with its type and bits. The scenario covers quotes and
// non-ASCII bytes in texts and identifiers, numbers at their limits and floats of every sign,
// rows that fail (a text too wide, a duplicate key, a missing table), rows the query must
// write itself (a long text, a float that is not finite), the kept statement across a commit,
// across a table defined anew with narrower columns, and across a reconnect; a row of the same
// columns in another order is not bound into the kept statement.
#include "base/ExceptionHandler.h"
#include "database/Database.h"
#include "database/DatabaseObject.h"
#include "database/SSADbHandler.h"
#include "orb/OBID.h"
#include "platform/esql/DatabaseFile.h"
#include "tests/database/StoredRows.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <memory>
#include <string>
#include <vector>

namespace ssa_row_insert_test {

namespace {

using testdb::identifier;
using testdb::stackText;

constexpr char kPassword[] = "secret";
constexpr int kPageSize = 4096;
constexpr char kCreateTable[] =
    "CREATE TABLE item0 (c_id VARCHAR(80) PRIMARY KEY, c_name VARCHAR(12), c_ref VARCHAR(80), "
    "c_short SMALLINT, c_int INTEGER, c_date INTEGER, c_float REAL)";
// The same table defined anew, its name narrower.
constexpr char kRecreateTable[] =
    "DROP TABLE item0; CREATE TABLE item0 (c_id VARCHAR(80) PRIMARY KEY, c_name VARCHAR(3), "
    "c_ref VARCHAR(80), c_short SMALLINT, c_int INTEGER, c_date INTEGER, c_float REAL)";
constexpr char kCreateLongTable[] = "CREATE TABLE note0 (c_id VARCHAR(80) PRIMARY KEY, c_text_t SMALLINT, c_text_s LONG VARCHAR)";

struct RowValues {
    const char* key;
    const char* name;
    OBID ref;
    short shortNumber;
    int intNumber;
    long seconds;
    float floatNumber;
};

const RowValues kRows[] = {
    {"a'1", "O'Neil ?", identifier("O'Brien", 1), std::numeric_limits<short>::min(),
     std::numeric_limits<int>::min(), 0, std::numeric_limits<float>::max()},
    {"b\xc3\xa9", "caf\xc3\xa9 ''", identifier("Fil\xc3\xa9", 2), std::numeric_limits<short>::max(),
     std::numeric_limits<int>::max(), std::numeric_limits<int>::max(), -std::numeric_limits<float>::max()},
    {"c", "", OBID(), 0, 0, -1, std::numeric_limits<float>::denorm_min()},
    {"d", "12", identifier("System", 3), -1, -1, 1600000000, -0.0f},
    {"e", "0.1", identifier("System", 3), 1, 1, 1, 0.1f},
    {"f", "x", identifier("System", 4), 2, 2, 2, -1234.5678f},
    {"g", "y", identifier("System", 4), 3, 3, 3, 16777216.0f},
    // Too wide for c_name (12 bytes): fails, nothing stored.
    {"h", "thirteen byte", identifier("System", 5), 4, 4, 4, 0.5f},
    // The key of the first row again: fails on the key.
    {"a'1", "again", identifier("System", 6), 5, 5, 5, 0.25f},
    // A float whose text is no number: the query writes it and fails as it always did.
    {"i", "nan", identifier("System", 7), 6, 6, 6, std::numeric_limits<float>::infinity()},
    {"j", "after", identifier("System", 7), 7, 7, 7, 1e-7f},
};

// The columns of item0; with nameFirst the two text columns the other way round.
void describeItem(DatabaseObject& row, bool nameFirst = false) {
    row.addStringColumn(nameFirst ? "c_name" : "c_id");
    row.addStringColumn(nameFirst ? "c_id" : "c_name");
    row.addOBIDColumn("c_ref");
    row.addShortColumn("c_short");
    row.addIntColumn("c_int");
    row.addDateColumn("c_date");
    row.addFloatColumn("c_float");
}

void fill(DatabaseObject& row, const RowValues& values) {
    row.set("c_id", values.key);
    row.set("c_name", values.name);
    row.set("c_ref", values.ref);
    row.set("c_short", values.shortNumber);
    row.set("c_int", values.intNumber);
    row.set("c_date", values.seconds);
    row.set("c_float", values.floatNumber);
}

class SSARowInsertTest : public ::testing::Test {
protected:
    void TearDown() override { ExceptionHandler::instance().clear(); }

    // The row's INSERT, kept prepared or built as a query.
    static int insert(Database& db, const DatabaseObject& row, const char* table, bool kept) {
        if (kept) return db.insertRowInto(row, String(table));
        db.newInsert();
        db.insertRow(row);
        db.insertInto(table);
        return db.execute();
    }

    bool connect(Database& db) {
        if (SSADbHandler::of(db)->connect() == 0) return true;
        ADD_FAILURE() << "cannot connect: " << stackText();
        return false;
    }

    // A new database file of the name, connected; null when it cannot be connected.
    std::unique_ptr<Database> newDatabase(const std::string& name) {
        SSADbHandler::install();
        ExceptionHandler::instance().clear();
        std::string error;
        EXPECT_TRUE(esql::createDatabaseFile(dir.file(name + ".db"), kPageSize, kPassword, error)) << error;
        auto db = std::make_unique<Database>(String(), String(), String(dir.path().c_str()), String(name.c_str()),
                                             String("DBA"), String());
        db->setPassword(String(kPassword), 0);
        if (!connect(*db)) return nullptr;
        return db;
    }

    // Runs the scenario in a new database file; answers each step's result, status and error
    // stack, then the rows of both tables.
    std::vector<std::string> scenario(const std::string& name, bool kept) {
        const std::string file = dir.file(name + ".db");
        const std::unique_ptr<Database> made = newDatabase(name);
        if (made == nullptr) return {};
        Database& db = *made;
        std::vector<std::string> outcomes;
        auto record = [&](int result) {
            outcomes.push_back(std::to_string(result) + " " + std::to_string(db.status()) + " " + stackText());
            ExceptionHandler::instance().clear();
        };
        DatabaseObject row;
        describeItem(row);
        // Before the table exists.
        fill(row, kRows[0]);
        record(insert(db, row, "item0", kept));
        record(db.runScript(String(kCreateTable), 0));
        for (const RowValues& values : kRows) {
            fill(row, values);
            record(insert(db, row, "item0", kept));
        }
        db.newStatement("COMMIT WORK");
        record(db.execute());
        std::vector<std::string> rows = testdb::storedRows(file, "item0");
        outcomes.insert(outcomes.end(), rows.begin(), rows.end());
        // After a commit the statement is prepared again; after the table is defined anew its
        // narrower column refuses what the old one took.
        record(db.runScript(String(kRecreateTable), 0));
        for (const RowValues& values : {kRows[0], kRows[5], kRows[6]}) {
            fill(row, values);
            record(insert(db, row, "item0", kept));
        }
        // A row with a long text goes as a query and writes its two columns.
        record(db.runScript(String(kCreateLongTable), 0));
        DatabaseObject note;
        note.addStringColumn("c_id");
        note.addLongTextColumn("c_text");
        note.set("c_id", "n");
        note.set("c_text", std::string(5000, 'T').c_str());
        record(insert(db, note, "note0", kept));
        db.newStatement("COMMIT WORK");
        record(db.execute());
        // A new connection prepares its own statement.
        SSADbHandler::of(db)->disconnect();
        if (!connect(db)) return {};
        fill(row, kRows[1]);
        row.set("c_id", "k");
        row.set("c_name", "z");
        record(insert(db, row, "item0", kept));
        db.newStatement("COMMIT WORK");
        record(db.execute());
        SSADbHandler::of(db)->disconnect();
        for (const char* table : {"item0", "note0"}) {
            rows = testdb::storedRows(file, table);
            outcomes.insert(outcomes.end(), rows.begin(), rows.end());
        }
        return outcomes;
    }

    testsupport::TempDir dir;
};

TEST_F(SSARowInsertTest, TheKeptInsertGivesTheQuerysResultsMessagesAndRows) {
    const std::vector<std::string> kept = scenario("kept", true);
    const std::vector<std::string> query = scenario("query", false);
    EXPECT_EQ(kept, query);
    // The missing table, the script, eleven rows and the commit; the eight rows stored; the
    // new table and three rows, the long table, its row and the commit, the row after the
    // reconnect and its commit; then the three rows of item0 and the one of note0.
    ASSERT_EQ(kept.size(), 1u + 1u + 11u + 1u + 8u + 1u + 3u + 3u + 2u + 3u + 1u);
    EXPECT_EQ(kept[0].substr(0, 3), "-1 ") << kept[0];
    EXPECT_NE(kept[0].find("Table 'item0' not found"), std::string::npos) << kept[0];
    EXPECT_NE(kept[9].find("c_name holds at most 12 bytes"), std::string::npos) << kept[9];
    // The failed statement is named as the query writes it, its literals in place.
    EXPECT_NE(kept[9].find("VALUES (?,?,'System:"), std::string::npos) << kept[9];
    EXPECT_EQ(kept[10].substr(0, 3), "-1 ") << kept[10];
    EXPECT_EQ(kept[11].substr(0, 3), "-1 ") << kept[11];
    EXPECT_EQ(kept[12].substr(0, 4), "0 0 ") << kept[12];
    EXPECT_NE(kept[14].find("3:O'Brien:"), std::string::npos) << kept[14];
    EXPECT_NE(kept[23].find("c_name holds at most 3 bytes"), std::string::npos) << kept[23];
    EXPECT_EQ(kept[24].substr(0, 4), "0 0 ") << kept[24];
    EXPECT_EQ(kept[29].substr(0, 4), "0 0 ") << kept[29];
    EXPECT_EQ(kept[33].substr(0, 2), "3:") << kept[33];
}

// A row of as many columns of the same types, in another order: the kept statement is not
// reused for it, each value goes into its own column.
TEST_F(SSARowInsertTest, ARowWithItsColumnsInAnotherOrderFillsItsOwnColumns) {
    std::vector<std::string> stored[2];
    for (const bool kept : {false, true}) {
        const std::string name = kept ? "kept" : "query";
        const std::unique_ptr<Database> db = newDatabase(name);
        ASSERT_NE(db, nullptr);
        ASSERT_EQ(db->runScript(String(kCreateTable), 0), 0) << stackText();
        for (const bool nameFirst : {false, true}) {
            DatabaseObject row;
            describeItem(row, nameFirst);
            fill(row, kRows[nameFirst ? 5 : 4]);
            EXPECT_EQ(insert(*db, row, "item0", kept), 0) << stackText();
        }
        db->newStatement("COMMIT WORK");
        EXPECT_EQ(db->execute(), 0) << stackText();
        SSADbHandler::of(*db)->disconnect();
        stored[kept] = testdb::storedRows(dir.file(name + ".db"), "item0");
    }
    EXPECT_EQ(stored[true], stored[false]);
    ASSERT_EQ(stored[true].size(), 2u);
    EXPECT_EQ(stored[true][1].substr(0, 4), "3:f|") << stored[true][1];
}

}  // namespace

}  // namespace ssa_row_insert_test
