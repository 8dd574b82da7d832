// Tests of the property records' root and of the property record in a set of the tests' own:
// the root's state and set, the cast answers, every construction form (fresh identifiers from
// the property object of the set, stored values of a real database with and without copying),
// the five state transitions, changing the value, and what destruction leaves in the change
// lists.
#include "PropertyFixture.h"
#include "RecordSetDouble.h"

#include "repository/core/PIPropItemRef.h"
#include "repository/core/PIProperty.h"

#include <string>
#include <vector>

// The file's names apart from those of the other files compiled in one unit with it.
namespace piproperty_test {

using namespace coretest;

namespace {

// Gives each test a new record set whose object is the base fixture's bag, with helpers that turn
// stored values into records in the state a load leaves them in. Tests compare the set's lists as
// text, so both the members and their order count.
class PIPropertyTest : public PropertyTest {
protected:
    void SetUp() override {
        PropertyTest::SetUp();
        // Made after the base set-up, because the next step takes bag as that set-up leaves it.
        set = std::make_unique<RecordSetDouble>();
        set->object = bag;
    }
    void TearDown() override {
        // Goes before the base is torn down, the reverse of SetUp, so that the records of the set
        // end while what the base provides is still there.
        set.reset();
        PropertyTest::TearDown();
    }

    // A loaded (unchanged) property of the set for a stored value.
    PIProperty* loaded(const char* name, const char* value) {
        // The final 0 takes the stored value as it is: the record keeps the stored identifier,
        // starts unchanged and enters no change list. With 1 it would become a created copy under
        // a new identifier.
        return new PIProperty(set.get(), PropertyValue(insertValue(name, value)), 0);
    }
    // A loaded item reference of property over its whole value, of the given type.
    PIPropItemRef* loadedRef(PIProperty* property, const char* type) {
        // A begin of -1 with a length of -1 covers the whole value. The constructor makes a
        // created reference and lists it as a change, which is why the two steps after it are
        // needed.
        auto* ref = new PIPropItemRef(property, type, 1, -1, -1);
        // As loaded: unchanged and in no change list.
        set->itemRefChanges.remove(ref);
        // Written straight into the field instead of through setState, so that no transition rule
        // runs and the reference stays out of the change list it was just taken from.
        ref->state = PIObject::kUnchanged;
        return ref;
    }
    // The text has one "name:state" entry for each record in list order, parted by blanks, as in
    // "colour:0 colour:1". The states are 0 unchanged, 1 created, 2 removed and 3 changed.
    std::string properties() const { return RecordSetDouble::text(set->properties); }
    std::string propertyChanges() const { return RecordSetDouble::text(set->propertyChanges); }
    // Item references appear under their item type instead of a name, as in "B:1 A:3".
    std::string itemRefChanges() const { return RecordSetDouble::text(set->itemRefChanges); }

