// Tests of the item-reference record in a set of the tests' own: cutting the name from the
// property's value (a table of spans), the setters, the two new forms, loading stored
// references of a real database with and without copying, resolving the item through the
// keeper's project while the set edits, copies, and what destruction leaves behind.
#include "PropertyFixture.h"
#include "RecordSetDouble.h"

#include "repository/core/PIPropItemRef.h"
#include "repository/core/PIProperty.h"
#include "repository/core/ProjectCalls.h"
#include "orb/ORB_admin.h"
#include "repository/project/Project_proxy.h"
#include "tests/repository/core/RowFixture.h"

#include <climits>
#include <string>
#include <vector>

// The file's names apart from those of the other files compiled in one unit with it.
namespace piprop_item_ref_test {

using namespace coretest;

namespace {

// A project that makes the items it is asked for and records each question.
class CreatingProject : public Project_proxy {
public:
    // ORB_proxy is named in the initialiser list because the most derived class initialises a
    // virtual base. The state kPresent is therefore set here and not by Project_proxy.
    CreatingProject()
        : ORB_proxy(OBID::create("Project", kRunImplemId, kTableId), kPresent),
          Project_proxy(OBID::create("Project", kRunImplemId, kTableId)) {
        setTableId(static_cast<int>(kTableId));
    }
    const std::type_info& typeId() const override { return typeid(CreatingProject); }
    int createControlledClasses() override { return -1; }
    // The project has no configuration versions to follow a frozen version.
    int checkConfigVersions(const Version&, int) override { return 0; }
    // Whatever is asked, the answer is the item in made. The question is kept as name, type and
    // "q" or "-" for with or without a qualifier, as in "Widget Class q".
    Item findCreateItem(const String& name, const ItemType& type, Item qual) override {
        asked.push_back(std::string(name.chars()) + " " + type.chars() + " " + (qual.isNull() ? "-" : "q"));
        return made;
    }
    // Property item references never ask for a counterpart.
    Item findQualifiedItem(const Item&) override { return Item(); }
    Item findCreateQualifiedItem(const Item&) override { return Item(); }

    Item made;
    std::vector<std::string> asked;
};

// A keeper whose project is the test's.
class ProjectKeeper : public KeeperDouble {
public:
    // The keeper stores a handle, so the project lives at least as long as the keeper does.
    ProjectKeeper(const OBID& id, const Project& project) : ORB_proxy(id, kPresent), KeeperDouble(id), project_(project) {}
    Project project() override { return project_; }

private:
    Project project_;
};

// Gives each test a record set whose object is the base fixture's bag, with one property "p" in it
// whose value is "Widget". References made on that property reach the set, and through it the bag
// and its keeper.
class PIPropItemRefTest : public PropertyTest {
protected:
    void SetUp() override {
        PropertyTest::SetUp();
        set = std::make_unique<RecordSetDouble>();
        set->object = bag;
        property = new PIProperty(set.get(), "p", "Widget");
    }
    void TearDown() override {
        // The set goes first, as it still refers to the bag that belongs to the base fixture.
        set.reset();
        PropertyTest::TearDown();
    }
    Item newItem() { return Item(new ItemDouble(OBID::create("Item", kRunImplemId, kTableId), Item())); }
    // Each entry reads as item type, colon and state number. In the expectations below 1 is
    // created, 2 deleted and 3 changed, so "Class:1" is a created reference of type Class.
    std::string itemRefChanges() const { return RecordSetDouble::text(set->itemRefChanges); }
    // The reference made unchanged and taken out of the change list, as a loaded one is.
    PIPropItemRef* asLoaded(PIPropItemRef* ref) {
        set->itemRefChanges.remove(ref);
        ref->state = PIObject::kUnchanged;
        return ref;
    }

