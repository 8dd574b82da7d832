// The test inputs made from a class's column description (tests/support/DescribedRow.h), over
// the row-code test's Plate: a table over Tray's row (its base's column first) with a column of
// every kind. Its CREATE TABLE gives each kind its SQL type; a dump record reads back through
// the dump reader into every member; a row object reads into every member; the positional
// INSERT and the printed line agree with the engine; unset columns take their kind's default
// (nil, empty, zero); names and values the description refuses are test failures.
#include "tests/generated/ClassWorld.h"

#include "database/DatabaseObject.h"
#include "database/DumpStream.h"
#include "rowcode/Registration.h"
#include "support/DumpWriter.h"
#include "tests/generated/rows/RowProxies.h"
#include "tests/support/DescribedRow.h"
#include "tests/support/RunProgram.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest-spi.h>

#include <string>
#include <vector>

// The file's names apart from those of the other files compiled in one unit with it.
namespace described_row_test {

namespace {

using namespace classtest;
using testsupport::DescribedRow;

struct RowLibrary {
    static void registerClasses() { rowcode_registerClasses(); }
    static void filled() {}
    static void destroyStatics() { rowcode_destroyDispatchStatics(); }
};

// The values of a filled plate: one of every kind, none its kind's default.
constexpr int kPieces = -70000;
constexpr int kSize = -12345;
constexpr int kWeight = 2000000000;
constexpr double kWidth = 2.5;
constexpr int kMade = 1700000000;

class DescribedRowTest : public ClassTest<RowLibrary> {
protected:
    static OBID tray(uint32_t sequence) { return idOf("Tray", sequence); }

    // A plate row with a value in every column the test sets.
    static DescribedRow filled() {
        DescribedRow plate(&Plate_proxy::describeColumns);
        plate.set("c_id", idOf("Plate", 1))
            .set("c_owner", tray(7))
            .set("c_link", tray(8))
            .set("c_pieces", kPieces)
            .set("c_size", kSize)
            .set("c_weight", kWeight)
            .set("c_width", kWidth)
            .set("c_name", "it's one")
            .set("c_place", "models/plates")
            .set("c_path", "/models/plates/one.txt")
            .set("c_version", "3.2")
            .set("c_made", kMade)
            .set("c_text", "a long text");
        return plate;
    }

    // Reads row into a new plate and expects the filled values in its members.
    static void expectFilledMembers(const DatabaseObject& row) {
        const Plate target(idOf("Plate", 2));
        target.get()->readRow(row);
        const Plate_proxy& read = *target.get();
        EXPECT_EQ(read.owner, Tray(tray(7)));
        EXPECT_EQ(read.link, Tray(tray(8)));
        EXPECT_EQ(read.pieces, kPieces);
        EXPECT_EQ(read.size, kSize);
        EXPECT_EQ(read.weight, kWeight);
        EXPECT_EQ(read.width, static_cast<float>(kWidth));
        EXPECT_EQ(read.name, String("it's one"));
        EXPECT_EQ(read.placesTaken, std::vector<String>{"models/plates"});
        EXPECT_EQ(read.path, PathName("/models/plates/one.txt"));
        EXPECT_EQ(read.version, VersionNumber("3.2"));
        EXPECT_EQ(read.made, Date(kMade));
        EXPECT_EQ(read.text, String("a long text"));
        EXPECT_EQ(row.cursor(), row.count());
    }

    // Writes the record as the one row of a dump file and reads it back into the plate's
    // described row, which must take the record's whole layout.
    DatabaseObject readBack(const dumpwriter::DumpRecord& record) {
        const std::string path = temp.file("plate.tbl");
        EXPECT_TRUE(dumpwriter::DumpFile().record(record).writeTo(path));
        DumpStream in;
        in.open(PathName(path.c_str()), std::ios::in);
        String tag;
        in.readString(tag);
        in.skipRecord();
        DatabaseObject row;
        Plate_proxy::describeColumns(row);
        EXPECT_EQ(row.readExactly(in), 0);
        row.rewind();
        return row;
    }

