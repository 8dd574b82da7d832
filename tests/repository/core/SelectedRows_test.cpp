// Tests of the shared row selection over a real database, with the property item references
// of the property fixture as the class read: only the rows the condition picks, in fetch
// order, each handed over as its handle; a null handle handed over too; a failed statement
// answers -1 and hands nothing over.
#include "PropertyFixture.h"

#include "repository/core/SelectedRows.h"

#include <vector>

// The file's names apart from those of the other files compiled in one unit with it.
namespace selected_rows_test {

using namespace coretest;

namespace {

const bool verbose = testsupport::addFileEnvironment(__FILE__, new VerboseMessages);

constexpr char kOfValue[] = "c_property = ";

// A stand-in for a proxy class whose rows load as null handles: the item references' columns,
// and no object for any row.
struct NullLoading {
    static void describeColumns(DatabaseObject& row) { PropertyItemRef_proxy::describeColumns(row); }
    static PropertyItemRef fromRow(const DatabaseObject&) { return PropertyItemRef(); }
};

using SelectedRowsTest = PropertyTest;

TEST_F(SelectedRowsTest, AppendsThePickedRowsInFetchOrderAfterWhatTheSequenceHeld) {
    const OBID value = insertValue("colour", "red and blue");
    const OBID first = insertItemRef(value, 0, 3);
    insertItemRef(insertValue("size", "big"), 0, 3);
    const OBID second = insertItemRef(value, 8, 4);
    ORB_Sequence<PropertyItemRef> found;
    *found.at(found.length, 1) = PropertyItemRef();
    ASSERT_EQ(appendSelectedRows<PropertyItemRef_proxy>(String("propitr3"), kOfValue, value, found), 0) << raisedText();
    ASSERT_EQ(found.length, 3);
    EXPECT_TRUE(found[0].isNull());
    EXPECT_EQ(found[1].get()->id(), first);
    EXPECT_EQ(found[2].get()->id(), second);
    EXPECT_EQ(found[2].get()->nameLength(), 4);
}

TEST_F(SelectedRowsTest, HandsOverEveryPickedRowAlsoWhenItLoadsNoObject) {
    const OBID value = insertValue("colour", "red and blue");
    insertItemRef(value, 0, 3);
    insertItemRef(value, 8, 4);
    int calls = 0;
    int nulls = 0;
    const auto take = [&](const PropertyItemRef& fetched) {
        ++calls;
        if (fetched.isNull()) ++nulls;
    };
    ASSERT_EQ(forEachSelectedRow<NullLoading>(String("propitr3"), kOfValue, value, take), 0) << raisedText();
    EXPECT_EQ(calls, 2);
    EXPECT_EQ(nulls, 2);
}

TEST_F(SelectedRowsTest, AFailedStatementAnswersMinusOneAndHandsNothingOver) {
    const OBID value = insertValue("colour", "red");
    insertItemRef(value, 0, 3);
    ORB_Sequence<PropertyItemRef> found;
    EXPECT_EQ(appendSelectedRows<PropertyItemRef_proxy>(String("propitr_missing"), kOfValue, value, found), -1);
    EXPECT_EQ(found.length, 0);
    EXPECT_LT(theDatabase().status(), 0);
}

}  // namespace

}  // namespace selected_rows_test
