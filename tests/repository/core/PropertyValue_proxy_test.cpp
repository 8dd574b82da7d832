// Tests of the property values over a real database: their columns, a present value read
// again from a row, destruction with the item references never loaded, changing the text
// with and without the owner, "change(String const & value)" through the owner's check, the
// item references of a value, and the rewriting of a span of the text with the references
// moved and retargeted.
#include "PropertyFixture.h"

#include "base/Message.h"
#include "orb/ORB_proxy.h"
#include "tests/support/SourceSelection.h"

#include <string>
#include <vector>

// The file's names apart from those of the other files compiled in one unit with it.
namespace property_value_proxy_test {

using namespace coretest;

namespace {

// Checks a single property value and the item references that mark spans of its text. Most tests
// write rows directly, get a handle by identifier and read the text once, which loads the value
// before the call under test. Each change is then checked both in memory and in propval3 or
// propitr3. Observers on the owning object and on the value show which operations are announced:
// creation and destruction reach the object, while changeValue does not. The last tests rewrite
// part of the text and check that the stored spans still fit it.
const bool verbose = testsupport::addFileEnvironment(__FILE__, new VerboseMessages);

class PropertyValueTest : public PropertyTest {
protected:
    // The handle is made from the identifier alone, and the row is read when an accessor first
    // needs it.
    PropertyValue value(const OBID& id) { return PropertyValue(id); }
    // The begin and length of every item reference of the table, in row order.
    std::string spans() { return rows("c_namebegin, c_namelen", "propitr3"); }
    // Gives an item with an identifier of its own, to serve as the new target of a rewritten
    // reference.
    Item newItem(const Item& qualifier = Item()) {
        return Item(new ItemDouble(OBID::create("Item", kRunImplemId, kTableId), qualifier));
    }
};

TEST_F(PropertyValueTest, TheColumnsFollowTheRootColumnInTableOrder) {
    DatabaseObject row;
    PropertyValue_proxy::describeColumns(row);
    std::vector<std::string> names;
    for (int i = 0; i < row.count(); ++i) names.push_back(row.field(i).name());
    // The description has a single c_value, while the tests read and write the text in the table
    // as c_value_s.
    EXPECT_EQ(names, (std::vector<std::string>{"c_id", "c_diagram", "c_object", "c_name", "c_value"}));
}

TEST_F(PropertyValueTest, ANewValueTakesItsObjectsTableAndDiagramAndItsCreationLogsTheObject) {
    const PropertyValue made(new PropertyValue_proxy(bag, "colour", "red"));
    EXPECT_EQ(made.get()->id().extra, kTableId);
    EXPECT_STREQ(made.get()->id().className.chars(), "PropertyValue");
    // A value built in memory counts as present at once, so it is not fetched before it has a row.
    EXPECT_EQ(made.get()->stateWord(), ORB_proxy::kPresent);
    EXPECT_EQ(made.get()->object(), bag);
    EXPECT_TRUE(made.get()->diagram().isNull());
    EXPECT_EQ(made.get()->tableName(), String("propval3"));
    Recorder objectEvents;
    bag.get()->addObserver(&objectEvents);
    ASSERT_EQ(made.get()->create(), 0) << raisedText();
    // The recorder is a local object, so it is taken off before it goes out of scope.
    bag.get()->removeObserver(&objectEvents);
    EXPECT_EQ(objectEvents.events, std::vector<std::string>{"changed"});
    EXPECT_EQ(rows("c_name, c_value_s", "propval3"), "colour|red\n");
}

TEST_F(PropertyValueTest, APresentValueKeepsItsTextWhenItsRowIsReadAgain) {
    const OBID id = insertValue("colour", "red");
    // This loads the value, so that it is already present when the row with the other text
    // arrives.
    ASSERT_EQ(bag->getPropertyValue("colour"), String("red"));
    // The table now says green behind the back of the loaded value, and the row read below carries
    // that text.
    run("UPDATE propval3 SET c_value_s = 'green'");
    DatabaseObject row;
    PropertyValue_proxy::describeColumns(row);
    theDatabase().newSelect();
    theDatabase().selectRow(row);
    theDatabase().from("propval3");
    ASSERT_EQ(theDatabase().execute(), 0) << raisedText();
    row.rewind();
    const PropertyValue again = PropertyValue_proxy::fromRow(row);
    EXPECT_EQ(again.get()->id(), id);
    // fromRow gives back the value already held by the bag and ignores the text of the row, so red
    // stays. Overwriting it would lose what the loaded object holds.
    EXPECT_EQ(again, bag->findProperty("colour"));
    EXPECT_EQ(again.get()->value(), String("red"));
}

TEST_F(PropertyValueTest, AValueLivesInTheCacheEntryOfItsObject) {
    const OBID id = insertValue("colour", "red");
    const PropertyValue found = value(id);
    EXPECT_EQ(found.get()->value(), String("red")) << raisedText();
    ASSERT_NE(found.get()->cacheEntry(), nullptr);
    // The value shares the entry of its object instead of having one of its own, so the two are
    // cached together.
    EXPECT_EQ(found.get()->cacheEntry(), bag.get()->cacheEntry());
}

TEST_F(PropertyValueTest, UnloadingForgetsTheTextAndObjectButKeepsTheName) {
    const OBID id = insertValue("colour", "red");
    const PropertyValue found = value(id);
    ASSERT_EQ(found.get()->value(), String("red"));
    found.get()->clearCache();
    EXPECT_EQ(found.get()->stateWord(), ORB_proxy::kNotFetched);
    // The name is asked for while the state is still not fetched, so it must have survived the
    // clearing; the call to value after it fetches the text again.
    EXPECT_EQ(PropertyValue_proxy::nameKey(found)->value(), String("colour"));
    EXPECT_EQ(found.get()->value(), String("red"));
}

TEST_F(PropertyValueTest, DestroyingDeletesItsItemReferencesNeverLoadedAndLogsItsObject) {
    const OBID id = insertValue("colour", "red and blue");
    const OBID other = insertValue("size", "big");
    // These references exist only as rows and are never turned into objects, so destroy has to
    // delete them by a statement on the value's identifier. The third one, on the other value,
    // must remain.
    insertItemRef(id, 0, 3);
    insertItemRef(id, 8, 4);
    insertItemRef(other, 0, 3);
    Recorder objectEvents, valueEvents;
    const PropertyValue doomed = value(id);
    ASSERT_EQ(doomed.get()->value(), String("red and blue"));
    bag.get()->addObserver(&objectEvents);
    doomed.get()->addObserver(&valueEvents);
    const std::size_t before = trace().size();
    ASSERT_EQ(doomed.get()->destroy(), 0) << raisedText();
    const std::string statements = traceSince(before);
    // The text is matched exactly as the statement is written, including the two blanks after the
    // equals sign.
    EXPECT_NE(statements.find("DELETE FROM propitr3 WHERE c_property =  '" + std::string(id.asString().chars()) + "'"),
              std::string::npos)
        << statements;
    // The references go first, so at no point do rows in propitr3 name a value that has already
    // been deleted.
    EXPECT_LT(statements.find("DELETE FROM propitr3"), statements.find("DELETE FROM propval3")) << statements;
    bag.get()->removeObserver(&objectEvents);
    doomed.get()->removeObserver(&valueEvents);
    // The object hears that it changed, while the value's own observer hears that it was deleted.
    EXPECT_EQ(objectEvents.events, std::vector<std::string>{"changed"});
    EXPECT_EQ(valueEvents.events, std::vector<std::string>{"deleted"});
    EXPECT_EQ(rows("c_property", "propitr3"), std::string(other.asString().chars()) + "\n");
    EXPECT_EQ(rows("c_name", "propval3"), "size\n");
}

TEST_F(PropertyValueTest, ChangingTheValueUpdatesOnlyItsRowAndLeavesTheObjectUnlogged) {
    const OBID id = insertValue("colour", "red");
    insertValue("size", "big");
    const PropertyValue found = value(id);
    ASSERT_EQ(found.get()->value(), String("red"));
    Recorder objectEvents;
    bag.get()->addObserver(&objectEvents);
    ASSERT_EQ(found.get()->changeValue("green"), 0) << raisedText();
    bag.get()->removeObserver(&objectEvents);
    // Unlike creation and destruction, a change of the text through changeValue is not reported to
    // the object's observers.
    EXPECT_TRUE(objectEvents.events.empty());
    // The second value is there to show that the update is limited to one row: size keeps its
    // text.
    EXPECT_EQ(rows("c_name, c_value_s", "propval3"), "colour|green\nsize|big\n");
}

TEST_F(PropertyValueTest, AFailedUpdateNamesTheValueAtLine329) {
    const OBID id = insertValue("colour", "red");
    const PropertyValue found = value(id);
    // The value has to be loaded before its row is deleted. The failure then comes from the update
    // finding no row, and not from loading.
    ASSERT_EQ(found.get()->value(), String("red"));
    run("DELETE FROM propval3");
    EXPECT_EQ(found.get()->changeValue("green"), -1);
    EXPECT_EQ(raisedLines(), (std::vector<std::string>{"112173 471", "112165 472", "112126 329"}));
    // The last message must contain the text of message 112047, filled with the property's name
    // and the full name of its object, so it tells which value failed.
    Message expected(ERROR, 112047);
    expected << "colour" << found.get()->object().get()->fullName();
    EXPECT_NE(raised().back().text.find(expected.text().chars()), std::string::npos) << raisedText();
}

// change takes the route through the object's check, so once the bag is set unchangeable it fails
// and the row keeps green, the text of the change that was allowed.
TEST_F(PropertyValueTest, ChangeGoesThroughTheObjectsSetPropertyAndItsCheck) {
    const OBID id = insertValue("colour", "red");
    const PropertyValue found = value(id);
    ASSERT_EQ(found.get()->change("green"), 0) << raisedText();
    EXPECT_EQ(bag->getPropertyValue("colour"), String("green"));
    bagProxy()->changeable = 0;
    EXPECT_EQ(found.get()->change("blue"), -1);
    EXPECT_EQ(raisedLines(), (std::vector<std::string>{"112185 275", "112126 647"}));
    EXPECT_EQ(rows("c_value_s", "propval3"), "green\n");
}

TEST_F(PropertyValueTest, ItemRefsAreTheReferencesOfThisValueOnly) {
    const OBID id = insertValue("colour", "red and blue");
    const OBID first = insertItemRef(id, 0, 3);
    insertItemRef(insertValue("size", "big"), 0, 3);
    const OBID second = insertItemRef(id, 8, 4);
    const ORB_Sequence<PropertyItemRef> refs = value(id).get()->itemRefs();
    ASSERT_EQ(refs.length, 2);
    EXPECT_EQ(refs[0].get()->id(), first);
    EXPECT_EQ(refs[1].get()->id(), second);
    // The item name is cut out of the value's text: in "red and blue", four characters from
    // position 8 are "blue".
    EXPECT_EQ(refs[1].get()->itemName(), String("blue"));
}

// A length of -1 means the whole text. The two blanks on each side of "old" are kept and the
// single blanks around " new " are dropped, giving "  new  ". The reference stays 0|-1 and does
// not become a counted span, so it still covers the whole text after later changes.
TEST_F(PropertyValueTest, ReplacingTheWholeTextKeepsItsBlanksAndTheWholeSpan) {
    const OBID id = insertValue("name", "  old  ");
    insertItemRef(id, 0, -1);
    const Item item = newItem();
    const PropertyValue found = value(id);
    ASSERT_EQ(found.get()->replaceText(0, -1, " new ", item), 0) << raisedText();
    EXPECT_EQ(found.get()->value(), String("  new  "));
    EXPECT_EQ(spans(), "0|-1\n");
    const ORB_Sequence<PropertyItemRef> refs = found.get()->itemRefs();
    ASSERT_EQ(refs.length, 1);
    EXPECT_EQ(refs[0].get()->item(), item);
    // The second reading comes from the row, which shows that the surrounding blanks were stored
    // as well.
    found.get()->clearCache();
    EXPECT_EQ(found.get()->value(), String("  new  "));
}

// Replacing three characters by six shifts what follows by 3. The replaced span 4|3 becomes 4|6,
// and the one at 8 moves to 11. The span 0|3 ends at 3, before the word, and stays, while 1|3 ends
// at 1 + 3 = 4, where the word starts, and moves to 4.
TEST_F(PropertyValueTest, ReplacingAWordMovesTheReferencesAtOrAfterItsStart) {
    // Eleven characters; the word "old" at 4.
    const OBID id = insertValue("name", "abc old xyz");
    insertItemRef(id, 4, 3);
    insertItemRef(id, 8, 3);
    insertItemRef(id, 0, 3);
    insertItemRef(id, 1, 3);
    const Item item = newItem();
    const PropertyValue found = value(id);
    ASSERT_EQ(found.get()->replaceText(4, 3, "newest", item), 0) << raisedText();
    EXPECT_EQ(found.get()->value(), String("abc newest xyz"));
    // The reference ending before the span stays; the one ending at its start moves.
    EXPECT_EQ(spans(), "4|6\n11|3\n0|3\n4|3\n");
    const ORB_Sequence<PropertyItemRef> refs = found.get()->itemRefs();
    EXPECT_EQ(refs[0].get()->item(), item);
    // Only the reference on the replaced span is given the new item. The moved one keeps its lack
    // of a target and still names "xyz", which now begins at 11.
    EXPECT_TRUE(refs[1].get()->item().isNull());
    EXPECT_EQ(refs[1].get()->itemName(), String("xyz"));
}

// The text has five characters. The span 3|9 would end at 12, 6|0 starts past the end, and -1|6
// starts before the beginning although its end would be 5. That a stored reference carries 3|9
// does not make it acceptable.
TEST_F(PropertyValueTest, AStaleSpanChangesNothingAndFailsWith112126) {
    const OBID id = insertValue("name", "short");
    insertItemRef(id, 3, 9);
    const PropertyValue found = value(id);
    struct Case {
        int start, length;
    };
    for (const Case& c : {Case{3, 9}, Case{6, 0}, Case{-1, 6}}) {
        // Clearing first in each round makes the expected list hold the message of this case
        // alone.
        ExceptionHandler::instance().clear();
        EXPECT_EQ(found.get()->replaceText(c.start, c.length, "other", newItem()), -1) << c.start << " " << c.length;
        EXPECT_EQ(raisedLines(), std::vector<std::string>{"112126 360"}) << c.start << " " << c.length;
    }
    EXPECT_EQ(found.get()->value(), String("short"));
    EXPECT_EQ(rows("c_value_s", "propval3"), "short\n");
    // The stale reference itself is left as it was, neither moved nor cut to the length of the
    // text.
    EXPECT_EQ(spans(), "3|9\n");
}

}  // namespace

}  // namespace property_value_proxy_test