    testsupport::TempDir temp;
};

TEST(DescribedRowTable, TheCreateTableGivesEachKindItsTypeTheKeyAndALongTextItsTwoColumns) {
    const std::string columns =
        " (c_id VARCHAR(80)%, c_owner VARCHAR(80), c_link VARCHAR(80), c_pieces INTEGER, c_size SMALLINT, "
        "c_weight INTEGER, c_width FLOAT, c_spare VARCHAR(80), c_name VARCHAR(254), c_place VARCHAR(254), "
        "c_path VARCHAR(254), c_version VARCHAR(254), c_made INTEGER, c_text_t SMALLINT, c_text_s LONG VARCHAR)";
    const struct {
        bool keyed;
        const char* key;
    } cases[] = {{true, " PRIMARY KEY"}, {false, ""}};
    for (const auto& c : cases) {
        std::string expected = "CREATE TABLE plate3" + columns;
        expected.replace(expected.find('%'), 1, c.key);
        EXPECT_EQ(DescribedRow::createTable("plate3", &Plate_proxy::describeColumns, c.keyed), expected) << c.keyed;
    }
    EXPECT_EQ(DescribedRow::selectColumns(&Plate_proxy::describeColumns),
              "c_id, c_owner, c_link, c_pieces, c_size, c_weight, c_width, c_spare, c_name, c_place, c_path, "
              "c_version, c_made, c_text_s");
}

TEST_F(DescribedRowTest, ADumpRecordReadsBackThroughTheDumpReaderIntoEveryMember) {
    expectFilledMembers(readBack(filled().dumpRecord()));
}

TEST_F(DescribedRowTest, ARowObjectReadsIntoEveryMember) { expectFilledMembers(filled().row()); }

TEST_F(DescribedRowTest, UnsetColumnsTakeTheirKindsDefaultInEveryForm) {
    const DescribedRow plate(&Plate_proxy::describeColumns);
    // The dump: an empty text for each identifier and text, 0 for each number.
    dumpwriter::DumpRecord expected;
    expected.obid(OBID::nil()).obid(OBID::nil()).obid(OBID::nil()).integer(0).shortValue(0).integer(0);
    expected.floatValue(0).obid(OBID::nil()).string("").string("").string("").string("").integer(0).string("");
    EXPECT_EQ(plate.dumpRecord().data(), expected.data());
    const DatabaseObject row = plate.row();
    EXPECT_TRUE(row.getOBID("c_owner").isNil());
    EXPECT_EQ(row.getInt("c_pieces"), 0);
    EXPECT_EQ(row.getFloat("c_width"), 0.0f);
    EXPECT_EQ(row.getString("c_name"), String());
    EXPECT_EQ(row.getLongText("c_text"), String());
    EXPECT_EQ(plate.line(), "0|0|0|0|0|0|0.0|0|||||0|");
    EXPECT_EQ(plate.insert("plate3"), "INSERT INTO plate3 VALUES ('0', '0', '0', 0, 0, 0, 0.0, '0', '', '', '', '', 0, 1, '')");
}

TEST_F(DescribedRowTest, ANilIdentifierReplacesAnEarlierOneAndAnIdentifierMayBeGivenAsItsText) {
    DescribedRow plate(&Plate_proxy::describeColumns);
    plate.set("c_owner", tray(7)).set("c_owner", OBID::nil()).set("c_link", tray(8));
    EXPECT_TRUE(plate.row().getOBID("c_owner").isNil());
    EXPECT_EQ(plate.row().getOBID("c_link"), tray(8));
    const std::string link = tray(8).asString().chars();
    EXPECT_EQ(plate.line(), "0|0|" + link + "|0|0|0|0.0|0|||||0|");
    // A text for an identifier stands in the printed and inserted forms as it is.
    plate.set("c_link", "Tray:as-printed");
    EXPECT_EQ(plate.line(), "0|0|Tray:as-printed|0|0|0|0.0|0|||||0|");
}

TEST_F(DescribedRowTest, TheCreateTableInsertAndLineAgreeWithTheEngine) {
    const std::string database = temp.file("rows.db");
    const DescribedRow plate = filled();
    testsupport::sqlite3Output(database, DescribedRow::createTable("plate3", &Plate_proxy::describeColumns));
    testsupport::sqlite3Output(database, plate.insert("plate3"));
    const std::string select = "SELECT " + DescribedRow::selectColumns(&Plate_proxy::describeColumns) +
                               ", c_text_t, typeof(c_width) FROM plate3";
    EXPECT_EQ(testsupport::sqlite3Output(database, select), plate.line() + "|1|real\n");
    const std::string owner = tray(7).asString().chars();
    EXPECT_EQ(plate.line().substr(0, plate.line().find("|it's")),
              std::string(idOf("Plate", 1).asString().chars()) + "|" + owner + "|" +
                  tray(8).asString().chars() + "|-70000|-12345|2000000000|2.5|0");
}

TEST_F(DescribedRowTest, ANameOrValueTheDescriptionRefusesFailsTheTestNamingTheColumn) {
    DescribedRow plate(&Plate_proxy::describeColumns);
    EXPECT_NONFATAL_FAILURE(plate.set("c_priority", 1), "no column c_priority");
    EXPECT_NONFATAL_FAILURE(plate.set("c_pieces", "many"), "another kind for column c_pieces");
    EXPECT_NONFATAL_FAILURE(plate.set("c_name", 3), "another kind for column c_name");
    EXPECT_NONFATAL_FAILURE(plate.set("c_owner", 3), "another kind for column c_owner");
    // Nothing refused was taken.
    EXPECT_EQ(plate.line(), "0|0|0|0|0|0|0.0|0|||||0|");
    plate.set("c_owner", "Tray:as-printed");
    EXPECT_NONFATAL_FAILURE(plate.dumpRecord(), "c_owner");
    EXPECT_NONFATAL_FAILURE(plate.row(), "c_owner: a row object takes the identifier");
    DescribedRow text(&Plate_proxy::describeColumns);
    text.set("c_text", "ends in a blank ");
    EXPECT_NONFATAL_FAILURE(text.insert("plate3"), "c_text");
    text.set("c_text", std::string(kMaxShortStringLength, 'x'));
    EXPECT_NONFATAL_FAILURE(text.insert("plate3"), "c_text");
}

}  // namespace

}  // namespace described_row_test
