// The item references made by a property set, and their item resolution. See
// repository/core/PIPropItemRef.h.
#include "repository/core/PIPropItemRef.h"

#include "repository/generated/MatrixTransfer.h"
#include "repository/core/HandleAccess.h"
#include "repository/core/ItemKeeperCalls.h"
#include "repository/core/ProjectCalls.h"
#include "repository/core/PropertyItemRef_proxy.h"
#include "repository/core/PropertyObject_proxy.h"
#include "repository/core/PropertyValue_proxy.h"

namespace {

constexpr char kItemRefClass[] = "PropertyItemRef";

}  // namespace

// Unlike the base constructor, this one needs a non-null set, because it looks up the owning
// property record there.
PIPropItemRef::PIPropItemRef(PIRecordSet* set, const PropertyItemRef& ref, int copy)
    : PIObject(set, ref.objectId(), copy) {
    PropertyItemRef_proxy* stored = ref.operator->();
    const PropertyValue storedProperty = stored->property();
    propertyId = storedProperty.objectId();
    itemType = stored->itemType();
    scope = fromRepositoryRefKind(stored->scope());
    qualifierItem = stored->qualItem();
    nameBegin = stored->nameBegin();
    nameLength = stored->nameLength();
    PIProperty* owner = set->findProperty(storedProperty);
    if (owner != nullptr) {
        owner->addItemRef(this);
        property = owner;
        // Replaces the stored property's identifier taken above: a property record that is itself
        // a copy has a fresh id, and the reference must name that record.
        propertyId = owner->id;
    }
    // With copy 0 the state is still kUnchanged and nothing is queued; a copy is kCreated and
    // enters the set's change list.
    if (state != kUnchanged) set->addItemRefChange(this);
    updateName();
}

// Leaves the record unattached. The two constructors below delegate here, fill in scope or
// qualifierItem, and only then call attach(), so the property and the change list receive a record
// with those fields set. property must not be null.
PIPropItemRef::PIPropItemRef(PIProperty* property, const String& itemType, int nameBegin, int nameLength)
    : PIObject(property->propInfo, kItemRefClass) {
    propertyId = property->id;
    this->itemType = itemType;
    this->nameBegin = nameBegin;
    this->nameLength = nameLength;
    this->property = property;
}

PIPropItemRef::PIPropItemRef(PIProperty* property, const String& itemType, int scope, int nameBegin,
                             int nameLength)
    : PIPropItemRef(property, itemType, nameBegin, nameLength) {
    this->scope = scope;
    attach();
}

PIPropItemRef::PIPropItemRef(PIProperty* property, const String& itemType, const Item& qualifierItem,
                             int nameBegin, int nameLength)
    : PIPropItemRef(property, itemType, nameBegin, nameLength) {
    this->qualifierItem = qualifierItem;
    attach();
}

void PIPropItemRef::attach() {
    property->addItemRef(this);
    // propInfo was taken from the property, so it is null when the property is detached; the
    // reference then hangs on the property alone.
    if (propInfo != nullptr) propInfo->addItemRefChange(this);
    updateName();
}

// A found item is kept in item and answered at once from then on. A null result is not remembered,
// so the next call repeats the lookup. Without a name, a set or editing turned on, the project is
// not asked.
Item PIPropItemRef::resolveItem() {
    if (!item.isNull() || trimmedName.isEmpty() || propInfo == nullptr || propInfo->editing() == 0) return item;
    const PropertyObject object = propInfo->propertyObject();
    if (object.isNull()) return item;
    ItemKeeperCalls* keeper = callsOf<ItemKeeperCalls>(object->itemKeeper());
    if (keeper == nullptr) return item;
    ProjectCalls* project = callsOf<ProjectCalls>(keeper->project());
    if (project != nullptr) item = project->findCreateItem(trimmedName, itemType, qualifierItem);
    return item;
}
