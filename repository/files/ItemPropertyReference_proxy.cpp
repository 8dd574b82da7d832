// Item property references (module itpropref). See repository/files/ItemPropertyReference_proxy.h.
#include "repository/files/ItemPropertyReference_proxy.h"

#include "base/ExceptionHandler.h"
#include "base/Message.h"
#include "database/Database.h"
#include "database/DatabaseObject.h"
#include "database/TableName.h"
#include "message/Messages112.h"
#include "orb/ClassRegistry.h"
#include "orb/ORB_object.h"
#include "repository/Diagram.h"
#include "repository/File.h"
#include "repository/System.h"
#include "repository/core/FullName.h"
#include "repository/core/HandleAccess.h"
#include "repository/core/PropertyReferenceList_proxy.h"
#include "repository/core/PropertyReferenceStore_proxy.h"
#include "repository/core/PropertyValue_proxy.h"
#include "repository/core/SelectedRows.h"
#include "repository/core/ServerMessages.h"
#include "repository/core/TableText.h"
#include "repository/core/TransactionOnLevel.h"
#include "repository/diagram/Diagram_proxy.h"
#include "repository/files/FileVersion_proxy.h"
#include "repository/files/File_proxy.h"
#include "repository/files/ItemKeeper_proxy.h"
#include "repository/files/Item_proxy.h"
#include "repository/files/StatusChangeRight.h"
#include "repository/project/Project_proxy.h"
#include "repository/project/System_proxy.h"
#include "repository/version/SystemVersion_proxy.h"
#include "repository/version/Versionable_proxy.h"
#include "repository/version/WorkItem_proxy.h"

namespace {

// Borrows the properties of an item from the keeper that declares it in a given configuration
// context, either directly or from a stored copy. The path runs from the referred object to its
// keeper and on to the declaration of the referred item; live reading and takeSnapshot both follow
// it. The accessors load the row before they hand out a field. create has to come before a status
// change or a snapshot, since both refill the store it makes. findByItem searches the other way,
// from an item to the references that name it.
constexpr char kAllProperties[] = "*";
constexpr char kSearchedText[] = "item property references";


// The reference table of item's project; "" when the item has no loadable project.
String referenceTableOf(const Item& item) {
    // The item is dereferenced at once, so the caller must have refused a null one, as findByItem
    // does.
    const Project project = item.get()->project();
    TableOwner* tables = project.isNull() ? nullptr : project.get()->tableOwner();
    return tables == nullptr ? String() : tableName(ItemPropertyReference_proxy::tableBaseName(), tables->tableId());
}

// Appends to found the references in table to candidate: 0, or -1 when the query failed.
int selectReferencesTo(const String& table, const Item& candidate, ORB_Sequence<ItemPropertyReference>& found) {
    // Rows are appended, so calls for several candidates gather in one sequence in the order of
    // the calls.
    return appendSelectedRows<ItemPropertyReference_proxy>(table, "c_refitem = ", candidate.get()->id(), found);
}

// The item kind of the property reference lists.
PropertyReference itemMemberFromRow(const DatabaseObject& row) {
    const ItemPropertyReference ref = ItemPropertyReference_proxy::fromRow(row);
    return widened<PropertyReference>(ref);
}

// The lists read item references from the program's start on.
const bool kItemListsJoined = (ItemPropertyReference_proxy::joinPropertyReferenceLists(), true);

}  // namespace

void ItemPropertyReference_proxy::raiseFor(int number, int line, const ItemPropertyReference_proxy* reference) {
    raiseServerError(number, kModule, line) << persistentObjectText(reference);
}

// RepositoryObject_proxy is a virtual base, so the most derived class has to initialise it itself.
// The status keeps its default, undefined, until the row is read.
ItemPropertyReference_proxy::ItemPropertyReference_proxy(const OBID& id)
    : RepositoryObject_proxy(id, kNotFetched), PropertyReference_proxy(id, kNotFetched) {}

