// Tests of HashTable and HashTableIter through a small table of heap integers whose hash is
// chosen per test (colliding hashes exercise probing and backward-shift removal), and of
// the standard hash functions.
#include "base/HashTable.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <set>
#include <unordered_set>
#include <vector>

// The file's names apart from those of the other files compiled in one unit with it.
namespace hash_table_test {

namespace {

using IntHash = uint32_t (*)(int);

uint32_t identityHash(int k) { return uint32_t(k); }
// The low three bits decide, so the keys 0 to 63 share eight hashes: 1, 9 and 17 all give 1.
uint32_t eightBuckets(int k) { return uint32_t(k) & 7u; }
uint32_t oneBucket(int) { return 42; }

// Entries are heap ints; the entry is its own key.
class IntTable : public HashTable {
public:
    explicit IntTable(unsigned n, IntHash h = &identityHash) : HashTable(n), hashOf_(h) {}
    // A copy takes over the hash function and the counters too, and at first holds the same entry
    // pointers as its source.
    IntTable(const IntTable& other) = default;
    // Clearing has to happen here, while the overrides of this class are still in force; in the
    // base destructor a virtual call no longer reaches them. Every int still held is released with
    // delete, so a table must not hold a stack address or an int shared with another table by now.
    ~IntTable() override { clear(kDeleteEntriesMode); }

    uint32_t hash(const void* key) const override { return hashOf_(*static_cast<const int*>(key)); }
    const void* keyOf(const void* entry) const override { return entry; }
    int equal(const void* a, const void* b) const override {
        return *static_cast<const int*>(a) == *static_cast<const int*>(b);
    }
    // The mode is ignored. The new int belongs to the table that stores it, which releases it
    // through deleteEntry.
    void* copy(void* entry, int) override {
        ++copies;
        return new int(*static_cast<int*>(entry));
    }
    void deleteEntry(void* entry, int) override {
        ++deletions;
        // The table no longer holds the entry when it is released.
        stillHeldWhenDeleted += entryAt(find(entry)) == entry;
        delete static_cast<int*>(entry);
    }

    // For an absent key find gives a slot whose entry is null, which insert then uses as the place
    // to store.
    bool contains(int k) const { return entryAt(find(&k)) != nullptr; }
    bool insert(int k) {
        const unsigned slot = find(&k);
        if (entryAt(slot) != nullptr) return false;
        // The slot comes from the find above and is good only as long as the table is unchanged in
        // between. The int is allocated after the duplicate check, so a refused key leaks nothing.
        insertAt(slot, new int(k));
        return true;
    }
    bool erase(int k) {
        const unsigned slot = find(&k);
        if (entryAt(slot) == nullptr) return false;
        removeAt(slot, kDeleteEntriesMode);
        return true;
    }
    // A multiset keeps repeats, so an entry stored or visited twice shows up as a difference.
    std::multiset<int> entries() const {
        std::multiset<int> out;
        HashTableIter it(*this);
        for (void* e = it.first(); e != nullptr; e = it.next()) out.insert(*static_cast<int*>(e));
        return out;
    }

