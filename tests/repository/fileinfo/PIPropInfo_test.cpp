// Tests of the property sets over a real database: filling from the last element, the
// look-ups from the end, setting and removing properties, saving (newest change first, the
// rows read back), clearing and the edit it ends, every row of the failure table, the
// item-properties forms, a stored reference whose property is gone, and copying the
// properties of one property object to another through the installed set.
#include "PropertySetFixture.h"

#include "repository/version/ItemProperties_proxy.h"
#include "repository/version/WorkItem_proxy.h"

#include <memory>
#include <string>
#include <vector>

// The file's names apart from those of the other files compiled in one unit with it.
namespace piprop_info_test {

using namespace fileinfotest;

namespace {

// A work item in the tables of the owner kTableId.
class WorkItemDouble : public WorkItem_proxy {
public:
    // Delegates with a newly created identifier, so a test can make a work item without inserting
    // or choosing an id first.
    WorkItemDouble() : WorkItemDouble(OBID::create("WorkItem", kRunImplemId, kTableId)) {}
    // RepositoryObject_proxy is not a direct base of this class, so naming it here is possible
    // only because it is a virtual base. The most derived class must initialise it, and the
    // arguments WorkItem_proxy gives for it are ignored.
    explicit WorkItemDouble(const OBID& id)
        : RepositoryObject_proxy(id, kPresent),
          WorkItem_proxy(id, ItemKeeper(), Item(), Item::PhaseScope, 0, 0),
          owner_(static_cast<int>(kTableId)) {}
    String tableName() override { return String("workitem3"); }
    TableOwner* tableOwner() override { return &owner_; }
    // The qualified call describes the columns PropertyObject_proxy knows and nothing of what a
    // more derived describeColumns might add.
    void describeRow(DatabaseObject& row) override { PropertyObject_proxy::describeColumns(row); }

private:
    // Held as a member because tableOwner() hands out its address; the pointer is good as long as
    // the double lives.
    TableOwner owner_;
};

// Each test gets its own recording bag with a keeper. Expected texts of lists() have three parts:
// the properties in the set, the changed properties, and the changed item references, each record
// as name:state. State 0 is unchanged, 1 new, 2 deleted and 3 changed, so "stored:3 | stored:3 | "
// is one changed property that waits to be saved.
class PIPropInfoTest : public PropertySetTest {
protected:
    void SetUp() override {
        PropertySetTest::SetUp();
        object = recordingBag();
        giveKeeper(object);
    }
    // The order matters: destroying the set ends an open edit and gives its lock back, so it must
    // happen while the object and the lock double of the base fixture still exist.
    void TearDown() override {
        set.reset();
        object = PropertyObject();
        PropertySetTest::TearDown();
    }
    // The set, made at first use.
    PIPropInfo& theSet() {
        // After set.reset() the next call would make a new, empty set, so a test that destroys the
        // set must not expect the old contents here.
        if (set == nullptr) set = std::make_unique<PIPropInfo>();
        return *set;
    }
    std::vector<std::string> saves() { return recorder(object)->saves; }
    // Filters by the owning object, so rows inserted for other bags in the same table stay out of
    // the answer. Columns are joined by "|" and each row ends with a line feed.
    std::string values() { return rows("c_name, c_value_s", "propval3 WHERE c_object = '" + idText(object) + "'"); }
    static std::string idText(const PropertyObject& o) { return o.objectId().asString().chars(); }

