// ValueSet<T>: a hash set of heap copies of T values, over HashTable, with the iterator
// ValueSetIter<T>. The owner supplies the hash function. Removal and clearing with a mode
// above 0 delete the copies concerned; destruction clears with mode 1.
// T needs copy construction and operator==; the hash function must agree with operator==.
#pragma once

#include "base/HashTable.h"

template <class T>
class ValueSet : public HashTable {
public:
    using HashFunction = uint32_t (*)(const T&);

    explicit ValueSet(HashFunction hashFunction, unsigned n = 2)
        : HashTable(n), hashFunction_(hashFunction) {}
    ValueSet(const ValueSet& other) : HashTable(other), hashFunction_(other.hashFunction_) {
        copyEntries(kDeleteEntriesMode);
    }
    ValueSet& operator=(const ValueSet& other);
    ~ValueSet() override { clear(kDeleteEntriesMode); }

    // Adds a copy of value unless an equal one is present: 1 when added, 0 otherwise.
    int insert(const T& value);
    bool contains(const T& value) const { return entryAt(find(&value)) != nullptr; }
    // The stored copy equal to value, or null.
    T* lookup(const T& value) const { return static_cast<T*>(entryAt(find(&value))); }
    // Removes the copy equal to value with the mode; 1 when it was present.
    int remove(const T& value, int mode = kDeleteEntriesMode);

    uint32_t hash(const void* key) const override {
        return hashFunction_(*static_cast<const T*>(key));
    }
    const void* keyOf(const void* e) const override { return e; }
    int equal(const void* a, const void* b) const override {
        return *static_cast<const T*>(a) == *static_cast<const T*>(b);
    }
    void* copy(void* e, int /*mode*/) override { return new T(*static_cast<const T*>(e)); }
    void deleteEntry(void* e, int /*mode*/) override { delete static_cast<T*>(e); }

private:
    HashFunction hashFunction_;
};

template <class T>
class ValueSetIter : public HashTableIter {
public:
    explicit ValueSetIter(const ValueSet<T>& set) : HashTableIter(set) {}

    T* first() { return static_cast<T*>(HashTableIter::first()); }
    T* next() { return static_cast<T*>(HashTableIter::next()); }
    T* current() const { return static_cast<T*>(HashTableIter::current()); }
};

template <class T>
ValueSet<T>& ValueSet<T>::operator=(const ValueSet& other) {
    if (this == &other) return *this;
    clear(kDeleteEntriesMode);
    HashTable::operator=(other);
    hashFunction_ = other.hashFunction_;
    copyEntries(kDeleteEntriesMode);
    return *this;
}

template <class T>
int ValueSet<T>::insert(const T& value) {
    const unsigned slot = find(&value);
    if (entryAt(slot) != nullptr) return 0;
    insertAt(slot, new T(value));
    return 1;
}

template <class T>
int ValueSet<T>::remove(const T& value, int mode) {
    const unsigned slot = find(&value);
    if (entryAt(slot) == nullptr) return 0;
    removeAt(slot, mode);
    return 1;
}
