// The change appliers of the diagram versions (module diagram): the file-info records that
// "saveGraph" and "saveMatrix" receive, one applier per kind of record, each writing the rows
// of one table of this diagram's contents. See repository/diagram/Diagram_proxy.h.
//
// No applier makes identifiers: a created record becomes a part under the record's id, which
// the editor's file info made in this diagram's implementation and table, so the references
// among the records of one save hold as they are. Records name objects by identifier only, and
// only this diagram's modify right was checked: a changed or deleted record must name a part
// of this diagram of the applier's kind, a created one an identifier of that kind in this
// diagram's table, a property record this diagram or one of its parts (112401 otherwise).
#include "repository/diagram/Diagram_proxy.h"

#include "base/ExceptionHandler.h"
#include "message/Messages112.h"
#include "orb/ORB_admin.h"
#include "repository/core/HandleAccess.h"
#include "repository/core/OBIDSet.h"
#include "repository/core/ProjectCalls.h"
#include "repository/core/PropertyObject_proxy.h"
#include "repository/core/PropertyValue_proxy.h"
#include "repository/core/ServerMessages.h"
#include "repository/diagram/Cell_proxy.h"
#include "repository/diagram/CompItemRef_proxy.h"
#include "repository/diagram/CompLabel_proxy.h"
#include "repository/diagram/ConnectedNode_proxy.h"
#include "repository/diagram/Connector_proxy.h"
#include "repository/diagram/Node_proxy.h"
#include "repository/diagram/Row_proxy.h"
#include "repository/diagram/Segment_proxy.h"
#include "repository/fileinfo/FIGraph.h"
#include "repository/fileinfo/FIMatrix.h"
#include "repository/fileinfo/PlaceholderItem.h"
#include "repository/generated/MatrixTransfer.h"
#include "repository/project/Project_proxy.h"

#include <map>
#include <vector>

