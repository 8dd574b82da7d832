// Property sets. See repository/fileinfo/PIPropInfo.h.
#include "repository/fileinfo/PIPropInfo.h"

#include "base/ExceptionHandler.h"
#include "database/ChangeRecord.h"
#include "message/Messages112.h"
#include "repository/core/HandleAccess.h"
#include "repository/core/PropertyObject_proxy.h"
#include "repository/core/PropertySet.h"
#include "repository/core/RepositoryObject_proxy.h"
#include "repository/diagram/Diagram_proxy.h"
#include "repository/fileinfo/FIFileInfo.h"
#include "repository/fileinfo/RecordLists.h"
#include "repository/version/ItemProperties_proxy.h"
#include "repository/version/WorkItem_proxy.h"
#include "templates/ORB_Sequence.h"

#include <memory>

namespace {

// What messages insert for a missing object.
constexpr char kNoPropertyObjectText[] = "?";

// Answers the message itself so that the caller can append its insertion text with <<.
Message& pushPropertyError(int number) {
    return ExceptionHandler::instance().add(ERROR, number);
}

// The object as messages name it (its full name; "?" for a null handle).
RepositoryObject propertyObjectNamed(const PropertyObject& object) {
    return objectHandle(object.get());
}

// Whether the record stands for the stored object of identifier id (the identifier
// comparison, which ignores the extra word).
bool propertyRecordStandsFor(const PIObject& record, const OBID& id) {
    return record.id == id || record.sourceId == id;
}

// Destroys every deleted record of changes and takes out every entry, from the last.
template <class Record>
void dropChanges(QZList<Record>& changes) {
    for (int i = changes.count() - 1; i >= 0; --i) {
        Record* record = changes.at(i);
        // The entry goes before the record does, so the list holds no dangling pointer. Walking
        // from the end keeps the indexes still to be visited valid.
        changes.removeAt(i);
        // The change list owns deleted records alone; created and changed ones still stand in the
        // set's properties and must survive this.
        if (record->state == PIObject::kRemoved) delete record;
    }
}

// Puts every change of changes back to state 0 (a deleted record is destroyed) and takes
// out every entry, from the last.
template <class Record>
void settleChanges(QZList<Record>& changes) {
    for (int i = changes.count() - 1; i >= 0; --i) {
        Record* record = changes.at(i);
        changes.removeAt(i);
        if (record->state == PIObject::kRemoved) {
            delete record;
        } else {
            record->setState(PIObject::kUnchanged);
        }
    }
}

// The set with which a property object copies its properties: its load opens the set for
// editing, since only a set that edits may save; destroying it ends the edit.
class CopySet : public PropertySet {
public:
    int load(const PropertyObject& object) override { return set_.edit(object); }
    // The loop ends because a destroyed property leaves the list. Each leaves a deleted record,
    // which save then sends.
    void removeAll() override {
        while (set_.properties().count() > 0) delete set_.properties().at(set_.properties().count() - 1);
    }
    int copyFrom(const PropertyObject& other) override { return set_.copy(other); }
    int save() override { return set_.save(); }

    static std::unique_ptr<PropertySet> make() { return std::make_unique<CopySet>(); }

private:
    PIPropInfo set_;
};

}  // namespace

int PIPropInfo::refuseNull(int closing) {
    pushPropertyError(kMessageNoObject);
    pushPropertyError(closing) << kNoPropertyObjectText;
    return -1;
}

// The file info lets go of the set while its records still exist. Called from a destructor, clear
// is this class's own, not an override of a derived set.
PIPropInfo::~PIPropInfo() {
    if (fileInfo_ != nullptr) fileInfo_->dropPropertySet(this);
    clear();
}

bool PIPropInfo::refusesObject(const PropertyObject& object) const {
    if (fileInfo_ == nullptr) return false;
    const Diagram diagram = fileInfo_->diagram();
    // Compares proxies by address, the diagram's first converted to the same base type. A null
    // object is refused here without a message unless the diagram is null too.
    return static_cast<PropertyObject_proxy*>(diagram.get()) != object.get();
}

// Neither loads the diagram nor touches the records. With editing at 0, save refuses until the set
// or its file info opens the diagram.
void PIPropInfo::linkFileInfo(FIFileInfo* owner, const PropertyObject& diagram) {
    fileInfo_ = owner;
    editing_ = 0;
    propertyObject_ = diagram;
}

