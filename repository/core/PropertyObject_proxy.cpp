// Property objects (module propobj). See repository/core/PropertyObject_proxy.h.
#include "repository/core/PropertyObject_proxy.h"

#include "base/ExceptionHandler.h"
#include "database/Database.h"
#include "database/DatabaseObject.h"
#include "database/TableName.h"
#include "message/Messages112.h"
#include "orb/HandleKeyTraits.h"
#include "repository/core/FullName.h"
#include "repository/core/HandleAccess.h"
#include "repository/core/ItemKeeperCalls.h"
#include "repository/core/OBIDSet.h"
#include "repository/core/ProjectCalls.h"
#include "repository/core/PropertyItemRef_proxy.h"
#include "repository/core/PropertySet.h"
#include "repository/core/PropertyValue_proxy.h"
#include "repository/core/SelectedRows.h"
#include "repository/core/ServerMessages.h"
#include "repository/core/TableOwner.h"
#include "repository/core/TransactionOnLevel.h"
#include "repository/generated/MatrixTransfer.h"
#include "templates/AutoIndex.h"

#include <memory>

namespace {

// Manages the named property values of a repository object and the item references in their texts.
// Reads and look-ups go through a name index, selected from the value table on first use and kept
// until a row is read, the cache is cleared or the object is destroyed. Changes are stored through
// the value and reference proxies, and the index is then brought into step. Several methods return
// no status, so callers compare the error count before and after a call to detect failure.
constexpr char kValueTableBase[] = "propval";
constexpr char kItemRefTableBase[] = "propitr";
constexpr char kObjectCondition[] = "c_object = ";

int errorCount() {
    return ExceptionHandler::instance().count();
}

// A value handle's proxy, fetched when not yet fetched.
PropertyValue_proxy* loadedValue(const PropertyValue& value) {
    PropertyValue_proxy* proxy = value.get();
    // A failed fetch still returns the proxy; the caller learns of the failure from the error
    // stack. Only a null handle gives nullptr.
    if (proxy != nullptr && proxy->stateWord() == ORB_proxy::kNotFetched) proxy->ensureLoaded();
    return proxy;
}

// Message 112046 naming the object.
String objectText(PropertyObject_proxy* object) {
    FullName text(kMessageObjectText);
    text << objectHandle(object);
    return text.text();
}

}  // namespace

PropertyObject_proxy::PropertyObject_proxy(const DatabaseObject& row, int read) : RepositoryObject_proxy(row) {
    if (read != 0) readRow(row);
}

PropertyObject_proxy::~PropertyObject_proxy() {
    dropIndex();
}

// Resetting the pointer matters as much as the delete: propertyIndex takes a null index_ as the
// sign to select again.
void PropertyObject_proxy::dropIndex() {
    delete index_;
    index_ = nullptr;
}

void PropertyObject_proxy::writeRow(DatabaseObject& row) {
    RepositoryObject_proxy::writeRow(row);
}

void PropertyObject_proxy::readRow(const DatabaseObject& row) {
    RepositoryObject_proxy::readRow(row);
    // The index may describe an older state than the row just read, so it is rebuilt at the next
    // look-up.
    dropIndex();
}

void PropertyObject_proxy::describeColumns(DatabaseObject& row) {
    RepositoryObject_proxy::describeColumns(row);
}

// Values and item references lie in tables numbered after the table owner, not after this object.
// With an owner of table id 7, the value table is that of "propval" and 7; without an owner the
// object's own table id is used.
int PropertyObject_proxy::ownerTableId() {
    TableOwner* owner = tableOwner();
    return owner != nullptr ? owner->tableId() : static_cast<int>(tableId());
}

// Returns the cached index or selects it within a transaction level. When the select fails index_
// stays null, so the next call tries again. Callers must test for nullptr before they use index_
// directly.
PropertyObject_proxy::NameIndex* PropertyObject_proxy::propertyIndex() {
    if (index_ != nullptr) return index_;
    TransactionOnLevel level;
    if (level.begin() != 0) return nullptr;
    index_ = selectIndex();
    if (index_ == nullptr) return nullptr;
    if (level.commit() != 0) return nullptr;
    return index_;
}

