// The property records' root: the forms a property set makes and their fresh identifiers.
// See repository/core/PIObject.h.
#include "repository/core/PIObject.h"

#include "repository/core/PIRecordSet.h"
#include "repository/core/PropertyObject_proxy.h"

PIObject::PIObject(PIRecordSet* set, const OBID& stored, int copy) : propInfo(set) {
    if (copy == 0) {
        id = stored;
        return;
    }
    sourceId = stored;
    id = freshId(set, stored.className);
    state = kCreated;
}

// id is initialised before propInfo, in declaration order, so freshId takes the set as an argument
// and does not read the member.
PIObject::PIObject(PIRecordSet* set, const char* className)
    : id(freshId(set, className)), state(kCreated), propInfo(set) {}

OBID PIObject::freshId(PIRecordSet* set, const String& className) {
    const PropertyObject object = set != nullptr ? set->propertyObject() : PropertyObject();
    PropertyObject_proxy* proxy = object.get();
    // A null set and a set without a property object both end here; the constructors still mark
    // such a record kCreated, with a nil id.
    if (proxy == nullptr) return OBID::nil();
    return OBID::create(className, proxy->id().implemId, static_cast<uint32_t>(proxy->ownerTableId()));
}