namespace {

// Qualification kinds of an item-reference record.
constexpr int kRefUnqualified = 0;
constexpr int kRefByItem = 1;
constexpr int kRefByReference = 2;

// -1 after ERROR 112401 naming the identifier and the diagram.
int refusedRecord(Diagram_proxy& owner, const OBID& id) {
    // Where this helper raises its error: the diagram's module and its line.
    static constexpr char kModule[] = "diagram";
    static constexpr int kLineNotOwnPart = 170;
    raiseServerError(kMessageNotOwnPart, kModule, kLineNotOwnPart) << id.asString() << objectHandle(&owner);
    return -1;
}

// Whether a created record's identifier names a new part of the class in owner's table.
bool isNewPartId(const Diagram_proxy& owner, const OBID& id, const ORB_ClassInfo& info) {
    return id.className == info.className && id.extra == owner.id().extra;
}

// The part of id, fetched, when it is one of owner's parts of the class; else null after
// 112401.
template <class Handle>
Handle ownPart(Diagram_proxy& owner, const OBID& id) {
    if (id.className == Handle::descriptor().className) {
        const Handle part(id);
        auto* proxy = loadedProxy(part);
        if (proxy != nullptr && proxy->stateWord() == ORB_proxy::kPresent &&
            owner.isThis(proxy->diagram().objectId())) {
            return part;
        }
    }
    refusedRecord(owner, id);
    return Handle();
}

// Whether id names owner itself or one of its present parts.
bool ownsPropertyObject(Diagram_proxy& owner, const OBID& id) {
    if (owner.isThis(id)) return true;
    const PropertyObject object(id);
    auto* part = dynamic_cast<DiagramPart_proxy*>(loadedProxy(object));
    return part != nullptr && part->stateWord() == ORB_proxy::kPresent && owner.isThis(part->diagram().objectId());
}

// A deleted or changed record, by state: the part destroyed (its identifier joining deleted)
// or updated. 0 or -1.
template <class Handle, class Record>
int applyStoredChange(Diagram_proxy& owner, const Record& record, OBIDSet& deleted) {
    const Handle part = ownPart<Handle>(owner, record.id);
    if (part.isNull()) return -1;
    if (record.state == FIObject::kChanged) return part.get()->updateFrom(record);
    if (part.get()->destroy() != 0) return -1;
    deleted.insert(record.id);
    return 0;
}

// The proxy the ORB holds for the record's identifier when it is of the class, taken into
// owner (one that a handle of an earlier record made, not yet fetched, takes the record's
// fields: its row is not there to be read); else a new one from the record.
template <class Handle, class Proxy, class Record>
Handle findOrCreate(Diagram_proxy& owner, const Record& record) {
    if (auto* known = dynamic_cast<Proxy*>(ORB_admin::findProxy(record.id))) {
        if (known->stateWord() == ORB_proxy::kNotFetched) {
            known->adopt(Diagram(&owner), record);
        } else {
            known->setDiagram(Diagram(&owner));
        }
        return Handle(known);
    }
    return Handle(new Proxy(Diagram(&owner), record));
}

// One pass over the records: created ones made and inserted, deleted and changed ones applied
// to their parts; unchanged ones and those of a nil identifier (no object) passed over. A kind
// that earlier records may name (findFirst: connected nodes, which connectors end at) takes
// over the proxy their handles made.
template <class Handle, class Proxy, class Record, bool findFirst = false>
int applyOnePass(Diagram_proxy& owner, const ORB_Sequence<Record>& changes, OBIDSet& deleted) {
    const Diagram self(&owner);
    for (int32_t i = 0; i < changes.length; ++i) {
        const Record& record = changes[i];
        if (record.state == FIObject::kCreated) {
            if (!isNewPartId(owner, record.id, Handle::descriptor())) return refusedRecord(owner, record.id);
            Handle held;
            if constexpr (findFirst) {
                held = findOrCreate<Handle, Proxy>(owner, record);
            } else {
                held = Handle(new Proxy(self, record));
            }
            if (held.get()->create() != 0) return -1;
        } else if ((record.state == FIObject::kRemoved || record.state == FIObject::kChanged) && !record.id.isNil()) {
            if (applyStoredChange<Handle>(owner, record, deleted) != 0) return -1;
        }
    }
    return 0;
}

// Two passes: every created part made first (held until the end), then every record applied
// by state, a created part inserted and then updated from its record, whose links to other
// parts of the kind find them all made.
template <class Handle, class Proxy, class Record>
int applyTwoPasses(Diagram_proxy& owner, const ORB_Sequence<Record>& changes, OBIDSet& deleted) {
    std::vector<Handle> made;
    for (int32_t i = 0; i < changes.length; ++i) {
        const Record& record = changes[i];
        if (record.state != FIObject::kCreated) continue;
        if (!isNewPartId(owner, record.id, Handle::descriptor())) return refusedRecord(owner, record.id);
        made.push_back(findOrCreate<Handle, Proxy>(owner, record));
    }
    for (int32_t i = 0; i < changes.length; ++i) {
        const Record& record = changes[i];
        if (record.state == FIObject::kCreated) {
            auto* proxy = dynamic_cast<Proxy*>(ORB_admin::findProxy(record.id));
            if (proxy == nullptr || proxy->create() != 0 || proxy->updateFrom(record) != 0) return -1;
        } else if ((record.state == FIObject::kRemoved || record.state == FIObject::kChanged) && !record.id.isNil()) {
            if (applyStoredChange<Handle>(owner, record, deleted) != 0) return -1;
        }
    }
    return 0;
}

// What the item-reference applier knows of one record.
struct RefEntry {
    const FICompItemRef* record = nullptr;
    // The stored reference of the record's id (not for a created record).
    CompItemRef storedRef;
    // The item the stored reference named before this save.
    Item oldItem;
    // The item the record's name resolves to; null for none.
    Item newItem;
    int resolved = 0;
    int qualification = kRefUnqualified;
};

// The item references of one save: their entries, resolved in sweeps, then written.
class RefChanges {
public:
    RefChanges(Diagram_proxy& owner, const ORB_Sequence<FICompItemRef>& changes, OBIDSet& deleted,
               ORB_Sequence<ItemDelta>& itemChanges)
        : owner_(owner), changes_(changes), deleted_(deleted), itemChanges_(itemChanges) {}

    int apply() {
        if (changes_.length == 0) return 0;
        project_ = callsOf<ProjectCalls>(owner_.project());
        context_ = owner_.currentContext();
        if (enter() != 0 || resolve() != 0) return -1;
        return writeCreated() == 0 && writeChanged() == 0 && writeDeleted() == 0 ? 0 : -1;
    }

private:
    // An entry per record; a stored reference of a changed or deleted record must be this
    // diagram's, a created record's identifier one of its table.
    int enter() {
        for (int32_t i = 0; i < changes_.length; ++i) {
            const FICompItemRef& record = changes_[i];
            RefEntry entry;
            entry.record = &record;
            entry.qualification = !record.qualifierItem.isNull() ? kRefByItem
                                  : !record.qualifierId.isNil()  ? kRefByReference
                                                                 : kRefUnqualified;
            if (record.state == FIObject::kCreated) {
                if (!isNewPartId(owner_, record.id, CompItemRef_classInfo)) return refusedRecord(owner_, record.id);
                created_.push_back(i);
            } else if (record.state != FIObject::kUnchanged && !record.id.isNil()) {
                entry.storedRef = ownPart<CompItemRef>(owner_, record.id);
                if (entry.storedRef.isNull()) return -1;
                (record.state == FIObject::kRemoved ? deletedRefs_ : changed_).push_back(i);
            }
            entries_[record.id] = entry;
        }
        return 0;
    }

