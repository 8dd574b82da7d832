// PropertyReferenceStore_proxy: the property object in which an item property reference keeps
// its snapshot of the referred item's properties (table "proprefst" of the project of the
// reference's system version). Its values are ordinary property values pointing back to the
// store; its own row ("c_propref", mandatory) names the reference it belongs to. It lives as
// long as its reference, which creates it with itself and destroys it, values first. It raises
// no message of its own.
#pragma once

#include "repository/ItemPropertyReference.h"
#include "repository/Project.h"
#include "repository/PropertyReferenceStore.h"
#include "repository/PropertyReferenceStore_operations.h"
#include "repository/System.h"
#include "repository/SystemVersion.h"
#include "repository/core/PropertyObject_proxy.h"

#include <typeinfo>

class PropertyReference_proxy;

class PropertyReferenceStore_proxy : public virtual PropertyObject_proxy,
                                     public virtual PropertyReferenceStore_operations {
public:
    // An existing store, not yet fetched.
    explicit PropertyReferenceStore_proxy(const OBID& id);
    // The store of a result row; the row is read when read is not 0.
    PropertyReferenceStore_proxy(const DatabaseObject& row, int read);
    // A new store of reference, in the table owner of the reference's system version.
    explicit PropertyReferenceStore_proxy(const ItemPropertyReference& reference);
    ~PropertyReferenceStore_proxy() override;

    // Generated: typeId with the row code, castTo and packObject with the class file.
    // tableBaseName: "proprefst": the table engine's base name.
    // writeRow, readRow, describeColumns, describeRow: The PropertyObject_proxy part, then
    // "c_propref" (mandatory on reading).
    // tableName: "proprefst" followed by the table id of the store's identifier.
    // fromRow: The store of a row: the proxy the ORB holds for its identifier (or a new one), read
    // from the row and entered in the cache when it was not yet fetched or stale.
#include "repository/rows/PropertyReferenceStore_members.inc"

    // Forgets the reference too.
    void clearCache() override;

    // The reference; a null handle when the store cannot be loaded.
    ItemPropertyReference propertyReference() override;
    // The reference's; null handles when the store cannot be loaded.
    SystemVersion systemVersion() override;
    System system() override;
    Project project() override;

    // The project of the reference; null when the store cannot be loaded.
    TableOwner* tableOwner() override;

private:
    // The own columns, written and read in table order (generated from the description).
    void writeColumns(DatabaseObject& row);
    void readColumns(const DatabaseObject& row);

    // The reference, fetched when not yet; null when the store cannot be loaded.
    PropertyReference_proxy* loadedReference();

    ItemPropertyReference reference_;
};
