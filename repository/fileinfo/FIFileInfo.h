// FIFileInfo: one diagram version's content in memory. It owns the diagram's components (each
// with its labels, their item references and every part's property records, FIPart.h), keeps
// the change lists of property, label and item-reference records from which a save writes the
// repository rows, and links the property set of the diagram itself.
//
// Fields: editing, 1 while the diagram is open for editing through the file info (set by the
// graph and matrix file infos, cleared by clear and quit); clearing, 1 while clear runs (records
// destroyed meanwhile leave no deleted records); the components (owned); the three change lists
// (pointers to live records, owned by their parts, and to deleted records, owned by the list);
// the linked property set (not owned; it links back through its fileInfo).
//
// The class is abstract: the graph and matrix file infos supply the diagram, the look-up of any
// diagram part, the save and their own component kinds and change lists. Look-ups compare a
// record's id and then its sourceId with the object's identifier, search from the last element
// and answer null for a null handle or an object that is not in the diagram.
#pragma once

#include "base/QZList.h"
#include "database/ChangeRecord.h"
#include "orb/OBID.h"
#include "repository/CompItemRef.h"
#include "repository/CompLabel.h"
#include "repository/Component.h"
#include "repository/Diagram.h"
#include "repository/DiagramPart.h"
#include "repository/Item.h"
#include "repository/PropertyObject.h"
#include "repository/PropertyValue.h"
#include "templates/ORB_Sequence.h"

class FIPart;
class FIProperty;
class FIComponent;
class FILabel;
class FICompItemRef;
class PIPropInfo;

class FIFileInfo {
public:
    // Not editing, not clearing, empty lists, no property set.
    FIFileInfo() = default;
    FIFileInfo(const FIFileInfo&) = delete;
    FIFileInfo& operator=(const FIFileInfo&) = delete;

    // The virtual slots are defined here and call this class's forms (below, in FIFileInfo.cpp),
    // so that the class has no key function: the records' inline code, which the generated test
    // implementations compile without this library, then finds the class's type information
    // (which the sanitizer's dynamic type checks ask for) wherever it is used.

    // Drops the property set's link back, then this class's clear.
    virtual ~FIFileInfo() { destroyOwn(); }
    // Ends the edit flag, forgets the changes (the derived form), destroys every component
    // (leaving no deleted records) and clears the linked property set.
    virtual void clear() { clearOwn(); }
    // The diagram's quit while editing: -1 when it fails (still editing), otherwise 0.
    virtual int quit() { return quitOwn(); }
    virtual int save() = 0;
    virtual FIPart* findPart(const DiagramPart& part) = 0;
    virtual FIComponent* findComponent(const Component& component) { return findComponentOwn(component); }
    virtual FIProperty* findProperty(const PropertyValue& value) { return findPropertyOwn(value); }
    virtual FILabel* findLabel(const CompLabel& label) { return findLabelOwn(label); }
    virtual FICompItemRef* findItemRef(const CompItemRef& ref) { return findItemRef(ref.objectId()); }
    virtual Diagram diagram() = 0;
    // Empties the label, item-reference and property changes (each from its last entry),
    // destroying the deleted records; live records keep their states.
    virtual void forgetChanges() { forgetChangesOwn(); }
    // After a save: deleted records destroyed, every other change back to state 0 (a label
    // then persistent), the lists emptied; a label whose stored row went with a deleted record
    // of its own and that stayed without text is no longer persistent.
    virtual void changesSaved() { changesSavedOwn(); }
    // A record of the stored object in this file info (copy as the records load). A record
    // that finds no owner here (the part, component or label) is dropped and null answered.
    virtual FIProperty* newProperty(const PropertyValue& value, int copy) { return newPropertyOwn(value, copy); }
    virtual FILabel* newLabel(const CompLabel& label, int copy) { return newLabelOwn(label, copy); }
    virtual FICompItemRef* newItemRef(const CompItemRef& ref, int copy) { return newItemRefOwn(ref, copy); }

    // The first item reference from the last component, label and reference whose id, then
    // sourceId, is id; null for nil or none.
    FICompItemRef* findItemRef(const OBID& id);
    // FIComponent::applyItemChanges of every component in list order.
    void applyItemChanges(const Item& ref, const String& newSpacedName, const ORB_Sequence<ItemChange>& changedItems);
    // For each delta in order, the first item-reference change whose id is the delta's
    // reference (second) takes the item of the delta's item (first).
    void setResolvedItems(const ORB_Sequence<ItemDelta>& deltas);
    // The linked set's property object becomes the diagram.
    void attachPropertySet();
    // Links set (null: none) in place of the linked one, which loses its link and object; a set
    // that has an object is first unlinked from elsewhere and cleared; the set then edits
    // nothing and holds the diagram.
    void setPropertySet(PIPropInfo* set);
    // Forgets the set without touching it (the set's destructor).
    void dropPropertySet(const PIPropInfo* set) {
        if (propertySet_ == set) propertySet_ = nullptr;
    }

    // The lists the records maintain: append; remove the first equal entry (none: nothing).
    void addComponent(FIComponent* component) { components_.append(component); }
    void removeComponent(FIComponent* component) { components_.remove(component); }
    void addPropertyChange(FIProperty* property) { propertyChanges_.append(property); }
    void removePropertyChange(FIProperty* property) { propertyChanges_.remove(property); }
    void addLabelChange(FILabel* label) { labelChanges_.append(label); }
    void removeLabelChange(FILabel* label) { labelChanges_.remove(label); }
    void addItemRefChange(FICompItemRef* ref) { itemRefChanges_.append(ref); }
    void removeItemRefChange(FICompItemRef* ref) { itemRefChanges_.remove(ref); }

    int editing() const { return editing_; }
    int clearing() const { return clearing_; }
    const QZList<FIComponent>& components() const { return components_; }
    const QZList<FIProperty>& propertyChanges() const { return propertyChanges_; }
    const QZList<FILabel>& labelChanges() const { return labelChanges_; }
    const QZList<FICompItemRef>& itemRefChanges() const { return itemRefChanges_; }
    PIPropInfo* propertySet() const { return propertySet_; }

protected:
    void setEditing(int value) { editing_ = value; }

    // This class's forms of the slots.
    void destroyOwn();
    void clearOwn();
    int quitOwn();
    FIComponent* findComponentOwn(const Component& component);
    FIProperty* findPropertyOwn(const PropertyValue& value);
    FILabel* findLabelOwn(const CompLabel& label);
    void forgetChangesOwn();
    void changesSavedOwn();
    FIProperty* newPropertyOwn(const PropertyValue& value, int copy);
    FILabel* newLabelOwn(const CompLabel& label, int copy);
    FICompItemRef* newItemRefOwn(const CompItemRef& ref, int copy);

private:
    // The diagram as the property object of the linked set.
    PropertyObject diagramObject();

    int editing_ = 0;
    int clearing_ = 0;
    QZList<FIComponent> components_;
    QZList<FIProperty> propertyChanges_;
    QZList<FILabel> labelChanges_;
    QZList<FICompItemRef> itemRefChanges_;
    PIPropInfo* propertySet_ = nullptr;
};
