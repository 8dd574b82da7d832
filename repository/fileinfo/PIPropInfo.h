// PIPropInfo: the property set of one repository property object: its properties as property
// records (PIProperty, each owning its item references), read and changed locally, with every
// change remembered and stored at once through the object's "saveProperties".
//
// Fields: the property object (null while the set is detached); editing, 1 while the object
// is open for editing through the set; clearing, 1 while clear runs; the live properties in
// the order they were added (owned); and the two change lists, the created, changed and
// deleted property and item-reference records in the order they became so (the deleted
// records are owned there). A record in state 1, 2 or 3 stands in the change list of its
// kind, one in state 0 in none.
//
// The set goes detached (made, or cleared) -> loaded (load; copy into a loaded set) ->
// editing (edit, editEmpty; save allowed) -> saved (save: empty change lists, every record
// unchanged) and back to detached by clear, which ends the edit; the destructor clears.
//
// The operations that make records or open the object are virtual (the stored form,
// PSPropInfo, makes records that read and write themselves). Failures push ERROR messages
// and answer -1, leaving the set as it was at that point:
//     copy without property object     112258, 112149 with the other object's full name
//     load, copy of a null handle      112258, 112149 with "?" (load leaves the set detached)
//     edit, editEmpty of a null handle 112258, 112141 with "?"
//     save without property object     112258, 112162 with "?"
//     save while not editing           112259, 112162 with the object's full name
// (the ItemProperties forms as their property-object forms). Failures of the object's
// loadProperties, edit and saveProperties leave their own messages only.
//
// A set may be linked to a diagram file info (FIFileInfo), whose diagram's own properties it
// holds: the file info gives it the diagram as property object, and load, edit and editEmpty
// of any other object answer -1 at once, without message. Such a set never quits the
// diagram's edit (the file info does). Each side forgets the other when it is destroyed.
#pragma once

#include "base/QZList.h"
#include "base/RTTI.h"
#include "base/String.h"
#include "repository/ItemProperties.h"
#include "repository/PropertyItemRef.h"
#include "repository/PropertyObject.h"
#include "repository/PropertyValue.h"
#include "repository/core/PIPropItemRef.h"
#include "repository/core/PIProperty.h"
#include "repository/core/PIRecordSet.h"

#include <typeinfo>

class FIFileInfo;

class PIPropInfo : public virtual RTTI, public PIRecordSet {
public:
    // An empty, detached set.
    PIPropInfo() = default;
    PIPropInfo(const PIPropInfo&) = delete;
    PIPropInfo& operator=(const PIPropInfo&) = delete;
    // clear(): the edit ends, every record goes.
    ~PIPropInfo() override;

    const std::type_info& typeId() const override { return typeid(PIPropInfo); }
    void* castTo(const std::type_info& type) override {
        if (type == typeid(PIPropInfo)) return this;
        return RTTI::castTo(type);
    }

