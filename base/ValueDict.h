// ValueDict<K,V>: a hash map from a copied key to a copied value, over HashTable, with
// entries ValueAssoc<K,V> and the iterator ValueDictIter<K,V>. The owner supplies the key's
// hash function. Any removal or clearing with a mode above 0 deletes the entry with its key
// and value copies; destruction clears with mode 1.
// K needs copy construction and operator==; V copy construction and assignment.
#pragma once

#include "base/HashTable.h"

template <class K, class V>
struct ValueAssoc {
    K key;
    V value;
};

template <class K, class V>
class ValueDict : public HashTable {
public:
    using HashFunction = uint32_t (*)(const K&);

    explicit ValueDict(HashFunction hashFunction, unsigned n = 2)
        : HashTable(n), hashFunction_(hashFunction) {}
    ValueDict(const ValueDict& other) : HashTable(other), hashFunction_(other.hashFunction_) {
        copyEntries(kDeleteEntriesMode);
    }
    // Releases this dictionary's entries, then copies the other's.
    ValueDict& operator=(const ValueDict& other);
    ~ValueDict() override { clear(kDeleteEntriesMode); }

    // Maps key to a copy of value: a new entry when key is absent, else the stored value
    // is assigned the new one (the stored key stays the first copy).
    void insert(const K& key, const V& value);
    // The stored value of key, or null.
    V* lookup(const K& key) const;
    ValueAssoc<K, V>* entry(const K& key) const {
        return static_cast<ValueAssoc<K, V>*>(entryAt(find(&key)));
    }
    // Removes key's entry with the mode; 1 when it was present.
    int removeKey(const K& key, int mode = kDeleteEntriesMode);

    uint32_t hash(const void* key) const override {
        return hashFunction_(*static_cast<const K*>(key));
    }
    const void* keyOf(const void* e) const override {
        return &static_cast<const ValueAssoc<K, V>*>(e)->key;
    }
    int equal(const void* a, const void* b) const override {
        return *static_cast<const K*>(a) == *static_cast<const K*>(b);
    }
    void* copy(void* e, int /*mode*/) override {
        return new ValueAssoc<K, V>(*static_cast<const ValueAssoc<K, V>*>(e));
    }
    void deleteEntry(void* e, int /*mode*/) override { delete static_cast<ValueAssoc<K, V>*>(e); }

private:
    HashFunction hashFunction_;
};

template <class K, class V>
class ValueDictIter : public HashTableIter {
public:
    explicit ValueDictIter(const ValueDict<K, V>& dictionary) : HashTableIter(dictionary) {}

    ValueAssoc<K, V>* first() { return static_cast<ValueAssoc<K, V>*>(HashTableIter::first()); }
    ValueAssoc<K, V>* next() { return static_cast<ValueAssoc<K, V>*>(HashTableIter::next()); }
    ValueAssoc<K, V>* current() const {
        return static_cast<ValueAssoc<K, V>*>(HashTableIter::current());
    }
};

template <class K, class V>
ValueDict<K, V>& ValueDict<K, V>::operator=(const ValueDict& other) {
    if (this == &other) return *this;
    clear(kDeleteEntriesMode);
    HashTable::operator=(other);
    hashFunction_ = other.hashFunction_;
    copyEntries(kDeleteEntriesMode);
    return *this;
}

template <class K, class V>
void ValueDict<K, V>::insert(const K& key, const V& value) {
    const unsigned slot = find(&key);
    if (auto* present = static_cast<ValueAssoc<K, V>*>(entryAt(slot))) {
        present->value = value;
        return;
    }
    insertAt(slot, new ValueAssoc<K, V>{key, value});
}

template <class K, class V>
V* ValueDict<K, V>::lookup(const K& key) const {
    ValueAssoc<K, V>* found = entry(key);
    return found == nullptr ? nullptr : &found->value;
}

template <class K, class V>
int ValueDict<K, V>::removeKey(const K& key, int mode) {
    const unsigned slot = find(&key);
    if (entryAt(slot) == nullptr) return 0;
    removeAt(slot, mode);
    return 1;
}
