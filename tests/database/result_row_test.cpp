// Result rows and bind variables: converting untyped fields into every value type, the
// cursor of a result row list, and the index check of a row.
#include "tests/database/RecordingEngine.h"

#include "base/Date.h"
#include "base/PathName.h"
#include "base/VersionNumber.h"
#include "database/DirectoryText.h"
#include "orb/OBID.h"

#include <gtest/gtest.h>

#include <cstring>

// The file's names apart from those of the other files compiled in one unit with it.
namespace result_row_test {

namespace {

using testdb::numberField;
using testdb::textField;

// Checks how an untyped result field reaches a typed target. A Variable is built over the target's
// address, and deliver() converts the field's text, number or binary part into it. The fixture
// works one level higher: a ResultRowList built from a query hands its rows, one per next(), to
// the variables registered with that query.
ResultField binaryField(const char* bytes, unsigned length) {
    ResultField field;
    field.binary = Binary(bytes, length);
    return field;
}

OBID sampleId() {
    OBID id(0x0A000001u, 77u);
    id.sequence = 5;
    id.className = "Project";
    id.extra = 12;
    return id;
}

TEST(VariableDeliver, Identifiers) {
    OBID id = sampleId();
    Variable variable(&id);
    EXPECT_EQ(variable.type(), dbObid);
    variable.deliver(textField("0"));
    EXPECT_TRUE(id.isNil());

    // The text form has to carry extra too. It is compared on its own below, so the check does not
    // depend on what operator== covers.
    variable.deliver(textField(sampleId().asString().chars()));
    EXPECT_EQ(id, sampleId());
    EXPECT_EQ(id.extra, 12u);

    // Text that cannot be parsed resets the target to nil; the identifier delivered just before
    // must not stay.
    variable.deliver(textField("not an identifier"));
    EXPECT_TRUE(id.isNil());
}

TEST(VariableDeliver, DirectoriesPathsVersionsAndStrings) {
    DirectoryText directory("old");
    // An empty text replaces "old" with "." and does not leave the directory empty.
    Variable(&directory).deliver(textField(""));
    EXPECT_EQ(directory, ".");
    Variable(&directory).deliver(textField("a/b"));
    EXPECT_EQ(directory, "a/b");

    PathName path;
    Variable(&path).deliver(textField("dir/name.ext"));
    EXPECT_EQ(path.dir(), "dir");
    EXPECT_EQ(path.name(), "name");
    EXPECT_EQ(path.ext(), "ext");

    VersionNumber version;
    Variable(&version).deliver(textField("1.2 .3"));
    EXPECT_EQ(version.text(), "1.2.3");

    String text;
    Variable variable(&text);
    EXPECT_EQ(variable.type(), dbString);
    variable.deliver(textField("hello"));
    EXPECT_EQ(text, "hello");
}

TEST(VariableDeliver, NumbersDatesAndFloats) {
    short s = 0;
    // Only the low 16 bits fit a short: 0x12345678 becomes 0x5678, with no error.
    Variable(&s).deliver(numberField(0x12345678));
    EXPECT_EQ(s, 0x5678);
    Variable(&s).deliver(numberField(-2));
    EXPECT_EQ(s, -2);

    int i = 0;
    Variable(&i).deliver(numberField(-70000));
    EXPECT_EQ(i, -70000);
    long l = 0;
    Variable(&l).deliver(numberField(-5));
    EXPECT_EQ(l, -5L);

    Date date;
    Variable(&date).deliver(numberField(86400));
    EXPECT_EQ(date.seconds(), 86400);

    float value = 1.5f;
    std::int32_t bits;
    // A float travels as its bit pattern in the number field, so the bytes are copied and not
    // converted.
    std::memcpy(&bits, &value, sizeof bits);
    float target = 0;
    Variable(&target).deliver(numberField(bits));
    EXPECT_EQ(target, 1.5f);
}

TEST(VariableDeliver, BinaryVariableTakesOnlyTheBinary) {
    Binary bytes;
    ResultField field = binaryField("xyz", 3);
    // Text and number are filled as well, so a binary variable that read either would be noticed.
    field.text = "text";
    field.number = 9;
    Variable(&bytes).deliver(field);
    EXPECT_EQ(bytes, Binary("xyz", 3));
}

class ResultRowListTest : public ::testing::Test {
protected:
    void SetUp() override { testdb::RecordingEngine::install(); }
    testdb::RecordingQuery query_{querySelect, testdb::RecordingEngine::instance()};
};

TEST_F(ResultRowListTest, NextDeliversRowsInOrderThenEnds) {
    String name;
    int count = 0;
    // Never registered with the query, so next() must leave it at "keep".
    Binary data("keep", 4);
    query_.variables().add(&name);
    query_.variables().add(&count);
    ResultRowList rows(query_);
    for (const char* text : {"one", "two"}) {
        ResultRow* row = rows.newRow();
        ASSERT_EQ(row->fieldCount(), 2);
        EXPECT_TRUE(row->field(0).text.isEmpty());
        row->field(0).text = text;
        // Three letters times 10 gives the 30 expected below.
        row->field(1).number = static_cast<int>(std::strlen(text)) * 10;
    }
    // Adding rows does not move the cursor; it stands before the first row until next() is called.
    EXPECT_EQ(rows.cursor(), -1);
    EXPECT_EQ(rows.currentRow(), nullptr);
    EXPECT_EQ(rows.next(), 0);
    EXPECT_EQ(name, "one");
    EXPECT_EQ(count, 30);
    EXPECT_EQ(rows.currentRow(), rows.at(0));
    EXPECT_EQ(rows.next(), 0);
    EXPECT_EQ(name, "two");
    // Past the end next() keeps answering -1 and leaves the targets with the last row's values.
    EXPECT_EQ(rows.next(), -1);
    EXPECT_EQ(name, "two");
    EXPECT_EQ(rows.next(), -1);
    EXPECT_EQ(rows.currentRow(), nullptr);
    EXPECT_EQ(data, Binary("keep", 4));
}

TEST_F(ResultRowListTest, EmptyListEndsAtOnce) {
    ResultRowList rows(query_);
    EXPECT_EQ(rows.next(), -1);
}

TEST(ResultRowDeathTest, FieldOutsideTheRowAborts) {
    ResultRow row(2);
    // With two fields the valid indexes are 0 and 1, so 2 is the first one past the end.
    EXPECT_DEATH(row.field(2), "INDEXRANGE");
    EXPECT_DEATH(row.field(-1), "INDEXRANGE");
}

}  // namespace

}  // namespace result_row_test