// A name already in the index ends the load (the index raised 112092); what was fetched
// before stays.
PropertyObject_proxy::NameIndex* PropertyObject_proxy::selectIndex() {
    // The unique_ptr frees a partly filled index when the select fails.
    auto index = std::make_unique<NameIndex>(&PropertyValue_proxy::nameKey, 0, 1);
    DatabaseObject row;
    PropertyValue_proxy::describeColumns(row);
    const String table = ::tableName(kValueTableBase, ownerTableId());
    Database& db = theDatabase();
    Query* query = db.newSelect();
    db.selectRow(row);
    db.from(table.chars());
    db.where(kObjectCondition, id());
    while (db.fetch(query) == 0) {
        // The same row object serves every fetch, so reading has to start again at its first
        // column.
        row.rewind();
        if (index->add(PropertyValue_proxy::fromRow(row)) == 1) {
            db.dropQuery(query);
            break;
        }
    }
    // The loop ends both after the last row and on a database error; only a negative status tells
    // the two apart.
    if (db.status() < 0) {
        raiseServerError(kMessageNotRead, kModule, kLineIndexSelect) << objectText(this);
        return nullptr;
    }
    // Ownership passes to propertyIndex, which stores the pointer in index_; dropIndex deletes it
    // later.
    return index.release();
}

// An empty sequence can mean no properties or a failure. loadProperties and propertyDiffs tell
// them apart by the error count.
ORB_Sequence<PropertyValue> PropertyObject_proxy::properties() {
    if (ensureLoaded() != 0) return ORB_Sequence<PropertyValue>();
    TransactionOnLevel level;
    if (level.begin() != 0) return ORB_Sequence<PropertyValue>();
    if (checkPermission(kReadAction) != 0) {
        raiseServerError(kMessageNotRead, kModule, kLinePropertiesRefused) << objectText(this);
        return ORB_Sequence<PropertyValue>();
    }
    NameIndex* index = propertyIndex();
    if (index == nullptr || level.commit() != 0) return ORB_Sequence<PropertyValue>();
    return index->elements();
}

int PropertyObject_proxy::loadProperties(ORB_Sequence<PropertyValue>& properties,
                                         ORB_Sequence<PropertyItemRef>& itemRefs) {
    const int mark = errorCount();
    properties = this->properties();
    // properties() has no status of its own, so a grown error stack is the only sign that it
    // failed.
    if (errorCount() > mark) return -1;
    // An object without an item keeper has no item references to load; itemRefs is left as it came
    // and the call succeeds.
    if (itemKeeper().isNull()) return 0;
    TransactionOnLevel level;
    if (level.begin() != 0) return -1;
    if (selectItemRefs(itemRefs) != 0) return -1;
    return level.commit();
}

int PropertyObject_proxy::selectItemRefs(ORB_Sequence<PropertyItemRef>& itemRefs) {
    const String table = ::tableName(kItemRefTableBase, ownerTableId());
    if (appendSelectedRows<PropertyItemRef_proxy>(table, kObjectCondition, id(), itemRefs) == 0) return 0;
    raiseServerError(kMessageNotLoaded, kModule, kLineItemRefsSelect) << static_cast<Persistent_proxy*>(this);
    return -1;
}

// Applies an editor's changes in a fixed order: removed properties, the other properties, item
// references, then touch. The first failure ends the save, and the line constant in the message
// tells the step. Unlike setProperty and removeProperty it opens no transaction level itself.
int PropertyObject_proxy::saveProperties(const ORB_Sequence<PIProperty>& propertyChanges,
                                         const ORB_Sequence<PIPropItemRef>& itemRefChanges,
                                         ORB_Sequence<ItemDelta>& itemChanges) {
    Persistent_proxy* self = this;
    // The index is loaded before any change, because createValue and destroyProperty update it
    // only when it exists, and a name made twice is noticed only there.
    if (checkReadLocked() != 0 || propertyIndex() == nullptr) {
        raiseServerError(kMessageNotSaved, kModule, kLineSaveNotLocked) << self;
        return -1;
    }
    OBIDSet removed;
    // Removals first, so that a name removed and made again does not collide in the index.
    for (int32_t i = 0; i < propertyChanges.length; ++i) {
        if (propertyChanges[i].state != PIProperty::kRemoved) continue;
        if (applyPropertyChange(propertyChanges[i], removed) == 0) continue;
        raiseServerError(kMessageNotSaved, kModule, kLineSaveRemoval) << self;
        return -1;
    }
    for (int32_t i = 0; i < propertyChanges.length; ++i) {
        if (propertyChanges[i].state == PIProperty::kRemoved) continue;
        if (applyPropertyChange(propertyChanges[i], removed) == 0) continue;
        raiseServerError(kMessageNotSaved, kModule, kLineSaveChange) << self;
        return -1;
    }
    if (itemKeeper().isNull()) {
        // Without an item keeper the references cannot be resolved. They are passed over with a
        // warning, and the properties are still saved.
        if (itemRefChanges.length > 0) {
            ExceptionHandler::instance().add(WARNING, kMessageNoItemKeeper) << objectHandle(this);
        }
    } else {
        for (int32_t i = 0; i < itemRefChanges.length; ++i) {
            const PIPropItemRef& change = itemRefChanges[i];
            // A removed value's destroy deleted its item references already.
            if (removed.contains(change.propertyId)) continue;
            OBID itemId = OBID::nil();
            if (applyItemRefChange(change, itemId) != 0) {
                raiseServerError(kMessageNotSaved, kModule, kLineSaveItemRef) << self;
                return -1;
            }
            // Removed references yield no delta. Of one created, one removed and one changed
            // reference, the caller gets two entries, each pairing the item's identifier with the
            // reference's.
            if (change.state == PIProperty::kCreated || change.state == PIProperty::kChanged) {
                *itemChanges.at(itemChanges.length, 1) = ItemDelta{itemId, change.id};
            }
        }
    }
    // Reached even when both change lists are empty, so a successful save always touches the
    // object.
    if (touch() == 0) return 0;
    raiseServerError(kMessageNotSaved, kModule, kLineSaveTouch) << self;
    return -1;
}