// Without a property object a later clear cannot quit the diagram's edit and save refuses; the
// records stay until clear.
void PIPropInfo::unlinkFileInfo() {
    fileInfo_ = nullptr;
    propertyObject_ = PropertyObject();
}

void PIPropInfo::installPropertySets() {
    PropertySet::install(&CopySet::make);
}

PropertyObject PIPropInfo::workItemOf(const ItemProperties& properties) {
    if (properties.isNull()) return PropertyObject();
    const WorkItem workItem = properties->workItem();
    return widened<PropertyObject>(workItem);
}

void PIPropInfo::clear() {
    // While this is 1, destroyed properties leave no deleted record, so the change lists emptied
    // below stay empty.
    clearing_ = 1;
    // A set of a file info leaves the diagram's edit to the file info.
    if (fileInfo_ == nullptr && !propertyObject_.isNull() && editing_ == 1) propertyObject_->quit();
    // The change lists go before the properties because dropChanges reads the state of each entry,
    // and created or changed entries are the very records destroyed in the loop below.
    dropChanges(propertyChanges_);
    dropChanges(itemRefChanges_);
    while (properties_.count() > 0) {
        PIProperty* first = properties_.at(0);
        properties_.removeAt(0);
        delete first;
    }
    propertyObject_ = PropertyObject();
    editing_ = 0;
    clearing_ = 0;
}

int PIPropInfo::copy(const PropertyObject& other) {
    if (propertyObject_.isNull() || other.isNull()) {
        pushPropertyError(kMessageNoObject);
        pushPropertyError(kMessageNotLoaded) << propertyObjectNamed(other);
        return -1;
    }
    // Copy 1 makes created records, which stand in the change lists and are stored by the next
    // save; the records already in the set stay.
    return fill(other, 1);
}

int PIPropInfo::copy(const ItemProperties& other) {
    return copy(workItemOf(other));
}

int PIPropInfo::load(const PropertyObject& object) {
    // Refusal comes before clear, so a refused object leaves the loaded records alone. A null
    // handle is tested after it, so that call does empty the set.
    if (refusesObject(object)) return -1;
    if (!propertyObject_.isNull()) clear();
    if (object.isNull()) return refuseNull(kMessageNotLoaded);
    // Taken before the fill: when loadProperties fails, the set stays attached to the object but
    // empty.
    propertyObject_ = object;
    return fill(object, 0);
}

int PIPropInfo::load(const ItemProperties& properties) {
    return load(workItemOf(properties));
}

int PIPropInfo::edit(const PropertyObject& object) {
    if (refusesObject(object)) return -1;
    // Tested here as well as in load so that the closing message speaks of editing, not loading.
    if (object.isNull()) return refuseNull(kMessageNotEdited);
    // The object is opened only after a successful load. If opening fails, the records stay loaded
    // but the set is not marked as editing, so save refuses them.
    if (load(object) != 0 || object->edit() != 0) return -1;
    markEditing();
    return 0;
}

int PIPropInfo::edit(const ItemProperties& properties) {
    return edit(workItemOf(properties));
}

int PIPropInfo::editEmpty(const PropertyObject& object) {
    if (refusesObject(object)) return -1;
    if (object.isNull()) return refuseNull(kMessageNotEdited);
    if (!propertyObject_.isNull()) clear();
    propertyObject_ = object;
    // The object is already attached when this fails. Marking waits for success, since clear quits
    // the object's edit on the strength of that mark.
    if (object->edit() != 0) return -1;
    markEditing();
    return 0;
}

int PIPropInfo::save() {
    if (propertyObject_.isNull()) return refuseNull(kMessageNotSaved);
    if (editing_ == 0) {
        pushPropertyError(kMessageNotEditing);
        pushPropertyError(kMessageNotSaved) << propertyObjectNamed(propertyObject_);
        return -1;
    }
    // The sequences are built beside the change lists, which stay intact if saveProperties fails,
    // so the save can be tried again.
    const ORB_Sequence<PIProperty> propertyChanges = recordlists::newestFirst(propertyChanges_);
    const ORB_Sequence<PIPropItemRef> itemRefChanges = recordlists::newestFirst(itemRefChanges_);
    ORB_Sequence<ItemDelta> itemChanges;
    if (propertyObject_->saveProperties(propertyChanges, itemRefChanges, itemChanges) != 0) return -1;
    // Must follow the successful store: it destroys the deleted records and forgets which others
    // had changed.
    changesSaved();
    return 0;
}