// The identifier and the table owner are both derived from the same system version, so they name
// the same tables. store_ stays null until create makes the store.
ItemPropertyReference_proxy::ItemPropertyReference_proxy(const String& name, const String& type,
                                                         const SystemVersion& systemVersion,
                                                         const Versionable& object, const Item& item)
    : RepositoryObject_proxy(ItemPropertyReference_classInfo, tableOwnerIdOf(systemVersion)),
      PropertyReference_proxy(name, type, systemVersion, ItemPropertyReference_classInfo,
                              TableOwner(static_cast<int>(tableOwnerIdOf(systemVersion)))),
      referredObject_(object),
      referredItem_(item),
      status_(ItemPropertyReference::live) {}

ItemPropertyReference_proxy::~ItemPropertyReference_proxy() = default;

String ItemPropertyReference_proxy::fullName() {
    return fullName(referredItem(), referredObject(), systemVersion());
}

String ItemPropertyReference_proxy::fullName(const Item& item, const Versionable& object,
                                             const SystemVersion& systemVersion) {
    FullName text(kMessageItemPropertyReferenceText);
    text << objectHandle(item.get()) << objectHandle(object.get()) << objectHandle(systemVersion.get());
    return text.text();
}

// The store goes too: it is read again with the row, and the store, which names its
// reference, no longer keeps an unloaded reference alive.
void ItemPropertyReference_proxy::clearCache() {
    PropertyReference_proxy::clearCache();
    // The own fields return to the state the identifier constructor leaves, so no old value
    // remains if the next load fails.
    status_ = ItemPropertyReference::undefined;
    store_ = PropertyReferenceStore();
    referredObject_ = Versionable();
    referredItem_ = Item();
}

// A null object or item would be stored as a nil mandatory column, which no later reading
// of the row survives.
int ItemPropertyReference_proxy::create() {
    // The || stops at the first null handle: a reference lacking both is refused for its object,
    // and the item is not looked at.
    if (refusedNull(referredObject_) || refusedNull(referredItem_)) {
        raiseFor(kMessageNotCreated, kLineNotCreated, this);
        return -1;
    }
    store_ = PropertyReferenceStore(new PropertyReferenceStore_proxy(ItemPropertyReference(this)));
    // A store that could not be created is dropped again, so that the reference counts as one
    // without a store.
    if (store_.get()->create() != 0) {
        store_ = PropertyReferenceStore();
        raiseFor(kMessageNotCreated, kLineNotCreated, this);
        return -1;
    }
    return PropertyReference_proxy::create();
}

int ItemPropertyReference_proxy::destroy() {
    // Fetching the store loads the row, so a row that cannot be loaded gives a null store and ends
    // in -1. The store goes first; if that fails, the reference's own row is left alone.
    const PropertyReferenceStore store = propertyReferenceStore();
    if (store.isNull() || store.get()->destroy() != 0) {
        raiseFor(kMessageNotDestroyed, kLineNotDestroyed, this);
        return -1;
    }
    return PropertyReference_proxy::destroy();
}

ORB_Sequence<PropertyValue> ItemPropertyReference_proxy::referredProperties(const ConfigVersion& ctx) {
    // A failed load makes status() undefined, which leads to the store branch; there the store is
    // null as well, and the result is an empty sequence.
    if (status() == ItemPropertyReference::live) return selectProperties(referredObject(ctx));
    const PropertyReferenceStore store = propertyReferenceStore();
    return store.isNull() ? ORB_Sequence<PropertyValue>() : store.get()->properties();
}

Date ItemPropertyReference_proxy::referredUpdateTime(const ConfigVersion& ctx) {
    // The status plays no part here: a stored reference also reports the time of the declaration,
    // not that of its copy.
    const WorkItem declaration = referredWorkItem(ctx);
    if (declaration.isNull()) {
        raiseFor(kMessageNoReferredDeclaration, kLineNoReferredDeclaration, this);
        return Date(0);
    }
    return declaration.get()->updateTime();
}

// The overload with a context gives the declaration that carries the properties; the one without
// gives the system or file that the row names.
PropertyObject ItemPropertyReference_proxy::referredObject(const ConfigVersion& ctx) {
    const WorkItem declaration = referredWorkItem(ctx);
    return widened<PropertyObject>(declaration);
}

