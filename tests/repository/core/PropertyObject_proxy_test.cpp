// Tests of the property objects over a real database: the name index and its one SELECT,
// reading, setting and removing properties with every failure line, a duplicate stored name,
// saving an editor's changes (removals first, item references skipped, without item keeper,
// new references without a name), the differences against another object, copying through
// a property set, and destroying an object with its values.
#include "PropertyFixture.h"

#include "repository/core/PropertySet.h"
#include "repository/core/TransactionOnLevel.h"
#include "tests/support/SourceSelection.h"

#include <memory>
#include <string>
#include <vector>

// The file's names apart from those of the other files compiled in one unit with it.
namespace property_object_proxy_test {

using namespace coretest;

namespace {

// The registration runs as a side effect of initialising this constant, so the environment is in
// place before the tests start.
const bool verbose = testsupport::addFileEnvironment(__FILE__, new VerboseMessages);

class PropertyObjectTest : public PropertyTest {
protected:
    // The state decides what the save does with the entry. A removal is given no value, so the
    // default serves it.
    PIProperty propertyChange(int state, const OBID& id, const char* name, const char* value = "") {
        PIProperty change;
        change.id = id;
        change.state = state;
        change.name = name;
        change.value = value;
        return change;
    }
    // The defaults describe a reference of kind 1, stored as scope 3, over the whole value: begin
    // 0 and length -1. An empty name stands for a reference with no item to name.
    PIPropItemRef itemRefChange(int state, const OBID& id, const OBID& property, const char* name = "") {
        PIPropItemRef change;
        change.id = id;
        change.state = state;
        change.propertyId = property;
        change.itemType = "Class";
        change.scope = 1;
        change.nameBegin = 0;
        change.nameLength = -1;
        change.name = name;
        change.trimmedName = name;
        return change;
    }
    static OBID newId(const char* className) { return OBID::create(className, kRunImplemId, kTableId); }
    // The bag's item keeper becomes a keeper double.
    void giveKeeper() {
        // The handle is also kept in the fixture, so that a test can afterwards ask the double
        // what was declared to it.
        keeper = ItemKeeper(new KeeperDouble(OBID::create("ItemKeeper", kRunImplemId, kTableId)));
        bagProxy()->keeper = keeper;
    }
    int save(const std::vector<PIProperty>& properties, const std::vector<PIPropItemRef>& itemRefs,
             ORB_Sequence<ItemDelta>& deltas) {
        ORB_Sequence<PIProperty> propertyChanges;
        // Asking for one element at the current length grows the sequence by one at its end and
        // gives the place to fill.
        for (const PIProperty& p : properties) *propertyChanges.at(propertyChanges.length, 1) = p;
        ORB_Sequence<PIPropItemRef> itemRefChanges;
        for (const PIPropItemRef& r : itemRefs) *itemRefChanges.at(itemRefChanges.length, 1) = r;
        // The caller's delta sequence is passed straight through and not emptied, so entries
        // already in it stay in front of the new ones.
        return bag->saveProperties(propertyChanges, itemRefChanges, deltas);
    }
    std::vector<std::string> names(const ORB_Sequence<PropertyValue>& values) {
        std::vector<std::string> found;
        for (int32_t i = 0; i < values.length; ++i) found.push_back(values[i].get()->propertyName().chars());
        return found;
    }