    // Sweeps over the unresolved entries until one resolves none; an entry whose qualifying
    // reference is not resolved yet waits for a later sweep (two references qualifying each
    // other stay without item).
    int resolve() {
        for (bool progress = true; progress;) {
            progress = false;
            for (auto& [id, entry] : entries_) {
                if (entry.resolved != 0) continue;
                const int result = resolveOne(entry);
                if (result < 0) return -1;
                if (result > 0) progress = true;
            }
        }
        return 0;
    }

    // 1 resolved, 0 waiting, -1 failed.
    int resolveOne(RefEntry& entry) {
        if (!entry.storedRef.isNull()) entry.oldItem = loadedProxy(entry.storedRef)->item();
        const FICompItemRef& record = *entry.record;
        if (record.state == FIObject::kUnchanged || record.state == FIObject::kRemoved) return resolved(entry);
        const Item::Scope scope = static_cast<Item::Scope>(toRepositoryRefKind(record.scope));
        Item qualifier;
        if (entry.qualification == kRefUnqualified) {
            if (record.trimmedName.isEmpty()) return resolved(entry);
            if (scope == 0) {
                qualifier = placeholder();
                if (qualifier.isNull()) return -1;
                entry.newItem = findCreate(record, qualifier);
                return entry.newItem.isNull() ? -1 : resolved(entry);
            }
        } else if (entry.qualification == kRefByItem) {
            qualifier = record.qualifierItem;
        } else {
            const auto found = entries_.find(record.qualifierId);
            if (found == entries_.end()) {
                const CompItemRef stored(record.qualifierId);
                qualifier = stored.isNull() ? Item() : loadedProxy(stored)->item();
            } else if (found->second.resolved == 0) {
                return 0;
            } else {
                qualifier = found->second.newItem;
            }
            if (qualifier.isNull()) return resolved(entry);
        }
        if (record.trimmedName.isEmpty() || (entry.qualification != kRefUnqualified && qualifier.isNull())) {
            return resolved(entry);
        }
        entry.newItem = findCreate(record, qualifier);
        if (entry.newItem.isNull()) return -1;
        if (!context_.isNull() && scope != 0 && owner_.findDeclareItem(entry.newItem, scope).isNull()) return -1;
        return resolved(entry);
    }

    static int resolved(RefEntry& entry) {
        entry.resolved = 1;
        return 1;
    }

    Item findCreate(const FICompItemRef& record, const Item& qualifier) {
        return project_ == nullptr ? Item() : project_->findCreateItem(record.trimmedName, record.itemType, qualifier);
    }

    // The "<unknown>" item of the project, asked once per save.
    Item placeholder() {
        if (!placeholderAsked_ && project_ != nullptr) {
            placeholder_ =
                project_->findCreateItem(String(kPlaceholderItemName), ItemType(kPlaceholderItemType), Item());
        }
        placeholderAsked_ = true;
        return placeholder_;
    }

    int writeCreated() {
        const Diagram self(&owner_);
        std::vector<CompItemRef> made;
        for (int32_t i : created_) {
            const FICompItemRef& record = changes_[i];
            made.push_back(CompItemRef(new CompItemRef_proxy(self, record, entries_[record.id].newItem)));
        }
        for (int32_t i : created_) {
            const FICompItemRef& record = changes_[i];
            const Item& item = entries_[record.id].newItem;
            auto* proxy = dynamic_cast<CompItemRef_proxy*>(ORB_admin::findProxy(record.id));
            if (proxy == nullptr || proxy->create() != 0 || proxy->updateFrom(record, item) != 0) return -1;
            if (!item.isNull()) addDelta(item.objectId(), record.id);
        }
        return 0;
    }

