// VBaseTbl: identity set of handled virtual bases that never deletes its entries.
#include "orb/VBaseTbl.h"

VBaseTbl::~VBaseTbl() = default;

void VBaseTbl::deleteEntry(void*, int) {}

bool VBaseTbl::contains(const void* base) const {
    return entryAt(find(base)) != nullptr;
}

bool VBaseTbl::insert(const void* base) {
    unsigned slot = find(base);
    if (entryAt(slot) != nullptr) return false;
    insertAt(slot, const_cast<void*>(base));
    return true;
}
