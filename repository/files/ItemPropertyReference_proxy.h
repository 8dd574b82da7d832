// ItemPropertyReference_proxy: a property reference of a system version that borrows the
// properties of an item as another keeper declares it (module itpropref). The referred object
// is a system or a file: in a configuration context a system gives the system version the
// context selects, a file the version the context selects when that is a diagram; that
// keeper's declaration of the referred item (a work item) carries the properties. With status
// 0 (live) the reference passes them as they are; with any other status (1 stored, 2 undefined
// and anything else) it passes the copy held by its property reference store, which every
// status change and every snapshot of a stored reference takes afresh.
//
// Its row lives in "itpropref" followed by the table id of its identifier (its system
// version's project, its table owner); its columns are those of its description,
// repository/generated/ItemPropertyReference.orb. The class is the item kind of the property reference lists
// (PropertyReferenceList_proxy::setMemberKinds), installed when the program starts.
//
// A new reference needs a referred object and item: create refuses a null one (112173 naming
// its class) before anything is stored, then creates the store, then the reference's own row.
// A reference without a store (one never created) changes no status, takes no snapshot and
// passes no stored property.
//
// Failures are raised with module itpropref at the lines of the kLine constants below, naming
// the reference by its identifier text; each operation says which messages it raises.
#pragma once

#include "base/Date.h"
#include "repository/ConfigVersion.h"
#include "repository/Item.h"
#include "repository/ItemKeeper.h"
#include "repository/ItemPropertyReference.h"
#include "repository/ItemPropertyReference_operations.h"
#include "repository/PropertyObject.h"
#include "repository/PropertyReferenceStore.h"
#include "repository/SystemVersion.h"
#include "repository/Versionable.h"
#include "repository/WorkItem.h"
#include "repository/core/PropertyReference_proxy.h"
#include "templates/ORB_Sequence.h"

#include <typeinfo>

class ItemPropertyReference_proxy : public virtual PropertyReference_proxy,
                                    public virtual ItemPropertyReference_operations {
public:
    using Status = ItemPropertyReference::ItemPropRefStatus;

    // An existing reference, not yet fetched (the class factory): status 2, null handles.
    explicit ItemPropertyReference_proxy(const OBID& id);
    // A new reference of systemVersion to item as object gives it, in the tables of the
    // system version's table owner (present, not yet stored): status 0, no store yet.
    ItemPropertyReference_proxy(const String& name, const String& type, const SystemVersion& systemVersion,
                                const Versionable& object, const Item& item);
    ~ItemPropertyReference_proxy() override;

    // Generated: typeId with the row code, castTo and packObject with the class file.
    // writeRow, readRow, describeColumns, describeRow: PropertyReference_proxy's columns, then the
    // own ones (repository/generated/ItemPropertyReference.orb).
    // tableName: "itpropref" followed by the table id of the identifier.
    // tableBaseName: "itpropref": the table engine's base name.
    // fromRow: The reference of a fetched row: the proxy the ORB holds for its "c_id", else a new
    // one, read from the row (and entering the cache) when it is not yet fetched or stale.
#include "repository/rows/ItemPropertyReference_members.inc"

    // Message 112030 with the referred item, the referred object and the system version.
    String fullName() override;
    // PropertyReference_proxy's; then status 2, and no store, object or item until the row is
    // read again.
    void clearCache() override;
    // The store, then the reference: 0 or -1 (112133 without referred object or item, or when
    // the store could not be created).
    int create() override;
    // The store with its values, then the reference: 0 or -1 (112140 without store, or when it
    // could not be destroyed).
    int destroy() override;

    // Status 0: the passing properties of the referred declaration in ctx; otherwise the
    // values the store holds.
    ORB_Sequence<PropertyValue> referredProperties(const ConfigVersion& ctx) override;
    // The update time of the referred declaration in ctx; the date 0 after 112269 when there
    // is none.
    Date referredUpdateTime(const ConfigVersion& ctx) override;
    // The referred declaration in ctx, as a property object; null when there is none.
    PropertyObject referredObject(const ConfigVersion& ctx) override;

    // The stored values; status 2 and null handles when the row cannot be loaded.
    Status status() override;
    Versionable referredObject() override;
    Item referredItem() override;
    PropertyReferenceStore propertyReferenceStore() override;
    // The keeper that the referred object gives in ctx (see above); null when there is none.
    ItemKeeper referredItemKeeper(const ConfigVersion& ctx) override;
    // Sets the status and takes a fresh copy into the store for ctx (whatever the new status),
    // in one repository transaction level, after the status-change right (0x200) and the
    // modify check; an equal status changes nothing: 0 or -1 (112164 when the row or the copy
    // could not be written).
    int status(Status newStatus, const ConfigVersion& ctx) override;
    // Takes a fresh copy for ctx into the store of a stored reference: 0 or -1 (112270, then
    // 112254, when the status is not 1 or there is no store).
    int snapshot(const ConfigVersion& ctx) override;

    // The project of the system version; null without one.
    TableOwner* tableOwner() override;

    // Refers to object from now on (the same object changes nothing), after the modify right
    // and the system version's modify check: 0 or -1 (112124 without permission, when the
    // system version may not change, or when the row could not be written).
    int setReferredObject(const Versionable& object);
    // Refers to item from now on, without any check: 0 or -1.
    int setReferredItem(const Item& item);
    // The declaration of the referred item in the keeper that ctx gives; null without one.
    WorkItem referredWorkItem(const ConfigVersion& ctx);
    // The store's values become the passing properties of the referred declaration in ctx
    // (none without one): 0 or -1.
    int takeSnapshot(const ConfigVersion& ctx);

    // The references of item's project to the items item qualifies (in the order of
    // Item_proxy::subItems), then to item itself; after 112159 (the text "item property
    // references") those read before the failure.
    static ORB_Sequence<ItemPropertyReference> findByItem(const Item& item);
    // The text of message 112030 for these three.
    static String fullName(const Item& item, const Versionable& object, const SystemVersion& systemVersion);
    // Makes this class the item kind of the property reference lists, keeping their file kind.
    static void joinPropertyReferenceLists();

private:
    // Where this class raises its errors: its module and the raise sites' lines.
    static constexpr char kModule[] = "itpropref";
    static constexpr int kLineNotCreated = 218;  // 112133: no referred object or item, or no store
    static constexpr int kLineNotDestroyed = 234;  // 112140: no store, or it was not destroyed
    static constexpr int kLineObjectNotSet = 289;  // 112124: setReferredObject
    static constexpr int kLineStatusNotChanged = 318;  // 112164: the row or the copy not written
    static constexpr int kLineNotStoredStatus = 343;  // 112270: snapshot with status not 1 or no store
    static constexpr int kLineNoSnapshot = 344;  // 112254 after kLineNotStoredStatus
    static constexpr int kLineNoReferredDeclaration = 371;  // 112269: no referred declaration
    static constexpr int kLineSearchFailed = 412;  // 112159: findByItem's search failed
    // Raises number at line naming reference by its identifier.
    static void raiseFor(int number, int line, const ItemPropertyReference_proxy* reference);

    // The own columns, written and read in table order (generated from the description).
    void writeColumns(DatabaseObject& row);
    void readColumns(const DatabaseObject& row);

    PropertyReferenceStore store_;
    Versionable referredObject_;
    Item referredItem_;
    Status status_ = ItemPropertyReference::undefined;
};
