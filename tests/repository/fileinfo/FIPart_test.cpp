// Tests of the file-info part records: loading from stored objects with and without the copy
// flag (identifiers, states, links, the qualifier item moved to the copy's file), fresh
// identifiers without diagram, the state rules of each class, destruction and the deleted
// records it leaves (none while clearing), the property operations, the label's text and its
// references, cutting names (also from damaged positions), renaming, resolving items and
// declarations, the setters, and the wire forms.
#include "FileInfoFixture.h"

#include "orb/MemRecStream.h"
#include "orb/ORB_SequenceStream.h"
#include "tests/orb/XdrTestBuffer.h"

#include <memory>
#include <string>

// The file's names apart from those of the other files compiled in one unit with it.
namespace fipart_test {

using namespace fileinfotest;

namespace {

// The tests keep raw pointers to records that are linked into `info` as they are made or loaded. A
// test deletes one itself only where destruction is the subject. Many tests assign fields such as
// `value` or `qualifierId` directly: that bypasses the setters, so no state changes and no list
// grows until the call under test runs.
class FIPartTest : public FileInfoTest {
protected:
    // A new label of a new component with the text given (created unless empty).
    FILabel* newLabel(const char* text) {
        // The constructor alone leaves a label unchanged and unlisted. It is setValue() with a
        // non-empty text that makes it created and enters it in labelChanges(), so an empty `text`
        // gives a label that no list knows.
        FILabel* made = new FILabel(newComponent(), String("name"));
        made->setValue(String(text));
        return made;
    }
    // A second stored reference of the stored label, loaded unchanged.
    FICompItemRef* otherRef() { return info.newItemRef(CompItemRef(new CompItemRefD(diagram, storedLabel)), 0); }
};

// ---- loading from the repository

TEST_F(FIPartTest, UnchangedLoadingKeepsTheStoredIdentifiersAndLinksTheRecords) {
    loadStoredLabel();
    ASSERT_NE(label, nullptr);
    ASSERT_NE(ref, nullptr);
    // An unchanged load takes over the stored identifier as the record's own, which is why the
    // label's `sourceId` stays nil below. Only a copy has a source to remember.
    EXPECT_EQ(component->id, storedComponent.objectId());
    EXPECT_EQ(component->state, FIObject::kUnchanged);
    EXPECT_EQ(component->type, String("Class"));
    EXPECT_EQ(label->id, storedLabel.objectId());
    EXPECT_TRUE(label->sourceId.isNil());
    EXPECT_EQ(label->component, component);
    // `persistent` tells that the label has a stored row. The later tests depend on it: it decides
    // between created and changed when text is set, and whether clearing the label leaves a
    // deleted record.
    EXPECT_EQ(label->persistent, 1);
    EXPECT_EQ(label->value, String("Wid get"));
    EXPECT_EQ(ref->label, label);
    EXPECT_EQ(ref->labelId, label->id);
    EXPECT_EQ(ref->scope, 1) << "repository scope 3 is the system kind";
    // `name` is the stretch of label text as written, blank included, while `trimmedName` has the
    // white space removed: "Wid get" becomes "Widget". The project is asked for items under the
    // trimmed form.
    EXPECT_EQ(ref->name, String("Wid get"));
    EXPECT_EQ(ref->trimmedName, String("Widget"));
    EXPECT_EQ(info.labelChanges().count(), 0);
    EXPECT_EQ(info.itemRefChanges().count(), 0);
}

TEST_F(FIPartTest, CopiedRecordsAreCreatedUnderFreshIdentifiersAndFoundByTheirSource) {
    // The stored objects belong to another diagram, of table id 9.
    const Diagram source(new DiagramD(9));
    // Component, label and reference have to be loaded in this order, because each load looks up
    // its owner among the records already present and gives null if it finds none.
    const Component otherComponent(new ComponentD(source, "Class"));
    const CompLabel otherLabel(new CompLabelD(otherComponent, "name", "Widget"));
    auto* otherRefDouble = new CompItemRefD(source, otherLabel);
    const CompItemRef otherRef(otherRefDouble);
    auto* copied = new TestComponent(&info, otherComponent, 1);
    FILabel* copiedLabel = info.newLabel(otherLabel, 1);
    FICompItemRef* copiedRef = info.newItemRef(otherRef, 1);
    ASSERT_NE(copiedLabel, nullptr);
    ASSERT_NE(copiedRef, nullptr);
    // The casts give the three pointers one common type, without which the braced list could not
    // be deduced for the loop.
    for (const FIObject* record : {static_cast<const FIObject*>(copied), static_cast<const FIObject*>(copiedLabel),
                                   static_cast<const FIObject*>(copiedRef)}) {
        EXPECT_EQ(record->state, FIObject::kCreated);
        EXPECT_NE(record->id, record->sourceId);
        // The fresh identifier takes its implementation and table ids from the diagram of `info`,
        // so the 9 of the source diagram must not show up here.
        EXPECT_EQ(record->id.implemId, diagram.objectId().implemId);
        EXPECT_EQ(record->id.extra, kDiagramTable);
    }
    EXPECT_EQ(copied->sourceId, otherComponent.objectId());
    EXPECT_EQ(copied->id.className, String("GraphComponent"));
    EXPECT_EQ(copiedLabel->id.className, String("CompLabel"));
    EXPECT_EQ(copiedRef->id.className, String("CompItemRef"));
    // The look-up is given the stored source object, yet the copy's own identifier differs from
    // it, so the match has to come from `sourceId`.
    EXPECT_EQ(info.findComponent(otherComponent), copied);
    EXPECT_EQ(copiedLabel->component, copied);
    EXPECT_EQ(copiedLabel->componentId, copied->id);
    // The source label is stored, but its copy has no row of its own yet, so it must not count as
    // persistent.
    EXPECT_EQ(copiedLabel->persistent, 0);
    EXPECT_EQ(copiedRef->labelId, copiedLabel->id);
    EXPECT_EQ(info.labelChanges().count(), 1);
    EXPECT_EQ(info.itemRefChanges().count(), 1);
}

TEST_F(FIPartTest, ACopiedQualifierItemMovesFromTheSourceFileToThisOne) {
    auto* sourceDouble = new DiagramD(9);
    const Diagram source(sourceDouble);
    const Component otherComponent(new ComponentD(source, "Class"));
    // The component and label copies are not examined themselves. They must exist because
    // newItemRef() below finds its label through them.
    new TestComponent(&info, otherComponent, 1);
    const CompLabel otherLabel(new CompLabelD(otherComponent, "name", "Widget"));
    info.newLabel(otherLabel, 1);
    const Item elsewhere(new ItemDouble(diagramTableId("Item"), Item()));
    // The source file's item, its qualifier, and any other item.
    const std::vector<std::pair<Item, Item>> cases = {{sourceDouble->fileItem, diagramDouble->fileItem},
                                                      {sourceDouble->fileQualifier, diagramDouble->fileQualifier},
                                                      {elsewhere, elsewhere}};
    // Only the two items that stand for the source file are exchanged for their counterparts in
    // this diagram. The third case shows that any other qualifier item passes through a copy
    // untouched.
    for (const auto& [qualifier, expected] : cases) {
        auto* refD = new CompItemRefD(source, otherLabel);
        refD->qualifierItem = qualifier;
        const CompItemRef otherRef(refD);
        FICompItemRef* copied = info.newItemRef(otherRef, 1);
        ASSERT_NE(copied, nullptr);
        EXPECT_EQ(copied->qualifierItem, expected);
        // An unchanged load keeps the item as stored.
        FICompItemRef* loaded = info.newItemRef(otherRef, 0);
        // Only a copy of `otherLabel` is in the file info, so this load also finds its label by
        // the source identifier, although the reference itself is loaded without the copy flag.
        ASSERT_NE(loaded, nullptr);
        EXPECT_EQ(loaded->qualifierItem, qualifier);
    }
}

TEST_F(FIPartTest, LoadingMapsTheRepositoryScopesAndLeavesTheQualifierUnresolved) {
    loadStoredLabel();
    const CompItemRef qualifying(new CompItemRefD(diagram, storedLabel));
    // repository scope -> file-info kind
    const std::vector<std::pair<int, int>> cases = {{0, 1}, {1, 0}, {2, 0}, {3, 1}, {4, 2}, {7, 1}};
    // Stored scopes 1 and 2 give kind 0 and 4 gives kind 2, while the others tried, 0, 3 and 7,
    // come out as kind 1. The stored double is altered and loaded anew on each pass.
    for (const auto& [stored, kind] : cases) {
        refDouble->repositoryScope = stored;
        refDouble->qualifierRef_ = qualifying;
        FICompItemRef* loaded = info.newItemRef(storedRef, 0);
        ASSERT_NE(loaded, nullptr);
        EXPECT_EQ(loaded->scope, kind) << stored;
        // `qualifying` is never loaded here, and the load still succeeds: only its identifier is
        // noted, and the pointer stays null until resolveQualifier() is called. A reference can
        // therefore be loaded before the one that qualifies it.
        EXPECT_EQ(loaded->qualifierId, qualifying.objectId());
        EXPECT_EQ(loaded->qualifier, nullptr);
    }
}

// The component belongs to the right diagram but has no record in `info`, so its label has nowhere
// to go. The refusal carries on downwards: the reference of that label finds no label and is
// dropped too. Neither attempt may leave an entry in a change list, or a save would store a record
// without owner.
TEST_F(FIPartTest, ARecordWithoutOwnerInTheFileInfoIsDropped) {
    const Component elsewhere(new ComponentD(diagram, "Class"));
    const CompLabel orphan(new CompLabelD(elsewhere, "name", "text"));
    EXPECT_EQ(info.newLabel(orphan, 1), nullptr);
    EXPECT_EQ(info.labelChanges().count(), 0);
    EXPECT_EQ(info.newItemRef(CompItemRef(new CompItemRefD(diagram, orphan)), 1), nullptr);
    EXPECT_EQ(info.itemRefChanges().count(), 0);
}

TEST_F(FIPartTest, PropertiesLoadIntoThePartTheirObjectNarrowsTo) {
    loadStoredLabel();
    FIProperty* unchanged = info.newProperty(storedValue(storedComponent, "colour", "red"), 0);
    ASSERT_NE(unchanged, nullptr);
    EXPECT_EQ(unchanged->part, component);
    // The property refers to its owner twice, by pointer and by identifier. The wire form carries
    // the identifier only, so both have to agree while the record is attached.
    EXPECT_EQ(unchanged->objectId, component->id);
    EXPECT_EQ(unchanged->name, String("colour"));
    EXPECT_EQ(unchanged->value, String("red"));
    EXPECT_EQ(info.propertyChanges().count(), 0);
    FIProperty* copied = info.newProperty(storedValue(storedComponent, "size", "2"), 1);
    ASSERT_NE(copied, nullptr);
    EXPECT_EQ(copied->state, FIObject::kCreated);
    EXPECT_EQ(copied->id.className, String("PropertyValue"));
    EXPECT_EQ(info.propertyChanges().count(), 1);
    // The same component is given but a new stored object, so the look-up goes by the property's
    // identifier and not by its owner.
    EXPECT_EQ(info.findProperty(storedValue(storedComponent, "x", "y")), nullptr) << "another identifier";
    EXPECT_EQ(component->properties.count(), 2);
}

// ---- fresh identifiers without diagram

TEST_F(FIPartTest, WithoutDiagramANewRecordHasNilIdAndACopyImplementationIdAndTableId0) {
    TestFileInfo bare;
    auto* part = new TestComponent(&bare, "Class");
    EXPECT_TRUE(part->id.isNil());
    // A copy needs an identifier even without a diagram to draw on, so the class name is filled in
    // and the other two parts fall back to 0. The plain new component above gets none at all.
    auto* copied = new TestComponent(&bare, Component(new ComponentD(diagram, "Class")), 1);
    EXPECT_EQ(copied->id.className, String("GraphComponent"));
    EXPECT_EQ(copied->id.implemId, 0u);
    EXPECT_EQ(copied->id.extra, 0u);
    EXPECT_FALSE(copied->id.isNil());
}

// ---- state rules

TEST_F(FIPartTest, ACreatedRecordStaysCreatedUntilSetBackTo0WhichLeavesItListed) {
    FILabel* created = newLabel("text");
    ASSERT_EQ(created->state, FIObject::kCreated);
    // A created record has no stored row that could be changed or removed, so both requests are
    // ignored and a save still has to insert it.
    for (int state : {FIObject::kRemoved, FIObject::kChanged}) {
        created->setState(state);
        EXPECT_EQ(created->state, FIObject::kCreated) << state;
    }
    created->setState(FIObject::kUnchanged);
    EXPECT_EQ(created->state, FIObject::kUnchanged);
    // setState() alone does not take the label off the list. Emptying its text with setValue()
    // does, so code that wants a created label forgotten has to go that way.
    EXPECT_EQ(info.labelChanges().count(), 1);
}

TEST_F(FIPartTest, ALabelMarkedChangedMarksItsReferencesAndCutsTheirNamesAnew) {
    loadStoredLabel();
    // An item is put in place first so that there is a resolution to lose. The name it was found
    // under no longer holds once the label's text has changed.
    ref->item = Item(new ItemDouble(diagramTableId("Item"), Item()));
    // The text is assigned past setValue(), so the reference's new name can only come from the
    // setState() call that follows.
    label->value = "Gadget";
    label->setState(FIObject::kChanged);
    EXPECT_EQ(label->state, FIObject::kChanged);
    EXPECT_EQ(ref->state, FIObject::kChanged);
    EXPECT_EQ(ref->name, String("Gadget"));
    EXPECT_TRUE(ref->item.isNull()) << "the resolution is forgotten";
    EXPECT_EQ(info.labelChanges().count(), 1);
    EXPECT_EQ(info.itemRefChanges().count(), 1);
}

// The label has neither text nor a stored row, so there is nothing a save could update. Marking it
// changed is therefore ignored, and it has to receive text through setValue() before it is listed.
TEST_F(FIPartTest, ALabelWithoutStoredRowStaysUnchangedWhenMarkedChanged) {
    FILabel* fresh = new FILabel(newComponent(), String("name"));
    fresh->setState(FIObject::kChanged);
    EXPECT_EQ(fresh->state, FIObject::kUnchanged);
    EXPECT_EQ(info.labelChanges().count(), 0);
}

TEST_F(FIPartTest, AReferenceLeavingUnchangedPassesTheStateToTheReferencesItQualifies) {
    loadStoredLabel();
    FICompItemRef* qualified = otherRef();
    ASSERT_NE(qualified, nullptr);
    qualified->qualifierId = ref->id;
    // The state travels along the pointers, not the identifiers, so the link has to be resolved
    // before `ref` changes state.
    qualified->resolveQualifier();
    ASSERT_EQ(qualified->qualifier, ref);
    ref->setState(FIObject::kChanged);
    EXPECT_EQ(qualified->state, FIObject::kChanged);
    EXPECT_EQ(info.itemRefChanges().count(), 2);
    // Already changed: nothing passes on.
    qualified->setState(FIObject::kUnchanged);
    // Passing on happens at the step from unchanged to another state. `ref` is already changed, so
    // this call is no such step and `qualified` keeps the state it was just given.
    ref->setState(FIObject::kChanged);
    EXPECT_EQ(qualified->state, FIObject::kUnchanged);
}

TEST_F(FIPartTest, AComponentStoresItsStateWithoutAnyList) {
    TestComponent* part = newComponent();
    // Starting from unchanged makes the effect of setType() visible, since the move to changed can
    // then only come from that call.
    part->setState(FIObject::kUnchanged);
    part->setType(String("Actor"));
    EXPECT_EQ(part->state, FIObject::kChanged);
    EXPECT_EQ(part->type, String("Actor"));
    EXPECT_EQ(info.labelChanges().count() + info.itemRefChanges().count() + info.propertyChanges().count(), 0);
    TestComponent detached(nullptr, "Class");
    detached.setType(String("Other"));
    EXPECT_EQ(detached.type, String("Class")) << "a detached component keeps its type";
}

// ---- properties

TEST_F(FIPartTest, SetPropertyWithAnEmptyValueRemovesOnlyAnExistingProperty) {
    loadStoredLabel();
    // Removing a property that does not exist must not leave a deleted record, as a save would
    // then try to delete a row that never was.
    component->setProperty(String("colour"), String());
    EXPECT_EQ(info.propertyChanges().count(), 0);
    info.newProperty(storedValue(storedComponent, "colour", "red"), 0);
    component->setProperty(String("colour"), String());
    EXPECT_EQ(component->findProperty(String("colour")), nullptr);
    ASSERT_EQ(info.propertyChanges().count(), 1);
    EXPECT_EQ(info.propertyChanges().at(0)->state, FIObject::kRemoved);
    EXPECT_EQ(info.propertyChanges().at(0)->name, String("colour"));
}

TEST_F(FIPartTest, SetPropertyAfterRemovingTakesTheDeletedRecordBack) {
    loadStoredLabel();
    // The identifier is copied out now because removeProperty() below takes the property away from
    // the component, and the pointer is not to be relied on afterwards.
    const OBID stored = info.newProperty(storedValue(storedComponent, "colour", "red"), 0)->id;
    // value given -> state afterwards
    const std::vector<std::pair<const char*, int>> cases = {{"red", FIObject::kUnchanged}, {"blue", FIObject::kChanged}};
    // The passes build on each other. The first removes "red" and sets "red" again, which ends
    // unchanged with an empty list. The second removes it once more and sets "blue", which ends
    // with the one entry "3", a changed record.
    for (const auto& [value, state] : cases) {
        component->removeProperty(String("colour"));
        component->setProperty(String("colour"), String(value));
        FIProperty* back = component->findProperty(String("colour"));
        ASSERT_NE(back, nullptr) << value;
        // Keeping the stored identifier makes a later save update the existing row. A newly
        // created property would come under another identifier while the old row was deleted.
        EXPECT_EQ(back->id, stored);
        EXPECT_EQ(back->part, component);
        EXPECT_EQ(back->fileInfo, &info);
        EXPECT_EQ(back->value, String(value));
        // The taken-back record is the stored property again, changed only by a new value,
        // and then listed so that a save stores it.
        EXPECT_EQ(back->state, state) << value;
        EXPECT_EQ(states(info.propertyChanges()), state == FIObject::kChanged ? "3" : "") << value;
    }
}

TEST_F(FIPartTest, CreatePropertyAndTheLookUpsFromTheEnd) {
    TestComponent* part = newComponent();
    // createProperty() does not look for an existing property of the same name, so duplicates are
    // possible. The look-ups run from the end, so the newest one wins and setProperty() alters
    // that one alone.
    FIProperty* first = part->createProperty(String("n"), String("1"));
    FIProperty* second = part->createProperty(String("n"), String("2"));
    EXPECT_EQ(part->findProperty(String("n")), second);
    EXPECT_EQ(part->getPropertyValue(String("n")), String("2"));
    EXPECT_EQ(part->getPropertyValue(String("m")), String());
    EXPECT_EQ(first->objectId, part->id);
    EXPECT_EQ(states(info.propertyChanges()), "1 1");
    part->setProperty(String("n"), String("3"));
    EXPECT_EQ(second->value, String("3"));
    EXPECT_EQ(second->state, FIObject::kCreated);
    // Destroying created properties leaves no deleted record.
    delete first;
    // The list held "1 1" before. The destroyed property takes its own entry away and, having
    // never been stored, puts no "2" in its place.
    EXPECT_EQ(states(info.propertyChanges()), "1");
}

TEST_F(FIPartTest, ADetachedPropertyIgnoresSetValue) {
    FIProperty detached;
    // Without a file info there is no list to enter the change in, so the value is refused as a
    // whole instead of being set unrecorded.
    detached.setValue(String("x"));
    EXPECT_EQ(detached.value, String());
    EXPECT_EQ(detached.state, FIObject::kUnchanged);
}

// ---- label text

TEST_F(FIPartTest, ANewLabelGetsAndLosesTextWithoutEverLeavingADeletedRecord) {
    FILabel* fresh = new FILabel(newComponent(), String("name"));
    EXPECT_EQ(fresh->state, FIObject::kUnchanged);
    EXPECT_EQ(fresh->persistent, 0);
    EXPECT_EQ(fresh->id.className, String("CompLabel"));
    EXPECT_EQ(info.labelChanges().count(), 0);
    fresh->setValue(String("Widget"));
    EXPECT_EQ(fresh->state, FIObject::kCreated);
    EXPECT_EQ(info.labelChanges().count(), 1);
    // Emptying a label that was never stored undoes its creation: it goes back to unchanged and
    // leaves the list. Emptying it a second time below must find nothing left to do.
    fresh->setValue(String());
    EXPECT_EQ(fresh->state, FIObject::kUnchanged);
    EXPECT_EQ(info.labelChanges().count(), 0);
    fresh->setValue(String());
    EXPECT_EQ(info.labelChanges().count(), 0);
}

TEST_F(FIPartTest, ClearingAStoredLabelLeavesOneDeletedRecordThatNewTextTakesAway) {
    loadStoredLabel();
    label->createProperty(String("font"), String("bold"));
    // The lists are emptied here so that the counts below show only what clearing the text brings
    // about, not the property just created.
    info.forgetChanges();
    // The label object lives on, empty and unchanged, while a separate record with the same
    // identifier and state 2 stands in the list for the row to be deleted. The references and
    // properties are destroyed, as they have no text to belong to.
    label->setValue(String());
    EXPECT_EQ(label->itemRefs.count(), 0);
    EXPECT_EQ(label->properties.count(), 0);
    EXPECT_EQ(label->state, FIObject::kUnchanged);
    EXPECT_EQ(label->persistent, 1);
    ASSERT_EQ(states(info.labelChanges()), "2");
    EXPECT_EQ(info.labelChanges().at(0)->id, label->id);
    EXPECT_EQ(states(info.itemRefChanges()), "2") << "the stored reference leaves its deleted record";
    EXPECT_EQ(info.propertyChanges().count(), 0) << "the created property leaves none";
    label->setValue(String("Gadget"));
    // The stored row still exists until a save, so the label becomes changed and not created, and
    // it takes the place of the deleted record. Were both listed, a save would delete and update
    // the same row.
    EXPECT_EQ(label->state, FIObject::kChanged);
    ASSERT_EQ(info.labelChanges().count(), 1);
    EXPECT_EQ(info.labelChanges().at(0), label);
}

TEST_F(FIPartTest, ChangingTheTextOfAStoredLabelMarksItChanged) {
    loadStoredLabel();
    // Setting the text it already has must not mark the label, or a save would store a row that
    // did not change.
    label->setValue(String("Wid get"));
    EXPECT_EQ(label->state, FIObject::kUnchanged);
    label->setValue(String("Gadget"));
    EXPECT_EQ(label->state, FIObject::kChanged);
    EXPECT_EQ(ref->name, String("Gadget"));
}

TEST_F(FIPartTest, DestroyingAClearedStoredLabelLeavesNoSecondDeletedRecord) {
    loadStoredLabel();
    label->setValue(String());
    // Destroying a stored label normally leaves a deleted record, but clearing its text has
    // already left one. A second would ask for the same row to be deleted twice.
    delete label;
    EXPECT_EQ(states(info.labelChanges()), "2");
}

TEST_F(FIPartTest, SetComponentMovesALabelOnlyWithinItsFileInfo) {
    loadStoredLabel();
    TestComponent* other = newComponent();
    TestFileInfo elsewhere;
    auto* foreign = new TestComponent(&elsewhere, "Class");
    // A component of another file info is refused outright: the label keeps its owner and its
    // state, so nothing is half moved.
    label->setComponent(foreign);
    EXPECT_EQ(label->component, component);
    EXPECT_EQ(label->state, FIObject::kUnchanged);
    label->setComponent(other);
    EXPECT_EQ(label->component, other);
    EXPECT_EQ(label->componentId, other->id);
    EXPECT_EQ(component->labels.count(), 0);
    EXPECT_EQ(other->labels.count(), 1);
    // The stored row names the old component, so a move counts as a change that has to be saved.
    EXPECT_EQ(label->state, FIObject::kChanged);
    EXPECT_EQ(component->findLabel(String("name")), nullptr);
    EXPECT_EQ(other->findLabel(String("name")), label);
}

// ---- destruction

TEST_F(FIPartTest, DestroyingAQualifierRequalifiesTheReferencesItQualified) {
    loadStoredLabel();
    FICompItemRef* qualified = otherRef();
    qualified->qualifierId = ref->id;
    qualified->resolveQualifier();
    // The references that `ref` qualifies must let go of it before it is gone, or their pointers
    // would dangle. Their stored rows still name it, hence the change of state.
    delete ref;
    EXPECT_EQ(qualified->qualifier, nullptr);
    EXPECT_TRUE(qualified->qualifierId.isNil());
    EXPECT_EQ(qualified->scope, FICompItemRef::kQualifiedScope);
    EXPECT_EQ(qualified->state, FIObject::kChanged);
    // The deleted record of the qualifier, then the changed reference.
    EXPECT_EQ(states(info.itemRefChanges()), "2 3");
}

TEST_F(FIPartTest, ClearingLeavesNoDeletedRecordsAndNoQualifierChanges) {
    loadStoredLabel();
    FICompItemRef* qualified = otherRef();
    qualified->qualifierId = ref->id;
    qualified->resolveQualifier();
    // Without this link the test would prove little: it is the destruction of a linked qualifier
    // that would otherwise mark the remaining reference changed and list it while everything is
    // being cleared.
    ASSERT_EQ(qualified->qualifier, ref);
    info.newProperty(storedValue(storedComponent, "colour", "red"), 0);
    info.clear();
    EXPECT_EQ(info.components().count(), 0);
    EXPECT_EQ(info.labelChanges().count() + info.itemRefChanges().count() + info.propertyChanges().count(), 0);
}

TEST_F(FIPartTest, DestroyingAComponentLeavesTheDeletedRecordsOfItsStoredParts) {
    loadStoredLabel();
    info.newProperty(storedValue(storedComponent, "colour", "red"), 0);
    // The destruction runs down through the label, its reference and the property, each leaving
    // its own deleted record. The component has no such list, so it simply disappears.
    delete component;
    EXPECT_EQ(info.components().count(), 0);
    EXPECT_EQ(states(info.labelChanges()), "2");
    EXPECT_EQ(states(info.itemRefChanges()), "2");
    EXPECT_EQ(states(info.propertyChanges()), "2");
    EXPECT_EQ(info.labelChanges().at(0)->persistent, 1);
    // The deleted record is detached from the file info, yet it still says that it stands for a
    // stored row.
    EXPECT_EQ(info.labelChanges().at(0)->fileInfo, nullptr);
}

// ---- names

TEST_F(FIPartTest, UpdateNameCutsOnlySpansInsideTheText) {
    FILabel* text = newLabel("ab cd");
    FICompItemRef* cut = new FICompItemRef(text, String("Class"), 0, 0, 1);
    struct Case {
        int begin;
        int length;
        const char* name;
    };
    // A begin of -1 means the start and a length of -1 means up to the end. In the five characters
    // of "ab cd", begin 1 and length 3 give "b c", trimmed to "bc". Begin 4 and length 2 would end
    // at 6, past the text, so the name is empty and not cut short to "d". Other negative numbers
    // have no special meaning and also give an empty name.
    const Case cases[] = {{-1, -1, "ab cd"}, {0, 5, "ab cd"}, {1, 3, "b c"}, {3, -1, "cd"}, {5, 0, ""},
                          {4, 2, ""},        {-3, 1, ""},     {1, -4, ""},  {-2, -1, ""}};
    for (const Case& c : cases) {
        cut->nameBegin = c.begin;
        cut->nameLength = c.length;
        // The item is set anew on each pass because updateName() forgets it, even where the name
        // comes out the same.
        cut->item = Item(new ItemDouble(diagramTableId("Item"), Item()));
        cut->updateName();
        EXPECT_EQ(cut->name, String(c.name)) << c.begin << " " << c.length;
        EXPECT_EQ(cut->trimmedName, removeWhiteSpace(String(c.name)));
        EXPECT_TRUE(cut->item.isNull());
    }
}

TEST_F(FIPartTest, ReplaceNameRewritesTheNameAtBeginAndShiftsTheLaterReferences) {
    FILabel* text = newLabel("a ab c ab");
    FICompItemRef* first = new FICompItemRef(text, String("Class"), 2, 2, 1);
    FICompItemRef* second = new FICompItemRef(text, String("Class"), 7, 2, 1);
    FICompItemRef* before = new FICompItemRef(text, String("Class"), 0, 1, 1);
    // Two characters become four, so whatever lies behind moves by 2: `second` goes from 7 to 9.
    // The reference at the replaced place and the one before it stay where they are.
    text->replaceName(2, String("ab"), String("wxyz"));
    EXPECT_EQ(text->value, String("a wxyz c ab"));
    EXPECT_EQ(first->nameBegin, 2);
    EXPECT_EQ(second->nameBegin, 9);
    EXPECT_EQ(before->nameBegin, 0);
    // A stretch past the end changes nothing.
    text->replaceName(10, String("abc"), String("x"));
    EXPECT_EQ(text->value, String("a wxyz c ab"));
}

TEST_F(FIPartTest, ReplaceNameKeepsTheWhiteSpaceAroundTheOldName) {
    // begin -> text afterwards
    const std::vector<std::pair<int, const char*>> cases = {{1, "a wxyz c"}, {-1, " wxyz c"}};
    for (const auto& [begin, expected] : cases) {
        FILabel* text = newLabel(begin == -1 ? " ab c" : "a ab c");
        // The reference covers four characters, the name with a blank on either side. Only "ab" is
        // exchanged, so " ab " becomes " wxyz " and the neighbouring words do not run together. A
        // begin of -1 is taken as the start of the text here as well.
        FICompItemRef* named = new FICompItemRef(text, String("Class"), begin, 4, 1);
        ASSERT_EQ(named->name, String(begin == -1 ? " ab " : " ab "));
        text->replaceName(begin, named->name, String("wxyz"));
        EXPECT_EQ(text->value, String(expected)) << begin;
    }
}

TEST_F(FIPartTest, ApplyItemChangesRenamesTheItemAndReplacesTheQualifierWithoutStateChanges) {
    loadStoredLabel();
    const Item oldItem(new ItemDouble(diagramTableId("Item"), Item()));
    const Item newItem(new ItemDouble(diagramTableId("Item"), Item()));
    const Item oldQualifier(new ItemDouble(diagramTableId("Item"), Item()));
    const Item newQualifier(new ItemDouble(diagramTableId("Item"), Item()));
    // The seven characters of "Wid get" are given as an explicit length, so that the test can see
    // it follow the new name down to 6.
    ref->nameLength = 7;
    ref->item = oldItem;
    ref->qualifierItem = oldQualifier;
    ORB_Sequence<ItemChange> changes;
    *changes.at(changes.length, 1) = ItemChange{oldQualifier.objectId(), newQualifier.objectId()};
    *changes.at(changes.length, 1) = ItemChange{oldItem.objectId(), newItem.objectId()};
    // The first item selects the references to be renamed, and the list replaces old items by new
    // ones. The reference still holds `oldItem` at the call, so it is renamed and receives
    // `newItem` in the same call.
    info.applyItemChanges(oldItem, String("Gadget"), changes);
    EXPECT_EQ(label->value, String("Gadget"));
    EXPECT_EQ(ref->nameLength, 6);
    EXPECT_EQ(ref->name, String("Gadget"));
    EXPECT_EQ(ref->item.objectId(), newItem.objectId());
    EXPECT_EQ(ref->qualifierItem.objectId(), newQualifier.objectId());
    EXPECT_EQ(ref->state, FIObject::kUnchanged);
    EXPECT_EQ(label->state, FIObject::kUnchanged);
}

TEST_F(FIPartTest, ApplyItemChangesOfAnotherRenamedItemOnlyReplacesTheItem) {
    loadStoredLabel();
    const Item oldItem(new ItemDouble(diagramTableId("Item"), Item()));
    const Item newItem(new ItemDouble(diagramTableId("Item"), Item()));
    const Item renamed(new ItemDouble(diagramTableId("Item"), Item()));
    ref->item = oldItem;
    ORB_Sequence<ItemChange> changes;
    *changes.at(changes.length, 1) = ItemChange{oldItem.objectId(), newItem.objectId()};
    // Renaming and replacing are independent: the reference does not stand for `renamed`, so the
    // text stays, but its item is in the list and is exchanged all the same.
    info.applyItemChanges(renamed, String("Gadget"), changes);
    EXPECT_EQ(label->value, String("Wid get"));
    EXPECT_EQ(ref->item.objectId(), newItem.objectId());
}

// ---- resolution and declarations

TEST_F(FIPartTest, ResolveItemOnlyWhileEditingAndWithThePlaceholderForAnUnscopedName) {
    loadStoredLabel();
    RecordingProject& project = diagramDouble->recordingProject();
    EXPECT_TRUE(ref->resolveItem().isNull()) << "not editing";
    info.setEditing(1);
    ref->scope = 3;
    const Item resolved = ref->resolveItem();
    ASSERT_FALSE(resolved.isNull());
    // Each entry reads as name, type and scope, with "-" for no scope. The placeholder item is
    // asked for first and then serves as the scope of "Widget". The call made before editing asked
    // nothing, or its entry would come first.
    EXPECT_EQ(project.asked, (std::vector<std::string>{"<unknown> <unknown> -", "Widget Class <unknown>"}));
    EXPECT_EQ(ref->resolveItem(), resolved) << "a known item is kept";
    EXPECT_EQ(project.asked.size(), 2u);
    // A system reference has its own scope: no placeholder.
    ref->item = Item();
    ref->scope = 1;
    ref->resolveItem();
    EXPECT_EQ(project.asked.back(), "Widget Class -");
}

TEST_F(FIPartTest, ResolveItemIsScopedByTheQualifyingReferenceBeforeTheQualifierItem) {
    loadStoredLabel();
    info.setEditing(1);
    // The name covers the first three characters of "Wid get", so the project is asked for "Wid".
    // This constructor takes the scope and the identifier from the qualifying reference.
    FICompItemRef* qualified = new FICompItemRef(label, String("Attribute"), 0, 3, ref);
    EXPECT_EQ(qualified->scope, ref->scope);
    EXPECT_EQ(qualified->qualifierId, ref->id);
    // Both kinds of qualifier are now present. The scope in the question is "Widget", the name of
    // `ref`, so the item set here is passed over.
    qualified->qualifierItem = Item(new ItemDouble(diagramTableId("Item"), Item()));
    qualified->resolveItem();
    EXPECT_EQ(diagramDouble->recordingProject().asked.back(), "Wid Attribute Widget");
}

TEST_F(FIPartTest, DeclarationFindsWhenNotEditingAndDeclaresWhileEditing) {
    loadStoredLabel();
    diagramDouble->declared = WorkItem(new WorkItemD());
    ref->item = Item();
    EXPECT_TRUE(ref->declaration(ConfigVersion()).isNull()) << "no item without an edit";
    info.setEditing(1);
    ref->scope = 1;
    EXPECT_FALSE(ref->declaration(ConfigVersion()).isNull());
    // The whole list is compared, which also shows that the first call, having no item, never
    // reached the diagram. Scope 1 needs no qualifier, so a single declaration is enough.
    EXPECT_EQ(diagramDouble->declarations, (std::vector<std::string>{"declare 3 Widget"}));
    info.setEditing(0);
    // The item found while editing is kept, so there is something to look up now, but outside an
    // edit the declaration is only searched for and not made.
    ref->declaration(ConfigVersion());
    EXPECT_EQ(diagramDouble->declarations.back(), "find Widget");
    // An unscoped name first declares its qualifier; a null answer ends there.
    info.setEditing(1);
    ref->scope = 3;
    diagramDouble->declared = WorkItem();
    // With a null answer for the qualifier there is nothing to declare "Widget" in. The last entry
    // is therefore the qualifier's own, and the null is handed back.
    EXPECT_TRUE(ref->declaration(ConfigVersion()).isNull());
    EXPECT_EQ(diagramDouble->declarations.back(), "declare 3 -");
}

// ---- setters

TEST_F(FIPartTest, SetQualifierItemAndSetQualifierReplaceEachOther) {
    loadStoredLabel();
    FICompItemRef* qualified = otherRef();
    qualified->item = Item(new ItemDouble(diagramTableId("Item"), Item()));
    qualified->setQualifier(ref);
    EXPECT_EQ(qualified->qualifier, ref);
    EXPECT_EQ(qualified->qualifierId, ref->id);
    EXPECT_EQ(qualified->scope, ref->scope);
    // An item found under the former qualifier may not be the right one under the new, so it is
    // forgotten and has to be resolved again.
    EXPECT_TRUE(qualified->item.isNull());
    EXPECT_EQ(ref->qualifiedRefs.count(), 1);
    EXPECT_EQ(qualified->state, FIObject::kChanged);
    const Item scope(new ItemDouble(diagramTableId("Item"), Item()));
    qualified->setQualifierItem(scope);
    EXPECT_EQ(qualified->qualifier, nullptr);
    EXPECT_TRUE(qualified->qualifierId.isNil());
    EXPECT_EQ(qualified->scope, FICompItemRef::kQualifiedScope);
    // The link has two ends: the reference's pointer and the qualifier's list. Both must be undone
    // together, or destroying `ref` later would requalify a reference it no longer qualifies.
    EXPECT_EQ(ref->qualifiedRefs.count(), 0);
    qualified->setQualifier(ref);
    qualified->setQualifier(nullptr);
    EXPECT_TRUE(qualified->qualifierItem.isNull());
    EXPECT_TRUE(qualified->qualifierId.isNil());
    EXPECT_EQ(ref->qualifiedRefs.count(), 0);
}

TEST_F(FIPartTest, SetLabelAndThePositionSettersCutTheNameAnew) {
    loadStoredLabel();
    FILabel* other = newLabel("Gadget");
    ref->setLabel(other);
    EXPECT_EQ(ref->label, other);
    EXPECT_EQ(ref->labelId, other->id);
    EXPECT_EQ(label->itemRefs.count(), 0);
    EXPECT_EQ(ref->name, String("Gadget"));
    EXPECT_EQ(ref->state, FIObject::kChanged);
    // The length is open, so the name runs from position 3 of "Gadget" to its end, "get". Limiting
    // it to 2 then gives "ge".
    ref->setNameBegin(3);
    EXPECT_EQ(ref->name, String("get"));
    ref->setNameLength(2);
    EXPECT_EQ(ref->name, String("ge"));
    ref->setScope(2);
    EXPECT_EQ(ref->scope, 2);
}

// ---- wire forms

class FIPartWireTest : public FIPartTest {
protected:
    // Writes the records as one record of the stream, carries the bytes through an encoder and a
    // decoder, and leaves `in` ready for the test to extract them in the order given.
    template <class... Records>
    void roundTrip(const Records&... written) {
        MemRecStream out(MemRecStream::kEncode);
        (out << ... << written);
        // The record has to be closed before its bytes are handed on.
        ASSERT_EQ(out.endOfRecord(), 0);
        orbtest::Encoder carrier;
        ASSERT_EQ(out.writeTo(carrier.stream()), 0);
        orbtest::Decoder back(carrier.bytes());
        in = std::make_unique<MemRecStream>(MemRecStream::kDecode);
        ASSERT_EQ(in->readFrom(back.stream()), 0);
        // A reader has to step to the start of a record before it can extract anything from it.
        ASSERT_EQ(in->skipRecord(), 0);
    }