    int copies = 0;
    int deletions = 0;
    int stillHeldWhenDeleted = 0;

private:
    IntHash hashOf_;
};

struct SizeCase {
    unsigned entries;
    unsigned slots;
};

class HashTableSize : public ::testing::TestWithParam<SizeCase> {};

TEST_P(HashTableSize, SlotCountIsTheSmallestPowerOfTwoOfAtLeastTwiceTheEntries) {
    IntTable table(GetParam().entries);
    EXPECT_EQ(table.slotCount(), GetParam().slots);
    EXPECT_EQ(table.count(), 0u);
}

// Three entries need 6 slots and get 8, five need 10 and get 16, while 1024 need exactly 2048.
// Zero entries is the special case: it gives 4 slots, more than one entry does.
INSTANTIATE_TEST_SUITE_P(Sizes, HashTableSize,
                         ::testing::Values(SizeCase{0, 4}, SizeCase{1, 2}, SizeCase{2, 4},
                                           SizeCase{3, 8}, SizeCase{4, 8}, SizeCase{5, 16},
                                           SizeCase{1000, 2048}, SizeCase{1024, 2048}));

TEST(HashTable, DoublesWhenMoreThanHalfFull) {
    IntTable table(0);
    std::vector<unsigned> slots;
    for (int k = 1; k <= 5; ++k) {
        table.insert(k);
        slots.push_back(table.slotCount());
    }
    // The third entry would make 6 of 4 and doubles the table; the fourth fills exactly half of 8
    // and does not; the fifth makes 10 of 8 and doubles it again.
    EXPECT_EQ(slots, (std::vector<unsigned>{4, 4, 8, 8, 16}));
    for (int k = 1; k <= 5; ++k) EXPECT_TRUE(table.contains(k));
}

TEST(HashTable, AddOfAPresentKeyStoresNothing) {
    IntTable table(4);
    int* first = new int(7);
    // Mode 0 stores the pointer itself, so the table now owns this int and its destructor deletes
    // it.
    EXPECT_EQ(table.add(first, 0), 1);
    int duplicate = 7;
    EXPECT_EQ(table.add(&duplicate, 0), 0);
    EXPECT_EQ(table.count(), 1u);
    EXPECT_EQ(table.entryAt(table.find(&duplicate)), first);
    int fresh = 8;
    // The int is on the stack, so storing its address would make the destructor delete it.
    EXPECT_EQ(table.add(&fresh, 1), 1);  // a non-zero mode stores a copy
    EXPECT_EQ(table.copies, 1);
    EXPECT_NE(table.entryAt(table.find(&fresh)), &fresh);
}

TEST(HashTable, RemovingTheFirstOfCollidingKeysKeepsTheOthersFindable) {
    // Room for 8 entries means 16 slots, so five inserts cause no growth that would rearrange the
    // run of colliding keys.
    IntTable table(8, &oneBucket);
    for (int k : {1, 2, 3, 4, 5}) table.insert(k);
    EXPECT_TRUE(table.erase(1));
    for (int k : {2, 3, 4, 5}) EXPECT_TRUE(table.contains(k)) << k;
    EXPECT_FALSE(table.contains(1));
    EXPECT_EQ(table.count(), 4u);
    EXPECT_EQ(table.stillHeldWhenDeleted, 0);
}

// Random inserts and removals over a small key range with colliding hashes, checked after
// every step against std::unordered_set: a wrong backward shift loses or duplicates keys.
void runAgainstReference(IntHash hash, unsigned seed) {
    std::mt19937 random(seed);
    std::uniform_int_distribution<int> keyOf(0, 63);
    // A key drawn at random ends up present with probability 0.55, so the table hovers around 35
    // of the 64 keys and sees many removals from long runs.
    std::bernoulli_distribution inserting(0.55);
    IntTable table(0, hash);
    std::unordered_set<int> reference;
    for (int step = 0; step < 4000; ++step) {
        const int k = keyOf(random);
        if (inserting(random)) {
            ASSERT_EQ(table.insert(k), reference.insert(k).second) << "step " << step;
        } else {
            ASSERT_EQ(table.erase(k), reference.erase(k) == 1) << "step " << step;
        }
        ASSERT_EQ(table.count(), reference.size());
        // Absent keys are probed as well, which catches an entry that survives its removal.
        for (int probe = 0; probe < 64; ++probe) {
            ASSERT_EQ(table.contains(probe), reference.count(probe) == 1)
                << "key " << probe << " at step " << step;
        }
        ASSERT_LE(table.count() * 2, table.slotCount());
    }
    EXPECT_EQ(table.entries(), std::multiset<int>(reference.begin(), reference.end()));
    EXPECT_EQ(table.stillHeldWhenDeleted, 0);
}

TEST(HashTable, RandomInsertRemoveMatchesAReferenceSet) {
    for (unsigned seed : {1u, 2u, 3u}) {
        runAgainstReference(&eightBuckets, seed);
        runAgainstReference(&oneBucket, seed);
        runAgainstReference(&identityHash, seed);
    }
}

TEST(HashTable, ClearRestartsWithFourSlots) {
    IntTable table(0);
    for (int k = 0; k < 1000; ++k) table.insert(k);
    EXPECT_EQ(table.slotCount(), 2048u);
    table.clear(kDeleteEntriesMode);
    EXPECT_EQ(table.slotCount(), 4u);
    EXPECT_EQ(table.count(), 0u);
    EXPECT_EQ(table.deletions, 1000);
    EXPECT_EQ(table.stillHeldWhenDeleted, 0);
    // Three entries exceed half of the 4 slots, so the cleared table grows by the same rule as a
    // new one.
    for (int k = 0; k < 3; ++k) table.insert(k);
    EXPECT_EQ(table.slotCount(), 8u);
}

TEST(HashTable, ClearWithModeZeroReleasesNothing) {
    IntTable table(0);
    int a = 1;
    int b = 2;
    table.add(&a, 0);
    table.add(&b, 0);
    // The entries are stack ints and must be out of the table before its destructor clears with
    // deletion.
    table.clear(0);
    EXPECT_EQ(table.deletions, 0);
    EXPECT_EQ(table.count(), 0u);
}

TEST(HashTable, RemoveAllOfAnotherTableOrOfItself) {
    IntTable table(0);
    IntTable other(0);
    for (int k : {1, 2, 3, 4}) table.insert(k);
    for (int k : {3, 4, 5}) other.insert(k);
    // Key 5 is not in this table and is passed over. The ints of the other table stay its own.
    table.removeAll(other, kDeleteEntriesMode);
    EXPECT_EQ(table.entries(), (std::multiset<int>{1, 2}));
    // Here the table being walked is the one being emptied. It had 8 slots after four inserts, so
    // ending with 4 shows a restart and not just removed entries.
    table.removeAll(table, kDeleteEntriesMode);
    EXPECT_EQ(table.count(), 0u);
    EXPECT_EQ(table.slotCount(), 4u);
}

TEST(HashTable, AddAllAndEquality) {
    IntTable table(0);
    IntTable other(0);
    for (int k : {1, 2}) table.insert(k);
    for (int k : {2, 3}) other.insert(k);
    EXPECT_FALSE(table == other);
    EXPECT_TRUE(table == table);
    // Key 2 is already present, so 3 alone is copied. Were its pointer shared instead, both
    // destructors would delete it.
    table.addAll(other, kDeleteEntriesMode);  // copies the entries it takes
    EXPECT_EQ(table.entries(), (std::multiset<int>{1, 2, 3}));
    EXPECT_EQ(table.copies, 1);
    other.insert(1);
    // The tables hold different ints inserted in a different order, so equality goes by key.
    EXPECT_TRUE(table == other);
    other.erase(3);
    // Both tables have three entries again, so the counts alone cannot tell them apart.
    other.insert(4);
    EXPECT_FALSE(table == other);
}

TEST(HashTable, CopySharesEntriesUntilCopyEntriesReplacesThem) {
    IntTable table(0);
    for (int k : {1, 2, 3}) table.insert(k);
    IntTable copy(table);
    int key = 2;
    EXPECT_EQ(copy.entryAt(copy.find(&key)), table.entryAt(table.find(&key)));
    copy.copyEntries(0);
    EXPECT_EQ(copy.entryAt(copy.find(&key)), table.entryAt(table.find(&key)));
    // This step also keeps the end of the test valid: with the pointers still shared, both
    // destructors would delete the same ints.
    copy.copyEntries(kDeleteEntriesMode);
    EXPECT_NE(copy.entryAt(copy.find(&key)), table.entryAt(table.find(&key)));
    EXPECT_EQ(copy.entries(), table.entries());
}

TEST(HashTable, ResizeOnlyGrowsBeyondTheCount) {
    IntTable table(0);
    for (int k : {1, 2}) table.insert(k);
    table.resize(2);
    EXPECT_EQ(table.slotCount(), 4u);
    // Room for 100 entries needs 200 slots, rounded up to 256.
    table.resize(100);
    EXPECT_EQ(table.slotCount(), 256u);
    EXPECT_EQ(table.entries(), (std::multiset<int>{1, 2}));
}

TEST(HashTableIter, WalksEveryEntryOnceInSlotOrder) {
    IntTable empty(0);
    HashTableIter none(empty);
    EXPECT_EQ(none.current(), nullptr);
    EXPECT_EQ(none.first(), nullptr);
    EXPECT_EQ(none.next(), nullptr);

    IntTable table(0);
    for (int k = 0; k < 20; ++k) table.insert(k);
    HashTableIter it(table);
    EXPECT_NE(it.current(), nullptr);
    std::vector<unsigned> slots;
    std::multiset<int> seen;
    for (void* e = it.first(); e != nullptr; e = it.next()) {
        // Looking the entry up again gives its slot; strictly rising slots below prove the order
        // and that none is visited twice.
        slots.push_back(table.find(e));
        seen.insert(*static_cast<int*>(e));
    }
    EXPECT_EQ(seen.size(), 20u);
    EXPECT_EQ(std::set<int>(seen.begin(), seen.end()).size(), 20u);
    for (size_t i = 1; i < slots.size(); ++i) EXPECT_LT(slots[i - 1], slots[i]);
    EXPECT_EQ(it.next(), nullptr);  // past the end it stays there
    EXPECT_EQ(it.current(), nullptr);
    HashTableIter again(table);
    HashTableIter copy = again;
    EXPECT_EQ(copy.current(), again.current());
}

TEST(HashFunctions, PointerHashDividesByFourAndFoldsTheFullAddress) {
    EXPECT_EQ(hashPointer(reinterpret_cast<void*>(uintptr_t(1000))), 250u);
    EXPECT_EQ(hashPointer(reinterpret_cast<void*>(uintptr_t(3))), 0u);
    // Addresses that differ only above bit 33 hash differently.
    const uintptr_t low = 0x40;
    // Divided by four, the difference sits at bit 38, which plain truncation to 32 bits would
    // lose. The addresses are just numbers here and are never dereferenced.
    const uintptr_t high = low + (uintptr_t(1) << 40);
    EXPECT_NE(hashPointer(reinterpret_cast<void*>(low)), hashPointer(reinterpret_cast<void*>(high)));
    void* key = reinterpret_cast<void*>(uintptr_t(4000));
    EXPECT_EQ(hashPointerKey(key), 1000u);
}

TEST(HashFunctions, UnsignedLongIsItsOwnHash) {
    EXPECT_EQ(hashUnsignedLong(0ul), 0u);
    EXPECT_EQ(hashUnsignedLong(123456ul), 123456u);
}

}  // namespace

}  // namespace hash_table_test