    std::unique_ptr<RecordSetDouble> set;
    PIProperty* property = nullptr;
};

// A begin of -1 means the start of the value and a length of -1 means the rest of it. Any other
// span must lie wholly inside the value, or both names become empty.
TEST_F(PIPropItemRefTest, TheNameIsCutOnlyFromASpanInsideTheValue) {
    struct Case {
        const char* value;
        int begin;
        int length;
        const char* name;
        const char* trimmed;
    } cases[] = {
        {"Widget", -1, -1, "Widget", "Widget"},
        {"Widget", 0, 6, "Widget", "Widget"},
        {"a Widget b", 2, 6, "Widget", "Widget"},
        {"Widget", 2, -1, "dget", "dget"},
        {"Widget", -1, 3, "Wid", "Wid"},
        {"Widget", 0, 0, "", ""},
        {" Wid\tget \n", -1, -1, " Wid\tget \n", "Widget"},
        {"Widget", 6, 0, "", ""},
        {"Widget", 7, 1, "", ""},
        {"Widget", 1, 6, "", ""},
        {"Widget", -2, 1, "", ""},
        {"Widget", 0, -2, "", ""},
        {"Widget", INT_MAX, INT_MAX, "", ""},
        {"Widget", 1, INT_MAX, "", ""},
        {"", -1, -1, "", ""},
    };
    // In "Widget", 2 and -1 give "dget", and -1 and 3 give "Wid". A span from 1 of length 6 would
    // end at 7, past the 6 characters, so it gives nothing. With INT_MAX the sum of begin and
    // length does not fit an int, so a bounds check must not rest on that sum. The value with a
    // tab inside shows that the trimmed name loses inner blanks too, not only those at the ends.
    for (const Case& c : cases) {
        property->value = c.value;
        PIPropItemRef ref;
        ref.property = property;
        ref.nameBegin = c.begin;
        ref.nameLength = c.length;
        // An item is set beforehand so that the null check at the end shows updateName dropping
        // it. An item found for an earlier name must not outlive that name.
        ref.item = newItem();
        ref.updateName();
        const std::string what = std::string("'") + c.value + "' " + std::to_string(c.begin) + "," + std::to_string(c.length);
        EXPECT_EQ(ref.name, String(c.name)) << what;
        EXPECT_EQ(ref.trimmedName, String(c.trimmed)) << what;
        EXPECT_TRUE(ref.item.isNull()) << what;
    }
}

TEST_F(PIPropItemRefTest, WithoutAPropertyTheNamesAreEmpty) {
    PIPropItemRef ref;
    ref.nameBegin = -1;
    ref.nameLength = -1;
    // Old texts are put in first, so that empty names afterwards prove they were cleared and not
    // merely left untouched.
    ref.name = "old";
    ref.trimmedName = "old";
    ref.updateName();
    EXPECT_TRUE(ref.name.isEmpty() && ref.trimmedName.isEmpty());
}

TEST_F(PIPropItemRefTest, TheNewFormsAreCreatedReferencesOfTheirPropertyWithTheirNamesCut) {
    const Item qualifier = newItem();
    // The type of the third argument picks the form: a number is the scope itself, while an item
    // becomes the qualifier and sets the scope to kQualifiedScope. The spans cut "Wid" from 0 and
    // 3, and "get" from 3 and -1.
    PIPropItemRef* plain = new PIPropItemRef(property, "Class", 2, 0, 3);
    PIPropItemRef* qualified = new PIPropItemRef(property, "Attr", qualifier, 3, -1);
    EXPECT_EQ(plain->scope, 2);
    EXPECT_TRUE(plain->qualifierItem.isNull());
    EXPECT_EQ(qualified->scope, PIPropItemRef::kQualifiedScope);
    EXPECT_EQ(qualified->qualifierItem, qualifier);
    for (PIPropItemRef* ref : {plain, qualified}) {
        EXPECT_EQ(ref->id.className, String("PropertyItemRef"));
        EXPECT_EQ(ref->id.implemId, bag.get()->id().implemId);
        EXPECT_EQ(ref->id.extra, kTableId);
        EXPECT_EQ(ref->state, PIObject::kCreated);
        EXPECT_EQ(ref->propertyId, property->id);
        EXPECT_EQ(ref->property, property);
        EXPECT_EQ(ref->propInfo, set.get());
    }
    EXPECT_EQ(plain->name, String("Wid"));
    EXPECT_EQ(qualified->name, String("get"));
    // The constructor enters the reference in its property's list, in order of creation, and in
    // the set's change list. The test adds it to neither.
    ASSERT_EQ(property->itemRefs.count(), 2);
    EXPECT_EQ(property->itemRefs.at(0), plain);
    EXPECT_EQ(itemRefChanges(), "Class:1 Attr:1");
}

TEST_F(PIPropItemRefTest, EachSetterMarksAChangedValueOnlyAndTheSpanSettersCutTheNameAnew) {
    struct Case {
        const char* what;
        void (*change)(PIPropItemRef&, int);
        int same;
        int other;
        const char* nameAfter;
    } cases[] = {
        {"begin", [](PIPropItemRef& r, int v) { r.setNameBegin(v); }, 0, 3, "get"},
        {"length", [](PIPropItemRef& r, int v) { r.setNameLength(v); }, -1, 2, "Wi"},
        {"scope", [](PIPropItemRef& r, int v) { r.setScope(v); }, 1, 0, "Widget"},
    };
    for (const Case& c : cases) {
        // The reference starts with scope 1, begin 0 and length -1, which are the values in the
        // column same. The case's name serves as item type, so the change list reads "begin:3" for
        // the first case.
        PIPropItemRef* ref = asLoaded(new PIPropItemRef(property, c.what, 1, 0, -1));
        const Item item = newItem();
        // Cutting the name drops the item, so an item that is still there after the first call
        // shows that setting an equal value cut nothing.
        ref->item = item;
        c.change(*ref, c.same);
        EXPECT_EQ(ref->state, PIObject::kUnchanged) << c.what;
        EXPECT_EQ(ref->item, item) << c.what;
        EXPECT_EQ(itemRefChanges(), "") << c.what;
        c.change(*ref, c.other);
        EXPECT_EQ(ref->state, PIObject::kChanged) << c.what;
        EXPECT_EQ(ref->name, String(c.nameAfter)) << c.what;
        EXPECT_EQ(itemRefChanges(), std::string(c.what) + ":3") << c.what;
        // Deleting a changed reference leaves a deleted record in the change list. The list is
        // emptied before the next case, which expects to start with none.
        delete ref;
        set->itemRefChanges.clearAndDestroy();
    }
}

TEST_F(PIPropItemRefTest, TheItemIdentifierIsNilWithoutItem) {
    PIPropItemRef ref;
    EXPECT_TRUE(ref.itemId().isNil());
    ref.item = newItem();
    EXPECT_EQ(ref.itemId(), static_cast<ORB_proxy*>(ref.item.get())->id());
}

TEST_F(PIPropItemRefTest, CopiesAndAssignmentsTakeEveryValueFieldButNoProperty) {
    PIPropItemRef* live = new PIPropItemRef(property, "Class", newItem(), -1, -1);
    live->item = newItem();
    const PIPropItemRef copy(*live);
    PIPropItemRef assigned;
    // The target gets a property and a set before the assignment, so the null pointers checked
    // below show that assigning clears them and does not just leave them out.
    assigned.property = property;
    assigned.propInfo = set.get();
    assigned = *live;
    for (const PIPropItemRef* r : {&copy, static_cast<const PIPropItemRef*>(&assigned)}) {
        EXPECT_EQ(r->id, live->id);
        EXPECT_EQ(r->state, PIObject::kCreated);
        EXPECT_EQ(r->propertyId, property->id);
        EXPECT_EQ(r->itemType, String("Class"));
        EXPECT_EQ(r->scope, PIPropItemRef::kQualifiedScope);
        EXPECT_EQ(r->qualifierItem, live->qualifierItem);
        EXPECT_EQ(r->nameBegin, -1);
        EXPECT_EQ(r->nameLength, -1);
        EXPECT_EQ(r->name, String("Widget"));
        EXPECT_EQ(r->trimmedName, String("Widget"));
        EXPECT_EQ(r->item, live->item);
        EXPECT_EQ(r->property, nullptr);
        EXPECT_EQ(r->propInfo, nullptr);
    }
    // Only the live reference is in the property's list. Neither the copy nor the assigned one was
    // entered, so the property never points at them.
    EXPECT_EQ(property->itemRefs.count(), 1);
}

TEST_F(PIPropItemRefTest, AStoredReferenceLoadsOntoItsPropertyOrCopiesOntoTheCopiedProperty) {
    const OBID value = insertValue("doc", "see Widget");
    // The span 4 and 6 cuts "Widget" out of "see Widget".
    const OBID stored = insertItemRef(value, 4, 6);
    // The property has to be loaded before its reference, because the reference looks for it in
    // the set while it is being constructed.
    PIProperty* loadedValue = new PIProperty(set.get(), PropertyValue(value), 0);
    PIPropItemRef* loaded = new PIPropItemRef(set.get(), PropertyItemRef(stored), 0);
    EXPECT_EQ(loaded->id, stored);
    EXPECT_EQ(loaded->state, PIObject::kUnchanged);
    EXPECT_EQ(loaded->propertyId, value);
    EXPECT_EQ(loaded->property, loadedValue);
    EXPECT_EQ(loaded->itemType, String("Class"));
    EXPECT_EQ(loaded->scope, 0) << "repository scope 2 is the phase-reference kind";
    EXPECT_EQ(loaded->name, String("Widget"));
    // A reference loaded without copying equals what is stored, so it has nothing to save and
    // stays off the change list.
    EXPECT_EQ(itemRefChanges(), "");

    // The set now holds two properties that stem from the same stored value. The copied reference
    // must attach to this one, or it would end up on the property loaded first.
    PIProperty* copiedValue = new PIProperty(set.get(), PropertyValue(value), 1);
    PIPropItemRef* copied = new PIPropItemRef(set.get(), PropertyItemRef(stored), 1);
    EXPECT_EQ(copied->sourceId, stored);
    EXPECT_EQ(copied->id.className, String("PropertyItemRef"));
    EXPECT_NE(copied->id, stored);
    EXPECT_EQ(copied->state, PIObject::kCreated);
    EXPECT_EQ(copied->property, copiedValue) << "the copy found by its source is the last one";
    EXPECT_EQ(copied->propertyId, copiedValue->id);
    EXPECT_EQ(copiedValue->itemRefs.count(), 1);
    EXPECT_EQ(loadedValue->itemRefs.count(), 1);
    EXPECT_EQ(itemRefChanges(), "Class:1");
}

TEST_F(PIPropItemRefTest, AStoredReferenceWhosePropertyIsNotInTheSetStaysUnattached) {
    const OBID value = insertValue("doc", "see Widget");
    PIPropItemRef* ref = new PIPropItemRef(set.get(), PropertyItemRef(insertItemRef(value, 4, 6)), 0);
    // Only the link is missing: the property's identifier is still read from the stored row, but
    // with no value at hand there is no name to cut.
    EXPECT_EQ(ref->property, nullptr);
    EXPECT_EQ(ref->propertyId, value);
    EXPECT_TRUE(ref->name.isEmpty());
    // The reference is detached from the set before the test deletes it itself, as no property has
    // it in its list.
    ref->setPropInfo(nullptr);
    delete ref;
}

TEST_F(PIPropItemRefTest, TheItemIsResolvedThroughTheKeepersProjectOnlyWhileTheSetEdits) {
    auto* project = new CreatingProject();
    // This handle keeps the project alive while the test goes on reading it through the raw
    // pointer.
    const Project projectHandle(project);
    project->made = newItem();
    bagProxy()->keeper = ItemKeeper(new ProjectKeeper(OBID::create("ItemKeeper", kRunImplemId, kTableId), projectHandle));
    // The value is set before the reference is made, since the constructor cuts the names. The
    // trimmed name of " Wid get " is "Widget".
    property->value = " Wid get ";
    PIPropItemRef* ref = new PIPropItemRef(property, "Class", newItem(), -1, -1);
    EXPECT_TRUE(ref->resolveItem().isNull()) << "not editing";
    EXPECT_TRUE(project->asked.empty());
    set->editingMark = 1;
    EXPECT_EQ(ref->resolveItem(), project->made);
    // The second call answers from the item kept in the reference, which is why the project has
    // recorded one question only.
    EXPECT_EQ(ref->resolveItem(), project->made);
    EXPECT_EQ(project->asked, std::vector<std::string>{"Widget Class q"}) << "asked once, with the trimmed name";
    // Begin is still -1, so the name becomes the first four characters, " Wid". The new cut drops
    // the kept item, and the next call has to ask the project a second time.
    ref->setNameLength(4);
    EXPECT_TRUE(ref->item.isNull());
    ref->resolveItem();
    EXPECT_EQ(project->asked.size(), 2u);
    ref->setNameBegin(0);
    // The span 0 and 1 is the leading blank alone. Its trimmed name is empty, so the project is
    // not asked and the count stays at 2.
    ref->setNameLength(1);
    EXPECT_TRUE(ref->resolveItem().isNull()) << "a blank name names no item";
    EXPECT_EQ(project->asked.size(), 2u);
}

TEST_F(PIPropItemRefTest, NothingIsResolvedWithoutKeeperOrProject) {
    // Editing is switched on so that a null result comes from the missing link and not from the
    // mode. The links are then tested one at a time: keeper, project and property object.
    set->editingMark = 1;
    PIPropItemRef* ref = new PIPropItemRef(property, "Class", 1, -1, -1);
    EXPECT_TRUE(ref->resolveItem().isNull()) << "no keeper";
    bagProxy()->keeper = ItemKeeper(new KeeperDouble(OBID::create("ItemKeeper", kRunImplemId, kTableId)));
    EXPECT_TRUE(ref->resolveItem().isNull()) << "a keeper without project";
    set->object = PropertyObject();
    EXPECT_TRUE(ref->resolveItem().isNull()) << "no property object";
    // A missing link is an ordinary outcome here: the caller gets a null item and no message is
    // raised.
    EXPECT_TRUE(raised().empty()) << raisedText();
}

TEST_F(PIPropItemRefTest, DestroyingAStoredReferenceLeavesADeletedRecordAndACreatedOneNothing) {
    PIPropItemRef* created = new PIPropItemRef(property, "New", 1, -1, -1);
    PIPropItemRef* stored = asLoaded(new PIPropItemRef(property, "Old", 1, -1, -1));
    PIPropItemRef* changed = asLoaded(new PIPropItemRef(property, "Changed", 1, -1, -1));
    changed->setScope(2);
    delete created;
    // A created reference was never stored, so its entry simply leaves the list and nothing has to
    // be deleted later. "Old" is absent because it is unchanged.
    EXPECT_EQ(itemRefChanges(), "Changed:3");
    delete changed;
    delete stored;
    // The entry "Changed:3" has given way to "Changed:2", so an object has one entry and not two.
    // "Old" had none and gets one now.
    EXPECT_EQ(itemRefChanges(), "Changed:2 Old:2");
    EXPECT_EQ(property->itemRefs.count(), 0);
    // The originals are gone, so these records are separate objects. They must not point back to
    // the property or the set.
    for (int i = 0; i < set->itemRefChanges.count(); ++i) {
        EXPECT_EQ(set->itemRefChanges.at(i)->propInfo, nullptr);
        EXPECT_EQ(set->itemRefChanges.at(i)->property, nullptr);
    }
    // While the set is being cleared, destroying an unchanged reference must not count as a
    // deletion, so the list stays as it was.
    set->clearingMark = 1;
    delete asLoaded(new PIPropItemRef(property, "Cleared", 1, -1, -1));
    EXPECT_EQ(itemRefChanges(), "Changed:2 Old:2");
}

}  // namespace

}  // namespace piprop_item_ref_test
