// The stores of item property references. See repository/core/PropertyReferenceStore_proxy.h.
#include "repository/core/PropertyReferenceStore_proxy.h"

#include "database/DatabaseObject.h"
#include "repository/files/ItemPropertyReference_proxy.h"
#include "repository/project/Project_proxy.h"
#include "repository/version/SystemVersion_proxy.h"
#include "repository/core/HandleAccess.h"
#include "repository/core/TableOwner.h"
#include "repository/core/TableText.h"

namespace {

constexpr char kTableBase[] = "proprefst";

// The table id of the owner of a new store of reference: that of its system version's table
// owner (its project).
uint32_t storeTableId(const ItemPropertyReference& reference) {
    if (reference.isNull() || reference.get()->ensureLoaded() != 0) return 0;
    const SystemVersion version = reference.get()->systemVersion();
    if (version.isNull() || version.get()->ensureLoaded() != 0) return 0;
    TableOwner* owner = version.get()->tableOwner();
    return owner == nullptr ? 0 : static_cast<uint32_t>(owner->tableId());
}

}  // namespace

PropertyReferenceStore_proxy::PropertyReferenceStore_proxy(const OBID& id)
    : RepositoryObject_proxy(id, kNotFetched) {}

PropertyReferenceStore_proxy::PropertyReferenceStore_proxy(const DatabaseObject& row, int read)
    : RepositoryObject_proxy(row), PropertyObject_proxy(row, 0) {
    if (read != 0) readRow(row);
}

PropertyReferenceStore_proxy::PropertyReferenceStore_proxy(const ItemPropertyReference& reference)
    : RepositoryObject_proxy(PropertyReferenceStore_classInfo, storeTableId(reference)), reference_(reference) {}

PropertyReferenceStore_proxy::~PropertyReferenceStore_proxy() = default;

void PropertyReferenceStore_proxy::writeRow(DatabaseObject& row) {
    PropertyObject_proxy::writeRow(row);
    row.add("c_propref", handleId(reference_));
}

void PropertyReferenceStore_proxy::readRow(const DatabaseObject& row) {
    PropertyObject_proxy::readRow(row);
    reference_ = ItemPropertyReference(row.nextReference());
}

const char* PropertyReferenceStore_proxy::tableBaseName() {
    return kTableBase;
}

void PropertyReferenceStore_proxy::describeColumns(DatabaseObject& row) {
    PropertyObject_proxy::describeColumns(row);
    row.addOBIDColumn("c_propref");
}

void PropertyReferenceStore_proxy::clearCache() {
    PropertyObject_proxy::clearCache();
    reference_ = ItemPropertyReference();
}

ItemPropertyReference PropertyReferenceStore_proxy::propertyReference() {
    return ensureLoaded() == 0 ? reference_ : ItemPropertyReference();
}

PropertyReference_proxy* PropertyReferenceStore_proxy::loadedReference() {
    const ItemPropertyReference reference = propertyReference();
    if (reference.isNull()) return nullptr;
    if (reference.get()->stateWord() == kNotFetched) reference.get()->ensureLoaded();
    return reference.get();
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

String PropertyReferenceStore_proxy::tableName() {
    return tableText(kTableBase, id());
}

TableOwner* PropertyReferenceStore_proxy::tableOwner() {
    const Project owner = project();
    return owner.isNull() ? nullptr : owner.get()->tableOwner();
}

PropertyReferenceStore PropertyReferenceStore_proxy::fromRow(const DatabaseObject& row) {
    auto* proxy =
        ORB_typedProxy<PropertyReferenceStore_proxy>(PropertyReferenceStore_classInfo, rowIdentifier(row));
    if (proxy == nullptr) return PropertyReferenceStore();
    if (proxy->stateWord() == kNotFetched || proxy->stateWord() == kStale) {
        proxy->readRow(row);
        proxy->touchCache();
    }
    return PropertyReferenceStore(proxy);
}