    // A member because the tests read from it after roundTrip() has returned, when the encoder and
    // decoder it was filled from no longer exist.
    std::unique_ptr<MemRecStream> in;
};

TEST_F(FIPartWireTest, EachRecordComesBackEqualAndDetached) {
    loadStoredLabel();
    FIProperty* property = label->createProperty(String("font"), String("bold\nitalic"));
    // These fields are given values so that their comparison below means something. Left empty,
    // they would match the fresh records even if they were not carried at all.
    ref->qualifierItem = Item(new ItemDouble(diagramTableId("Item"), Item()));
    ref->item = Item(new ItemDouble(diagramTableId("Item"), Item()));
    ref->qualifierId = diagramTableId("CompItemRef");
    ref->sourceId = diagramTableId("CompItemRef");
    component->type = "Actor";
    // The cast writes the component in the form of FIComponent, the type it is read back as.
    roundTrip(static_cast<const FIComponent&>(*component), *property, *label, *ref);
    FIComponent gotComponent;
    FIProperty gotProperty;
    FILabel gotLabel;
    FICompItemRef gotRef;
    *in >> gotComponent >> gotProperty >> gotLabel >> gotRef;
    ASSERT_TRUE(in->good());
    EXPECT_EQ(gotComponent.id, component->id);
    EXPECT_EQ(gotComponent.type, String("Actor"));
    // Owners travel as identifiers only, while pointers and lists of parts are not carried. The
    // receiver has to link the records again itself.
    EXPECT_EQ(gotComponent.labels.count(), 0);
    EXPECT_EQ(gotProperty.id, property->id);
    EXPECT_EQ(gotProperty.state, FIObject::kCreated);
    EXPECT_EQ(gotProperty.objectId, label->id);
    EXPECT_EQ(gotProperty.value, property->value);
    EXPECT_EQ(gotProperty.part, nullptr);
    EXPECT_EQ(gotLabel.componentId, label->componentId);
    EXPECT_EQ(gotLabel.type, String("name"));
    EXPECT_EQ(gotLabel.value, label->value);
    EXPECT_EQ(gotLabel.persistent, 1);
    EXPECT_EQ(gotLabel.component, nullptr);
    EXPECT_EQ(gotLabel.itemRefs.count(), 0);
    EXPECT_EQ(gotRef.sourceId, ref->sourceId);
    EXPECT_EQ(gotRef.labelId, ref->labelId);
    EXPECT_EQ(gotRef.qualifierId, ref->qualifierId);
    EXPECT_EQ(gotRef.itemType, ref->itemType);
    EXPECT_EQ(gotRef.scope, ref->scope);
    EXPECT_EQ(gotRef.qualifierItem, ref->qualifierItem);
    EXPECT_EQ(gotRef.nameBegin, ref->nameBegin);
    EXPECT_EQ(gotRef.nameLength, ref->nameLength);
    EXPECT_EQ(gotRef.name, ref->name);
    EXPECT_EQ(gotRef.trimmedName, ref->trimmedName);
    EXPECT_EQ(gotRef.item, ref->item);
    EXPECT_EQ(gotRef.label, nullptr);
    EXPECT_EQ(gotRef.fileInfo, nullptr);
}

TEST_F(FIPartWireTest, AStreamFailingMidRecordLeavesTheLaterFields) {
    // A label's head and component only: the reader fails at the type.
    const OBID id = diagramTableId("CompLabel");
    const OBID component = diagramTableId("GraphComponent");
    // The values follow the order in which a label is read: identifier, source identifier, state
    // and then component. The next field, the type, finds the record at its end.
    roundTrip(id, OBID::nil(), 3, component);
    FILabel got;
    // The later fields are filled beforehand to show that a failed read leaves them as they were
    // instead of emptying them. A caller must therefore check the stream, since the record is then
    // part new and part old.
    got.type = "kept";
    got.value = "kept too";
    got.persistent = 1;
    *in >> got;
    EXPECT_FALSE(in->good());
    EXPECT_EQ(got.id, id);
    EXPECT_EQ(got.state, 3);
    EXPECT_EQ(got.componentId, component);
    EXPECT_EQ(got.type, String("kept"));
    EXPECT_EQ(got.value, String("kept too"));
    EXPECT_EQ(got.persistent, 1);
}

TEST_F(FIPartWireTest, ChangeSequencesCarryCopiesThatLeaveTheListsAlone) {
    FILabel* created = newLabel("Widget");
    ORB_Sequence<FILabel> labels;
    *labels.at(labels.length, 1) = *created;
    roundTrip(labels);
    ORB_Sequence<FILabel> got;
    *in >> got;
    ASSERT_TRUE(in->good());
    ASSERT_EQ(got.length, 1);
    EXPECT_EQ(got[0].id, created->id);
    EXPECT_EQ(got[0].state, FIObject::kCreated);
    EXPECT_EQ(got[0].value, String("Widget"));
    EXPECT_EQ(got[0].fileInfo, nullptr);
    // Neither the copy placed in the sequence nor the one read back enters itself in the list,
    // which still holds the original label alone.
    EXPECT_EQ(info.labelChanges().count(), 1);
}

}  // namespace

}  // namespace fipart_test