    // Ends the edit (the object's quit) when the set edits, destroys the deleted records and
    // every property (leaving no deleted record) and detaches the set.
    virtual void clear();
    // Adds created copies of other's properties and item references (fill with copy 1) to a
    // set that has a property object: 0 or -1.
    virtual int copy(const PropertyObject& other);
    virtual int copy(const ItemProperties& other);
    // Clears a set that has a property object, takes object and fills the set from it with
    // unchanged records (fill with copy 0): 0 or -1.
    virtual int load(const PropertyObject& object);
    virtual int load(const ItemProperties& properties);
    // load, then the object's edit(); editing becomes 1: 0 or -1.
    virtual int edit(const PropertyObject& object);
    // edit of the item properties' work item, through the slot above.
    virtual int edit(const ItemProperties& properties);
    // As edit, without reading the stored properties: 0 or -1.
    virtual int editEmpty(const PropertyObject& object);
    // Sends the change lists, newest change first, to the object's saveProperties, then
    // changesSaved: 0 or -1 (the lists stay as they were).
    virtual int save();
    // The last property whose id or sourceId is the value's identifier; null for a null
    // handle or when none.
    PIProperty* findProperty(const PropertyValue& value) override;
    // The last property of that name (character comparison); null when none.
    virtual PIProperty* findProperty(const String& name);
    // The stored value as a property of the set (an unchanged one, or for copy not 0 a
    // created copy); owned by the set.
    virtual PIProperty* newProperty(const PropertyValue& value, int copy);
    // A new, created property of the set.
    virtual PIProperty* newProperty(const String& name, const String& value);
    // The value of findProperty(name); empty when none.
    virtual String getPropertyValue(const String& name);
    // An empty value removes the property; otherwise the property of that name takes the
    // value, or a new one is made (a property removed in the same edit is not revived).
    virtual void setProperty(const String& name, const String& value);
    // Destroys findProperty(name), which leaves its deleted records.
    virtual void removeProperty(const String& name);
    // The first item reference whose id or sourceId is ref's identifier, searching the
    // properties and each one's references from the last to the first; null for a null
    // handle or when none.
    virtual PIPropItemRef* findItemRef(const PropertyItemRef& ref);
    // The stored reference as a record of its property in the set (see newProperty for
    // copy); null for a null handle, and for a reference whose property is not in the set,
    // which is dropped.
    virtual PIPropItemRef* newItemRef(const PropertyItemRef& ref, int copy);
    // The object's loadProperties, then a record of every value and every reference, each
    // taken from the last element to the first: 0, or -1 with the set unchanged.
    virtual int fill(const PropertyObject& object, int copy);
    // Destroys the deleted records, puts every other change back to state 0 and empties
    // both change lists, each walked from its last entry.
    virtual void changesSaved();

    // The record lists (PIRecordSet).
    void addProperty(PIProperty* property) override { properties_.append(property); }
    void detachProperty(PIProperty* property) override { properties_.remove(property); }
    void addPropertyChange(PIProperty* property) override { propertyChanges_.append(property); }
    void removePropertyChange(PIProperty* property) override { propertyChanges_.remove(property); }
    void addItemRefChange(PIPropItemRef* itemRef) override { itemRefChanges_.append(itemRef); }
    void removeItemRefChange(PIPropItemRef* itemRef) override { itemRefChanges_.remove(itemRef); }
    int clearing() const override { return clearing_; }
    int editing() const override { return editing_; }
    PropertyObject propertyObject() const override { return propertyObject_; }

    // The linked file info; null when none.
    FIFileInfo* fileInfo() const { return fileInfo_; }
    // Links the set to owner with diagram as its property object, not editing.
    void linkFileInfo(FIFileInfo* owner, const PropertyObject& diagram);
    // Forgets the file info and the property object.
    void unlinkFileInfo();
    // The linked file info opened the diagram for editing: so does the set.
    void markLinkedEditing() { editing_ = 1; }

    const QZList<PIProperty>& properties() const { return properties_; }
    const QZList<PIProperty>& propertyChanges() const { return propertyChanges_; }
    const QZList<PIPropItemRef>& itemRefChanges() const { return itemRefChanges_; }

    // Installs the maker of the property sets with which property objects copy their
    // properties (PropertySet): a plain set that its load opens for editing.
    static void installPropertySets();

protected:
    // ERROR 112258, then ERROR closing with "?" for the missing object: -1.
    static int refuseNull(int closing);
    // Whether a linked file info refuses object: its diagram is another object.
    bool refusesObject(const PropertyObject& object) const;
    // Sets editing to 1.
    void markEditing() { editing_ = 1; }
    // The property object of the item properties' work item; a null handle for null.
    static PropertyObject workItemOf(const ItemProperties& properties);
    // itemRef when it found its property; otherwise it is destroyed without leaving a
    // change (nothing would own it) and null is the answer.
    PIPropItemRef* keptItemRef(PIPropItemRef* itemRef);

private:
    PropertyObject propertyObject_;
    FIFileInfo* fileInfo_ = nullptr;
    int editing_ = 0;
    int clearing_ = 0;
    QZList<PIPropItemRef> itemRefChanges_;
    QZList<PIProperty> properties_;
    QZList<PIProperty> propertyChanges_;
};