    int writeChanged() {
        for (int32_t i : changed_) {
            const FICompItemRef& record = changes_[i];
            const RefEntry& entry = entries_[record.id];
            if (loadedProxy(entry.storedRef)->updateFrom(record, entry.newItem) != 0) return -1;
            if (entry.newItem.get() != entry.oldItem.get()) addDelta(entry.newItem.objectId(), record.id);
        }
        return 0;
    }

    int writeDeleted() {
        for (int32_t i : deletedRefs_) {
            const FICompItemRef& record = changes_[i];
            if (loadedProxy(entries_[record.id].storedRef)->destroy() != 0) return -1;
            deleted_.insert(record.id);
        }
        return 0;
    }

    void addDelta(const OBID& item, const OBID& ref) {
        ItemDelta* delta = itemChanges_.at(itemChanges_.length, 1);
        delta->first = item;
        delta->second = ref;
    }

    Diagram_proxy& owner_;
    const ORB_Sequence<FICompItemRef>& changes_;
    OBIDSet& deleted_;
    ORB_Sequence<ItemDelta>& itemChanges_;
    ProjectCalls* project_ = nullptr;
    ConfigVersion context_;
    std::map<OBID, RefEntry> entries_;
    std::vector<int32_t> created_;
    std::vector<int32_t> deletedRefs_;
    std::vector<int32_t> changed_;
    Item placeholder_;
    bool placeholderAsked_ = false;
};

}  // namespace

int Diagram_proxy::applyNodeChanges(const ORB_Sequence<FINode>& changes, OBIDSet& deleted) {
    return applyOnePass<Node, Node_proxy>(*this, changes, deleted);
}

int Diagram_proxy::applyConnectorChanges(const ORB_Sequence<FIConnector>& changes, OBIDSet& deleted) {
    return applyOnePass<Connector, Connector_proxy>(*this, changes, deleted);
}

int Diagram_proxy::applyConnectedNodeChanges(const ORB_Sequence<FIConnectedNode>& changes, OBIDSet& deleted) {
    return applyOnePass<ConnectedNode, ConnectedNode_proxy, FIConnectedNode, true>(*this, changes, deleted);
}

int Diagram_proxy::applySegmentChanges(const ORB_Sequence<FISegment>& changes, OBIDSet& deleted) {
    return applyTwoPasses<Segment, Segment_proxy>(*this, changes, deleted);
}

int Diagram_proxy::applyRowChanges(const ORB_Sequence<FIRow>& changes, OBIDSet& deleted) {
    return applyTwoPasses<Row, Row_proxy>(*this, changes, deleted);
}

int Diagram_proxy::applyCellChanges(const ORB_Sequence<FICell>& changes, OBIDSet& deleted) {
    return applyTwoPasses<Cell, Cell_proxy>(*this, changes, deleted);
}

int Diagram_proxy::applyLabelChanges(const ORB_Sequence<FILabel>& changes, OBIDSet& deleted) {
    return applyOnePass<CompLabel, CompLabel_proxy>(*this, changes, deleted);
}

int Diagram_proxy::applyItemRefChanges(const ORB_Sequence<FICompItemRef>& changes, OBIDSet& deleted,
                                       ORB_Sequence<ItemDelta>& itemChanges) {
    return RefChanges(*this, changes, deleted, itemChanges).apply();
}

int Diagram_proxy::applyPropertyChanges(const ORB_Sequence<FIProperty>& changes, const OBIDSet& deleted) {
    for (int32_t i = 0; i < changes.length; ++i) {
        const FIProperty& record = changes[i];
        if (record.state == FIObject::kUnchanged || deleted.contains(record.objectId)) continue;
        if (record.state == FIObject::kChanged) {
            if (record.id.isNil()) continue;
            const PropertyValue held(record.id);
            PropertyValue_proxy* value = loadedProxy(held);
            const OBID holder = value == nullptr ? OBID::nil() : handleId(value->object());
            if (!ownsPropertyObject(*this, holder)) return refusedRecord(*this, record.id);
            if (value->changeValue(record.value) != 0) return -1;
            continue;
        }
        if (record.objectId.isNil()) continue;
        if (!ownsPropertyObject(*this, record.objectId)) return refusedRecord(*this, record.objectId);
        const PropertyObject held(record.objectId);
        PropertyObject_proxy* object = loadedProxy(held);
        const int result = record.state == FIObject::kCreated
                               ? object->createProperty(record.id, record.name, record.value)
                               : object->destroyProperty(record.id);
        if (result != 0) return -1;
    }
    return 0;
}
