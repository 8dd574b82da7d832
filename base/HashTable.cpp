// HashTable: sizing, Fibonacci slot selection, downward linear probing, growth by doubling
// and backward-shift removal; the slot-order iterator; the standard hash functions.
#include "base/HashTable.h"

#include <cstring>
#include <new>

#include "base/String.h"

namespace {

// 2^32 divided by the golden ratio: multiplying by it spreads sequential hash values.
const uint32_t kFibonacciMultiplier = 2654435769u;
// The slot count a cleared table restarts with.
const unsigned kClearedSize = 2;  // entries, giving 4 slots
// computeSize counts a request for 0 entries as this many.
const unsigned kMinimumEntries = 2;
// The largest slot-count exponent a table may reach.
const uint32_t kMaxBits = 31;
// The divisor of the pointer hash.
const intptr_t kPointerHashDivisor = 4;
const unsigned kWordBits = 32;

unsigned significantBits(unsigned n) {
    unsigned bits = 0;
    while (n != 0) {
        ++bits;
        n >>= 1;
    }
    return bits;
}

// The slot below i, wrapping from 0 to mask.
unsigned below(unsigned i, uint32_t mask) { return (i - 1) & mask; }

// True when home slot h lies cyclically in the downward probe path from i (exclusive) to j
// (inclusive) read upwards, i.e. the entry at j stays reachable after slot i is emptied.
bool staysInPlace(unsigned h, unsigned i, unsigned j) {
    if (j < i) return j <= h && h < i;
    return h < i || j <= h;
}

}  // namespace

HashTable::HashTable(unsigned n) : count_(0), bits_(0), mask_(0), slots_(nullptr) {
    computeSize(n);
    allocateSlots();
}

HashTable::HashTable(const HashTable& other)
    : count_(other.count_), bits_(other.bits_), mask_(other.mask_),
      slots_(new void*[other.mask_ + 1]) {
    std::memcpy(slots_, other.slots_, (mask_ + 1) * sizeof(void*));
}

HashTable& HashTable::operator=(const HashTable& other) {
    if (this == &other) return *this;
    void** copied = new void*[other.mask_ + 1];
    std::memcpy(copied, other.slots_, (other.mask_ + 1) * sizeof(void*));
    delete[] slots_;
    slots_ = copied;
    count_ = other.count_;
    bits_ = other.bits_;
    mask_ = other.mask_;
    return *this;
}

HashTable::~HashTable() { delete[] slots_; }

void HashTable::computeSize(unsigned n) {
    if (n == 0) n = kMinimumEntries;
    unsigned bits = significantBits(n);
    if ((n & (n - 1)) != 0) ++bits;
    if (bits > kMaxBits) throw std::bad_alloc();
    bits_ = bits;
    mask_ = (uint32_t(1) << bits) - 1;
}

void HashTable::allocateSlots() {
    void** fresh = new void*[mask_ + 1]();
    delete[] slots_;
    slots_ = fresh;
}

unsigned HashTable::slotOf(uint32_t h) const {
    return ((h * kFibonacciMultiplier) >> (kWordBits - bits_)) & mask_;
}

unsigned HashTable::find(const void* key) const {
    unsigned i = slotOf(hash(key));
    while (slots_[i] != nullptr && !equal(keyOf(slots_[i]), key)) i = below(i, mask_);
    return i;
}

void HashTable::place(void* entry) {
    unsigned i = slotOf(hash(keyOf(entry)));
    while (slots_[i] != nullptr) i = below(i, mask_);
    slots_[i] = entry;
}

void HashTable::insertAt(unsigned slot, void* entry) {
    slots_[slot] = entry;
    ++count_;
    if (count_ > slotCount() / 2) resize(slotCount());
}

int HashTable::add(void* entry, int mode) {
    const unsigned slot = find(keyOf(entry));
    if (slots_[slot] != nullptr) return 0;
    insertAt(slot, mode != 0 ? copy(entry, mode) : entry);
    return 1;
}

