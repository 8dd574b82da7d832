// Bag<K,V>: a hash map from a copied key to a list of pointers to value objects (in
// insertion order, duplicates allowed), over HashTable, with entries BagAssoc<K,V> and the
// iterator BagIter<K,V>. The owner supplies the key's hash function. Removal and clearing
// take a mode: 0 only empties the slot, 1 deletes the entry and its list links, 2 also
// deletes the value objects in the list. Destruction clears with mode 1.
#pragma once

#include "base/HashTable.h"
#include "base/SList.h"

template <class K, class V>
struct BagAssoc {
    K key;
    SList<V> values;
};

template <class K, class V>
class Bag : public HashTable {
public:
    using HashFunction = uint32_t (*)(const K&);

    explicit Bag(HashFunction hashFunction, unsigned n = 2)
        : HashTable(n), hashFunction_(hashFunction) {}
    // Copies every entry: keys copied, new lists with the same value pointers.
    Bag(const Bag& other) : HashTable(other), hashFunction_(other.hashFunction_) {
        copyEntries(kDeleteEntriesMode);
    }
    Bag& operator=(const Bag& other);
    ~Bag() override { clear(kDeleteEntriesMode); }

    // Appends value to key's list, making the entry when key is absent.
    void insert(const K& key, V* value);
    // Removes the first link holding value from key's list: -1 when key is absent, 1 when
    // the list still has links, 0 when it became empty (then key's entry is removed).
    int remove(const K& key, V* value);
    // Key's list, or null.
    SList<V>* lookup(const K& key) const;
    BagAssoc<K, V>* entry(const K& key) const {
        return static_cast<BagAssoc<K, V>*>(entryAt(find(&key)));
    }
    // Removes key's entry with the mode; 1 when it was present.
    int removeKey(const K& key, int mode = kDeleteEntriesMode);

    uint32_t hash(const void* key) const override {
        return hashFunction_(*static_cast<const K*>(key));
    }
    const void* keyOf(const void* e) const override {
        return &static_cast<const BagAssoc<K, V>*>(e)->key;
    }
    int equal(const void* a, const void* b) const override {
        return *static_cast<const K*>(a) == *static_cast<const K*>(b);
    }
    void* copy(void* e, int /*mode*/) override {
        return new BagAssoc<K, V>(*static_cast<const BagAssoc<K, V>*>(e));
    }
    void deleteEntry(void* e, int mode) override;

private:
    HashFunction hashFunction_;
};

template <class K, class V>
class BagIter : public HashTableIter {
public:
    explicit BagIter(const Bag<K, V>& bag) : HashTableIter(bag) {}

    BagAssoc<K, V>* first() { return static_cast<BagAssoc<K, V>*>(HashTableIter::first()); }
    BagAssoc<K, V>* next() { return static_cast<BagAssoc<K, V>*>(HashTableIter::next()); }
    BagAssoc<K, V>* current() const {
        return static_cast<BagAssoc<K, V>*>(HashTableIter::current());
    }
};

template <class K, class V>
Bag<K, V>& Bag<K, V>::operator=(const Bag& other) {
    if (this == &other) return *this;
    clear(kDeleteEntriesMode);
    HashTable::operator=(other);
    hashFunction_ = other.hashFunction_;
    copyEntries(kDeleteEntriesMode);
    return *this;
}

template <class K, class V>
void Bag<K, V>::insert(const K& key, V* value) {
    const unsigned slot = find(&key);
    auto* present = static_cast<BagAssoc<K, V>*>(entryAt(slot));
    if (present == nullptr) {
        present = new BagAssoc<K, V>{key, SList<V>()};
        present->values.append(value);
        insertAt(slot, present);
        return;
    }
    present->values.append(value);
}

template <class K, class V>
int Bag<K, V>::remove(const K& key, V* value) {
    BagAssoc<K, V>* present = entry(key);
    if (present == nullptr) return -1;
    present->values.remove(value);
    if (!present->values.isEmpty()) return 1;
    return removeKey(key, kDeleteValuesMode) ? 0 : -1;
}

template <class K, class V>
SList<V>* Bag<K, V>::lookup(const K& key) const {
    BagAssoc<K, V>* found = entry(key);
    return found == nullptr ? nullptr : &found->values;
}

template <class K, class V>
int Bag<K, V>::removeKey(const K& key, int mode) {
    const unsigned slot = find(&key);
    if (entryAt(slot) == nullptr) return 0;
    removeAt(slot, mode);
    return 1;
}

template <class K, class V>
void Bag<K, V>::deleteEntry(void* e, int mode) {
    auto* assoc = static_cast<BagAssoc<K, V>*>(e);
    if (mode >= kDeleteValuesMode) assoc->values.clearAndDestroy();
    delete assoc;
}
