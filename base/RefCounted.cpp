// RefCounted: the out-of-line virtual members (so the class has one home for its virtual
// table) and the release that ends an object's life.
#include "base/RefCounted.h"

RefCounted::~RefCounted() = default;

void RefCounted::lastReferenceGone() {}

void RefCounted::release() {
    if (--count_ != 0) return;
    lastReferenceGone();
    delete this;
}