int PropertyObject_proxy::createValue(PropertyValue_proxy* value) {
    // The new proxy gets a handle before anything can fail.
    const PropertyValue handle(value);
    if (value->create() != 0) return -1;
    // Without a loaded index the value is only stored, and the next select picks it up. With one,
    // a name already present is refused and the call fails.
    if (index_ != nullptr && index_->add(handle) != 0) return -1;
    return 0;
}

int PropertyObject_proxy::applyPropertyChange(const PIProperty& change, OBIDSet& removed) {
    switch (change.state) {
        case PIProperty::kCreated:
            return createValue(new PropertyValue_proxy(PropertyObject(this), change));
        case PIProperty::kRemoved:
            // Noted before the destroy, so that saveProperties can skip the references that go
            // with this value. The test keeps an identifier listed twice from being inserted
            // twice.
            if (!removed.contains(change.id)) removed.insert(change.id);
            return destroyProperty(change.id);
        case PIProperty::kChanged: {
            const PropertyValue value(change.id);
            PropertyValue_proxy* proxy = loadedValue(value);
            // Only the text changes, not the name, so the index entry stays valid.
            return proxy != nullptr ? proxy->changeValue(change.value) : -1;
        }
        default:
            return 0;
    }
}

// Finds or makes the item that a reference's name stands for. An empty name, or a keeper that
// cannot be called, is no error: item stays null and the answer is 0, so the reference is stored
// without an item.
int PropertyObject_proxy::resolveItem(const PIPropItemRef& change, Item& item) {
    const int mark = errorCount();
    ItemKeeperCalls* keeper = callsOf<ItemKeeperCalls>(itemKeeper());
    if (change.trimmedName.length() == 0 || keeper == nullptr) return 0;
    ProjectCalls* project = callsOf<ProjectCalls>(keeper->project());
    if (project != nullptr) item = project->findCreateItem(change.trimmedName, change.itemType, change.qualifierItem);
    if (!keeper->configVersion().isNull()) {
        const auto scope = static_cast<Item::Scope>(toRepositoryRefKind(change.scope));
        // For a keeper with a configuration version, finding the item in the project is not
        // enough; it must also be declared there with the record's scope, translated to the
        // repository's kind.
        if (keeper->findDeclareItem(item, scope).isNull()) return -1;
    }
    // findCreateItem reports failure by a null handle and messages, so the error count decides
    // whether the null item is a failure.
    return errorCount() > mark ? -1 : 0;
}

// itemId stays nil unless a created or changed reference has been stored; only then does it name
// the resolved item.
int PropertyObject_proxy::applyItemRefChange(const PIPropItemRef& change, OBID& itemId) {
    Item item;
    itemId = OBID::nil();
    if (resolveItem(change, item) != 0) return -1;
    switch (change.state) {
        case PIProperty::kCreated: {
            const PropertyItemRef ref(new PropertyItemRef_proxy(change, item));
            if (ref.get()->insertRow() != 0) return -1;
            itemId = handleId(item);
            return 0;
        }
        case PIProperty::kRemoved: {
            const PropertyItemRef ref(change.id);
            return ref.isNull() ? -1 : ref.get()->deleteRow();
        }
        case PIProperty::kChanged: {
            const PropertyItemRef ref(change.id);
            if (ref.isNull()) return -1;
            // change() does not fetch by itself, so a reference known only by its identifier is
            // loaded here first.
            if (ref.get()->stateWord() == kNotFetched) ref.get()->ensureLoaded();
            if (ref.get()->change(change, item) != 0) return -1;
            itemId = handleId(item);
            return 0;
        }
        default:
            return 0;
    }
}

