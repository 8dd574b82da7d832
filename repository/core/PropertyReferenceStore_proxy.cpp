// The stores of item property references. See repository/core/PropertyReferenceStore_proxy.h.
#include "repository/core/PropertyReferenceStore_proxy.h"

#include "database/DatabaseObject.h"
#include "repository/core/HandleAccess.h"
#include "repository/core/PropertyReference_proxy.h"
#include "repository/core/TableOwner.h"
#include "repository/core/TableText.h"

namespace {

// The table id of the owner of a new store of reference: that of its system version's table
// owner (its project).
uint32_t storeTableId(const ItemPropertyReference& reference) {
    // Works out the table id before the store itself exists. The reference must be loaded before
    // its system version is asked for, and the version before its table owner; a failure at any
    // step gives 0.
    PropertyReference_proxy* loaded = partOf<PropertyReference_proxy>(reference);
    if (loaded == nullptr || loaded->ensureLoaded() != 0) return 0;
    const SystemVersion version = loaded->systemVersion();
    if (version.isNull() || partOf<Persistent_proxy>(version)->ensureLoaded() != 0) return 0;
    TableOwner* owner = tableOwnerOfHandle(version);
    return owner == nullptr ? 0 : static_cast<uint32_t>(owner->tableId());
}

}  // namespace

PropertyReferenceStore_proxy::PropertyReferenceStore_proxy(const OBID& id)
    : RepositoryObject_proxy(id, kNotFetched) {}

// The 0 stops PropertyObject_proxy from reading the row; readRow in the body reads its part and
// the store's own column together.
PropertyReferenceStore_proxy::PropertyReferenceStore_proxy(const DatabaseObject& row, int read)
    : RepositoryObject_proxy(row), PropertyObject_proxy(row, 0) {
    if (read != 0) readRow(row);
}

PropertyReferenceStore_proxy::PropertyReferenceStore_proxy(const ItemPropertyReference& reference)
    : RepositoryObject_proxy(PropertyReferenceStore_classInfo, storeTableId(reference)), reference_(reference) {}

PropertyReferenceStore_proxy::~PropertyReferenceStore_proxy() = default;

void PropertyReferenceStore_proxy::clearCache() {
    PropertyObject_proxy::clearCache();
    // The reference comes from the row, so it is dropped with the rest of the fetched state;
    // propertyReference gets it back through ensureLoaded.
    reference_ = ItemPropertyReference();
}

ItemPropertyReference PropertyReferenceStore_proxy::propertyReference() {
    return ensureLoaded() == 0 ? reference_ : ItemPropertyReference();
}

PropertyReference_proxy* PropertyReferenceStore_proxy::loadedReference() {
    const ItemPropertyReference reference = propertyReference();
    PropertyReference_proxy* loaded = partOf<PropertyReference_proxy>(reference);
    if (loaded == nullptr) return nullptr;
    // Only a reference in state kNotFetched is fetched here; in any other state it is used as it
    // stands. The result is not tested, so a non-null pointer means that the reference exists, not
    // that its row was read.
    if (loaded->stateWord() == kNotFetched) loaded->ensureLoaded();
    return loaded;
}

SystemVersion PropertyReferenceStore_proxy::systemVersion() {
    PropertyReference_proxy* reference = loadedReference();
    return reference == nullptr ? SystemVersion() : reference->systemVersion();
}

System PropertyReferenceStore_proxy::system() {
    PropertyReference_proxy* reference = loadedReference();
    return reference == nullptr ? System() : reference->system();
}

Project PropertyReferenceStore_proxy::project() {
    PropertyReference_proxy* reference = loadedReference();
    return reference == nullptr ? Project() : reference->project();
}

TableOwner* PropertyReferenceStore_proxy::tableOwner() {
    // Can cause two fetches, since project goes through loadedReference: first the store's row, to
    // learn the reference, then the reference's row, to learn its project.
    return tableOwnerOfHandle(project());
}

// The row code generated from the description (repository/generated/PropertyReferenceStore.orb).
#include "repository/rows/PropertyReferenceStore_row.inc"
