// The safe points of a conversion run. See convert/SafePoint.h.
#include "convert/SafePoint.h"

namespace {

SafePointAction installed = nullptr;

}  // namespace

SafePointAction setSafePointAction(SafePointAction action) {
    const SafePointAction former = installed;
    installed = action;
    return former;
}

void safePoint() {
    if (installed != nullptr) installed();
}