// A null handle means either that there is no such property or that the object or its index could
// not be loaded; only the error stack shows which.
PropertyValue PropertyObject_proxy::findProperty(const String& name) {
    if (ensureLoaded() != 0) return PropertyValue();
    NameIndex* index = propertyIndex();
    return index != nullptr ? index->find(name) : PropertyValue();
}

String PropertyObject_proxy::getPropertyValue(const String& name) {
    PropertyValue_proxy* value = loadedValue(findProperty(name));
    // A missing property and one with an empty value both answer the empty text; use findProperty
    // where the difference matters.
    return value != nullptr ? value->value() : String();
}

// Changes the named property or creates it when missing, within one transaction level. Every error
// return after begin leaves without reaching the commit at the end.
int PropertyObject_proxy::setProperty(const String& name, const String& value) {
    if (ensureLoaded() != 0) return -1;
    TransactionOnLevel level;
    if (level.begin() != 0) return -1;
    const String property = PropertyValue_proxy::propertyFullName(name, PropertyObject(this)).text();
    // Loading the index is part of the precondition: the lines below use index_ without a further
    // null test.
    if (checkModify() != 0 || propertyIndex() == nullptr) {
        raiseServerError(kMessageNotChanged, kModule, kLineSetRefused) << property;
        return -1;
    }
    const PropertyValue found = index_->find(name);
    if (found.isNull()) {
        // createValue is not used here, since it would add to the index at once. This way a failed
        // create or touch leaves the index as it was.
        const PropertyValue created(new PropertyValue_proxy(PropertyObject(this), name, value));
        if (created.get()->create() != 0 || touch() != 0) {
            raiseServerError(kMessageNotChanged, kModule, kLineSetCreate) << property;
            return -1;
        }
        // The name was not there: a refusal cannot come from this object's own values.
        index_->add(created);
    } else if (loadedValue(found)->changeValue(value) != 0 || touch() != 0) {
        raiseServerError(kMessageNotChanged, kModule, kLineSetChange) << property;
        return -1;
    }
    return level.commit();
}

int PropertyObject_proxy::removeProperty(const String& name) {
    if (ensureLoaded() != 0) return -1;
    TransactionOnLevel level;
    if (level.begin() != 0) return -1;
    const String property = PropertyValue_proxy::propertyFullName(name, PropertyObject(this)).text();
    const RepositoryObject self = objectHandle(this);
    if (checkModify() != 0 || propertyIndex() == nullptr) {
        raiseServerError(kMessageLinkNotRemoved, kModule, kLineRemoveRefused) << property << self;
        return -1;
    }
    const PropertyValue found = index_->find(name);
    if (found.isNull()) {
        // Two messages are raised, first the cause, that the property does not exist, and then the
        // removal that failed because of it.
        raiseServerError(kMessageMissing, kModule, kLineRemoveNoSuchProperty) << property;
        raiseServerError(kMessageLinkNotRemoved, kModule, kLineRemoveMissing) << property << self;
        return -1;
    }
    if (found.get()->destroy() != 0 || touch() != 0) {
        raiseServerError(kMessageLinkNotRemoved, kModule, kLineRemoveDestroy) << property << self;
        return -1;
    }
    // The entry goes only after destroy and touch have succeeded, so a failed removal leaves the
    // index unchanged.
    index_->remove(found);
    return level.commit();
}

// This null keeper makes loadProperties leave out item references and saveProperties answer them
// with a warning.
ItemKeeper PropertyObject_proxy::itemKeeper() {
    return ItemKeeper();
}

Diagram PropertyObject_proxy::diagram() {
    return Diagram();
}

