// The name-change target of component item references. See repository/corporate/CompRefChanger.h.
#include "repository/corporate/CompRefChanger.h"

#include "base/String.h"
#include "repository/diagram/CompItemRef_proxy.h"
#include "repository/diagram/CompLabel_proxy.h"
#include "repository/diagram/Diagram_proxy.h"
#include "repository/core/HandleAccess.h"
#include "repository/corporate/CompItemRefCalls.h"
#include "repository/corporate/CompLabelCalls.h"
#include "repository/files/Item_proxy.h"

namespace {

constexpr char kCompReferring[] = " referring ";
// How a missing item is named in the description, as messages name a null object.
constexpr char kMissing[] = "?";

}  // namespace

CompRefChanger::CompRefChanger(const OBID& compItemRef) : compItemRef_(compItemRef) {}

CompRefChanger::~CompRefChanger() = default;

// Every operation starts here and so sees the reference's present state. A null handle and a
// deleted row give the same answer, which leaves callers one case to test.
CompItemRef CompRefChanger::reference() const {
    const CompItemRef ref(compItemRef_);
    // A reference whose row is gone is deleted once fetched.
    if (ref.isNull() || ref.get()->fetched() == ORB_proxy::kDeleted) return CompItemRef();
    return ref;
}

RepositoryObject CompRefChanger::source() {
    return objectHandle(reference().get());
}

String CompRefChanger::description() {
    const CompItemRef ref = reference();
    if (ref.isNull()) return String();
    const Item item = ref.get()->item();
    return ref.get()->fullName() + kCompReferring + (item.isNull() ? String(kMissing) : item.get()->fullName());
}

RepositoryObject CompRefChanger::lockTarget() {
    const CompItemRef ref = reference();
    return ref.isNull() ? RepositoryObject() : objectHandle(ref.get()->diagram().get());
}

Item CompRefChanger::referencedItem() {
    const CompItemRef ref = reference();
    return ref.isNull() ? Item() : ref.get()->item();
}

// The change is made in the reference itself and no new one takes its place, so the target is the
// source.
RepositoryObject CompRefChanger::target() {
    return source();
}

int CompRefChanger::retarget(const Item& newItem) {
    const CompItemRef ref = reference();
    CompItemRefCalls* binding = callsOf<CompItemRefCalls>(ref);
    // This test must precede the use of ref below, as there is no separate test for a missing
    // reference.
    if (binding == nullptr) return -1;
    return binding->rebind(newItem, ref.get()->nameBegin(), ref.get()->nameLength());
}

int CompRefChanger::rename(const Item& newItem, const String& newSpacedName, int) {
    const CompItemRef ref = reference();
    if (ref.isNull()) return -1;
    CompLabelCalls* label = callsOf<CompLabelCalls>(ref.get()->label());
    if (label == nullptr) return -1;
    // The label rebinds the reference itself, so no retarget() may follow. In "alpha beta" with
    // begin 6 and length 4, the new name "gamma" gives "alpha gamma": the reference keeps 6, its
    // length becomes 5, and references behind it move by 1.
    return label->replaceText(ref.get()->nameBegin(), ref.get()->nameLength(), newSpacedName, newItem);
}
