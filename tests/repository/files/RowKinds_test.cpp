// The table of row kinds: an unset entry until a class sets its own, replacement and emptying,
// one entry per class name, a class's own kind set only where there is no entry, and the
// objects of a fetched row as the kind's class or null.
#include "ItemFixture.h"

#include <functional>

namespace itemtest {
// The file's names apart from those of the other files compiled in one unit with it.
namespace row_kinds_test {
namespace {

class RowKindsTest : public ItemTest {
protected:
    void TearDown() override {
        RowKinds::set("Item", RowKinds::Kind());
        ItemTest::TearDown();
    }

    // A fetched row of the item columns for the identifier.
    DatabaseObject itemRow(const OBID& id) {
        DatabaseObject row;
        Query* query = selectItemRows(row);
        theDatabase().where("c_id = ", id);
        EXPECT_EQ(theDatabase().fetch(query), 0) << raisedText();
        theDatabase().dropQuery(query);
        row.rewind();
        return row;
    }
};

TEST_F(RowKindsTest, AnEntryIsUnsetUntilItsClassSetsItAndEmptyAgainWhenUnset) {
    EXPECT_FALSE(RowKinds::find("Item").isSet());
    EXPECT_FALSE(RowKinds::find("Nothing").isSet());
    RowKinds::set("Item", {&Item_proxy::describeColumns, &objectFromRow<Item_proxy>});
    const RowKinds::Kind kind = RowKinds::find("Item");
    EXPECT_TRUE(kind.isSet());
    EXPECT_EQ(kind.describeColumns, &Item_proxy::describeColumns);
    EXPECT_FALSE(RowKinds::find("item").isSet());
    EXPECT_EQ(RowKinds::find("WorkItem").fromRow, &heldObject);
    RowKinds::set("Item", {&Item_proxy::describeColumns, nullptr});
    EXPECT_FALSE(RowKinds::find("Item").isSet());
    RowKinds::set("Item", RowKinds::Kind());
    EXPECT_EQ(RowKinds::find("Item").describeColumns, nullptr);
}

TEST_F(RowKindsTest, FindOrSetSetsTheOwnKindOnlyWhereTheClassHasNoEntry) {
    const RowKinds::Kind own{&Item_proxy::describeColumns, &objectFromRow<Item_proxy>};
    const RowKinds::Kind other{&Item_proxy::describeColumns, &heldObject};
    struct Case {
        const char* name;
        std::function<void()> prepare;
        RowKinds::Kind (*expected)(const RowKinds::Kind& own, const RowKinds::Kind& other);
    } cases[] = {
        {"no entry", [] { RowKinds::setTable({}); },
         [](const RowKinds::Kind& o, const RowKinds::Kind&) { return o; }},
        {"another kind set", [other] { RowKinds::set("Item", other); },
         [](const RowKinds::Kind&, const RowKinds::Kind& x) { return x; }},
        {"the entry set unset", [] { RowKinds::set("Item", RowKinds::Kind()); },
         [](const RowKinds::Kind&, const RowKinds::Kind&) { return RowKinds::Kind(); }},
    };
    for (const Case& c : cases) {
        c.prepare();
        const RowKinds::Kind expected = c.expected(own, other);
        const RowKinds::Kind found = RowKinds::findOrSet("Item", own);
        EXPECT_EQ(found.describeColumns, expected.describeColumns) << c.name;
        EXPECT_EQ(found.fromRow, expected.fromRow) << c.name;
        // What it answered is the entry from then on.
        EXPECT_EQ(RowKinds::find("Item").fromRow, expected.fromRow) << c.name;
    }
}

TEST_F(RowKindsTest, AKindsRowBecomesAnObjectOfItsClassOrNullAsAnotherClass) {
    const OBID id = insertItem("A", "Class");
    RowKinds::set("Item", {&Item_proxy::describeColumns, &objectFromRow<Item_proxy>});
    const RowKinds::Kind kind = RowKinds::find("Item");
    const Item item = handleFromRow<Item>(kind, itemRow(id));
    ASSERT_FALSE(item.isNull());
    EXPECT_EQ(item.get()->id(), id);
    EXPECT_EQ(item->itemName(), "A");
    EXPECT_TRUE(handleFromRow<WorkItem>(kind, itemRow(id)).isNull());
}

}  // namespace
}  // namespace row_kinds_test
}  // namespace itemtest
