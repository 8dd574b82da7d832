// GenericIdentSet: a HashTable of object pointers compared by identity: the entry is its own
// key, hashed by the pointer hash and compared as a full address. Deleting an entry is left
// to the typed sets built on it (IdentSet<T>); the set itself never copies or deletes the
// objects, and its destructor frees the slot array only.
#pragma once

#include "base/HashTable.h"

class GenericIdentSet : public HashTable {
public:
    explicit GenericIdentSet(unsigned n = 2) : HashTable(n) {}

    uint32_t hash(const void* key) const override;
    const void* keyOf(const void* entry) const override { return entry; }
    int equal(const void* a, const void* b) const override { return a == b; }
    void* copy(void* entry, int /*mode*/) override { return entry; }
};
