// VBaseTbl: the virtual base classes whose part was already written to or read from one
// packed object image, so that a class reached twice through virtual inheritance is packed
// and unpacked once.
//
// A set of pointers compared by identity (what they point to, typically a class's type
// record, is the caller's choice), made with room for 16. The set never frees what its
// entries point to.
#pragma once

#include "base/GenericIdentSet.h"

class VBaseTbl : public GenericIdentSet {
public:
    // Room for this many entries before the table grows.
    static constexpr unsigned kInitialSize = 16;

    VBaseTbl() : GenericIdentSet(kInitialSize) {}
    ~VBaseTbl() override;

    // Entries are not owned: deleting one does nothing.
    void deleteEntry(void* entry, int mode) override;

    // True when base is in the set.
    bool contains(const void* base) const;
    // Adds base; true when it was not yet in the set (the caller then handles its part).
    bool insert(const void* base);
};
