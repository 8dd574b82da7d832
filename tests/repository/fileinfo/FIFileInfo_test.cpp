// Tests of the diagram file info: clearing (no deleted records, the edit flag, the property
// set), quitting, the look-ups by identifier and source identifier from the last element,
// forgetting and saving the changes (the labels whose stored rows went), the resolved items of
// a save, and the two-way link with the property set of the diagram.
#include "FileInfoFixture.h"

#include "base/ExceptionHandler.h"
#include "repository/fileinfo/PSPropInfo.h"

#include <memory>
#include <string>

// The file's names apart from those of the other files compiled in one unit with it.
namespace fifile_info_test {

using namespace fileinfotest;

namespace {

// The property sets of these tests are locals of the test bodies, so they are destroyed before
// TearDown runs. Setting null here leaves info without a set before the fixture below takes its
// own state down.
class FIFileInfoTest : public FileInfoTest {
protected:
    void TearDown() override {
        info.setPropertySet(nullptr);
        FileInfoTest::TearDown();
    }
    // The handler is one shared instance and may already hold messages, so the tests compare this
    // number before and after a call and do not expect zero.
    int raisedCount() { return ExceptionHandler::instance().count(); }
};

// ---- clear and quit

TEST_F(FIFileInfoTest, ClearDestroysEverythingWithoutDeletedRecordsAndEndsTheEditFlag) {
    loadStoredLabel();
    info.newProperty(storedValue(storedComponent, "colour", "red"), 0);
    label->setValue(String("Gadget"));
    newComponent();
    // The flag is set directly, past the diagram. The zero quits at the end therefore show that
    // clear lowers the flag by itself and leaves ending the edit at the diagram to quit.
    info.setEditing(1);
    PIPropInfo set;
    info.setPropertySet(&set);
    new PIProperty(&set, String("a"), String("b"));
    info.clear();
    EXPECT_EQ(info.editing(), 0);
    EXPECT_EQ(info.clearing(), 0);
    EXPECT_EQ(info.components().count(), 0);
    // Counts are not negative, so a sum of zero means that all three change lists are empty. The
    // changed label was in one of them before the clear.
    EXPECT_EQ(info.labelChanges().count() + info.itemRefChanges().count() + info.propertyChanges().count(), 0);
    EXPECT_EQ(set.properties().count(), 0) << "the property set is cleared";
    EXPECT_EQ(diagramDouble->quits, 0) << "clear does not quit";
}

TEST_F(FIFileInfoTest, QuitEndsTheEditThroughTheDiagramAndKeepsItWhenThatFails) {
    EXPECT_EQ(info.quit(), 0);
    EXPECT_EQ(diagramDouble->quits, 0) << "not editing";
    info.setEditing(1);
    // The double answers the quit with -1, so the file info has to hand that answer on and keep
    // its flag; otherwise it would take itself for closed while the diagram is still being edited.
    diagramDouble->quitAnswer = -1;
    EXPECT_EQ(info.quit(), -1);
    EXPECT_EQ(info.editing(), 1);
    diagramDouble->quitAnswer = 0;
    EXPECT_EQ(info.quit(), 0);
    EXPECT_EQ(info.editing(), 0);
    // Of the four calls of quit, the first ended at the lowered flag without reaching the diagram.
    // The failed and the successful one both reached it, which makes 2.
    EXPECT_EQ(diagramDouble->quits, 2);
}

// ---- look-ups

TEST_F(FIFileInfoTest, LookUpsMatchTheIdOrTheSourceIdAndTheLastRecordWins) {
    loadStoredLabel();
    const Diagram other(new DiagramD(9));
    const Component source(new ComponentD(other, "Class"));
    // Two records come from one stored component. A search from the front would answer copy, the
    // search from the last element answers second; once second is deleted, the same look-up falls
    // back to copy.
    auto* copy = new TestComponent(&info, source, 1);
    auto* second = new TestComponent(&info, source, 1);
    EXPECT_EQ(info.findComponent(source), second);
    delete second;
    EXPECT_EQ(info.findComponent(source), copy);
    EXPECT_EQ(info.findComponent(storedComponent), component);
    // A null handle and a component that no record stands for both end in nullptr, so callers need
    // no check before the look-up.
    EXPECT_EQ(info.findComponent(Component()), nullptr);
    EXPECT_EQ(info.findComponent(Component(new ComponentD(diagram, "Class"))), nullptr);
    EXPECT_EQ(info.findLabel(storedLabel), label);
    EXPECT_EQ(info.findLabel(CompLabel()), nullptr);
    EXPECT_EQ(info.findItemRef(storedRef), ref);
    EXPECT_EQ(info.findItemRef(CompItemRef()), nullptr);
    // A record that was not copied holds a nil source identifier. Comparing it with a nil argument
    // would succeed, so the look-up has to turn nil away before it compares.
    EXPECT_EQ(info.findItemRef(OBID::nil()), nullptr) << "nil matches no record without source";
    const PropertyValue value = storedValue(storedComponent, "colour", "red");
    FIProperty* property = info.newProperty(value, 0);
    EXPECT_EQ(info.findProperty(value), property);
    EXPECT_EQ(info.findProperty(PropertyValue()), nullptr);
}

TEST_F(FIFileInfoTest, PropertiesOfLabelsAndReferencesAreFoundThroughTheirParts) {
    loadStoredLabel();
    const PropertyObject labelObject(static_cast<PropertyObject_proxy*>(storedLabel.get()));
    // The value names its owner, and newProperty gets no part from the caller: it has to find the
    // label from the owner in the value, as it finds a component for the component's values.
    const PropertyValue ofLabel(new PropertyValue_proxy(labelObject, diagramTableId("PropertyValue"), String("font"),
                                                        String("bold")));
    FIProperty* property = info.newProperty(ofLabel, 0);
    ASSERT_NE(property, nullptr);
    EXPECT_EQ(property->part, label);
    EXPECT_EQ(info.findProperty(ofLabel), property);
    const PropertyObject refObject(static_cast<PropertyObject_proxy*>(storedRef.get()));
    const PropertyValue ofRef(new PropertyValue_proxy(refObject, diagramTableId("PropertyValue"), String("note"),
                                                      String("x")));
    ASSERT_NE(info.newProperty(ofRef, 0), nullptr);
    // The reference had no properties before, so the count of 1 shows that the value was hung on
    // the reference and not on its label or component.
    EXPECT_EQ(ref->properties.count(), 1);
}

// ---- forgetting and saving changes

TEST_F(FIFileInfoTest, ForgetChangesKeepsTheLiveStatesOutsideTheListsAndDestroysDeletedRecords) {
    loadStoredLabel();
    info.newProperty(storedValue(storedComponent, "colour", "red"), 0);
    // The property was stored, so removing it leaves a deleted record that is held by the change
    // list alone. Forgetting the changes must destroy it, as no other list would.
    component->removeProperty(String("colour"));
    label->setValue(String("Gadget"));
    FILabel* created = new FILabel(component, String("note"));
    created->setValue(String("text"));
    info.forgetChanges();
    EXPECT_EQ(info.labelChanges().count() + info.itemRefChanges().count() + info.propertyChanges().count(), 0);
    EXPECT_EQ(label->state, FIObject::kChanged);
    // The test did not touch ref: the new value of the label marked the references of the label as
    // changed too.
    EXPECT_EQ(ref->state, FIObject::kChanged);
    EXPECT_EQ(created->state, FIObject::kCreated);
    EXPECT_EQ(component->labels.count(), 2);
}

TEST_F(FIFileInfoTest, ChangesSavedSettlesTheRecordsAndMakesTheLabelsPersistent) {
    loadStoredLabel();
    FILabel* created = new FILabel(component, String("note"));
    created->setValue(String("text"));
    FICompItemRef* createdRef = new FICompItemRef(created, String("Class"), -1, -1, 1);
    FIProperty* property = component->createProperty(String("colour"), String("red"));
    // This property counts as stored, so its removal below leaves a deleted record. With the
    // created label, reference and property, the save then has both records to settle and one to
    // destroy.
    info.newProperty(storedValue(storedComponent, "size", "2"), 0);
    component->removeProperty(String("size"));
    info.changesSaved();
    EXPECT_EQ(info.labelChanges().count() + info.itemRefChanges().count() + info.propertyChanges().count(), 0);
    EXPECT_EQ(created->state, FIObject::kUnchanged);
    EXPECT_EQ(created->persistent, 1);
    EXPECT_EQ(createdRef->state, FIObject::kUnchanged);
    EXPECT_EQ(property->state, FIObject::kUnchanged);
    EXPECT_EQ(label->persistent, 1);
    // Changed again after the save, the records enter the lists again.
    created->setValue(String("other"));
    // The label is persistent since the save, so new text makes it a changed record. Had
    // persistent stayed 0, it would count as created again and be sent as a new label.
    EXPECT_EQ(created->state, FIObject::kChanged);
    EXPECT_EQ(info.labelChanges().count(), 1);
}

TEST_F(FIFileInfoTest, AfterTheSaveAClearedStoredLabelHasNoStoredRow) {
    loadStoredLabel();
    // A second stored label without any change guards the loop over the labels: changesSaved may
    // take persistent from those it saved as deleted, not from all.
    FILabel* kept = info.newLabel(CompLabel(new CompLabelD(storedComponent, "other", "kept")), 0);
    label->setValue(String());
    // The emptied label keeps its live record in the component while the change list carries state
    // 2, the deletion of its stored row.
    ASSERT_EQ(states(info.labelChanges()), "2");
    info.changesSaved();
    EXPECT_EQ(info.labelChanges().count(), 0);
    EXPECT_EQ(label->state, FIObject::kUnchanged);
    EXPECT_EQ(label->persistent, 0);
    EXPECT_EQ(kept->persistent, 1) << "only the labels whose rows went";
    // Text given now makes it a created label again.
    label->setValue(String("again"));
    // With state unchanged and persistent 0 there is no row to change, so the text leads to
    // kCreated and not to kChanged.
    EXPECT_EQ(label->state, FIObject::kCreated);
}

TEST_F(FIFileInfoTest, SetResolvedItemsGivesTheFirstMatchingChangeItsItem) {
    loadStoredLabel();
    // Resolved items are matched against the change records, so ref is first put into the list by
    // its state.
    ref->setState(FIObject::kChanged);
    const Item resolved(new ItemDouble(diagramTableId("Item"), Item()));
    // A delta pairs the identifier of the item with that of the reference. The first one names an
    // unknown reference and stays in the sequence, so the second call has to pass over it before
    // it reaches the match.
    ORB_Sequence<ItemDelta> deltas;
    *deltas.at(deltas.length, 1) = ItemDelta{resolved.objectId(), diagramTableId("CompItemRef")};
    info.setResolvedItems(deltas);
    EXPECT_TRUE(ref->item.isNull()) << "no change record of that reference";
    *deltas.at(deltas.length, 1) = ItemDelta{resolved.objectId(), ref->id};
    info.setResolvedItems(deltas);
    EXPECT_EQ(ref->item.objectId(), resolved.objectId());
    // Taking the item does not settle the record; that is left to changesSaved.
    EXPECT_EQ(ref->state, FIObject::kChanged);
}

TEST_F(FIFileInfoTest, ResolveQualifierFindsTheReferenceByTheIdentifierItWasStoredUnder) {
    loadStoredLabel();
    FICompItemRef* qualified = info.newItemRef(CompItemRef(new CompItemRefD(diagram, storedLabel)), 0);
    const OBID missing = diagramTableId("CompItemRef");
    qualified->qualifierId = missing;
    qualified->resolveQualifier();
    EXPECT_EQ(qualified->qualifier, nullptr);
    EXPECT_EQ(qualified->qualifierId, missing) << "an unresolved qualifier keeps its identifier";
    // The qualifier identifier may be the one a reference was copied from. With missing as its
    // source identifier ref now matches, and the qualifier identifier is rewritten from missing to
    // the own identifier of ref.
    ref->sourceId = missing;
    qualified->resolveQualifier();
    EXPECT_EQ(qualified->qualifier, ref);
    EXPECT_EQ(qualified->qualifierId, ref->id);
    EXPECT_EQ(ref->qualifiedRefs.count(), 1);
}

// ---- the property set of the diagram

TEST_F(FIFileInfoTest, TheLinkedSetHoldsTheDiagramAndRefusesAnyOtherObjectWithoutMessage) {
    PIPropInfo set;
    info.setPropertySet(&set);
    EXPECT_EQ(set.fileInfo(), &info);
    EXPECT_EQ(set.editing(), 0);
    // The diagram is cast to PropertyObject_proxy before it becomes a void pointer, because a base
    // part can lie at another address than the whole object and the plain addresses need not be
    // equal.
    EXPECT_EQ(static_cast<void*>(set.propertyObject().get()),
              static_cast<void*>(static_cast<PropertyObject_proxy*>(diagram.get())));
    const int before = raisedCount();
    EXPECT_EQ(set.load(bag), -1);
    EXPECT_EQ(set.edit(bag), -1);
    EXPECT_EQ(set.editEmpty(bag), -1);
    EXPECT_EQ(set.load(PropertyObject()), -1);
    EXPECT_EQ(raisedCount(), before) << "nothing pushed";
    EXPECT_EQ(set.fileInfo(), &info) << "nothing changed";
}

TEST_F(FIFileInfoTest, ALinkedStoredSetRefusesToEditAnotherObject) {
    PSPropInfo set;
    info.setPropertySet(&set);
    const int before = raisedCount();
    EXPECT_EQ(set.edit(bag), -1);
    EXPECT_EQ(raisedCount(), before);
    // The refusal has to come before the lock request, or an object that the set does not take
    // would stay locked for nothing.
    EXPECT_EQ(lockCalls("lock").size(), 0u) << "no write lock asked";
}

TEST_F(FIFileInfoTest, ALinkedSetNeverQuitsTheDiagram) {
    PIPropInfo set;
    info.setPropertySet(&set);
    const PropertyObject asObject(static_cast<PropertyObject_proxy*>(diagram.get()));
    // The diagram itself is the one object a linked set accepts. Its edit raises the flag of the
    // set, and clearing lowers that flag; quitting the diagram stays with the file info.
    ASSERT_EQ(set.editEmpty(asObject), 0) << raisedText();
    EXPECT_EQ(set.editing(), 1);
    set.clear();
    EXPECT_EQ(diagramDouble->quits, 0);
    EXPECT_EQ(set.editing(), 0);
}

TEST_F(FIFileInfoTest, SetPropertySetMovesASetBetweenTwoFileInfos) {
    PIPropInfo set;
    info.setPropertySet(&set);
    new PIProperty(&set, String("a"), String("b"));
    TestFileInfo second;
    // The raw pointer is kept for the address comparison below; the handle made from it goes to
    // second.
    auto* otherDiagram = new DiagramD(9);
    second.setDiagram(Diagram(otherDiagram));
    // The set is still linked to info here. Linking it to second has to undo the first link as
    // well, or both file infos would hold one set.
    second.setPropertySet(&set);
    EXPECT_EQ(info.propertySet(), nullptr) << "the first file info forgets the set";
    EXPECT_EQ(second.propertySet(), &set);
    EXPECT_EQ(set.fileInfo(), &second);
    EXPECT_EQ(set.properties().count(), 0) << "the set is cleared first";
    EXPECT_EQ(static_cast<void*>(set.propertyObject().get()), static_cast<void*>(static_cast<PropertyObject_proxy*>(otherDiagram)));
    // Linking it again changes nothing; replacing it unlinks it.
    second.setPropertySet(&set);
    EXPECT_EQ(set.fileInfo(), &second);
    PIPropInfo replacement;
    second.setPropertySet(&replacement);
    EXPECT_EQ(set.fileInfo(), nullptr);
    EXPECT_TRUE(set.propertyObject().isNull());
    second.setPropertySet(nullptr);
    EXPECT_EQ(replacement.fileInfo(), nullptr);
}

TEST_F(FIFileInfoTest, AttachPropertySetGivesTheSetTheNewDiagram) {
    PIPropInfo set;
    info.setPropertySet(&set);
    auto* renamed = new DiagramD();
    info.setDiagram(Diagram(renamed));
    // After the diagram is exchanged, this call passes the new one to the set. The link between
    // the set and info stays as it was.
    info.attachPropertySet();
    EXPECT_EQ(static_cast<void*>(set.propertyObject().get()), static_cast<void*>(static_cast<PropertyObject_proxy*>(renamed)));
    EXPECT_EQ(set.fileInfo(), &info);
}

TEST_F(FIFileInfoTest, EachSideForgetsTheOtherWhenDestroyed) {
    auto set = std::make_unique<PIPropInfo>();
    info.setPropertySet(set.get());
    set.reset();
    EXPECT_EQ(info.propertySet(), nullptr);
    // The set is declared outside the block, so it outlives the file info linked to it and would
    // be left with a dangling pointer if the destructor of the file info did not unlink it.
    PIPropInfo survivor;
    {
        TestFileInfo shortLived;
        shortLived.setDiagram(diagram);
        shortLived.setPropertySet(&survivor);
        new PIProperty(&survivor, String("a"), String("b"));
    }
    EXPECT_EQ(survivor.fileInfo(), nullptr);
    // The property described an object of the file info that is gone, so the unlinking empties the
    // set as well.
    EXPECT_EQ(survivor.properties().count(), 0);
}

}  // namespace

}  // namespace fifile_info_test
