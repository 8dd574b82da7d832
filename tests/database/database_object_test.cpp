// DatabaseObject: appending fields, the cursor rules of the next and get families, the
// placeholder of missing columns (never written), copies, setExtra, the fatal nil
// reference and the action that may end the process in its place, and the statements Database::selectRow, insertRow and updateRow build from a
// row (through the recording engine).
#include "tests/database/RecordingEngine.h"

#include "base/Date.h"
#include "base/PathName.h"
#include "base/VersionNumber.h"
#include "database/BlobInfo.h"
#include "database/DatabaseObject.h"
#include "database/LongValue.h"
#include "orb/OBID.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

// The file's names apart from those of the other files compiled in one unit with it.
namespace database_object_test {

namespace {

using testdb::RecordingEngine;

// Calls with different arguments give identifiers that differ in the extra word alone.
OBID sampleId(uint32_t extra = 0) {
    OBID id(0x7F000001u, 1000u);
    id.sequence = 42;
    id.className = "Corporate";
    id.implemId = 3;
    id.extra = extra;
    return id;
}

// The form in which an identifier stands in the text of a statement.
std::string quotedSampleId() {
    return std::string("'") + sampleId().asString().chars() + "'";
}

// ---- fields and cursor ----

TEST(DatabaseObjectTest, GetPositionsTheCursorAfterTheFoundColumn) {
    DatabaseObject row;
    row.addOBIDColumn("c_id");
    row.addStringColumn("c_name");
    row.addIntColumn("c_n");
    row.set("c_name", String("alpha"));
    row.set("c_n", 17);
    // The look-up by name leaves the cursor one past the field it found: c_name has index 1, so
    // the cursor is 2 and nextInt() goes on with c_n.
    EXPECT_EQ(row.getString("c_name"), "alpha");
    EXPECT_EQ(row.cursor(), 2);
    EXPECT_EQ(row.nextInt(), 17);
    EXPECT_EQ(row.cursor(), 3);
}

TEST(DatabaseObjectTest, NextPastTheLastFieldGivesEmptyValuesAndMovesOn) {
    DatabaseObject row;
    row.add("c_a", sampleId());
    row.add("c_b", sampleId(4));
    EXPECT_EQ(row.nextOBID(), sampleId());
    EXPECT_EQ(row.nextOBID().extra, 4u);
    EXPECT_TRUE(row.nextOBID().isNil());
    // The third read found no field but still moved the cursor from 2 to 3; the three reads below
    // take it to 6. A caller reading too many columns gets empty values, not an error.
    EXPECT_EQ(row.cursor(), 3);
    EXPECT_TRUE(row.nextString().isEmpty());
    EXPECT_EQ(row.nextInt(), 0);
    // The empty value of a directory is ".", not an empty string.
    EXPECT_EQ(row.nextDirectory(), ".");
    EXPECT_EQ(row.cursor(), 6);
    row.rewind();
    EXPECT_EQ(row.nextOBID(), sampleId());
}

TEST(DatabaseObjectTest, KindsAreStoredAsTheirStorageTypes) {
    DatabaseObject row;
    row.add("c_id", sampleId());
    row.addDirectory("c_dir", "");
    row.add("c_path", PathName("/repo/p1/file.txt"));
    row.add("c_ver", VersionNumber("1.2.0.1"));
    row.add("c_name", String("name"));
    row.add("c_c", "literal");
    row.addLongText("c_text", "long");
    row.add("c_bin", Binary("ab", 2));
    row.addLongBinary("c_lbin", Binary("cd", 2));
    row.add("c_date", Date(86400));
    row.add("c_s", static_cast<short>(-3));
    row.add("c_i", 5);
    row.add("c_l", 6L);
    row.add("c_f", 2.5f);
    // Directories, paths and versions share the plain string type, and a date is a long. Only
    // addLongText and addLongBinary give the long types, whatever the length of the value.
    const std::vector<DBType> types = {dbObid,       dbString, dbString, dbString, dbString, dbString, dbLongString,
                                       dbBinary,     dbLongBinary, dbLong, dbShort,  dbInt,    dbLong,   dbFloat};
    ASSERT_EQ(row.count(), static_cast<int>(types.size()));
    for (int i = 0; i < row.count(); ++i) EXPECT_EQ(row.field(i).type(), types[static_cast<size_t>(i)]) << i;

    // Added as an empty string; the "." is made on reading.
    EXPECT_EQ(row.getDirectory("c_dir"), ".");
    EXPECT_EQ(row.getString("c_path"), "/repo/p1/file.txt");
    EXPECT_EQ(row.getPath("c_path"), PathName("/repo/p1/file.txt"));
    EXPECT_EQ(row.getVersion("c_ver"), VersionNumber("1.2.0.1"));
    EXPECT_EQ(row.getString("c_c"), "literal");
    EXPECT_EQ(row.getLongText("c_text"), "long");
    EXPECT_EQ(row.getLongBinary("c_lbin"), Binary("cd", 2));
    EXPECT_EQ(row.getDate("c_date"), Date(86400));
    // The same field read as a number gives the date's seconds.
    EXPECT_EQ(row.getLong("c_date"), 86400);
    EXPECT_EQ(row.getShort("c_s"), -3);
    EXPECT_EQ(row.getFloat("c_f"), 2.5f);
}

TEST(DatabaseObjectTest, SetStoresByTheColumnsType) {
    DatabaseObject row;
    row.addShortColumn("c_s");
    row.addFloatColumn("c_f");
    row.addDateColumn("c_d");
    row.addLongTextColumn("c_text");
    row.addPathColumn("c_path");
    row.addBinaryColumn("c_bin");
    row.set("c_s", 70000);  // a short keeps the low 16 bits
    row.set("c_f", 0.75f);
    row.set("c_d", Date(1234));
    row.set("c_text", String('z', 300));  // a String into a long-text column is its text
    row.set("c_path", PathName("dir/name.ext"));
    row.set("c_bin", Binary("q", 1));
    // 70000 - 65536 = 4464.
    EXPECT_EQ(row.getShort("c_s"), static_cast<short>(70000 & 0xFFFF));
    EXPECT_EQ(row.getFloat("c_f"), 0.75f);
    EXPECT_EQ(row.getDate("c_d").seconds(), 1234);
    // 300 is beyond the 254 characters of a short text, so this also shows that set() doesn't cut
    // the value.
    EXPECT_EQ(row.getLongText("c_text").length(), 300u);
    EXPECT_EQ(row.getString("c_path"), "dir/name.ext");
    EXPECT_EQ(row.getBinary("c_bin"), Binary("q", 1));
}

TEST(DatabaseObjectTest, SetOnAMissingColumnChangesNothing) {
    DatabaseObject row;
    row.addStringColumn("c_name");
    row.set("c_name", String("kept"));
    // A look-up that fails answers the one placeholder shared by all rows. A set() that wrote to
    // it would make "lost" appear in every row asked for a missing column.
    row.set("c_missing", String("lost"));
    row.set("c_missing", sampleId());
    row.set("c_missing", 9);
    row.set("c_missing", Binary("x", 1));
    EXPECT_EQ(row.getString("c_name"), "kept");
    EXPECT_TRUE(row.getString("c_missing").isEmpty());
    EXPECT_TRUE(row.getOBID("c_missing").isNil());
    EXPECT_EQ(row.getInt("c_missing"), 0);
    EXPECT_TRUE(row.getBinary("c_missing").empty());
    // Another row reading a missing column sees the empty placeholder too.
    DatabaseObject other;
    EXPECT_TRUE(other.getString("c_missing").isEmpty());
    // Compares addresses: it must be the same object, not just an equal one.
    EXPECT_EQ(&other.findField("c_missing"), &DatabaseObject::placeholder());
    EXPECT_TRUE(DatabaseObject::placeholder().text().isEmpty());
    EXPECT_STREQ(DatabaseObject::placeholder().name(), "<none>");
    EXPECT_EQ(DatabaseObject::placeholder().type(), dbNone);
}

TEST(DatabaseObjectTest, FindFieldIsExactAndSetsTheCursorOnlyWhenFound) {
    DatabaseObject row;
    row.addIntColumn("c_a");
    row.addIntColumn("c_ab");
    // A value no look-up in this row can produce, so an untouched cursor can be told from one that
    // was set.
    int cursor = 7;
    // Differs from c_a only in case. The look-up of c_ab below must likewise not stop at c_a,
    // which is its beginning.
    EXPECT_EQ(&row.findField("c_A", &cursor), &DatabaseObject::placeholder());
    EXPECT_EQ(cursor, 7);
    EXPECT_STREQ(row.findField("c_ab", &cursor).name(), "c_ab");
    EXPECT_EQ(cursor, 2);
}

// The first field of a name, whatever was looked up before: look-ups in column order, row
// after row, start after the last field found, which must not skip an earlier field of the
// same name nor miss one before the start.
TEST(DatabaseObjectTest, FindFieldAnswersTheFirstFieldOfTheNameInAnyOrder) {
    DatabaseObject row;
    row.addIntColumn("c_a");
    row.addIntColumn("c_b");
    row.addIntColumn("c_c");
    // The name of a copy, not the same static text.
    const std::string copied = "c_b";
    struct Case {
        const char* column;
        int cursor;  // the cursor after it, 0 for the placeholder
    };
    // The order matters. A name before the last one found (c_a after c_c) makes the search go
    // round to the start, c_b twice asks for the field just found, and c_a after the missing c_x
    // shows that a miss doesn't disturb the next look-up. The copied name has another address, so
    // comparing pointers alone would miss it.
    const std::vector<Case> cases = {{"c_a", 1}, {"c_b", 2}, {"c_c", 3}, {"c_a", 1}, {"c_c", 3},
                                     {"c_b", 2}, {"c_b", 2}, {"c_x", 0}, {"c_a", 1}, {copied.c_str(), 2},
                                     {"c_c", 3}, {"c_b", 2}, {"c_a", 1}};
    for (const Case& c : cases) {
        int cursor = 0;
        const DBOField& found = row.findField(c.column, &cursor);
        EXPECT_EQ(cursor, c.cursor) << c.column;
        // The cursor is one past the field, hence the index cursor - 1.
        const DBOField* expected = c.cursor == 0 ? &DatabaseObject::placeholder() : &row.field(c.cursor - 1);
        EXPECT_EQ(&found, expected) << c.column;
    }
    // A field appended after the look-ups, named like an earlier one: the earlier one stays
    // the answer, whichever was found last.
    row.addIntColumn("c_b");
    // There are now fields named c_b at index 1 and 3. After c_c, index 2, a search going on from
    // there would meet the later one first; the right answer is still cursor 2.
    for (const char* column : {"c_a", "c_b", "c_c", "c_b", "c_b"}) {
        int cursor = 0;
        row.findField(column, &cursor);
        // The third letter gives the expected cursor: 'b' - 'a' + 1 = 2.
        EXPECT_EQ(cursor, column[2] - 'a' + 1) << column;
    }
    // The copy must answer with its own fields, and a look-up in it must find the first c_b even
    // after c_c.
    DatabaseObject copy(row);
    copy.findField("c_c");
    EXPECT_EQ(&copy.findField("c_b"), &copy.field(1));
}

TEST(DatabaseObjectTest, CopiesAreDeep) {
    DatabaseObject row;
    row.add("c_name", String("one"));
    row.add("c_n", 1);
    // Moves the cursor to 1, to show that a copy takes over the position along with the fields.
    row.nextString();
    DatabaseObject copy(row);
    EXPECT_EQ(copy.cursor(), 1);
    copy.set("c_name", String("two"));
    EXPECT_EQ(row.getString("c_name"), "one");
    EXPECT_EQ(copy.getString("c_name"), "two");

    DatabaseObject assigned;
    // A field the assignment must remove, since it replaces the fields and doesn't merge them.
    assigned.add("c_other", 5);
    assigned = copy;
    EXPECT_EQ(assigned.count(), 2);
    EXPECT_EQ(assigned.getString("c_name"), "two");
    EXPECT_EQ(assigned.getInt("c_n"), 1);
    EXPECT_EQ(&assigned.findField("c_other"), &DatabaseObject::placeholder());
}

TEST(DatabaseObjectTest, SetExtraReplacesOnlyNonZeroExtraWords) {
    DatabaseObject row;
    row.add("c_corp", sampleId(0));
    row.add("c_proj", sampleId(12));
    row.add("c_nil", OBID());
    row.add("c_n", 12);
    // Only the 12 in c_proj becomes 7. An extra word of 0 stays 0, and the integer column is left
    // alone although it also holds 12.
    row.setExtra(7);
    EXPECT_EQ(row.getOBID("c_corp").extra, 0u);
    EXPECT_EQ(row.getOBID("c_proj").extra, 7u);
    EXPECT_TRUE(row.getOBID("c_nil").isNil());
    EXPECT_EQ(row.getInt("c_n"), 12);
}

TEST(DatabaseObjectTest, ReferencesReturnNonNilIdentifiers) {
    DatabaseObject row;
    row.add("c_id", sampleId());
    EXPECT_EQ(row.getReference("c_id"), sampleId());
    // The look-up above left the cursor behind c_id, so without this nextReference() would read
    // past the end and finish the process.
    row.rewind();
    EXPECT_EQ(row.nextReference(), sampleId());
    EXPECT_EQ(row.cursor(), 1);
}

TEST(DatabaseObjectDeathTest, NilReferencesEndTheProcess) {
    // In this style each death test starts the test program anew in a child process, which runs
    // this test again up to the statement in question.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    DatabaseObject row;
    row.addOBIDColumn("c_level");
    EXPECT_DEATH(row.getReference("c_level"), "FATAL \\[110028\\]: .*'c_level'");
    // A missing column reads as a nil identifier, so it ends the same way, with the name that was
    // asked for in the message.
    EXPECT_DEATH(row.getReference("c_missing"), "FATAL \\[110028\\]: .*'c_missing'");
    // The statements above ran only in child processes, so in this process the cursor is still at
    // the first column.
    EXPECT_DEATH(row.nextReference(), "FATAL \\[110028\\]: .*'c_level'");
    // Runs in the test process itself and moves the cursor past the only column, after which there
    // is no name to report.
    row.nextOBID();
    EXPECT_DEATH(row.nextReference(), "FATAL \\[110028\\]: .*'<unknown>'");
}

// The action a program sets for nil references: it learns the row and the column and ends
// the process its own way; one that returns does not let the read go on.
constexpr int kActionExitCode = 3;

void exitNamingTheRow(const DatabaseObject& row, const char* column) {
    std::fprintf(stderr, "row %s column %s\n", row.findField("c_id").obid().asString().chars(), column);
    std::fflush(stderr);
    // _Exit runs no exit handlers and need not flush streams, hence the fflush before it.
    std::_Exit(kActionExitCode);
}

// For the case where the action fails to end the process: the read must then still end in the
// fatal message.
void returnAtOnce(const DatabaseObject&, const char*) {}

TEST(DatabaseObjectDeathTest, ANilReferenceActionEndsTheProcessInPlaceOfTheFatal) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    DatabaseObject row;
    row.add("c_id", sampleId());
    row.addOBIDColumn("c_level");
    // The action is set for the class and not for one row, so it stays in force for later tests
    // until it is set back to null below.
    DatabaseObject::setNilReferenceAction(&exitNamingTheRow);
    const std::string named = "row " + std::string(sampleId().asString().chars()) + " column ";
    // Checks both the exit code and the error output, so the action must have received this very
    // row and the name of the nil column.
    EXPECT_EXIT(row.getReference("c_level"), ::testing::ExitedWithCode(kActionExitCode), named + "c_level");
    // Starts over and steps across c_id, so that nextReference() meets the nil column.
    row.rewind();
    row.nextOBID();
    EXPECT_EXIT(row.nextReference(), ::testing::ExitedWithCode(kActionExitCode), named + "c_level");
    DatabaseObject::setNilReferenceAction(&returnAtOnce);
    EXPECT_DEATH(row.getReference("c_level"), "FATAL \\[110028\\]: .*'c_level'");
    DatabaseObject::setNilReferenceAction(nullptr);
    EXPECT_DEATH(row.getReference("c_level"), "FATAL \\[110028\\]: .*'c_level'");
    EXPECT_EQ(row.getReference("c_id"), sampleId());
}

// ---- statements built from rows ----

class RowStatementTest : public ::testing::Test {
protected:
    // The engine and the error stack are single instances shared by the tests of the process, so
    // whatever an earlier test left in them is cleared before the Database is made.
    void SetUp() override {
        RecordingEngine::install();
        RecordingEngine::instance().reset();
        ExceptionHandler::instance().clear();
        db_ = std::make_unique<Database>();
    }
    void TearDown() override {
        // The Database goes first, so that messages arising from its destruction are cleared as
        // well.
        db_.reset();
        ExceptionHandler::instance().clear();
    }

