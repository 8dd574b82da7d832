// Diagram file infos. See repository/fileinfo/FIFileInfo.h.
#include "repository/fileinfo/FIFileInfo.h"

#include "orb/ORB_object.h"
#include "repository/core/HandleAccess.h"
#include "repository/core/PropertyObject_proxy.h"
#include "repository/core/PropertyValue_proxy.h"
#include "repository/diagram/CompLabel_proxy.h"
#include "repository/diagram/Diagram_proxy.h"
#include "repository/fileinfo/FIPart.h"
#include "repository/fileinfo/PIPropInfo.h"
#include "repository/fileinfo/RecordLists.h"

#include <set>

namespace {

// Whether the record stands for the stored object of identifier id.
bool recordStandsFor(const FIObject& record, const OBID& id) {
    return record.id == id || record.sourceId == id;
}

// The last element of list standing for id; null for nil or none.
template <class Record>
Record* lastStandingFor(const QZList<Record>& list, const OBID& id) {
    // Without this test, nil would match a record whose id or sourceId is itself nil.
    if (id.isNil()) return nullptr;
    for (int i = list.count() - 1; i >= 0; --i) {
        // Position decides, not the kind of match: with A (id 7) before B (sourceId 7), a search
        // for 7 gives B, although A matches by id.
        if (recordStandsFor(*list.at(i), id)) return list.at(i);
    }
    return nullptr;
}

// Takes out every entry of changes from the last; settle puts the live records back to state
// 0, and deleted records are destroyed either way. Answers the identifiers of the deleted ones.
template <class Record>
std::set<OBID> emptyChanges(const QZList<Record>& listed, void (FIFileInfo::*remove)(Record*), FIFileInfo& owner,
                            bool settle) {
    std::set<OBID> deleted;
    // Each turn shortens the list that is being walked; going down from the end leaves the
    // positions still to visit unchanged.
    for (int i = listed.count() - 1; i >= 0; --i) {
        Record* record = listed.at(i);
        (owner.*remove)(record);
        if (record->state == FIObject::kRemoved) {
            // The identifier is copied out before the record is destroyed, because changesSavedOwn
            // still needs it afterwards.
            deleted.insert(record->id);
            delete record;
        } else if (settle) {
            record->setState(FIObject::kUnchanged);
        }
    }
    return deleted;
}

}  // namespace

void FIFileInfo::destroyOwn() {
    // The set is not owned and can live on after this file info, so its pointer back must not
    // remain.
    if (propertySet_ != nullptr) propertySet_->unlinkFileInfo();
    // The derived parts are gone: this class's forms run.
    clear();
}

void FIFileInfo::clearOwn() {
    // The flag drops without calling the diagram's quit; only quitOwn does that.
    editing_ = 0;
    clearing_ = 1;
    // Deleted records belong to the change lists, so they are destroyed here and not with the
    // components. Live records keep their states; one that asks to leave an emptied list while
    // being destroyed finds no entry, which does nothing. The call is virtual, so a derived clear
    // empties the derived lists too.
    forgetChanges();
    while (components_.count() > 0) delete components_.at(0);
    if (propertySet_ != nullptr) propertySet_->clear();
    clearing_ = 0;
}

int FIFileInfo::quitOwn() {
    // Quitting while not editing counts as success, so a second quit answers 0.
    if (editing_ != 1) return 0;
    const Diagram current = diagram();
    // On failure the flag stays 1, so quit can be tried again. Without a diagram only the flag is
    // dropped.
    if (!current.isNull() && current->quit() != 0) return -1;
    editing_ = 0;
    return 0;
}

FIComponent* FIFileInfo::findComponentOwn(const Component& component) {
    return lastStandingFor(components_, component.objectId());
}

FIProperty* FIFileInfo::findPropertyOwn(const PropertyValue& value) {
    if (value.isNull()) return nullptr;
    const PropertyObject object = value->object();
    // The search is narrowed to the records of one part: value to object, object to diagram part,
    // part to its record through the derived class's findPart. A value whose object is no diagram
    // part ends in null.
    const DiagramPart part = handleAs<DiagramPart>(object);
    FIPart* found = part.isNull() ? nullptr : findPart(part);
    return found != nullptr ? lastStandingFor(found->properties, value.objectId()) : nullptr;
}

FILabel* FIFileInfo::findLabelOwn(const CompLabel& label) {
    if (label.isNull()) return nullptr;
    FIComponent* found = findComponent(label->component());
    return found != nullptr ? lastStandingFor(found->labels, label.objectId()) : nullptr;
}

FICompItemRef* FIFileInfo::findItemRef(const OBID& id) {
    for (int c = components_.count() - 1; c >= 0; --c) {
        const QZList<FILabel>& labels = components_.at(c)->labels;
        for (int l = labels.count() - 1; l >= 0; --l) {
            // The first hit ends all three loops, so a reference in a later component wins over
            // one in an earlier component.
            if (FICompItemRef* found = lastStandingFor(labels.at(l)->itemRefs, id)) return found;
        }
    }
    return nullptr;
}