    PropertyObject object;
    std::unique_ptr<PIPropInfo> set;
};

// ---- loading and the look-ups

TEST_F(PIPropInfoTest, LoadingFillsUnchangedRecordsFromTheLastValueAndReferenceToTheFirst) {
    // The identifier is kept because the references below must name the value they belong to.
    const OBID a = insertValueOf(object, "a", "Alpha");
    insertValueOf(object, "b", "Beta");
    // Begin -1 and length -1 make the reference cover the whole value, which is why its name reads
    // "Alpha" further down; begin 0 and length 2 would cut out "Al".
    insertItemRefOf(object, a, -1, -1, "First");
    insertItemRefOf(object, a, 0, 2, "Second");
    ASSERT_EQ(theSet().load(object), 0) << raisedText();
    // loadProperties answers the values by name; the set holds them the other way round.
    EXPECT_EQ(lists(theSet()), "b:0 a:0 |  | ");
    PIProperty* alpha = theSet().findProperty(String("a"));
    ASSERT_NE(alpha, nullptr);
    ASSERT_EQ(alpha->itemRefs.count(), 2);
    // References are filled from the last one too: stored as First, Second, they are held as
    // Second, First, and index 1 is the one covering the whole value.
    EXPECT_EQ(RecordSetDouble::text(alpha->itemRefs), "Second:0 First:0");
    EXPECT_EQ(alpha->itemRefs.at(1)->name, String("Alpha"));
    EXPECT_EQ(theSet().editing(), 0);
    EXPECT_EQ(theSet().propertyObject(), object);
    EXPECT_TRUE(lockCalls("lock").empty()) << "loading takes no lock";
}

TEST_F(PIPropInfoTest, LookUpsSearchFromTheEndByIdentifierOrSource) {
    const OBID a = insertValueOf(object, "a", "1");
    const OBID ref = insertItemRefOf(object, a, -1, -1, "T");
    ASSERT_EQ(theSet().load(object), 0) << raisedText();
    // Copying the object the set is loaded with puts a second record of "a" behind the loaded one.
    // The loaded record has the identifier a, the copy has it as its source.
    ASSERT_EQ(theSet().copy(object), 0) << raisedText();
    PIProperty* copied = theSet().properties().at(1);
    EXPECT_EQ(copied->sourceId, a);
    // Both records match this handle, one by identifier and one by source, so the answer proves
    // that the search starts at the end.
    EXPECT_EQ(theSet().findProperty(PropertyValue(a)), copied) << "the copy was added last";
    EXPECT_EQ(theSet().findItemRef(PropertyItemRef(ref)), copied->itemRefs.at(0));
    // A null handle must match nothing, although a record that was not copied may have no source
    // identifier to compare with.
    EXPECT_EQ(theSet().findProperty(PropertyValue()), nullptr);
    EXPECT_EQ(theSet().findItemRef(PropertyItemRef()), nullptr);
    // A value stored for another object exists in the database but was never loaded here, so the
    // look-up does not go to the tables.
    EXPECT_EQ(theSet().findProperty(PropertyValue(insertValueOf(bag, "x", "y"))), nullptr);
}

// newProperty does not look for an existing name, so a set can hold duplicates; reading and
// setting by name then reach the last one and leave the earlier one as it was.
TEST_F(PIPropInfoTest, TwoPropertiesOfOneNameAreReadAndSetThroughTheLastAdded) {
    PIPropInfo& s = theSet();
    s.newProperty(String("p"), String("first"));
    PIProperty* last = s.newProperty(String("p"), String("second"));
    EXPECT_EQ(s.findProperty(String("p")), last);
    EXPECT_EQ(s.getPropertyValue("p"), String("second"));
    s.setProperty("p", "third");
    EXPECT_EQ(last->value, String("third"));
    EXPECT_EQ(s.properties().at(0)->value, String("first"));
    // A missing name reads as empty text, the same as a property with an empty value; findProperty
    // is the call that tells the two apart.
    EXPECT_EQ(s.getPropertyValue("none"), String(""));
    EXPECT_EQ(s.findProperty(String("none")), nullptr);
}

// ---- setting and removing

TEST_F(PIPropInfoTest, SettingAndRemovingLeaveTheChangeListsAsTheRulesSay) {
    // The steps run in order on one set, so each expected text includes what the rows before it
    // left behind. "stored" goes from 0 to 3 with the value "w", leaves the set as 2 with the
    // empty value, and comes back as a separate record in state 1 while the deleted one still
    // waits to be saved.
    insertValueOf(object, "stored", "v");
    ASSERT_EQ(theSet().load(object), 0) << raisedText();
    struct Step {
        const char* what;
        const char* name;
        const char* value;  // null: removeProperty
        const char* lists;
    } steps[] = {
        {"an empty value of an unknown name does nothing", "none", "", "stored:0 |  | "},
        {"a new name and its removal leave nothing", "fresh", "x", "stored:0 fresh:1 | fresh:1 | "},
        {"", "fresh", nullptr, "stored:0 |  | "},
        {"an equal value changes nothing", "stored", "v", "stored:0 |  | "},
        {"another value marks the property changed", "stored", "w", "stored:3 | stored:3 | "},
        {"an empty value removes it, leaving its deleted record", "stored", "", " | stored:2 | "},
        {"setting it again is no revival", "stored", "v", "stored:1 | stored:2 stored:1 | "},
    };
    for (const Step& step : steps) {
        if (step.value == nullptr) {
            theSet().removeProperty(step.name);
        } else {
            theSet().setProperty(step.name, step.value);
        }
        EXPECT_EQ(lists(theSet()), step.lists) << step.what;
    }
    // The new record must not reuse the deleted record's identifier, or the deletion and the
    // insertion in one save would aim at the same row.
    EXPECT_NE(theSet().propertyChanges().at(1)->id, theSet().propertyChanges().at(0)->id);
}

// ---- saving

TEST_F(PIPropInfoTest, SavingSendsTheChangesNewestFirstAndTheRowsReadBackMatch) {
    // Its identifier is kept to check at the end that this very row was deleted, since a new row
    // of the same name takes its place.
    const OBID stored = insertValueOf(object, "gone", "old");
    insertValueOf(object, "kept", "Widget");
    ASSERT_EQ(theSet().edit(object), 0) << raisedText();
    // Removing and setting again gives two changes for one name. The change list grows as gone:2,
    // gone:1, kept:3.
    theSet().removeProperty("gone");
    theSet().setProperty("gone", "new");
    theSet().setProperty("kept", "Gadget");
    PIProperty* kept = theSet().findProperty(String("kept"));
    // The constructor links the reference into kept->itemRefs, so the pointer need not be stored;
    // the test reaches it again as itemRefs.at(0) after the save.
    new PIPropItemRef(kept, "Class", 1, -1, -1);
    ASSERT_EQ(theSet().save(), 0) << raisedText();
    // The change list is sent from its end: kept:3, then gone:1, then gone:2. The new row of
    // "gone" therefore goes ahead of the deletion of the old one, which is harmless as the two
    // have different identifiers.
    EXPECT_EQ(saves(), std::vector<std::string>{"kept:3 gone:1 gone:2 | Class:1"});
    EXPECT_EQ(lists(theSet()), "kept:0 gone:0 |  | ");
    // A successful save empties both change lists, drops the deleted record and sets the remaining
    // ones to unchanged; the record objects themselves stay, so kept is still a good pointer.
    EXPECT_EQ(kept->itemRefs.at(0)->state, PIObject::kUnchanged);
    EXPECT_EQ(values(), "kept|Gadget\ngone|new\n");
    EXPECT_EQ(rows("c_itype, c_namebegin, c_namelen", "propitr3"), "Class|-1|-1\n");
    EXPECT_EQ(rows("COUNT(*)", "propval3 WHERE c_id = '" + std::string(stored.asString().chars()) + "'"), "0\n");
    // Nothing is left to send.
    ASSERT_EQ(theSet().save(), 0) << raisedText();
    // A save with no changes still reaches the object, with both lists empty, and succeeds.
    EXPECT_EQ(saves().back(), " |");
}

TEST_F(PIPropInfoTest, AFailedSaveKeepsTheChangeLists) {
    ASSERT_EQ(theSet().edit(object), 0) << raisedText();
    theSet().setProperty("p", "v");
    // Takes the lock away behind the set's back, so the set still believes it is editing and the
    // refusal comes from further down in the save.
    locks.held.clear();
    EXPECT_EQ(theSet().save(), -1);
    EXPECT_EQ(raisedNumbers(), (std::vector<int>{112169, 112162}));
    // The records keep their state and stay listed, so the changes are not lost by the failure.
    EXPECT_EQ(lists(theSet()), "p:1 | p:1 | ");
}

TEST_F(PIPropInfoTest, ACopyIntoASetWithoutPropertiesIsSavedUnderFreshIdentifiers) {
    const PropertyObject other = recordingBag();
    giveKeeper(other);
    const OBID value = insertValueOf(other, "doc", "see Widget");
    // Begin 4 and length 6 cut "Widget" out of "see Widget".
    insertItemRefOf(other, value, 4, 6, "Class");
    ASSERT_EQ(theSet().edit(object), 0) << raisedText();
    ASSERT_EQ(theSet().copy(other), 0) << raisedText();
    EXPECT_EQ(lists(theSet()), "doc:1 | doc:1 | Class:1");
    ASSERT_EQ(theSet().save(), 0) << raisedText();
    EXPECT_EQ(values(), "doc|see Widget\n");
    // One row under the source's identifier means that the original is still there and that the
    // copy was not stored under the same identifier.
    EXPECT_EQ(rows("COUNT(*)", "propval3 WHERE c_id = '" + std::string(value.asString().chars()) + "'"), "1\n");
    EXPECT_EQ(rows("COUNT(*)", "propitr3 WHERE c_object = '" + idText(object) + "' AND c_namebegin = 4"), "1\n");
}

// ---- clearing and the edit

TEST_F(PIPropInfoTest, EditTakesTheObjectsEditLockAndClearGivesItBack) {
    insertValueOf(object, "p", "v");
    ASSERT_EQ(theSet().edit(object), 0) << raisedText();
    EXPECT_EQ(theSet().editing(), 1);
    ASSERT_EQ(lockCalls("lock").size(), 1u);
    EXPECT_NE(lockCalls("lock")[0].find(" 3 "), std::string::npos) << lockCalls("lock")[0];
    // Leaves an unsaved change in the set, to show that clear() drops it instead of saving it.
    theSet().removeProperty("p");
    theSet().clear();
    EXPECT_EQ(lockCalls("unlock").size(), 1u);
    EXPECT_EQ(lists(theSet()), " |  | ");
    EXPECT_TRUE(theSet().propertyObject().isNull());
    EXPECT_EQ(theSet().editing(), 0);
    EXPECT_EQ(theSet().clearing(), 0);
    // Clearing a set that only loaded ends no edit.
    ASSERT_EQ(theSet().load(object), 0) << raisedText();
    theSet().clear();
    // Still 1, the unlock of the earlier edit: a set that only loaded holds no edit lock and must
    // not give one back.
    EXPECT_EQ(lockCalls("unlock").size(), 1u);
}

// No clear() is called here; the destructor alone has to give the lock back, so a set that goes
// out of scope cannot leave its object locked.
TEST_F(PIPropInfoTest, DestroyingTheSetEndsItsEdit) {
    ASSERT_EQ(theSet().edit(object), 0) << raisedText();
    set.reset();
    EXPECT_EQ(lockCalls("unlock").size(), 1u);
}

TEST_F(PIPropInfoTest, ARefusedEditLockLeavesTheSetLoadedButNotEditing) {
    insertValueOf(object, "p", "v");
    // The set reads the properties before it asks for the lock, so a refusal finds them loaded.
    // The lock's own message comes first and the closing message of edit after it.
    locks.answers["lock"] = LockClientDouble::Answer::refuse;
    EXPECT_EQ(theSet().edit(object), -1);
    EXPECT_EQ(theSet().editing(), 0);
    EXPECT_EQ(lists(theSet()), "p:0 |  | ");
    EXPECT_EQ(raisedNumbers(), (std::vector<int>{112170, 112141}));
}

TEST_F(PIPropInfoTest, EditEmptyOpensTheObjectWithoutReadingItsProperties) {
    insertValueOf(object, "p", "v");
    // Loads first so that editEmpty has something to discard. The old record vanishes without a
    // deleted entry, so the stored row of "p" is not marked for removal.
    ASSERT_EQ(theSet().load(object), 0) << raisedText();
    ASSERT_EQ(theSet().editEmpty(object), 0) << raisedText();
    EXPECT_EQ(lists(theSet()), " |  | ");
    EXPECT_EQ(theSet().editing(), 1);
    EXPECT_EQ(lockCalls("lock").size(), 1u);
}

TEST_F(PIPropInfoTest, AStoredReferenceWhosePropertyIsGoneIsDroppedWithoutAChange) {
    insertValueOf(object, "p", "v");
    // The identifier is created but no value is inserted under it, so the reference has no
    // property to hang on. It is left out of the reference change list too, so a later save would
    // not send its deletion.
    insertItemRefOf(object, OBID::create("PropertyValue", kRunImplemId, kTableId), -1, -1, "Orphan");
    ASSERT_EQ(theSet().load(object), 0) << raisedText();
    EXPECT_EQ(lists(theSet()), "p:0 |  | ");
    EXPECT_EQ(theSet().properties().at(0)->itemRefs.count(), 0);
}

// ---- failures

TEST_F(PIPropInfoTest, EachRefusalPushesItsMessagesAndChangesNothing) {
    // Each refusal gives two messages: first the reason, then the closing message of the
    // operation. The closing number is 112149 for load and copy, 112141 for edit and editEmpty,
    // and 112162 for save.
    struct Case {
        const char* what;
        // Captureless lambdas convert to plain function pointers, so a row can pick the overload
        // and the arguments it needs and may ignore the object.
        int (*run)(PIPropInfo&, const PropertyObject&);
        // copy refuses a set without property object with the same two numbers as a null source,
        // so the rows that test the null source must load first to get past that check.
        bool loadedFirst;
        std::vector<int> numbers;
        // The name is that of the object the operation was about: a copy into an empty set names
        // the source it was given, a save of a loaded set names its own object, and a null handle
        // gives "?".
        const char* inserted;  // the closing message's argument; null: the object's full name
    } cases[] = {
        {"load of a null handle", [](PIPropInfo& s, const PropertyObject&) { return s.load(PropertyObject()); }, false,
         {112258, 112149}, "?"},
        {"edit of a null handle", [](PIPropInfo& s, const PropertyObject&) { return s.edit(PropertyObject()); }, false,
         {112258, 112141}, "?"},
        {"editEmpty of a null handle",
         [](PIPropInfo& s, const PropertyObject&) { return s.editEmpty(PropertyObject()); }, false, {112258, 112141}, "?"},
        {"copy without property object", [](PIPropInfo& s, const PropertyObject& o) { return s.copy(o); }, false,
         {112258, 112149}, nullptr},
        {"copy of a null handle", [](PIPropInfo& s, const PropertyObject&) { return s.copy(PropertyObject()); }, true,
         {112258, 112149}, "?"},
        {"save without property object", [](PIPropInfo& s, const PropertyObject&) { return s.save(); }, false,
         {112258, 112162}, "?"},
        {"save of a set that only loaded", [](PIPropInfo& s, const PropertyObject&) { return s.save(); }, true,
         {112259, 112162}, nullptr},
        {"load of null item properties",
         [](PIPropInfo& s, const PropertyObject&) { return s.load(ItemProperties()); }, false, {112258, 112149}, "?"},
        {"edit of null item properties",
         [](PIPropInfo& s, const PropertyObject&) { return s.edit(ItemProperties()); }, false, {112258, 112141}, "?"},
        {"copy of null item properties",
         [](PIPropInfo& s, const PropertyObject&) { return s.copy(ItemProperties()); }, true, {112258, 112149}, "?"},
    };
    insertValueOf(object, "p", "v");
    for (const Case& c : cases) {
        // A fresh set per row keeps one refusal from influencing the next.
        PIPropInfo probe;
        if (c.loadedFirst) {
            ASSERT_EQ(probe.load(object), 0) << raisedText();
        }
        // Taken after the optional load, so the comparison below shows what the refused call
        // itself did.
        const std::string before = lists(probe);
        ExceptionHandler::instance().clear();
        EXPECT_EQ(c.run(probe, object), -1) << c.what;
        EXPECT_EQ(raisedNumbers(), c.numbers) << c.what;
        // An assertion, not an expectation, because the text of the second message is read by
        // index below.
        ASSERT_EQ(raised().size(), 2u) << c.what;
        const std::string inserted = c.inserted != nullptr ? c.inserted : std::string(object->fullName().chars());
        EXPECT_NE(raised()[1].text.find(inserted), std::string::npos) << c.what << ": " << raised()[1].text;
        EXPECT_EQ(lists(probe), before) << c.what;
        EXPECT_EQ(saves().size(), 0u) << c.what;
        ExceptionHandler::instance().clear();
    }
}

// The set is emptied before the handle is checked, so a refused load still costs the old contents.
// The table above cannot show this, as its null loads start from an empty set.
TEST_F(PIPropInfoTest, LoadingANullHandleLeavesALoadedSetDetached) {
    insertValueOf(object, "p", "v");
    ASSERT_EQ(theSet().load(object), 0) << raisedText();
    EXPECT_EQ(theSet().load(PropertyObject()), -1);
    EXPECT_EQ(raisedNumbers(), (std::vector<int>{112258, 112149}));
    EXPECT_TRUE(theSet().propertyObject().isNull());
    EXPECT_EQ(lists(theSet()), " |  | ");
}

// ---- item properties

TEST_F(PIPropInfoTest, TheItemPropertiesFormsWorkOnTheWorkItem) {
    const WorkItem workItem(new WorkItemDouble());
    // A second handle on the same double, needed because the row helpers and the comparison below
    // take a property object.
    const PropertyObject asObject(workItem.get());
    const ItemProperties properties(new ItemProperties_proxy(workItem));
    insertValueOf(asObject, "w", "1");
    ASSERT_EQ(theSet().load(properties), 0) << raisedText();
    // The set keeps the work item itself as its property object, not the ItemProperties that led
    // to it.
    EXPECT_EQ(theSet().propertyObject(), asObject);
    EXPECT_EQ(lists(theSet()), "w:0 |  | ");
    ASSERT_EQ(theSet().copy(properties), 0) << raisedText();
    EXPECT_EQ(lists(theSet()), "w:0 w:1 | w:1 | ");
    // edit reads the properties again from the database, so the unsaved copy "w:1" is gone
    // afterwards.
    ASSERT_EQ(theSet().edit(properties), 0) << raisedText();
    EXPECT_EQ(theSet().editing(), 1);
    EXPECT_EQ(lists(theSet()), "w:0 |  | ");
}

// ---- copying between property objects

TEST_F(PIPropInfoTest, PropertyObjectsCopyTheirPropertiesThroughTheInstalledSet) {
    const PropertyObject other = recordingBag();
    giveKeeper(other);
    const OBID theirs = insertValueOf(other, "doc", "see Widget");
    insertItemRefOf(other, theirs, 4, 6, "Class");
    insertValueOf(object, "mine", "old");
    ASSERT_EQ(dynamic_cast<Bag_proxy*>(object.get())->copyProperties(other), 0) << raisedText();
    // The target's own property is deleted first and the copy made after it; sent newest first,
    // this reads doc:1, mine:2. The copy thus replaces the old properties and does not merge with
    // them.
    EXPECT_EQ(saves(), std::vector<std::string>{"doc:1 mine:2 | Class:1"});
    EXPECT_EQ(values(), "doc|see Widget\n");
    // The source keeps its row, and the copy is stored under an identifier of its own.
    EXPECT_EQ(rows("COUNT(*)", "propval3 WHERE c_id = '" + std::string(theirs.asString().chars()) + "'"), "1\n");
    EXPECT_EQ(lockCalls("lock").size(), 1u);
    EXPECT_EQ(lockCalls("unlock").size(), 1u) << "the set's end gives the write lock back";
}

}  // namespace

}  // namespace piprop_info_test