    Database& db() { return *db_; }
    static RecordingEngine& engine() { return RecordingEngine::instance(); }

    std::unique_ptr<Database> db_;
};

TEST_F(RowStatementTest, InsertRowWritesEveryFieldByItsType) {
    DatabaseObject row;
    row.add("c_id", sampleId());
    row.add("c_nil", OBID());
    row.add("c_name", String("n"));
    row.addDirectory("c_dir", "");
    row.add("c_path", PathName("/a/b.txt"));
    row.add("c_ver", VersionNumber("1.2"));
    row.add("c_n", 5);
    row.add("c_s", static_cast<short>(-2));
    row.add("c_l", 7L);
    row.add("c_f", 1.5f);
    row.add("c_d", Date(1000));
    row.add("c_bin", Binary(300, 0x11));
    db().newInsert();
    // Columns and values are given before the table name, yet the text has the table first: the
    // statement is put together from its parts, not in the order of the calls.
    db().insertRow(row);
    db().insertInto("corporate0");
    ASSERT_EQ(db().execute(), 0);
    ASSERT_EQ(engine().sent.size(), 1u);
    const testdb::SentStatement& sent = engine().sent[0];
    // Identifiers and numbers stand in the text itself, with nil as '0', the date as its seconds
    // and the float with six decimals. Strings and binaries become a '?' each.
    EXPECT_EQ(sent.text, "INSERT INTO corporate0 (c_id,c_nil,c_name,c_dir,c_path,c_ver,c_n,c_s,c_l,c_f,c_d,c_bin) VALUES (" +
                             quotedSampleId() + ",'0',?,?,?,?,5,-2,7,1.500000,1000,?)");
    // Host texts come in the order of their columns. The directory travels as the empty string,
    // not as the "." that reading it would give.
    EXPECT_EQ(sent.hostTexts, (std::vector<std::string>{"n", "", "/a/b.txt", "1.2"}));
    ASSERT_EQ(sent.hostBinaries.size(), 1u);
    EXPECT_EQ(sent.hostBinaries[0].length(), 300u);
    // The 300 bytes were added as a plain binary; the type of the field and not its size selects
    // the long-value path.
    EXPECT_FALSE(sent.hasLongInput);
}

TEST_F(RowStatementTest, LongValuesGoThroughTheLongValuePath) {
    Binary blob(1000, 0x5A);
    DatabaseObject binaryRow;
    binaryRow.add("c_id", sampleId());
    binaryRow.addLongBinary("c_blob", blob);
    db().newInsert();
    db().insertRow(binaryRow);
    db().insertInto("item7");
    // Taken before execute(), while the holder can still be examined in the current query.
    Query* query = db().currentQuery();
    ASSERT_NE(query, nullptr);
    ASSERT_NE(query->longInput(), nullptr);
    DBBinaryInfo* holder = query->longInput()->asBinaryInfo();
    ASSERT_NE(holder, nullptr);
    EXPECT_EQ(holder->columnName(), "c_blob");
    EXPECT_EQ(holder->value(), blob);  // stored whole, not cut to a short binary
    // The blob is carried by the long input alone and must not also be a host value.
    EXPECT_EQ(query->hostValues().length, 0);
    ASSERT_EQ(db().execute(), 0);
    // The long column is absent from the text; the flag below records that it went along
    // separately.
    EXPECT_EQ(engine().sent[0].text, "INSERT INTO item7 (c_id) VALUES (" + quotedSampleId() + ")");
    EXPECT_TRUE(engine().sent[0].hasLongInput);

    DatabaseObject textRow;
    textRow.addLongText("c_value", String('t', 400));
    db().newUpdate();
    db().update("propval3");
    db().updateRow(textRow);
    ASSERT_NE(db().currentQuery()->longInput(), nullptr);
    DBLiteralInfo* text = db().currentQuery()->longInput()->asLiteralInfo();
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(text->columnName(), "c_value");
    // This query is only examined and never executed, so it is discarded here.
    db().dropQuery();
}

TEST_F(RowStatementTest, UpdateRowWritesTheSetList) {
    DatabaseObject row;
    row.add("c_n", 5);
    row.add("c_name", String("new"));
    row.add("c_owner", sampleId());
    db().newUpdate();
    db().update("corporate0");
    db().updateRow(row);
    db().where("c_id = ", sampleId());
    ASSERT_EQ(db().execute(), 0);
    ASSERT_EQ(engine().sent.size(), 1u);
    // The two blanks after "c_id =" are expected: one ends the condition passed to where(), the
    // other is put before the value.
    EXPECT_EQ(engine().sent[0].text,
              "UPDATE corporate0 SET c_n=5,c_name=?,c_owner=" + quotedSampleId() + " WHERE c_id =  " + quotedSampleId());
    EXPECT_EQ(engine().sent[0].hostTexts, (std::vector<std::string>{"new"}));
}

TEST_F(RowStatementTest, SelectRowBindsEveryFieldAndAFetchedRowLandsInThem) {
    DatabaseObject row;
    row.addOBIDColumn("c_id");
    row.addStringColumn("c_name");
    row.addShortColumn("c_s");
    row.addIntColumn("c_n");
    row.addLongColumn("c_l");
    row.addFloatColumn("c_f");
    row.addBinaryColumn("c_bin");
    row.addDateColumn("c_d");
    row.addLongTextColumn("c_text");
    db().newSelect();
    // Binds the row's fields as the places for the results, so the row must outlive execute(). The
    // alias p appears in the statement as v_p, also inside the condition given to where().
    db().selectRow(row, "p");
    db().from("corporate0", "p");
    db().where("p.c_id = ", sampleId());
    Query* query = db().currentQuery();
    ASSERT_NE(query, nullptr);
    ASSERT_NE(query->longOutput(), nullptr);
    // The long text is kept apart as the long output and is missing from the select list: nine
    // columns in the row, eight in the statement.
    EXPECT_EQ(query->longOutput()->columnName(), "c_text");

    const float value = 2.5f;
    // A float column arrives as an integer field holding the bits of the float. Copying the bytes
    // keeps them exact, where a conversion would turn 2.5 into 2.
    std::int32_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    ResultField binary;
    binary.binary = Binary("xyz", 3);
    // One row with eight fields in the order of the select list, to be in place before execute(),
    // which stores them in the bound row without a further fetch call.
    engine().rows = {{testdb::textField(sampleId().asString().chars()), testdb::textField("fetched"),
                      testdb::numberField(-2), testdb::numberField(42), testdb::numberField(-5),
                      testdb::numberField(bits), binary, testdb::numberField(99)}};
    ASSERT_EQ(db().execute(), 0);
    ASSERT_EQ(engine().sent.size(), 1u);
    EXPECT_EQ(engine().sent[0].text,
              "SELECT v_p.c_id,v_p.c_name,v_p.c_s,v_p.c_n,v_p.c_l,v_p.c_f,v_p.c_bin,v_p.c_d FROM corporate0 v_p "
              "WHERE v_p.c_id =  " + quotedSampleId());
    EXPECT_EQ(row.getOBID("c_id"), sampleId());
    EXPECT_EQ(row.getString("c_name"), "fetched");
    EXPECT_EQ(row.getShort("c_s"), -2);
    EXPECT_EQ(row.getInt("c_n"), 42);
    EXPECT_EQ(row.getLong("c_l"), -5);
    EXPECT_EQ(row.getFloat("c_f"), 2.5f);
    EXPECT_EQ(row.getBinary("c_bin"), Binary("xyz", 3));
    EXPECT_EQ(row.getDate("c_d").seconds(), 99);
}

}  // namespace

}  // namespace database_object_test
