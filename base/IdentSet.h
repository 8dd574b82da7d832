// IdentSet<T>: a set of T* compared by address, over GenericIdentSet, with IdentSetIter<T>.
// The set never copies its elements. Its destructor deletes none of them; removing or
// clearing with a mode above 0 deletes the elements concerned (through T's destructor).
#pragma once

#include "base/GenericIdentSet.h"

template <class T>
class IdentSet : public GenericIdentSet {
public:
    explicit IdentSet(unsigned n = 2) : GenericIdentSet(n) {}

    void deleteEntry(void* entry, int /*mode*/) override { delete static_cast<T*>(entry); }

    // Adds p unless it is present (or null): 1 when added, 0 otherwise.
    int insert(T* p);
    bool contains(const T* p) const { return entryAt(find(p)) != nullptr; }
    // Takes p out of the set (deleting it when mode > 0); 1 when it was present.
    int remove(T* p, int mode = 0);
};

template <class T>
class IdentSetIter : public HashTableIter {
public:
    explicit IdentSetIter(const IdentSet<T>& set) : HashTableIter(set) {}

    T* first() { return static_cast<T*>(HashTableIter::first()); }
    T* next() { return static_cast<T*>(HashTableIter::next()); }
    T* current() const { return static_cast<T*>(HashTableIter::current()); }
};

template <class T>
int IdentSet<T>::insert(T* p) {
    if (p == nullptr) return 0;
    const unsigned slot = find(static_cast<void*>(p));
    if (entryAt(slot) != nullptr) return 0;
    insertAt(slot, p);
    return 1;
}

template <class T>
int IdentSet<T>::remove(T* p, int mode) {
    const unsigned slot = find(static_cast<void*>(p));
    if (entryAt(slot) == nullptr) return 0;
    removeAt(slot, mode);
    return 1;
}