    ItemKeeper keeper;
};

TEST_F(PropertyObjectTest, AnObjectWithoutValuesHasNoneAndRemovingFailsWith112173Then112155) {
    EXPECT_EQ(bag->properties().length, 0);
    EXPECT_TRUE(bag->findProperty("colour").isNull());
    EXPECT_EQ(bag->getPropertyValue("colour"), String(""));
    EXPECT_TRUE(raised().empty()) << raisedText();
    // Reading a missing name is silent and gives null or an empty text. Only removal treats it as
    // an error: first the message that the property does not exist, then that of the failed
    // removal.
    EXPECT_EQ(bag->removeProperty("colour"), -1);
    EXPECT_EQ(raisedLines(), (std::vector<std::string>{"112173 696", "112155 698"}));
}

TEST_F(PropertyObjectTest, SettingANewNameInsertsOneRowOfTheObjectAndAnExistingOneUpdatesOnlyIt) {
    ASSERT_EQ(bag->setProperty("colour", "red"), 0) << raisedText();
    ASSERT_EQ(bag->setProperty("size", "large"), 0) << raisedText();
    // A null diagram is stored as the nil identifier's column text.
    const std::string nil = "0";
    EXPECT_EQ(rows("c_object, c_diagram, c_name, c_value_s", "propval3"),
              bagText() + "|" + nil + "|colour|red\n" + bagText() + "|" + nil + "|size|large\n");
    // The identifier is taken before the second set, to check that the row is changed in place and
    // not replaced.
    const OBID colour = bag->findProperty("colour").get()->id();

    // Remembering the length of the trace limits the checks to the statements of the second set.
    const std::size_t before = trace().size();
    ASSERT_EQ(bag->setProperty("colour", "blue"), 0) << raisedText();
    const std::string statements = traceSince(before);
    EXPECT_EQ(statements.find("INSERT"), std::string::npos) << statements;
    // Equal first and last positions mean that there is at most one UPDATE. That it took effect is
    // shown by the stored rows further down.
    EXPECT_EQ(statements.find("UPDATE"), statements.rfind("UPDATE")) << statements;
    EXPECT_NE(statements.find("WHERE c_id =  '" + std::string(colour.asString().chars()) + "'"), std::string::npos)
        << statements;
    EXPECT_EQ(rows("c_name, c_value_s", "propval3"), "colour|blue\nsize|large\n");
    EXPECT_EQ(bag->getPropertyValue("colour"), String("blue"));
}

TEST_F(PropertyObjectTest, AnEmptyValueIsStoredAndFound) {
    ASSERT_EQ(bag->setProperty("note", ""), 0) << raisedText();
    // An empty value and a missing property both read as an empty text; only findProperty tells
    // them apart.
    EXPECT_FALSE(bag->findProperty("note").isNull());
    EXPECT_EQ(bag->getPropertyValue("note"), String(""));
    EXPECT_EQ(rows("c_name, c_value_s", "propval3"), "note|\n");
}

// The index compares names exactly, so the second set adds a row instead of updating the first.
TEST_F(PropertyObjectTest, NamesDifferingInLetterCaseAreTwoProperties) {
    ASSERT_EQ(bag->setProperty("Colour", "upper"), 0) << raisedText();
    ASSERT_EQ(bag->setProperty("colour", "lower"), 0) << raisedText();
    EXPECT_EQ(bag->getPropertyValue("Colour"), String("upper"));
    EXPECT_EQ(bag->getPropertyValue("colour"), String("lower"));
    EXPECT_EQ(bag->properties().length, 2);
}

TEST_F(PropertyObjectTest, TheValuesAreSelectedOnceAndAgainAfterClearCache) {
    insertValue("a", "1");
    EXPECT_EQ(bag->getPropertyValue("a"), String("1"));
    EXPECT_FALSE(bag->findProperty("a").isNull());
    EXPECT_EQ(bag->properties().length, 1);
    // Reading a value, finding a property and listing all of them share the index that the first
    // of them loaded, so one SELECT serves all three.
    EXPECT_EQ(selectsOf("propval3"), 1);
    // Dropping the index makes the next read go back to the table, which brings the count to 2.
    bag->clearCache();
    EXPECT_EQ(bag->getPropertyValue("a"), String("1")) << raisedText();
    EXPECT_EQ(selectsOf("propval3"), 2);
}

TEST_F(PropertyObjectTest, ARefusedChangeOrReadNamesTheLineOfItsCheck) {
    insertValue("a", "1");
    bagProxy()->changeable = 0;
    EXPECT_EQ(bag->setProperty("a", "2"), -1);
    EXPECT_EQ(raisedLines(), (std::vector<std::string>{"112185 275", "112126 647"}));
    ExceptionHandler::instance().clear();
    EXPECT_EQ(bag->removeProperty("a"), -1);
    EXPECT_EQ(raisedLines(), (std::vector<std::string>{"112185 275", "112155 691"}));
    ExceptionHandler::instance().clear();
    // A refused read gives an empty list and not an error value; the messages are the only sign of
    // the failure.
    bagProxy()->refused = RepositoryObject_proxy::kReadAction;
    EXPECT_EQ(bag->properties().length, 0);
    EXPECT_EQ(raisedLines(), (std::vector<std::string>{"0 0", "112159 469"}));
    // The row still holds its first value after both refused changes.
    EXPECT_EQ(rows("c_value_s", "propval3"), "1\n");
}

TEST_F(PropertyObjectTest, RemovingAPropertyDeletesItsRowAndTakesItOutOfTheIndex) {
    ASSERT_EQ(bag->setProperty("a", "1"), 0) << raisedText();
    ASSERT_EQ(bag->setProperty("b", "2"), 0) << raisedText();
    ASSERT_EQ(bag->removeProperty("a"), 0) << raisedText();
    // Removal has to take the property out of the loaded index as well as out of the table; both
    // are checked.
    EXPECT_TRUE(bag->findProperty("a").isNull());
    EXPECT_EQ(names(bag->properties()), std::vector<std::string>{"b"});
    EXPECT_EQ(rows("c_name", "propval3"), "b\n");
}

TEST_F(PropertyObjectTest, ADuplicateStoredNameStopsTheLoadWith112092) {
    insertValue("dup", "first");
    insertValue("dup", "second");
    insertValue("later", "never");
    // The load stops at the second "dup", so the list holds just what was read before it and
    // "later" is not reached. The caller gets this partial list, and only the message shows that
    // it is incomplete.
    const ORB_Sequence<PropertyValue> values = bag->properties();
    ASSERT_EQ(values.length, 1);
    EXPECT_EQ(values[0].get()->value(), String("first"));
    EXPECT_EQ(raisedNumbers(), std::vector<int>{112092});

    ExceptionHandler::instance().clear();
    // The index is dropped so that the next call reads the rows itself and meets the duplicate.
    // Unlike properties(), loadProperties reports the stop as -1.
    bag->clearCache();
    ORB_Sequence<PropertyValue> loaded;
    ORB_Sequence<PropertyItemRef> refs;
    EXPECT_EQ(bag->loadProperties(loaded, refs), -1);
    EXPECT_EQ(raisedNumbers(), std::vector<int>{112092});
}

TEST_F(PropertyObjectTest, LoadingWithoutItemKeeperNeverReadsTheItemReferences) {
    const OBID value = insertValue("a", "text");
    insertItemRef(value, 0, 4);
    ORB_Sequence<PropertyValue> loaded;
    ORB_Sequence<PropertyItemRef> refs;
    // A reference row exists, yet without a keeper its table is not even selected. The load still
    // succeeds.
    ASSERT_EQ(bag->loadProperties(loaded, refs), 0) << raisedText();
    EXPECT_EQ(loaded.length, 1);
    EXPECT_EQ(refs.length, 0);
    EXPECT_EQ(selectsOf("propitr3"), 0);

    giveKeeper();
    ASSERT_EQ(bag->loadProperties(loaded, refs), 0) << raisedText();
    ASSERT_EQ(refs.length, 1);
    EXPECT_EQ(refs[0].get()->property().get()->id(), value);
    // The same sequence is passed again and now holds two entries: a load appends to what the
    // caller hands in. References are also selected anew each time, hence two SELECTs.
    ASSERT_EQ(bag->loadProperties(loaded, refs), 0) << raisedText();
    EXPECT_EQ(refs.length, 2);
    EXPECT_EQ(selectsOf("propitr3"), 2);
}

TEST_F(PropertyObjectTest, SavingNeedsTheCallersReadLock) {
    ORB_Sequence<ItemDelta> deltas;
    // No lock has been put in locks.held, so the save stops at the lock check and nothing is
    // written.
    EXPECT_EQ(save({propertyChange(PIProperty::kCreated, newId("PropertyValue"), "a", "1")}, {}, deltas), -1);
    EXPECT_EQ(raisedLines(), (std::vector<std::string>{"112169 247", "112162 543"}));
    EXPECT_EQ(rows("c_name", "propval3"), "");
}

TEST_F(PropertyObjectTest, SavingARemovalAndACreationOfOneNameRemovesFirst) {
    // Saving fails without a held lock, as the test before this one shows, so the tests that
    // expect a save to work put one in first.
    locks.held = {7};
    const OBID old = insertValue("a", "old");
    // This read loads the index with the old value, so the save has to replace an entry in memory
    // and not just a row.
    ASSERT_EQ(bag->getPropertyValue("a"), String("old"));
    const OBID fresh = newId("PropertyValue");
    ORB_Sequence<ItemDelta> deltas;
    // The creation is listed before the removal on purpose. Taken in list order, the new "a" would
    // meet the old one still in place, and two values of one name are refused with 112092.
    ASSERT_EQ(save({propertyChange(PIProperty::kCreated, fresh, "a", "new"), propertyChange(PIProperty::kRemoved, old, "a")},
                   {}, deltas),
              0)
        << raisedText();
    EXPECT_EQ(bag->getPropertyValue("a"), String("new"));
    EXPECT_EQ(bag->findProperty("a").get()->id(), fresh);
    EXPECT_EQ(rows("c_id, c_value_s", "propval3"), std::string(fresh.asString().chars()) + "|new\n");
    EXPECT_TRUE(raised().empty()) << raisedText();
}

TEST_F(PropertyObjectTest, SavingAChangedValueUpdatesItsTextUnderItsName) {
    locks.held = {7};
    const OBID value = insertValue("a", "old");
    ORB_Sequence<ItemDelta> deltas;
    // The row is found by its identifier. The name in the change is not used, so the property
    // stays "a".
    ASSERT_EQ(save({propertyChange(PIProperty::kChanged, value, "ignored", "new")}, {}, deltas), 0) << raisedText();
    EXPECT_EQ(rows("c_name, c_value_s", "propval3"), "a|new\n");
    EXPECT_EQ(bag->getPropertyValue("a"), String("new"));
}

TEST_F(PropertyObjectTest, AnItemReferenceChangeOfARemovedValueIsSkipped) {
    locks.held = {7};
    giveKeeper();
    const OBID value = insertValue("a", "Widget");
    const OBID ref = insertItemRef(value, 0, 6);
    ORB_Sequence<ItemDelta> deltas;
    // Removing the value also deletes the reference row that points to it. The change to that
    // reference then has nothing left to act on, so it is passed over without a message or a
    // delta.
    ASSERT_EQ(save({propertyChange(PIProperty::kRemoved, value, "a")},
                   {itemRefChange(PIProperty::kChanged, ref, value, "Widget")}, deltas),
              0)
        << raisedText();
    EXPECT_EQ(deltas.length, 0);
    EXPECT_EQ(rows("c_id", "propitr3"), "");
    EXPECT_EQ(rows("c_id", "propval3"), "");
}

TEST_F(PropertyObjectTest, WithoutItemKeeperTheItemReferenceChangesAreLeftWithAWarning) {
    locks.held = {7};
    const OBID value = newId("PropertyValue");
    ORB_Sequence<ItemDelta> deltas;
    // The two halves of the save part ways here: the value is written, while the reference change
    // is left undone and gives no delta. The result is still 0, so a caller has to look at the
    // messages to learn of it.
    EXPECT_EQ(save({propertyChange(PIProperty::kCreated, value, "a", "Widget")},
                   {itemRefChange(PIProperty::kCreated, newId("PropertyItemRef"), value, "Widget")}, deltas),
              0);
    ASSERT_EQ(raised().size(), 1u) << raisedText();
    EXPECT_EQ(raised()[0].severity, WARNING);
    EXPECT_EQ(raised()[0].number, 112291);
    EXPECT_EQ(deltas.length, 0);
    EXPECT_EQ(rows("c_name", "propval3"), "a\n");
    EXPECT_EQ(rows("c_id", "propitr3"), "");
}

// The save answers 0 with its warning: a level around it keeps the save, and the warning.
TEST_F(PropertyObjectTest, TheWarningWithoutItemKeeperLeavesTheSaveOfAnOutermostLevelKept) {
    locks.held = {7};
    const OBID value = newId("PropertyValue");
    ORB_Sequence<ItemDelta> deltas;
    {
        // The level ends with the enclosing block, without an explicit call. The checks stand
        // after the block so that they see what is left once it has ended.
        TransactionOnLevel level;
        ASSERT_EQ(level.begin(), 0) << raisedText();
        EXPECT_EQ(save({propertyChange(PIProperty::kCreated, value, "a", "Widget")},
                       {itemRefChange(PIProperty::kCreated, newId("PropertyItemRef"), value, "Widget")}, deltas),
                  0);
    }
    EXPECT_EQ(raisedNumbers(), std::vector<int>{112291});
    EXPECT_EQ(rows("c_name", "propval3"), "a\n");
    EXPECT_EQ(rows("c_id", "propitr3"), "");
}

TEST_F(PropertyObjectTest, AFailedSetPropertyLeavesNoPartialChange) {
    // The double now fails the touch of the object that goes with each change. Neither the table
    // nor the index may keep a trace of the change after that.
    bagProxy()->touchResult = -1;
    EXPECT_EQ(bag->setProperty("a", "1"), -1);
    EXPECT_EQ(raisedLines(), std::vector<std::string>{"112126 661"});
    EXPECT_EQ(rows("c_name", "propval3"), "");
    EXPECT_TRUE(bag->findProperty("a").isNull());

    ExceptionHandler::instance().clear();
    bagProxy()->touchResult = 0;
    ASSERT_EQ(bag->setProperty("a", "1"), 0) << raisedText();
    bagProxy()->touchResult = -1;
    EXPECT_EQ(bag->setProperty("a", "2"), -1);
    EXPECT_EQ(raisedLines(), std::vector<std::string>{"112126 654"});
    EXPECT_EQ(rows("c_value_s", "propval3"), "1\n");
    // The value in memory must be "1" again too; otherwise later reads would disagree with the
    // row.
    EXPECT_EQ(bag->getPropertyValue("a"), String("1"));
    ExceptionHandler::instance().clear();
    EXPECT_EQ(bag->removeProperty("a"), -1);
    EXPECT_EQ(raisedLines(), std::vector<std::string>{"112155 702"});
    EXPECT_EQ(rows("c_value_s", "propval3"), "1\n");
}

TEST_F(PropertyObjectTest, SavingTouchesTheObjectAndAFailedTouchNamesLine592) {
    locks.held = {7};
    ORB_Sequence<ItemDelta> deltas;
    // Even a save without changes touches the object once.
    ASSERT_EQ(save({}, {}, deltas), 0) << raisedText();
    EXPECT_EQ(bagProxy()->touches, 1);
    bagProxy()->touchResult = -1;
    EXPECT_EQ(save({}, {}, deltas), -1);
    EXPECT_EQ(raisedLines(), std::vector<std::string>{"112162 592"});
}

TEST_F(PropertyObjectTest, ANewItemReferenceWithoutNameGivesADeltaWithTheNilItem) {
    locks.held = {7};
    giveKeeper();
    const OBID value = newId("PropertyValue");
    const OBID ref = newId("PropertyItemRef");
    ORB_Sequence<ItemDelta> deltas;
    *deltas.at(0, 1) = ItemDelta{newId("Item"), newId("CompItemRef")};
    // The sequence already holds one entry from the caller. The save must add its own behind it,
    // so the new delta is at index 1.
    ASSERT_EQ(save({propertyChange(PIProperty::kCreated, value, "a", "text")},
                   {itemRefChange(PIProperty::kCreated, ref, value)}, deltas),
              0)
        << raisedText();
    ASSERT_EQ(deltas.length, 2);
    // No name means no item: the delta pairs the nil identifier with the new reference, and
    // nothing is declared to the keeper.
    EXPECT_EQ(deltas[1].first, OBID::nil());
    EXPECT_EQ(deltas[1].second, ref);
    EXPECT_EQ(rows("c_id, c_object, c_property, c_namebegin, c_namelen, c_scope, c_itype", "propitr3"),
              std::string(ref.asString().chars()) + "|" + bagText() + "|" + value.asString().chars() + "|0|-1|3|Class\n");
    EXPECT_TRUE(dynamic_cast<KeeperDouble*>(keeper.get())->declared.empty());
}

TEST_F(PropertyObjectTest, SavedItemReferenceRemovalsAndChangesReachTheirRows) {
    locks.held = {7};
    giveKeeper();
    const OBID value = insertValue("a", "one two");
    const OBID gone = insertItemRef(value, 0, 3);
    const OBID changed = insertItemRef(value, 4, 3);
    PIPropItemRef change = itemRefChange(PIProperty::kChanged, changed, value);
    // Begin 3 and length 4 cover " two" in "one two". Kind 2 is stored as scope 4.
    change.nameBegin = 3;
    change.nameLength = 4;
    change.scope = 2;
    ORB_Sequence<ItemDelta> deltas;
    ASSERT_EQ(save({}, {itemRefChange(PIProperty::kRemoved, gone, value), change}, deltas), 0) << raisedText();
    // Of the two changes only the altered reference gives a delta; the removed one just loses its
    // row.
    ASSERT_EQ(deltas.length, 1);
    EXPECT_EQ(deltas[0].second, changed);
    EXPECT_EQ(rows("c_id, c_namebegin, c_namelen, c_scope", "propitr3"),
              std::string(changed.asString().chars()) + "|3|4|4\n");
}

// ---- differences ----

class PropertyDiffTest : public PropertyObjectTest {
protected:
    // The base fixture is set up first, because creating the two further objects writes their rows
    // to its database.
    void SetUp() override {
        PropertyObjectTest::SetUp();
        other = PropertyObject(new Bag_proxy());
        base = PropertyObject(new Bag_proxy());
        ASSERT_EQ(other->create(), 0);
        ASSERT_EQ(base->create(), 0);
    }
    // The handles are cleared before the base fixture is torn down. As members they would
    // otherwise live until the fixture itself is destroyed, which comes later.
    void TearDown() override {
        other = PropertyObject();
        base = PropertyObject();
        PropertyObjectTest::TearDown();
    }
    PropertyObject other;
    PropertyObject base;
};

TEST_F(PropertyDiffTest, OnlyPropertiesOtherHoldsDifferentlyOrAloneAreListedWithTheBaseText) {
    ASSERT_EQ(bag->setProperty("changed", "mine"), 0);
    ASSERT_EQ(bag->setProperty("same", "equal"), 0);
    ASSERT_EQ(bag->setProperty("mineonly", "x"), 0);
    ASSERT_EQ(other->setProperty("changed", "theirs"), 0);
    ASSERT_EQ(other->setProperty("same", "equal"), 0);
    ASSERT_EQ(other->setProperty("theirsonly", "y"), 0);
    ASSERT_EQ(base->setProperty("changed", "original"), 0);

    // The comparison starts from the other object. "same" is equal on both sides and "mineonly" is
    // missing there, so neither is listed. That leaves "changed" and "theirsonly".
    const ORB_Sequence<PropertyDiff> diffs = bag->propertyDiffs(other, base);
    EXPECT_TRUE(raised().empty()) << raisedText();
    ASSERT_EQ(diffs.length, 2);
    EXPECT_EQ(diffs[0].otherValue, other->findProperty("changed"));
    EXPECT_EQ(diffs[0].ownValue, bag->findProperty("changed"));
    EXPECT_EQ(diffs[0].baseValue, String("original"));
    EXPECT_EQ(diffs[1].otherValue, other->findProperty("theirsonly"));
    // A property that only the other object has comes with a null own value. Its base text is
    // empty, since the base has no such property either.
    EXPECT_TRUE(diffs[1].ownValue.isNull());
    EXPECT_EQ(diffs[1].baseValue, String(""));
}

TEST_F(PropertyDiffTest, WithoutBaseEveryBaseTextIsEmpty) {
    ASSERT_EQ(bag->setProperty("changed", "mine"), 0);
    ASSERT_EQ(other->setProperty("changed", "theirs"), 0);
    ASSERT_EQ(base->setProperty("changed", "original"), 0);
    // The third object does hold "original", but it is not passed, so its text must not turn up.
    const ORB_Sequence<PropertyDiff> diffs = bag->propertyDiffs(other, PropertyObject());
    ASSERT_EQ(diffs.length, 1);
    EXPECT_EQ(diffs[0].baseValue, String(""));
}

TEST_F(PropertyDiffTest, ANullOrUnreadableOtherGivesNoDifferencesAnd112153) {
    EXPECT_EQ(bag->propertyDiffs(PropertyObject(), base).length, 0);
    EXPECT_EQ(raisedLines(), std::vector<std::string>{"112153 810"});
    ExceptionHandler::instance().clear();
    // The other object is given a property before its reading is refused. The empty result
    // therefore comes from the refusal and not from an object with nothing to list.
    ASSERT_EQ(other->setProperty("a", "1"), 0);
    dynamic_cast<Bag_proxy*>(other.get())->refused = RepositoryObject_proxy::kReadAction;
    EXPECT_EQ(bag->propertyDiffs(other, base).length, 0);
    // The failed read leaves its own messages first; the comparison then adds the same line as for
    // a null object.
    EXPECT_EQ(raisedLines(), (std::vector<std::string>{"0 0", "112159 469", "112153 810"}));
}

// ---- copying ----

// A property set that records what it is asked and answers what the test sets.
class RecordingSet : public PropertySet {
public:
    int load(const PropertyObject& object) override {
        calls().push_back("load " + std::string(static_cast<ORB_proxy*>(object.get())->id().asString().chars()));
        return loadAnswer();
    }
    void removeAll() override { calls().push_back("removeAll"); }
    int copyFrom(const PropertyObject& other) override {
        calls().push_back("copyFrom " + std::string(static_cast<ORB_proxy*>(other.get())->id().asString().chars()));
        return 0;
    }
    int save() override {
        calls().push_back("save");
        return saveAnswer();
    }
    // copyProperties obtains its set through this function, so a test never holds the instance.
    // That is why the calls and the answers are static.
    static std::unique_ptr<PropertySet> make() { return std::make_unique<RecordingSet>(); }
    static std::vector<std::string>& calls() {
        static std::vector<std::string> seen;
        return seen;
    }
    // The answer is returned by reference, so that a test can assign to it before the set exists.
    static int& loadAnswer() {
        static int answer = 0;
        return answer;
    }
    static int& saveAnswer() {
        static int answer = 0;
        return answer;
    }
};

class CopyPropertiesTest : public PropertyDiffTest {
protected:
    void SetUp() override {
        PropertyDiffTest::SetUp();
        // Static records outlive a test, so they are reset here; otherwise the calls and answers
        // of an earlier test would count in the next.
        RecordingSet::calls().clear();
        RecordingSet::loadAnswer() = 0;
        RecordingSet::saveAnswer() = 0;
        PropertySet::install(&RecordingSet::make);
    }
    void TearDown() override {
        // The installed function is shared by the whole program. Taking it out again keeps later
        // tests from getting the recording set.
        PropertySet::install(nullptr);
        PropertyDiffTest::TearDown();
    }
    std::string idText(const PropertyObject& object) { return static_cast<ORB_proxy*>(object.get())->id().asString().chars(); }
};

TEST_F(CopyPropertiesTest, TheSetIsLoadedEmptiedFilledFromTheOtherAndSaved) {
    EXPECT_EQ(bagProxy()->copyProperties(other), 0) << raisedText();
    // The order matters: the set first loads the object's own properties, then empties itself, and
    // only then takes over those of the other object, so old and new ones are not mixed. Saving
    // comes last.
    EXPECT_EQ(RecordingSet::calls(),
              (std::vector<std::string>{"load " + bagText(), "removeAll", "copyFrom " + idText(other), "save"}));
}

TEST_F(CopyPropertiesTest, FailuresNameTheirLine) {
    RecordingSet::saveAnswer() = -1;
    EXPECT_EQ(bagProxy()->copyProperties(other), -1);
    EXPECT_EQ(raisedLines(), std::vector<std::string>{"112132 312"});
    ExceptionHandler::instance().clear();
    // The calls of the first copy are forgotten, so that the empty list checked below speaks for
    // the null object alone.
    RecordingSet::calls().clear();
    EXPECT_EQ(bagProxy()->copyProperties(PropertyObject()), -1);
    EXPECT_EQ(raisedLines(), (std::vector<std::string>{"112173 0", "112132 312"}));
    EXPECT_EQ(raised()[0].text, "PropertyObject no longer exists in the database.");
    EXPECT_TRUE(RecordingSet::calls().empty()) << "nothing was read or changed";
    ExceptionHandler::instance().clear();
    RecordingSet::loadAnswer() = -1;
    EXPECT_EQ(bagProxy()->copyProperties(other), -1);
    EXPECT_EQ(raisedLines(), std::vector<std::string>{"112132 298"});
    ExceptionHandler::instance().clear();
    // With no function installed there is no set to work with, which is reported from the same
    // line as a failed load.
    PropertySet::install(nullptr);
    EXPECT_EQ(bagProxy()->copyProperties(other), -1);
    EXPECT_EQ(raisedLines(), std::vector<std::string>{"112132 298"});
}

// ---- file-info properties and destruction ----

TEST_F(PropertyObjectTest, FileInfoPropertiesAreCreatedAndDestroyedByIdentifier) {
    const OBID id = newId("PropertyValue");
    // Listing the empty object loads its index first, so the creation has to enter the new
    // property there as well as in the table.
    ASSERT_EQ(bag->properties().length, 0);
    ASSERT_EQ(bagProxy()->createProperty(id, "shape", "round"), 0) << raisedText();
    EXPECT_EQ(bag->findProperty("shape").get()->id(), id);
    EXPECT_EQ(rows("c_id, c_value_s", "propval3"), std::string(id.asString().chars()) + "|round\n");
    // The identifier is new but the name is taken, and the name alone is enough to refuse the
    // creation.
    EXPECT_EQ(bagProxy()->createProperty(newId("PropertyValue"), "shape", "square"), -1);
    EXPECT_EQ(raisedNumbers(), std::vector<int>{112092});
    ExceptionHandler::instance().clear();
    // Only the identifier is given, yet the property must also disappear from the index, which is
    // searched by name.
    ASSERT_EQ(bagProxy()->destroyProperty(id), 0) << raisedText();
    EXPECT_TRUE(bag->findProperty("shape").isNull());
}

TEST_F(PropertyObjectTest, DestroyingTheObjectDestroysItsValuesAndTheirReferencesFirst) {
    const OBID a = insertValue("a", "one");
    insertValue("b", "two");
    insertItemRef(a, 0, 3);
    ASSERT_EQ(bag->destroy(), 0) << raisedText();
    EXPECT_EQ(rows("c_id", "propval3"), "");
    EXPECT_EQ(rows("c_id", "propitr3"), "");
    EXPECT_EQ(rows("c_id", "bag3"), "");
    const std::string statements = trace();
    // The last delete of a value has to come before the first delete of the object. If no value
    // were deleted by such a statement, rfind would give npos, the largest position, and the check
    // would fail.
    EXPECT_LT(statements.rfind("DELETE FROM propval3"), statements.find("DELETE FROM bag3")) << statements;
}

}  // namespace

}  // namespace property_object_proxy_test