    std::unique_ptr<RecordSetDouble> set;
};

// ---- the root

TEST_F(PIPropertyTest, TheRootsSetStateStoresTheValueOnlyAndSetPropInfoTheSetOnly) {
    PIObject record;
    record.setState(PIObject::kChanged);
    record.setPropInfo(set.get());
    EXPECT_EQ(record.state, PIObject::kChanged);
    EXPECT_EQ(record.propInfo, set.get());
    // The record is already changed when it gets its set, so a setPropInfo that registered changed
    // records would show up in one of these lists.
    EXPECT_TRUE(set->propertyChanges.isEmpty() && set->itemRefChanges.isEmpty());
    record.setState(PIObject::kUnchanged);
    EXPECT_EQ(record.state, PIObject::kUnchanged);
}

TEST_F(PIPropertyTest, EachRecordAnswersItsOwnTypeAndTheRootsAndNoOther) {
    PIProperty property;
    PIPropItemRef itemRef;
    PIObject root;
    EXPECT_EQ(rtti_cast<PIProperty>(&property), &property);
    // The root answer is compared with a static_cast because the cast must give the address of the
    // PIObject part, whatever its place in the record.
    EXPECT_EQ(rtti_cast<PIObject>(&property), static_cast<PIObject*>(&property));
    // A property and an item reference are siblings under the root, so asking one for the other
    // must give null and not a reinterpreted pointer.
    EXPECT_EQ(rtti_cast<PIPropItemRef>(&property), nullptr);
    EXPECT_EQ(rtti_cast<PIPropItemRef>(&itemRef), &itemRef);
    EXPECT_EQ(rtti_cast<PIObject>(&itemRef), static_cast<PIObject*>(&itemRef));
    EXPECT_EQ(rtti_cast<PIProperty>(&itemRef), nullptr);
    EXPECT_EQ(rtti_cast<PIObject>(&root), &root);
    EXPECT_TRUE(property.typeId() == typeid(PIProperty));
    EXPECT_TRUE(itemRef.typeId() == typeid(PIPropItemRef));
    EXPECT_TRUE(root.typeId() == typeid(PIObject));
}

// ---- construction

TEST_F(PIPropertyTest, TheDefaultFormIsAnEmptyUnchangedDetachedRecord) {
    const PIProperty property;
    EXPECT_TRUE(property.id.isNil() && property.sourceId.isNil());
    EXPECT_EQ(property.state, PIObject::kUnchanged);
    EXPECT_EQ(property.propInfo, nullptr);
    EXPECT_TRUE(property.name.isEmpty() && property.value.isEmpty());
    EXPECT_EQ(property.itemRefs.count(), 0);
}

TEST_F(PIPropertyTest, CopiesAndAssignmentsAreDetachedValuesWithoutItemReferences) {
    // This creation is the one change the set records; the last expectation of the test counts on
    // it.
    PIProperty* live = new PIProperty(set.get(), "colour", "red");
    new PIPropItemRef(live, "Class", 1, -1, -1);
    const PIProperty copy(*live);
    EXPECT_EQ(copy.id, live->id);
    // The copy is a created record under the same identifier. Without a set it is entered in no
    // list.
    EXPECT_EQ(copy.state, PIObject::kCreated);
    EXPECT_EQ(copy.name, String("colour"));
    EXPECT_EQ(copy.value, String("red"));
    EXPECT_EQ(copy.propInfo, nullptr);
    EXPECT_EQ(copy.itemRefs.count(), 0);

    PIProperty target;
    PIPropItemRef own;
    target.addItemRef(&own);
    // Given a set first, so that the null found after the assignment shows that assigning detaches
    // the target, and not merely that it had no set before.
    target.propInfo = set.get();
    target = *live;
    EXPECT_EQ(target.id, live->id);
    EXPECT_EQ(target.value, String("red"));
    EXPECT_EQ(target.propInfo, nullptr);
    ASSERT_EQ(target.itemRefs.count(), 1) << "assignment leaves the item references alone";
    EXPECT_EQ(target.itemRefs.at(0), &own);
    // own is a local declared after target and so is destroyed before it; target must not go on
    // listing it.
    target.removeItemRef(&own);
    // The copies, destroyed detached, leave nothing in the set.
    EXPECT_EQ(propertyChanges(), "colour:1");
}

TEST_F(PIPropertyTest, ANewPropertyHasAFreshIdentifierOfTheObjectsImplementationAndOwnerTable) {
    PIProperty* property = new PIProperty(set.get(), "colour", "red");
    EXPECT_EQ(property->id.className, String("PropertyValue"));
    // The implementation identifier comes from the property object of the set, not from the
    // record's own arguments, which are only a name and a value.
    EXPECT_EQ(property->id.implemId, bag.get()->id().implemId);
    EXPECT_EQ(property->id.extra, kTableId);
    EXPECT_TRUE(property->sourceId.isNil());
    EXPECT_EQ(property->state, PIObject::kCreated);
    EXPECT_EQ(property->propInfo, set.get());
    EXPECT_EQ(properties(), "colour:1");
    EXPECT_EQ(propertyChanges(), "colour:1");
    const PIProperty* second = new PIProperty(set.get(), "size", "large");
    // Both properties belong to the same object, so class, implementation and table agree; the
    // rest of the identifier has to tell them apart.
    EXPECT_NE(second->id, property->id);
}

TEST_F(PIPropertyTest, ANewPropertyOfASetWithoutPropertyObjectKeepsANilIdentifier) {
    // With an empty property object there is nothing to take the implementation identifier from.
    // The record is still created and listed; only its identifier stays nil.
    set->object = PropertyObject();
    const PIProperty* property = new PIProperty(set.get(), "colour", "red");
    EXPECT_TRUE(property->id.isNil());
    EXPECT_EQ(property->state, PIObject::kCreated);
    EXPECT_EQ(propertyChanges(), "colour:1");
}

TEST_F(PIPropertyTest, AStoredValueLoadsUnchangedOrCopiesAsACreatedRecordKeepingItsSource) {
    // The line break in the value checks that text of several lines is read back whole.
    const OBID stored = insertValue("colour", "red\nblue");
    const PIProperty* loadedOne = new PIProperty(set.get(), PropertyValue(stored), 0);
    EXPECT_EQ(loadedOne->id, stored);
    EXPECT_TRUE(loadedOne->sourceId.isNil());
    EXPECT_EQ(loadedOne->state, PIObject::kUnchanged);
    EXPECT_EQ(loadedOne->name, String("colour"));
    EXPECT_EQ(loadedOne->value, String("red\nblue"));
    EXPECT_EQ(properties(), "colour:0");
    EXPECT_EQ(propertyChanges(), "");

    // The same stored value is now in the set twice, once loaded and once copied. Only the copy is
    // a change, and its sourceId leads back to the stored value while its own identifier is new.
    const PIProperty* copied = new PIProperty(set.get(), PropertyValue(stored), 1);
    EXPECT_EQ(copied->sourceId, stored);
    EXPECT_NE(copied->id, stored);
    EXPECT_EQ(copied->id.className, stored.className);
    EXPECT_EQ(copied->id.implemId, bag.get()->id().implemId);
    EXPECT_EQ(copied->state, PIObject::kCreated);
    EXPECT_EQ(copied->value, String("red\nblue"));
    EXPECT_EQ(properties(), "colour:0 colour:1");
    EXPECT_EQ(propertyChanges(), "colour:1");
}

// ---- state transitions

TEST_F(PIPropertyTest, TheTransitionsFollowTheFiveRules) {
    // The states are passed to setState in order on a loaded or a created property; final and
    // changes are what must be left afterwards. The numbers are those of the PIObject states.
    struct Case {
        const char* what;
        bool created;
        std::vector<int> states;
        int final;
        const char* changes;
    } cases[] = {
        {"unchanged to changed enters the change list", false, {3}, 3, "p:3"},
        {"the same state again changes nothing", false, {3, 3}, 3, "p:3"},
        {"unchanged to unchanged changes nothing", false, {0}, 0, ""},
        {"changed to deleted takes the state", false, {3, 2}, 2, "p:2"},
        {"changed to unchanged takes the state and stays listed", false, {3, 0}, 0, "p:0"},
        {"a created record stays created", true, {3, 2}, 1, "p:1"},
        {"a created record goes unchanged", true, {0}, 0, "p:0"},
    };
    for (const Case& c : cases) {
        // Each case has a set of its own, so the change list can hold no record of an earlier
        // case.
        RecordSetDouble own;
        own.object = bag;
        PIProperty* property = c.created ? new PIProperty(&own, "p", "v")
                                         : new PIProperty(&own, PropertyValue(insertValue("p", "v")), 0);
        // For {3, 2} a loaded property goes 0 to 3 and enters the list, then 3 to 2 in the same
        // entry, giving "p:2". A created one ignores both steps and stays "p:1", but accepts 0 and
        // remains listed as "p:0".
        for (int state : c.states) property->setState(state);
        EXPECT_EQ(property->state, c.final) << c.what;
        EXPECT_EQ(RecordSetDouble::text(own.propertyChanges), c.changes) << c.what;
    }
}

TEST_F(PIPropertyTest, MarkingAPropertyChangedMarksAndRecutsEveryItemReferenceEvenWhenItWasChanged) {
    PIProperty* property = loaded("p", "Widget");
    PIPropItemRef* first = loadedRef(property, "A");
    // Begin 0 and length 3 cut "Wid" from "Widget", and later "Gad" from "Gadget". This reference
    // is listed at once because it is created.
    PIPropItemRef* created = new PIPropItemRef(property, "B", 1, 0, 3);
    // The recut name is still "Widget", so the item is what shows that the reference really was
    // cut again.
    first->item = Item(new ItemDouble(OBID::create("Item", kRunImplemId, kTableId), Item()));
    property->setState(PIObject::kChanged);
    EXPECT_EQ(first->state, PIObject::kChanged);
    EXPECT_EQ(created->state, PIObject::kCreated);
    EXPECT_TRUE(first->item.isNull()) << "a recut name forgets its item";
    // B stands first because it was listed on creation; A joins only when the property is marked
    // changed.
    EXPECT_EQ(itemRefChanges(), "B:1 A:3");
    // Already changed: the references are cut again from the text as it is now.
    property->value = "Gadget";
    // The value was written straight into the field, past setValue, and the state is already 3.
    // The property's own state and entry do not move, yet the references must be cut again.
    property->setState(PIObject::kChanged);
    EXPECT_EQ(first->name, String("Gadget"));
    EXPECT_EQ(created->name, String("Gad"));
    EXPECT_EQ(itemRefChanges(), "B:1 A:3");
    EXPECT_EQ(propertyChanges(), "p:3");
}

TEST_F(PIPropertyTest, SettingTheSameValueChangesNothingAndAnotherMarksThePropertyAndItsReferences) {
    PIProperty* property = loaded("p", "Widget");
    PIPropItemRef* ref = loadedRef(property, "A");
    const Item item(new ItemDouble(OBID::create("Item", kRunImplemId, kTableId), Item()));
    ref->item = item;
    // An equal value must return before any marking: a recut here would drop the item although the
    // text is the same.
    property->setValue(String("Widget"));
    EXPECT_EQ(property->state, PIObject::kUnchanged);
    EXPECT_EQ(ref->item, item);
    EXPECT_EQ(propertyChanges() + "|" + itemRefChanges(), "|");
    // The blanks at the front and in the middle stay in name but are both taken out of
    // trimmedName.
    property->setValue(String(" Wid get"));
    EXPECT_EQ(property->state, PIObject::kChanged);
    EXPECT_EQ(ref->state, PIObject::kChanged);
    EXPECT_EQ(ref->name, String(" Wid get"));
    EXPECT_EQ(ref->trimmedName, String("Widget"));
    EXPECT_TRUE(ref->item.isNull());
    EXPECT_EQ(propertyChanges() + "|" + itemRefChanges(), "p:3|A:3");
}

// ---- destruction

TEST_F(PIPropertyTest, DestroyingLeavesDeletedRecordsForWhatWasStoredAndNothingForWhatWasCreated) {
    struct Case {
        const char* what;
        int propertyState;  // 0 loaded, 1 created, 3 changed
        bool clearing;
        const char* propertyChanges;
        const char* itemRefChanges;
    } cases[] = {
        {"a created property with a created reference", 1, false, "", ""},
        {"a loaded property with a loaded and a created reference", 0, false, "p:2", "A:2"},
        {"a changed property: its change is replaced by its deleted record", 3, false, "p:2", "A:2"},
        {"a loaded property while the set is cleared", 0, true, "", ""},
    };
    for (const Case& c : cases) {
        RecordSetDouble own;
        own.object = bag;
        PIProperty* property = c.propertyState == 1 ? new PIProperty(&own, "p", "v")
                                                    : new PIProperty(&own, PropertyValue(insertValue("p", "v")), 0);
        // Every case gets the created reference B; only a stored property can also have a stored
        // reference, so A is added here and put into its loaded state by hand.
        if (c.propertyState != 1) {
            auto* ref = new PIPropItemRef(property, "A", 1, -1, -1);
            own.itemRefChanges.remove(ref);
            ref->state = PIObject::kUnchanged;
        }
        new PIPropItemRef(property, "B", 1, -1, -1);
        if (c.propertyState == 3) property->setState(PIObject::kChanged);
        // Kept for comparison only. The record may be gone after the delete, so the pointer must
        // not be followed then.
        PIProperty* changed = own.propertyChanges.isEmpty() ? nullptr : own.propertyChanges.at(0);
        // While the mark is set, destruction must not report deletions; otherwise emptying a set
        // would look like deleting its stored records.
        own.clearingMark = c.clearing ? 1 : 0;
        // Deleting the property takes its references along: A leaves a deleted record, B, which
        // was not stored, leaves none.
        delete property;
        EXPECT_EQ(RecordSetDouble::text(own.properties), "") << c.what;
        EXPECT_EQ(RecordSetDouble::text(own.propertyChanges), c.propertyChanges) << c.what;
        EXPECT_EQ(RecordSetDouble::text(own.itemRefChanges), c.itemRefChanges) << c.what;
        // Where the property leaves no record, the item reference list is empty too, so the reads
        // of element 0 below need this exit.
        if (own.propertyChanges.isEmpty()) continue;
        const PIProperty* deleted = own.propertyChanges.at(0);
        // The entry is a separate record made for the deletion, not the destroyed property left in
        // the list.
        EXPECT_NE(deleted, changed) << c.what;
        EXPECT_EQ(deleted->propInfo, nullptr) << c.what;
        EXPECT_EQ(deleted->itemRefs.count(), 0) << c.what;
        EXPECT_EQ(deleted->name, String("p")) << c.what;
        EXPECT_EQ(deleted->value, String("v")) << c.what;
        EXPECT_EQ(own.itemRefChanges.at(0)->propInfo, nullptr) << c.what;
        EXPECT_EQ(own.itemRefChanges.at(0)->property, nullptr) << c.what;
    }
}

TEST_F(PIPropertyTest, ADeletedRecordKeepsTheIdentifiersAndLeavesNothingWhenDestroyed) {
    PIProperty* property = loaded("p", "v");
    // Copied before the delete, since property cannot be read afterwards.
    const OBID id = property->id;
    delete property;
    ASSERT_EQ(set->propertyChanges.count(), 1);
    PIProperty* deleted = set->propertyChanges.at(0);
    EXPECT_EQ(deleted->id, id);
    EXPECT_EQ(deleted->state, PIObject::kRemoved);
    // The deleted record has no set, so it cannot take itself out of the list; it has to be
    // removed before it is destroyed.
    set->propertyChanges.remove(deleted);
    delete deleted;
    EXPECT_EQ(propertyChanges() + "|" + itemRefChanges(), "|");
}

}  // namespace

}  // namespace piproperty_test
