// HashTable: the open-addressing table under every keyed collection of the system
// (Dictionary, ValueDict, Bag, ValueSet, the identity sets, the configuration table, the
// directory cache). Entries are untyped pointers; hashing, key extraction, key equality,
// entry copying and entry deletion are virtual. The slot count is a power of two, at least
// twice the entry count; a key's home slot comes from Fibonacci hashing, collisions probe
// downwards, and removal shifts entries back so that no tombstones are needed.
// HashTableIter walks the entries in slot order. The standard hash functions are here too.
#pragma once

#include <cstdint>

class String;

// The removal and clearing modes of the keyed tables: 0 only empties the slot, from
// kDeleteEntriesMode on the entry is deleted, from kDeleteValuesMode on the value objects
// of a Dictionary or Bag too.
const int kDeleteEntriesMode = 1;
const int kDeleteValuesMode = 2;

class HashTable {
public:
    // A table sized for n entries: the smallest power of two of at least 2n slots (n = 0
    // counts as 2), all empty.
    explicit HashTable(unsigned n);
    // Copies the slot array: the entries are shared until copyEntries replaces them.
    HashTable(const HashTable& other);
    HashTable& operator=(const HashTable& other);
    // Frees the slot array only, never the entries.
    virtual ~HashTable();

    // The hash value of a key.
    virtual uint32_t hash(const void* key) const = 0;
    // The key of an entry.
    virtual const void* keyOf(const void* entry) const = 0;
    // Non-zero when the two keys are equal.
    virtual int equal(const void* a, const void* b) const = 0;
    // The entry to store for entry, when a table copies or adds with a non-zero mode.
    virtual void* copy(void* entry, int mode) = 0;
    // Releases an entry; called only with a mode greater than 0.
    virtual void deleteEntry(void* entry, int mode) = 0;

    // The slot holding an entry whose key equals key, or the empty slot where it would go.
    unsigned find(const void* key) const;
    // The entry in a slot (null when the slot is empty).
    void* entryAt(unsigned slot) const { return slots_[slot]; }
    // Stores entry in the empty slot that find gave; doubles the table when it is then
    // more than half full.
    void insertAt(unsigned slot, void* entry);
    // Stores entry (copy(entry, mode) when mode is non-zero) unless an entry with an equal
    // key is present; 1 when stored, 0 when not.
    int add(void* entry, int mode);
    // Adds every entry of other.
    void addAll(const HashTable& other, int mode);
    // Takes the entry out of slot; later entries of the probe chain move back so that
    // look-ups still find them. Then, when mode > 0, deletes the entry.
    void removeAt(unsigned slot, int mode);
    // Restarts with 4 empty slots, deleting every former entry when mode > 0.
    void clear(int mode);
    // Removes every entry whose key other holds; with other == this, clears.
    void removeAll(const HashTable& other, int mode);
    // Replaces every entry by copy(entry, mode), when mode is non-zero.
    void copyEntries(int mode);
    // Re-sizes for n entries when n > count (re-inserting every entry if the slot count
    // changes).
    void resize(unsigned n);

    // True for the same table, or for equal counts where every key of other is found here.
    bool operator==(const HashTable& other) const;

    unsigned count() const { return count_; }
    unsigned slotCount() const { return mask_ + 1; }

private:
    friend class HashTableIter;

    // Sets bits_ and mask_ for n entries.
    void computeSize(unsigned n);
    // The home slot of a hash value.
    unsigned slotOf(uint32_t h) const;
    // Places an entry whose key is known to be absent (used when re-inserting).
    void place(void* entry);
    // Replaces the slot array by an empty one for the current size.
    void allocateSlots();

    uint32_t count_;
    uint32_t bits_;
    uint32_t mask_;
    void** slots_;
};

// Walks a table's occupied slots in ascending slot order. Adding or removing entries during
// a walk moves entries between slots, so owners do not change a table while walking it.
class HashTableIter {
public:
    // Stands on the first occupied slot.
    explicit HashTableIter(const HashTable& table);
    HashTableIter(const HashTableIter& other) = default;
    HashTableIter& operator=(const HashTableIter& other) = default;

    // The entry of the first occupied slot, or null (then past the end).
    void* first();
    // The entry of the next occupied slot, or null at the end; past the end it stays there.
    void* next();
    // The entry at the current position, or null past the end.
    void* current() const;

private:
    // From slot `from` upwards, the first occupied slot, or -1.
    int32_t occupiedFrom(int64_t from) const;

    const HashTable* table_;
    int32_t index_;  // -1 past the end
};

// Standard hash functions of the keyed tables.
// An unsigned long key is its own hash (folded to 32 bits).
uint32_t hashUnsignedLong(const unsigned long& key);
// The pointer hash: the address divided by 4 (as a signed number, rounding towards zero),
// folded from 64 to 32 bits; a pointer value of 1000 gives 250. Only equality of the full
// pointers decides identity.
uint32_t hashPointer(const void* p);
// The pointer hash for tables keyed by void*.
uint32_t hashPointerKey(void* const& key);
// String::hash of the key.
uint32_t hashString(const String& key);
