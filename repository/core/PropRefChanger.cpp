// The name-change target of property item references. See repository/core/PropRefChanger.h.
#include "repository/core/PropRefChanger.h"

#include "base/ExceptionHandler.h"
#include "repository/core/HandleAccess.h"
#include "repository/core/PropertyItemRef_proxy.h"
#include "repository/core/PropertyObject_proxy.h"
#include "repository/core/PropertyValue_proxy.h"

namespace {

// Carries the rename or replacement of an item over to one property item reference. Each call
// builds a new handle from the stored identifier and stops early when that handle is null, with an
// empty answer or -1. A rename goes through the property value, because the text itself must
// change; a replacement goes straight to the reference and leaves the text alone.
constexpr char kReferring[] = " referring ";

}  // namespace

PropRefChanger::PropRefChanger(const OBID& reference) : reference_(reference) {}

PropRefChanger::~PropRefChanger() = default;

RepositoryObject PropRefChanger::source() {
    return objectHandle(PropertyItemRef(reference_).get());
}

String PropRefChanger::description() {
    const PropertyItemRef ref(reference_);
    if (ref.isNull()) return String();
    const Item item = ref.get()->item();
    const String itemText = item.isNull() ? String() : partOf<RepositoryObject_proxy>(item)->fullName();
    return ref.get()->fullName() + kReferring + itemText;
}

RepositoryObject PropRefChanger::lockTarget() {
    const PropertyItemRef ref(reference_);
    return ref.isNull() ? RepositoryObject() : objectHandle(ref.get()->object().get());
}

Item PropRefChanger::referencedItem() {
    const PropertyItemRef ref(reference_);
    return ref.isNull() ? Item() : ref.get()->item();
}

RepositoryObject PropRefChanger::target() {
    return source();
}

// Passes the reference's own span back to setItem unchanged, so only the item differs afterwards,
// and the qualifier where the reference had one.
int PropRefChanger::retarget(const Item& newItem) {
    const PropertyItemRef ref(reference_);
    if (ref.isNull()) return -1;
    PropertyItemRef_proxy* proxy = ref.get();
    const int length = proxy->nameLength();
    const int begin = proxy->nameBegin();
    return proxy->setItem(newItem, begin, length);
}

int PropRefChanger::rename(const Item& newItem, const String& newSpacedName, int /*useOld*/) {
    const PropertyItemRef ref(reference_);
    if (ref.isNull()) return -1;
    PropertyItemRef_proxy* proxy = ref.get();
    const PropertyValue value = proxy->property();
    if (value.isNull()) return -1;
    // A value that no longer exists ends the rename quietly: its failed fetch's messages go.
    ExceptionHandler& errors = ExceptionHandler::instance();
    // Messages already on the stack stay; only those added by the failed fetch lie above this
    // mark.
    const int mark = errors.count();
    if (value.get()->ensureLoaded() != 0) {
        errors.removeFrom(mark);
        return -1;
    }
    // The span is read from the reference at this moment. With begin 4 and length 3, the three
    // characters from offset 4 give way to newSpacedName.
    return value.get()->replaceText(proxy->nameBegin(), proxy->nameLength(), newSpacedName, newItem);
}
