// GenericIdentSet: the identity hash of its entries.
#include "base/GenericIdentSet.h"

uint32_t GenericIdentSet::hash(const void* key) const { return hashPointer(key); }