PIProperty* PIPropInfo::findProperty(const PropertyValue& value) {
    if (value.isNull()) return nullptr;
    const OBID id = value.objectId();
    for (int i = properties_.count() - 1; i >= 0; --i) {
        if (propertyRecordStandsFor(*properties_.at(i), id)) return properties_.at(i);
    }
    return nullptr;
}

PIProperty* PIPropInfo::findProperty(const String& name) {
    // Names need not be unique, as copy adds without looking for an equal name. Of two properties
    // with one name, the later added is found, changed or removed.
    for (int i = properties_.count() - 1; i >= 0; --i) {
        if (properties_.at(i)->name == name) return properties_.at(i);
    }
    return nullptr;
}

PIProperty* PIPropInfo::newProperty(const PropertyValue& value, int copy) {
    // The result is not appended here: the record gets the set as its owner and enters the lists
    // through the PIRecordSet calls.
    return new PIProperty(this, value, copy);
}

PIProperty* PIPropInfo::newProperty(const String& name, const String& value) {
    return new PIProperty(this, name, value);
}

String PIPropInfo::getPropertyValue(const String& name) {
    PIProperty* property = findProperty(name);
    return property != nullptr ? property->value : String();
}

void PIPropInfo::setProperty(const String& name, const String& value) {
    // getPropertyValue answers empty for a missing name, so an empty value and no property mean
    // the same to callers.
    if (value.isEmpty()) {
        removeProperty(name);
        return;
    }
    PIProperty* property = findProperty(name);
    if (property != nullptr) {
        property->setValue(value);
    } else {
        newProperty(name, value);
    }
}

void PIPropInfo::removeProperty(const String& name) {
    // With no such property this deletes null, which does nothing.
    delete findProperty(name);
}

PIPropItemRef* PIPropInfo::findItemRef(const PropertyItemRef& ref) {
    if (ref.isNull()) return nullptr;
    const OBID id = ref.objectId();
    for (int i = properties_.count() - 1; i >= 0; --i) {
        const QZList<PIPropItemRef>& itemRefs = properties_.at(i)->itemRefs;
        for (int k = itemRefs.count() - 1; k >= 0; --k) {
            if (propertyRecordStandsFor(*itemRefs.at(k), id)) return itemRefs.at(k);
        }
    }
    return nullptr;
}

PIPropItemRef* PIPropInfo::newItemRef(const PropertyItemRef& ref, int copy) {
    if (ref.isNull()) return nullptr;
    return keptItemRef(new PIPropItemRef(this, ref, copy));
}

// A record whose property is null did not find its owner in the set. Callers must use the answer,
// not the pointer passed in.
PIPropItemRef* PIPropInfo::keptItemRef(PIPropItemRef* itemRef) {
    if (itemRef->property != nullptr) return itemRef;
    // Nothing would own it: it goes without leaving a change.
    removeItemRefChange(itemRef);
    // Cut off from the set before it is destroyed, so that its end cannot be recorded there as a
    // deletion.
    itemRef->setPropInfo(nullptr);
    delete itemRef;
    return nullptr;
}

int PIPropInfo::fill(const PropertyObject& object, int copy) {
    ORB_Sequence<PropertyValue> values;
    ORB_Sequence<PropertyItemRef> itemRefs;
    // Loaded into local sequences first, so a failure adds no record to the set.
    if (object->loadProperties(values, itemRefs) != 0) return -1;
    const ORB_Sequence<PropertyValue>& loadedValues = values;
    const ORB_Sequence<PropertyItemRef>& loadedItemRefs = itemRefs;
    // Values A, B, C are added as C, B, A, so the searches from the end meet A first.
    for (int32_t i = values.length - 1; i >= 0; --i) newProperty(loadedValues[i], copy);
    // References come after all the properties, because newItemRef drops one whose property is not
    // yet in the set.
    for (int32_t i = itemRefs.length - 1; i >= 0; --i) newItemRef(loadedItemRefs[i], copy);
    return 0;
}

// Created and changed records stay live and become unchanged, so a second save right after this
// sends empty lists.
void PIPropInfo::changesSaved() {
    settleChanges(propertyChanges_);
    settleChanges(itemRefChanges_);
}
