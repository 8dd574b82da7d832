// Dictionary<K,V>: a hash map from a copied key to a pointer to a value object that lives
// elsewhere, over HashTable, with entries Assoc<K,V> and the iterator DictIter<K,V>. The
// owner supplies the key's hash function. Removal and clearing take a mode: 0 only empties
// the slot, 1 also deletes the entry (and its key copy), 2 also deletes the value object.
// Destruction clears with mode 1, so value objects are never deleted by the destructor.
// K needs copy construction and operator==; the hash function must agree with operator==.
#pragma once

#include "base/HashTable.h"

template <class K, class V>
struct Assoc {
    K key;
    V* value;
};

template <class K, class V>
class Dictionary : public HashTable {
public:
    using HashFunction = uint32_t (*)(const K&);

    // An empty dictionary sized for n entries.
    explicit Dictionary(HashFunction hashFunction, unsigned n = 2)
        : HashTable(n), hashFunction_(hashFunction) {}
    // Copies every entry: keys copied, values shared.
    Dictionary(const Dictionary& other) : HashTable(other), hashFunction_(other.hashFunction_) {
        copyEntries(kDeleteEntriesMode);
    }
    // Releases this dictionary's entries (mode 1), then copies the other's as above.
    Dictionary& operator=(const Dictionary& other);
    ~Dictionary() override { clear(kDeleteEntriesMode); }

    // Maps key to value: a new entry when key is absent, else the entry's value pointer is
    // replaced (the old value object is neither deleted nor returned).
    void insert(const K& key, V* value);
    // The value mapped to key, or null.
    V* lookup(const K& key) const;
    // The entry holding key, or null.
    Assoc<K, V>* entry(const K& key) const {
        return static_cast<Assoc<K, V>*>(entryAt(find(&key)));
    }
    // Removes key's entry with the mode; 1 when it was present.
    int removeKey(const K& key, int mode = kDeleteEntriesMode);

    uint32_t hash(const void* key) const override {
        return hashFunction_(*static_cast<const K*>(key));
    }
    const void* keyOf(const void* e) const override {
        return &static_cast<const Assoc<K, V>*>(e)->key;
    }
    int equal(const void* a, const void* b) const override {
        return *static_cast<const K*>(a) == *static_cast<const K*>(b);
    }
    void* copy(void* e, int /*mode*/) override {
        return new Assoc<K, V>(*static_cast<const Assoc<K, V>*>(e));
    }
    void deleteEntry(void* e, int mode) override;

private:
    HashFunction hashFunction_;
};

template <class K, class V>
class DictIter : public HashTableIter {
public:
    explicit DictIter(const Dictionary<K, V>& dictionary) : HashTableIter(dictionary) {}

    Assoc<K, V>* first() { return static_cast<Assoc<K, V>*>(HashTableIter::first()); }
    Assoc<K, V>* next() { return static_cast<Assoc<K, V>*>(HashTableIter::next()); }
    Assoc<K, V>* current() const { return static_cast<Assoc<K, V>*>(HashTableIter::current()); }
};

template <class K, class V>
Dictionary<K, V>& Dictionary<K, V>::operator=(const Dictionary& other) {
    if (this == &other) return *this;
    clear(kDeleteEntriesMode);
    HashTable::operator=(other);
    hashFunction_ = other.hashFunction_;
    copyEntries(kDeleteEntriesMode);
    return *this;
}

template <class K, class V>
void Dictionary<K, V>::insert(const K& key, V* value) {
    const unsigned slot = find(&key);
    if (auto* present = static_cast<Assoc<K, V>*>(entryAt(slot))) {
        present->value = value;
        return;
    }
    insertAt(slot, new Assoc<K, V>{key, value});
}

template <class K, class V>
V* Dictionary<K, V>::lookup(const K& key) const {
    const Assoc<K, V>* found = entry(key);
    return found == nullptr ? nullptr : found->value;
}

template <class K, class V>
int Dictionary<K, V>::removeKey(const K& key, int mode) {
    const unsigned slot = find(&key);
    if (entryAt(slot) == nullptr) return 0;
    removeAt(slot, mode);
    return 1;
}

template <class K, class V>
void Dictionary<K, V>::deleteEntry(void* e, int mode) {
    auto* assoc = static_cast<Assoc<K, V>*>(e);
    if (mode >= kDeleteValuesMode) delete assoc->value;
    delete assoc;
}