void FIFileInfo::forgetChangesOwn() {
    emptyChanges(labelChanges_, &FIFileInfo::removeLabelChange, *this, false);
    emptyChanges(itemRefChanges_, &FIFileInfo::removeItemRefChange, *this, false);
    emptyChanges(propertyChanges_, &FIFileInfo::removePropertyChange, *this, false);
}

void FIFileInfo::changesSavedOwn() {
    emptyChanges(propertyChanges_, &FIFileInfo::removePropertyChange, *this, true);
    // This must run before the label list is emptied below, since afterwards nothing tells which
    // labels were saved.
    for (int i = labelChanges_.count() - 1; i >= 0; --i) {
        if (labelChanges_.at(i)->state != FIObject::kRemoved) labelChanges_.at(i)->persistent = 1;
    }
    const std::set<OBID> deletedLabels = emptyChanges(labelChanges_, &FIFileInfo::removeLabelChange, *this, true);
    emptyChanges(itemRefChanges_, &FIFileInfo::removeItemRefChange, *this, true);
    // The walk over all labels is needed only when a stored label row was deleted.
    if (deletedLabels.empty()) return;
    for (int c = 0; c < components_.count(); ++c) {
        const QZList<FILabel>& labels = components_.at(c)->labels;
        for (int l = 0; l < labels.count(); ++l) {
            FILabel* label = labels.at(l);
            // The deleted record and the live label are separate records that share an identifier.
            // With a deleted record of id 7, an unchanged live label of id 7 marked persistent
            // goes back to 0, as its row is gone.
            if (label->persistent == 1 && label->state == FIObject::kUnchanged && deletedLabels.count(label->id) > 0) {
                label->persistent = 0;
            }
        }
    }
}

FIProperty* FIFileInfo::newPropertyOwn(const PropertyValue& value, int copy) {
    auto* record = new FIProperty(this, value, copy);
    // A null part after construction means that the constructor found no owner for the record
    // here.
    return recordlists::kept(record, record->part != nullptr, &FIFileInfo::removePropertyChange, *this);
}

FILabel* FIFileInfo::newLabelOwn(const CompLabel& label, int copy) {
    auto* record = new FILabel(this, label, copy);
    return recordlists::kept(record, record->component != nullptr, &FIFileInfo::removeLabelChange, *this);
}

FICompItemRef* FIFileInfo::newItemRefOwn(const CompItemRef& ref, int copy) {
    auto* record = new FICompItemRef(this, ref, copy);
    return recordlists::kept(record, record->label != nullptr, &FIFileInfo::removeItemRefChange, *this);
}

void FIFileInfo::applyItemChanges(const Item& ref, const String& newSpacedName,
                                  const ORB_Sequence<ItemChange>& changedItems) {
    for (int i = 0; i < components_.count(); ++i) components_.at(i)->applyItemChanges(ref, newSpacedName, changedItems);
}

void FIFileInfo::setResolvedItems(const ORB_Sequence<ItemDelta>& deltas) {
    for (int32_t d = 0; d < deltas.length; ++d) {
        const ItemDelta& delta = deltas[d];
        for (int i = 0; i < itemRefChanges_.count(); ++i) {
            // Only id is compared here, not sourceId. The search covers just the references still
            // in the change list, so this has to run before changesSaved empties it.
            if (itemRefChanges_.at(i)->id != delta.second) continue;
            // The item is written directly, without setState, so resolving a reference does not
            // count as another change.
            itemRefChanges_.at(i)->item = Item(delta.first);
            break;
        }
    }
}

void FIFileInfo::attachPropertySet() {
    if (propertySet_ != nullptr) propertySet_->linkFileInfo(this, diagramObject());
}

void FIFileInfo::setPropertySet(PIPropInfo* set) {
    // Linking the same set again must not reach the clear below, which would empty it.
    if (set == propertySet_) return;
    if (propertySet_ != nullptr) propertySet_->unlinkFileInfo();
    propertySet_ = set;
    if (set == nullptr) return;
    // A set serves one file info at a time. The former holder forgets its pointer, otherwise its
    // clear or destructor would still act on this set.
    if (set->fileInfo() != nullptr) set->fileInfo()->dropPropertySet(set);
    // A set that already holds an object brings that object's content along; it is emptied before
    // the diagram becomes its object.
    if (!set->propertyObject().isNull()) {
        set->unlinkFileInfo();
        set->clear();
    }
    set->linkFileInfo(this, diagramObject());
}

PropertyObject FIFileInfo::diagramObject() {
    const Diagram current = diagram();
    return widened<PropertyObject>(current);
}