ItemPropertyReference::ItemPropRefStatus ItemPropertyReference_proxy::status() {
    return ensureLoaded() == 0 ? status_ : ItemPropertyReference::undefined;
}

Versionable ItemPropertyReference_proxy::referredObject() {
    return ensureLoaded() == 0 ? referredObject_ : Versionable();
}

Item ItemPropertyReference_proxy::referredItem() {
    return ensureLoaded() == 0 ? referredItem_ : Item();
}

PropertyReferenceStore ItemPropertyReference_proxy::propertyReferenceStore() {
    return ensureLoaded() == 0 ? store_ : PropertyReferenceStore();
}

ItemKeeper ItemPropertyReference_proxy::referredItemKeeper(const ConfigVersion& ctx) {
    const Versionable object = referredObject();
    // The system is tried first, then the file. A file whose selected version is not a diagram
    // gives a null diagram and so a null keeper.
    const System system = handleAs<System>(object);
    if (!system.isNull()) {
        const SystemVersion version = system.get()->selectedVersion(ctx);
        return widened<ItemKeeper>(version);
    }
    const File file = handleAs<File>(object);
    if (file.isNull()) return ItemKeeper();
    const Diagram diagram = handleAs<Diagram>(file.get()->selectedVersion(ctx));
    return widened<ItemKeeper>(diagram);
}

WorkItem ItemPropertyReference_proxy::referredWorkItem(const ConfigVersion& ctx) {
    const ItemKeeper keeper = referredItemKeeper(ctx);
    if (keeper.isNull()) return WorkItem();
    // The member can be read directly: a keeper was found only because referredObject() had loaded
    // the row.
    return keeper.get()->findDeclaration(referredItem_, ctx);
}

int ItemPropertyReference_proxy::takeSnapshot(const ConfigVersion& ctx) {
    const PropertyReferenceStore store = propertyReferenceStore();
    if (store.isNull()) return -1;
    PropertyReferenceStore_proxy* copy = store.get();
    // The held values are listed once, before the first removal, and the loop then empties the
    // store so that no value of an earlier copy survives.
    const ORB_Sequence<PropertyValue> held = copy->properties();
    for (int32_t i = 0; i < held.length; ++i) {
        if (copy->removeProperty(held[i].get()->propertyName()) != 0) return -1;
    }
    const PropertyObject object = referredObject(ctx);
    // Without a declaration the store stays empty, and that counts as success.
    if (object.isNull()) return 0;
    const ORB_Sequence<String> names = refProperties();
    for (int32_t i = 0; i < names.length; ++i) {
        // "*" hands the rest to copyProperties and ends the loop. With the names "a", "*", "b",
        // the value of "a" is set, everything is then copied, and "b" is not reached.
        if (names[i] == String(kAllProperties)) return copy->copyProperties(object);
        const PropertyValue found = object.get()->findProperty(names[i]);
        // A name the declaration does not have is skipped and is no failure.
        if (found.isNull()) continue;
        if (copy->setProperty(names[i], found.get()->value()) != 0) return -1;
    }
    return 0;
}

int ItemPropertyReference_proxy::status(Status newStatus, const ConfigVersion& ctx) {
    // The row is loaded first because status_ is compared below and updateRow writes the held
    // fields. The rights are checked before the comparison, so a caller without them gets -1 even
    // for an equal status.
    if (ensureLoaded() != 0 || checkPermission(kStatusChangeRight) != 0 || checkModify() != 0) return -1;
    if (newStatus == status_) return 0;
    TransactionOnLevel level;
    if (level.begin() != 0) return -1;
    status_ = newStatus;
    // The commit is reached only when both the row and the copy are written. A reference without a
    // store fails in takeSnapshot and ends here too.
    if (updateRow() != 0 || takeSnapshot(ctx) != 0) {
        raiseFor(kMessageStatusNotChanged, kLineStatusNotChanged, this);
        return -1;
    }
    return level.commit();
}

