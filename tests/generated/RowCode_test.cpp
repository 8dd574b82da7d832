// The row code the generator writes for a class that describes its table, run through the
// classes of tests/generated/rows: the base's columns first, then the class's own in table
// order, each with the storage type of its kind, written as described; a row written and read
// back into another object for every kind, and nil, zero and empty values too (a null handle
// as the nil identifier, an empty directory as "."); a value without a member written from its
// expression and passed over when read; a nil mandatory reference refused; the table's name
// and the class's type.
#include "tests/generated/ClassWorld.h"

#include "database/DatabaseObject.h"
#include "database/TableName.h"
#include "rowcode/Registration.h"
#include "tests/generated/rows/RowProxies.h"

#include <string>
#include <typeinfo>
#include <utility>
#include <vector>

// The file's names apart from those of the other files compiled in one unit with it.
namespace row_code_test {

namespace {

using namespace classtest;

struct RowLibrary {
    static void registerClasses() { rowcode_registerClasses(); }
    static void filled() {}
    static void destroyStatics() { rowcode_destroyDispatchStatics(); }
};

using Layout = std::vector<std::pair<std::string, int>>;

// Plate's columns in table order with the storage type of their kind (1 identifier, 5 text,
// 6 long text, 10 short, 11 int, 12 long, 13 float): Tray's first.
const Layout kPlateLayout = {{"c_id", 1},    {"c_owner", 1}, {"c_link", 1},    {"c_pieces", 11}, {"c_size", 10},
                             {"c_weight", 12}, {"c_width", 13}, {"c_spare", 1},   {"c_name", 5},    {"c_place", 5},
                             {"c_path", 5},  {"c_version", 5}, {"c_made", 12},  {"c_text", 6}};

// More than a short text column holds: only a long text keeps it.
constexpr int kLongTextLength = 600;

Layout layoutOf(const DatabaseObject& row) {
    Layout layout;
    for (int i = 0; i < row.count(); ++i) layout.emplace_back(row.field(i).name(), static_cast<int>(row.field(i).type()));
    return layout;
}

class RowCodeTest : public ClassTest<RowLibrary> {
protected:
    static Plate plate(uint32_t sequence) { return Plate(idOf("Plate", sequence)); }
    static Tray tray(uint32_t sequence) { return Tray(idOf("Tray", sequence)); }

    // A plate whose every member holds a value other than its reset one.
    Plate filledPlate(uint32_t sequence) {
        Plate filled = plate(sequence);
        Plate_proxy& p = *filled.get();
        p.owner = tray(7);
        p.link = tray(8);
        p.pieces = -70000;
        p.size = -12345;
        p.weight = 2000000000;
        p.width = 2.5f;
        p.name = "plate one";
        p.placeValue = "models/plates";
        p.path = PathName("/models/plates/one.txt");
        p.version = VersionNumber("3.2");
        p.made = Date(1700000000);
        p.text = String(std::string(kLongTextLength, 'x').c_str());
        return filled;
    }
};

using RowCodeDeathTest = RowCodeTest;

TEST_F(RowCodeTest, TheColumnsStandInTableOrderWithTheStorageTypeOfTheirKind) {
    DatabaseObject described;
    Plate_proxy::describeColumns(described);
    EXPECT_EQ(layoutOf(described), kPlateLayout);
    DatabaseObject row;
    plate(1).get()->describeRow(row);
    EXPECT_EQ(layoutOf(row), kPlateLayout);
}

TEST_F(RowCodeTest, ARowWrittenReadsBackIntoEveryMemberOfAnotherObject) {
    const Plate source = filledPlate(1);
    DatabaseObject row;
    source.get()->writeRow(row);
    // Written as described, so that a row the database fills reads the same way.
    EXPECT_EQ(layoutOf(row), kPlateLayout);
    EXPECT_EQ(row.getOBID("c_id"), idOf("Plate", 1));
    EXPECT_EQ(row.getOBID("c_spare"), OBID::nil());
    EXPECT_EQ(row.getLongText("c_text").length(), kLongTextLength);
    // The look-ups by name moved the read cursor: a fetched row is read from its first column.
    row.rewind();

    const Plate target = plate(2);
    target.get()->readRow(row);
    const Plate_proxy& read = *target.get();
    const Plate_proxy& written = *source.get();
    EXPECT_EQ(read.owner, written.owner);
    EXPECT_EQ(read.link, written.link);
    EXPECT_EQ(read.pieces, written.pieces);
    EXPECT_EQ(read.size, written.size);
    EXPECT_EQ(read.weight, written.weight);
    EXPECT_EQ(read.width, written.width);
    EXPECT_EQ(read.name, written.name);
    EXPECT_EQ(read.placesTaken, std::vector<String>{written.placeValue});
    EXPECT_EQ(read.path, written.path);
    EXPECT_EQ(read.version, written.version);
    EXPECT_EQ(read.made, written.made);
    EXPECT_EQ(read.text, written.text);
    // Every column read once, the reader's identifier its own.
    EXPECT_EQ(row.cursor(), row.count());
    EXPECT_EQ(target.objectId(), idOf("Plate", 2));
}

TEST_F(RowCodeTest, NilZeroAndEmptyValuesReadBackOverHeldOnes) {
    const Plate source = plate(1);
    source.get()->owner = tray(7);
    DatabaseObject row;
    source.get()->writeRow(row);
    EXPECT_EQ(layoutOf(row), kPlateLayout);
    EXPECT_EQ(row.getOBID("c_link"), OBID::nil());
    row.rewind();

    const Plate target = filledPlate(2);
    target.get()->readRow(row);
    const Plate_proxy& read = *target.get();
    EXPECT_EQ(read.owner, tray(7));
    EXPECT_TRUE(read.link.isNull());
    EXPECT_EQ(read.pieces, 0);
    EXPECT_EQ(read.size, 0);
    EXPECT_EQ(read.weight, 0);
    EXPECT_EQ(read.width, 0);
    EXPECT_EQ(read.name, String());
    // A directory column reads its empty text as the current directory.
    EXPECT_EQ(read.placesTaken, std::vector<String>{"."});
    // The default path (directory ".") in place of the held one.
    EXPECT_EQ(read.path.dir(), String("."));
    EXPECT_EQ(read.path.ext(), String());
    EXPECT_EQ(read.version, VersionNumber());
    EXPECT_EQ(read.made, Date());
    EXPECT_EQ(read.text, String());
    EXPECT_EQ(row.cursor(), row.count());
}

TEST_F(RowCodeDeathTest, ANilMandatoryReferenceIsRefused) {
    const auto style = GTEST_FLAG_GET(death_test_style);
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const Plate source = plate(1);
    DatabaseObject row;
    source.get()->writeRow(row);
    EXPECT_EQ(row.getOBID("c_owner"), OBID::nil());
    row.rewind();
    const Plate target = plate(2);
    EXPECT_DEATH(target.get()->readRow(row), "FATAL \\[110028\\]: .*'c_owner'");
    GTEST_FLAG_SET(death_test_style, style);
}

TEST_F(RowCodeTest, TheTableNameCarriesTheIdentifiersTableIdAndTheTypeIsThePlates) {
    EXPECT_STREQ(Plate_proxy::tableBaseName(), "plate");
    OBID id = idOf("Plate", 3);
    id.extra = 42;
    EXPECT_EQ(Plate(id).get()->tableName(), tableName("plate", 42));
    EXPECT_TRUE(plate(1).get()->typeId() == typeid(Plate_proxy));
}

}  // namespace

}  // namespace row_code_test