// Compares in one direction, over the other object's properties; a property that only this object
// has gives no entry. If a is "1" here, "2" there and "1" in base, the entry holds their handle,
// this object's handle and the text "1". Equal values are skipped. A property missing here gives a
// null handle, and one missing in base an empty text.
ORB_Sequence<PropertyDiff> PropertyObject_proxy::propertyDiffs(const PropertyObject& other, const PropertyObject& base) {
    const int mark = errorCount();
    const RepositoryObject self = objectHandle(this);
    const RepositoryObject theirObject = objectHandle(other.get());
    PropertyObject_proxy* theirProxy = other.get();
    if (theirProxy != nullptr && theirProxy->stateWord() == kNotFetched) theirProxy->ensureLoaded();
    const ORB_Sequence<PropertyValue> theirs = theirProxy != nullptr ? theirProxy->properties() : ORB_Sequence<PropertyValue>();
    if (theirProxy == nullptr || errorCount() > mark) {
        raiseServerError(kMessagePropertyDiffsNotFound, kModule, kLineDiffsRead) << theirObject << self;
        return ORB_Sequence<PropertyDiff>();
    }
    ORB_Sequence<PropertyDiff> diffs;
    for (int32_t i = 0; i < theirs.length; ++i) {
        PropertyValue_proxy* their = loadedValue(theirs[i]);
        const String name = their->propertyName();
        const PropertyValue mine = findProperty(name);
        if (!mine.isNull() && loadedValue(mine)->value() == their->value()) continue;
        PropertyValue_proxy* baseValue = base.isNull() ? nullptr : loadedValue(base.get()->findProperty(name));
        // findProperty also answers null on failure. Without this test a failed look-up would pass
        // for a missing property and be reported as a difference.
        if (errorCount() > mark) {
            raiseServerError(kMessagePropertyDiffsNotFound, kModule, kLineDiffsLookUp) << theirObject << self;
            return ORB_Sequence<PropertyDiff>();
        }
        *diffs.at(diffs.length, 1) = PropertyDiff{theirs[i], mine, baseValue != nullptr ? baseValue->value() : String()};
    }
    return diffs;
}

// A null source is refused before the own properties are read, so nothing changes.
int PropertyObject_proxy::copyProperties(const PropertyObject& other) {
    const RepositoryObject self = objectHandle(this);
    const RepositoryObject source = objectHandle(other.get());
    if (refusedNull(other)) {
        raiseServerError(kMessageNotCopied, kModule, kLineCopySave) << source << self;
        return -1;
    }
    std::unique_ptr<PropertySet> set = PropertySet::make();
    if (set == nullptr || set->load(PropertyObject(this)) != 0) {
        raiseServerError(kMessageNotCopied, kModule, kLineCopyLoad) << source << self;
        return -1;
    }
    // Must stand between load and copyFrom: it clears the object's own properties, and after
    // copyFrom it would clear the copies too. The result replaces rather than merges, so own a and
    // b with source b and c end as b and c.
    set->removeAll();
    if (set->copyFrom(other) != 0 || set->save() != 0) {
        raiseServerError(kMessageNotCopied, kModule, kLineCopySave) << source << self;
        return -1;
    }
    return touch();
}

// Takes the identifier from the caller. Neither this method nor destroyProperty checks permission
// or touches the object; that is left to the caller.
int PropertyObject_proxy::createProperty(const OBID& id, const String& name, const String& value) {
    return createValue(new PropertyValue_proxy(PropertyObject(this), id, name, value));
}

int PropertyObject_proxy::destroyProperty(const OBID& id) {
    const PropertyValue value(id);
    PropertyValue_proxy* proxy = loadedValue(value);
    if (proxy == nullptr || proxy->destroy() != 0) return -1;
    // Done only after the value is destroyed, so on failure the index still lists it.
    if (index_ != nullptr) index_->remove(value);
    return 0;
}

// Both go together: the next use fetches the row again and selects a new index.
void PropertyObject_proxy::clearCache() {
    Persistent_proxy::unload();
    dropIndex();
}

// Stores the object's own row only; property values are created one by one through createValue or
// setProperty.
int PropertyObject_proxy::create() {
    return Persistent_proxy::insertRow();
}

// Destroys the values before the object's own row, and needs the index to find them. If it cannot
// be loaded nothing is deleted, as the values would be left without their object.
int PropertyObject_proxy::destroy() {
    NameIndex* index = propertyIndex();
    if (index == nullptr) {
        raiseServerError(kMessageNotDestroyed, kModule, kLineDestroyNoIndex) << static_cast<Persistent_proxy*>(this);
        return -1;
    }
    const int mark = errorCount();
    const ORB_Sequence<PropertyValue> values = index->elements();
    for (int32_t i = 0; i < values.length; ++i) {
        PropertyValue_proxy* value = loadedValue(values[i]);
        // The loop goes on after a failure, so the messages of every failing value are collected;
        // the error count is tested once at the end.
        if (value != nullptr) value->destroy();
    }
    // One value that could not be destroyed is enough to keep the object's own row and its index.
    if (errorCount() > mark) {
        raiseServerError(kMessageNotDestroyed, kModule, kLineDestroyValues) << static_cast<Persistent_proxy*>(this);
        return -1;
    }
    dropIndex();
    return Persistent_proxy::deleteRow();
}