int ItemPropertyReference_proxy::snapshot(const ConfigVersion& ctx) {
    // status() comes first because it loads the row; store_ is read directly after it.
    if (status() != ItemPropertyReference::stored || store_.isNull()) {
        // Two errors are raised: the reason first, then the refused snapshot with the reference's
        // identifier.
        raiseServerError(kMessageNotStoredStatus, kModule, kLineNotStoredStatus);
        raiseFor(kMessageNoSnapshot, kLineNoSnapshot, this);
        return -1;
    }
    return takeSnapshot(ctx);
}

TableOwner* ItemPropertyReference_proxy::tableOwner() {
    const Project owner = project();
    return owner.isNull() ? nullptr : owner.get()->tableOwner();
}

int ItemPropertyReference_proxy::setReferredObject(const Versionable& object) {
    // Each refusal below goes through this, so 112124 follows whatever the failed check itself has
    // raised.
    const auto refused = [this] {
        raiseFor(kMessageNotStored, kLineObjectNotSet, this);
        return -1;
    };
    if (refusedNull(object) || ensureLoaded() != 0) return refused();
    // The comparison needs the loaded row and comes before the permission check, so setting the
    // same object succeeds even without the modify right.
    if (object == referredObject_) return 0;
    const SystemVersion version = systemVersion();
    // The order matters: the null test on the version guards the checkModify call that follows it.
    if (checkPermission(kModifyAction) != 0 || refusedNull(version) || version.get()->checkModify() != 0) {
        return refused();
    }
    referredObject_ = object;
    return updateRow() == 0 ? 0 : refused();
}

// The row is read first, so that the update writes what the reference holds.
int ItemPropertyReference_proxy::setReferredItem(const Item& item) {
    if (refusedNull(item) || ensureLoaded() != 0) return -1;
    // The old item is not compared, so setting the same item writes the row again.
    referredItem_ = item;
    return updateRow();
}

ORB_Sequence<ItemPropertyReference> ItemPropertyReference_proxy::findByItem(const Item& item) {
    ORB_Sequence<ItemPropertyReference> found;
    if (refusedNull(item)) return found;
    ExceptionHandler& errors = ExceptionHandler::instance();
    // subItems returns a plain sequence, so a rise in the error count is what shows that it
    // failed: 4 before and 5 after means an empty result.
    const int before = errors.count();
    // The item itself is put behind its sub-items: with sub-items a and b, the search runs for a,
    // b and then item.
    ORB_Sequence<Item> candidates = Item_proxy::subItems(item.get());
    *candidates.at(candidates.length, 1) = item;
    if (errors.count() > before) return ORB_Sequence<ItemPropertyReference>();
    // One table serves all candidates, the one of the project of item.
    const String table = referenceTableOf(item);
    TransactionOnLevel level;
    if (table.isEmpty() || level.begin() != 0) {
        raiseServerError(kMessageNotRead, kModule, kLineSearchFailed) << kSearchedText;
        return found;
    }
    // One query runs for each candidate, within the one transaction level opened above.
    for (int32_t i = 0; i < candidates.length; ++i) {
        if (selectReferencesTo(table, candidates[i], found) != 0) {
            raiseServerError(kMessageNotRead, kModule, kLineSearchFailed) << kSearchedText;
            return found;
        }
    }
    level.commit();
    return found;
}

void ItemPropertyReference_proxy::joinPropertyReferenceLists() {
    // An item kind is a pair of functions, one describing the columns and one turning a fetched
    // row into a list member. setMemberKinds takes the file and the item kind together, so the
    // current file kind is read and passed back unchanged.
    const PropertyReferenceList_proxy::MemberKind items{&ItemPropertyReference_proxy::describeColumns,
                                                        &itemMemberFromRow};
    PropertyReferenceList_proxy::setMemberKinds(PropertyReferenceList_proxy::fileMemberKind(), items);
}

// The row code generated from the description (repository/generated/ItemPropertyReference.orb).
#include "repository/rows/ItemPropertyReference_row.inc"