void HashTable::addAll(const HashTable& other, int mode) {
    if (&other == this) return;
    HashTableIter walk(other);
    for (void* entry = walk.first(); entry != nullptr; entry = walk.next()) add(entry, mode);
}

void HashTable::removeAt(unsigned slot, int mode) {
    void* removed = slots_[slot];
    if (removed == nullptr) return;
    unsigned i = slot;
    slots_[i] = nullptr;
    for (unsigned j = below(i, mask_); slots_[j] != nullptr; j = below(j, mask_)) {
        const unsigned home = slotOf(hash(keyOf(slots_[j])));
        if (staysInPlace(home, i, j)) continue;
        slots_[i] = slots_[j];
        slots_[j] = nullptr;
        i = j;
    }
    --count_;
    // The table is consistent before the entry is released, so a destructor that looks
    // at the table (or removes itself from it) finds it already without the entry.
    if (mode > 0) deleteEntry(removed, mode);
}

void HashTable::clear(int mode) {
    void** old = slots_;
    const uint32_t oldMask = mask_;
    slots_ = nullptr;
    count_ = 0;
    computeSize(kClearedSize);
    allocateSlots();
    // As in removeAt: the entries are released only once the table no longer holds them.
    for (uint32_t i = 0; i <= oldMask; ++i) {
        if (old[i] != nullptr && mode > 0) deleteEntry(old[i], mode);
    }
    delete[] old;
}

void HashTable::removeAll(const HashTable& other, int mode) {
    if (&other == this) {
        clear(mode);
        return;
    }
    HashTableIter walk(other);
    for (void* entry = walk.first(); entry != nullptr; entry = walk.next()) {
        const unsigned slot = find(other.keyOf(entry));
        if (slots_[slot] != nullptr) removeAt(slot, mode);
    }
}

void HashTable::copyEntries(int mode) {
    if (mode == 0) return;
    for (uint32_t i = 0; i <= mask_; ++i) {
        if (slots_[i] != nullptr) slots_[i] = copy(slots_[i], mode);
    }
}

void HashTable::resize(unsigned n) {
    if (n <= count_) return;
    const uint32_t oldMask = mask_;
    computeSize(n);
    if (mask_ == oldMask) return;
    void** old = slots_;
    slots_ = new void*[mask_ + 1]();
    for (uint32_t i = 0; i <= oldMask; ++i) {
        if (old[i] != nullptr) place(old[i]);
    }
    delete[] old;
}

bool HashTable::operator==(const HashTable& other) const {
    if (&other == this) return true;
    if (count_ != other.count_) return false;
    HashTableIter walk(other);
    for (void* entry = walk.first(); entry != nullptr; entry = walk.next()) {
        if (slots_[find(other.keyOf(entry))] == nullptr) return false;
    }
    return true;
}

HashTableIter::HashTableIter(const HashTable& table) : table_(&table), index_(occupiedFrom(0)) {}

int32_t HashTableIter::occupiedFrom(int64_t from) const {
    for (int64_t i = from; i <= int64_t(table_->mask_); ++i) {
        if (table_->slots_[i] != nullptr) return int32_t(i);
    }
    return -1;
}

void* HashTableIter::first() {
    index_ = occupiedFrom(0);
    return current();
}

void* HashTableIter::next() {
    if (index_ < 0) return nullptr;
    index_ = occupiedFrom(int64_t(index_) + 1);
    return current();
}

void* HashTableIter::current() const {
    return index_ < 0 ? nullptr : table_->slots_[index_];
}

uint32_t hashUnsignedLong(const unsigned long& key) {
    return uint32_t(key ^ (uint64_t(key) >> kWordBits));
}

uint32_t hashPointer(const void* p) {
    const intptr_t quarter = reinterpret_cast<intptr_t>(p) / kPointerHashDivisor;
    return uint32_t(uint64_t(quarter) ^ (uint64_t(quarter) >> kWordBits));
}

uint32_t hashPointerKey(void* const& key) { return hashPointer(key); }

uint32_t hashString(const String& key) { return key.hash(); }
