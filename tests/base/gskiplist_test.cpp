// Tests of GSkipList and SkipNode through an index of int keys: a randomized run against
// std::multimap (duplicates go right behind the first equal key), the level structure,
// removal by key and by value, node blocks, and the distribution of drawn levels.
#include "base/GSkipList.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <iterator>
#include <map>
#include <random>
#include <utility>
#include <vector>

// The file's names apart from those of the other files compiled in one unit with it.
namespace gskiplist_test {

namespace {

class IntNode : public SkipNode {
public:
    // Counts itself in a counter that belongs to the list, and the destructor takes it off again.
    // Comparing the counter with the expected number of elements reveals nodes that were not
    // deleted or were deleted twice.
    IntNode(const SkipNodeLinks& links, int key, void* value, int* live)
        : SkipNode(links), key(key), payload(value), live_(live) {
        ++*live_;
    }
    ~IntNode() override { --*live_; }
    // Compares the pointers, not what they point to, so the values of the tests need not be real
    // addresses.
    int matches(const void* value) const override { return payload == value; }
    void* value() const override { return payload; }

    int key;
    void* payload;

private:
    int* live_;
};

class IntSkipList : public GSkipList {
public:
    IntSkipList(int allowDuplicates, int mode = 1) : GSkipList(allowDuplicates, mode) {}
    // The nodes decrement liveNodes in their destructors, and that counter is a member of this
    // class. By the time the base class destructor runs it no longer exists, so the nodes have to
    // be deleted here.
    ~IntSkipList() override { clear(); }

    SkipNode* createNode(const void* key, void* value, unsigned level) override {
        lastLevel = level;
        // A null result is how a list reports that no node could be made; insert then returns -1.
        if (failCreation) return nullptr;
        SkipNodeLinks links(level);
        // The same links object goes to operator new, which makes room for the forward pointers in
        // the node's block, and to the constructor, which passes it to SkipNode. Both have to
        // receive the same one.
        return new (links) IntNode(links, *static_cast<const int*>(key), value, &liveNodes);
    }
    int compare(SkipNode* node, const void* key, int mode) override {
        // Collects the modes as bits, so that a test can prove a single one was used: for a list
        // constructed with mode 1 the result must be 2.
        modesSeen |= 1 << mode;
        const int a = static_cast<IntNode*>(node)->key;
        const int b = *static_cast<const int*>(key);
        return a < b ? -1 : a > b ? 1 : 0;
    }

    int insertKey(int key, void* value) { return insert(&key, value); }
    void* removeKey(int key, const void* value) { return remove(&key, value); }

    // Level 0 as (key, value) pairs.
    std::vector<std::pair<int, void*>> contents() const {
        std::vector<std::pair<int, void*>> out;
        for (SkipNode* n = first(); n != nullptr; n = n->forward[0]) {
            out.emplace_back(static_cast<IntNode*>(n)->key, n->value());
        }
        return out;
    }

    // Every level is a sorted sub-list of the level below, and the top level in use is
    // not empty (unless only level 1 is in use).
    void checkLevels() const {
        for (unsigned i = 1; i < level(); ++i) {
            // below moves only forwards while the level above is walked, so order is checked along
            // with membership. With 1 2 3 4 below and 2 4 above it stops at 2, then at 4; a node
            // missing below, or out of order, lets it run to null.
            SkipNode* below = header_.forward[i - 1];
            for (SkipNode* n = header_.forward[i]; n != nullptr; n = n->forward[i]) {
                while (below != nullptr && below != n) below = below->forward[i - 1];
                ASSERT_EQ(below, n) << "level " << i << " is not a sub-list";
            }
        }
        if (level() > 1) {
            ASSERT_NE(header_.forward[level() - 1], nullptr);
        }
        // The header slots above the level in use must be null, so nothing may still hang there
        // after the level has dropped.
        for (unsigned i = level(); i < kSkipListMaxLevel; ++i) ASSERT_EQ(header_.forward[i], nullptr);
    }

    unsigned lastLevel = 0;
    int liveNodes = 0;
    int modesSeen = 0;
    bool failCreation = false;
};

using Pairs = std::vector<std::pair<int, void*>>;

// Makes distinct values that are only compared and not dereferenced. Even id 0 gives 0x1000, so a
// null returned by a removal can only mean that nothing was found.
void* valueOf(int id) { return reinterpret_cast<void*>(uintptr_t(0x1000 + 16 * id)); }

TEST(GSkipList, RandomRunMatchesAMultimap) {
    std::mt19937 random(7);
    // Only 41 different keys in 3000 steps make equal keys frequent, which is where the order of
    // duplicates gets tested.
    std::uniform_int_distribution<int> keyOf(0, 40);
    std::uniform_int_distribution<int> action(0, 9);
    IntSkipList list(1);
    std::multimap<int, void*> reference;
    int nextId = 1;
    unsigned highestLevel = 1;
    for (int step = 0; step < 3000; ++step) {
        const int key = keyOf(random);
        const int what = action(random);
        // Of the ten outcomes 0 to 4 insert, 5 and 6 remove by key, and 7 to 9 remove a chosen
        // element by its value, provided there is one.
        if (what < 5) {
            void* value = valueOf(nextId++);
            ASSERT_EQ(list.insertKey(key, value), 0);
            auto firstEqual = reference.lower_bound(key);
            if (firstEqual != reference.end() && firstEqual->first == key) {
                // The hint makes multimap insert as close as possible before the given position,
                // which is the one after the first equal element. With A and B under one key, a
                // new C gives A, C, B, the order expected of the list.
                reference.insert(std::next(firstEqual), {key, value});  // right behind it
            } else {
                reference.insert({key, value});
            }
        } else if (what < 7) {
            auto firstEqual = reference.find(key);
            void* removed = list.removeKey(key, nullptr);
            if (firstEqual == reference.end()) {
                ASSERT_EQ(removed, nullptr);
            } else {
                ASSERT_EQ(removed, firstEqual->second);
                reference.erase(firstEqual);
            }
        } else if (!reference.empty()) {
            // Remove a random element by its value.
            auto pick = std::next(reference.begin(),
                                  std::uniform_int_distribution<size_t>(0, reference.size() - 1)(random));
            // Several elements may share the key, so the value decides which of them goes. The
            // comparison of the contents below would show if a neighbour had been removed.
            ASSERT_EQ(list.removeKey(pick->first, pick->second), pick->second);
            reference.erase(pick);
        }
        ASSERT_EQ(list.contents(), Pairs(reference.begin(), reference.end()))
            << "step " << step;
        list.checkLevels();
        ASSERT_EQ(list.liveNodes, int(reference.size()));
        highestLevel = std::max(highestLevel, list.level());
    }
    // About 1500 inserts: a node of level 5 or more is all but certain (each has 1/16).
    EXPECT_GE(highestLevel, 5u);
    EXPECT_EQ(list.modesSeen, 1 << 1);
}

TEST(GSkipList, WithoutDuplicatesAnExistingKeyIsRefused) {
    IntSkipList list(0, 0);
    EXPECT_EQ(list.insertKey(5, valueOf(1)), 0);
    // The result 1 means refused, as opposed to 0 for inserted and -1 for a failed creation. The
    // first value stays in place.
    EXPECT_EQ(list.insertKey(5, valueOf(2)), 1);
    EXPECT_EQ(list.contents(), (Pairs{{5, valueOf(1)}}));
    EXPECT_EQ(list.modesSeen, 1 << 0);
    EXPECT_FALSE(list.allowsDuplicates());
}

TEST(GSkipList, DuplicatesFollowTheFirstEqualKey) {
    IntSkipList list(1);
    list.insertKey(1, valueOf(1));
    for (int id : {2, 3}) {
        EXPECT_EQ(list.insertKey(1, valueOf(id)), 0);
        EXPECT_EQ(list.lastLevel, 1u);  // a duplicate never rises above level 1
    }
    list.insertKey(0, valueOf(0));
    // Value 3 came after 2 but stands before it, because each duplicate goes directly behind the
    // first equal node and not behind the last.
    EXPECT_EQ(list.contents(), (Pairs{
                                   {0, valueOf(0)}, {1, valueOf(1)}, {1, valueOf(3)}, {1, valueOf(2)}}));
}

TEST(GSkipList, SearchFindsTheFirstNodeNotLessThanTheKey) {
    IntSkipList list(0);
    for (int k : {10, 20, 30}) list.insertKey(k, valueOf(k));
    SkipNode* found = nullptr;
    int key = 20;
    EXPECT_EQ(list.search(&key, found), 1);
    EXPECT_EQ(found->value(), valueOf(20));
    key = 25;
    EXPECT_EQ(list.search(&key, found), 0);
    // For a key that is not present the result is 0, yet found points to the next larger node: 25
    // leads to 30. It is null only when no such node exists, as for 31. A caller must therefore
    // look at the result and not just at found.
    EXPECT_EQ(found->value(), valueOf(30));
    key = 31;
    EXPECT_EQ(list.search(&key, found), 0);
    EXPECT_EQ(found, nullptr);
    // A null key asks for the first node, and the result then tells whether the list has any.
    EXPECT_EQ(list.search(nullptr, found), 1);
    EXPECT_EQ(found->value(), valueOf(10));
    IntSkipList empty(0);
    EXPECT_EQ(empty.search(nullptr, found), 0);
    EXPECT_EQ(found, nullptr);
}

TEST(GSkipList, SearchValuePicksTheMatchingNodeAmongEqualKeys) {
    IntSkipList list(1);
    for (int id : {1, 2, 3}) list.insertKey(7, valueOf(id));
    // One slot for each possible level, as the list's present level can be anything up to the
    // maximum.
    SkipNode* update[kSkipListMaxLevel];
    SkipNode* found = nullptr;
    int key = 7;
    EXPECT_EQ(list.searchValue(&key, valueOf(2), found, update), 1);
    EXPECT_EQ(found->value(), valueOf(2));
    EXPECT_EQ(list.searchValue(&key, valueOf(9), found, update), 0);
    key = 8;
    EXPECT_EQ(list.searchValue(&key, valueOf(1), found, update), 0);
    EXPECT_EQ(list.removeKey(8, valueOf(1)), nullptr);
    EXPECT_EQ(list.removeKey(7, valueOf(9)), nullptr);
    EXPECT_EQ(list.liveNodes, 3);
}

TEST(GSkipList, RemovingAnAbsentKeyGivesNull) {
    IntSkipList list(0);
    EXPECT_EQ(list.removeKey(1, nullptr), nullptr);
    list.insertKey(2, valueOf(2));
    EXPECT_EQ(list.removeKey(1, nullptr), nullptr);
    EXPECT_EQ(list.removeKey(2, nullptr), valueOf(2));
    EXPECT_EQ(list.first(), nullptr);
}

TEST(GSkipList, RemovingTheOnlyNodeOfTheTopLevelLowersTheLevel) {
    IntSkipList list(0);
    // While the level stays 1 every node has level 1, so the node that raises it is the
    // only one above level 1.
    int key = 0;
    while (list.level() == 1) {
        list.insertKey(key, valueOf(key));
        ++key;
    }
    const int tallest = key - 1;
    EXPECT_EQ(list.removeKey(tallest, nullptr), valueOf(tallest));
    EXPECT_EQ(list.level(), 1u);
    list.checkLevels();
    // The keys from 0 to tallest were inserted, one more than tallest, and one was removed. If key
    // 3 raised the level, four nodes were made and three remain.
    EXPECT_EQ(list.liveNodes, tallest);
}

TEST(GSkipList, RemoveWithANullKeyUnlinksTheFirstNode) {
    IntSkipList list(0);
    for (int k = 0; k < 200; ++k) list.insertKey(k, valueOf(k));
    for (int k = 0; k < 200; ++k) {
        // The keys were inserted in rising order, so taking off the front must return them in the
        // same order. Checking the levels each time covers nodes of differing height leaving the
        // header.
        ASSERT_EQ(list.remove(nullptr, nullptr), valueOf(k));
        list.checkLevels();
    }
    EXPECT_EQ(list.first(), nullptr);
    EXPECT_EQ(list.liveNodes, 0);
    EXPECT_EQ(list.level(), 1u);
}

TEST(GSkipList, AFailedNodeCreationGivesMinusOneAndChangesNothing) {
    IntSkipList list(0);
    list.failCreation = true;
    for (int k = 0; k < 50; ++k) EXPECT_EQ(list.insertKey(k, valueOf(k)), -1);
    EXPECT_EQ(list.first(), nullptr);
    // In 50 attempts levels above 1 are all but certain to be drawn. The list's level may
    // therefore be raised only once the node exists.
    EXPECT_EQ(list.level(), 1u);
}

TEST(GSkipList, ClearDeletesEveryNodeAndKeepsTheLevel) {
    IntSkipList list(1);
    for (int k = 0; k < 100; ++k) list.insertKey(k % 10, valueOf(k));
    const unsigned level = list.level();
    list.clear();
    EXPECT_EQ(list.liveNodes, 0);
    EXPECT_EQ(list.first(), nullptr);
    // The level stays while the nodes go, so the header has to be usable at that height. The
    // insertion afterwards tries this.
    EXPECT_EQ(list.level(), level);
    EXPECT_EQ(list.insertKey(3, valueOf(3)), 0);
}

// A node with a stricter alignment than a pointer: its block must still align it.
struct alignas(16) WideNode : SkipNode {
    explicit WideNode(const SkipNodeLinks& links) : SkipNode(links) {}
    long double wide = 1.5L;
    int matches(const void*) const override { return 0; }
    void* value() const override { return nullptr; }
};

TEST(SkipNode, ForwardPointersShareTheNodesBlock) {
    for (unsigned level = 1; level <= kSkipListMaxLevel; ++level) {
        SkipNodeLinks links(level);
        WideNode* node = new (links) WideNode(links);
        ASSERT_NE(node, nullptr);
        // One forward pointer of 8 bytes would shift the node off a 16-byte boundary unless the
        // block is padded. Running through all levels tries odd and even numbers of pointers.
        EXPECT_EQ(reinterpret_cast<uintptr_t>(node) % alignof(WideNode), 0u);
        EXPECT_LT(reinterpret_cast<char*>(node->forward), reinterpret_cast<char*>(node));
        for (unsigned i = 0; i < level; ++i) EXPECT_EQ(node->forward[i], nullptr);
        node->forward[level - 1] = node;  // the whole array is writable
        // Writing the last forward pointer must not have reached into the node, which follows the
        // pointers in the same block.
        EXPECT_EQ(node->wide, 1.5L);
        delete node;
    }
}

// A node type whose SkipNode is its second base: the SkipNode part does not start the
// node's block, yet its forward pointers must be those of the block, and deleting the node
// through a SkipNode pointer must free the block the allocation made.
struct Tag {
    virtual ~Tag() = default;
    long tag = 0x5A5A;
};

struct SecondBaseNode : Tag, SkipNode {
    SecondBaseNode(const SkipNodeLinks& links, int key) : SkipNode(links), key(key) {}
    int matches(const void* value) const override { return value == this; }
    // The node serves as its own value, so a successful removal returns something other than null
    // although the list was given null values.
    void* value() const override { return const_cast<SecondBaseNode*>(this); }
    int key;
};

class SecondBaseList : public GSkipList {
public:
    SecondBaseList() : GSkipList(0, 1) {}
    ~SecondBaseList() override { clear(); }
    SkipNode* createNode(const void* key, void*, unsigned level) override {
        SkipNodeLinks links(level);
        return new (links) SecondBaseNode(links, *static_cast<const int*>(key));
    }
    int compare(SkipNode* node, const void* key, int) override {
        // The cast moves the address from the SkipNode part back to the start of the whole node,
        // which a reinterpretation of the pointer would not do. Subtracting cannot overflow with
        // keys from 1 to 200.
        return static_cast<SecondBaseNode*>(node)->key - *static_cast<const int*>(key);
    }
    SkipNode* firstAt(unsigned level) const { return header_.forward[level]; }
};

TEST(SkipNode, SkipNodeNeedNotBeTheFirstBase) {
    SecondBaseList list;
    const int count = 200;
    // Falling keys put each new node at the front, so the links of the header are rewritten on
    // each insertion.
    for (int key = count; key > 0; --key) ASSERT_EQ(list.insert(&key, nullptr), 0);
    EXPECT_GT(list.level(), 1u);
    int below = count;
    for (unsigned level = 0; level < list.level(); ++level) {
        // The smallest key is 1, so 0 lets the first node of a level pass the strict comparison.
        int previous = 0;
        int seen = 0;
        for (SkipNode* n = list.firstAt(level); n != nullptr; n = n->forward[level]) {
            const SecondBaseNode* node = static_cast<SecondBaseNode*>(n);
            EXPECT_EQ(node->tag, 0x5A5A);
            EXPECT_LT(previous, node->key) << "level " << level;
            previous = node->key;
            ++seen;
        }
        if (level == 0) {
            EXPECT_EQ(seen, count);
        }
        EXPECT_GT(seen, 0) << "level " << level;
        // A level cannot hold more nodes than the one below it; below starts with the full count
        // and then takes over the number seen.
        EXPECT_LE(seen, below) << "level " << level;
        below = seen;
    }
    // Removes the 100 odd keys. The walk below must then meet exactly the 100 even ones.
    for (int key = 1; key <= count; key += 2) EXPECT_NE(list.remove(&key, nullptr), nullptr);
    int remaining = 0;
    for (SkipNode* n = list.first(); n != nullptr; n = n->forward[0]) {
        EXPECT_EQ(static_cast<SecondBaseNode*>(n)->key % 2, 0);
        ++remaining;
    }
    EXPECT_EQ(remaining, count / 2);
}

TEST(GSkipList, RandomLevelsAreGeometricWithRatioOneHalf) {
    const int draws = 200000;
    std::vector<int> atLeast(kSkipListMaxLevel + 2, 0);
    for (int i = 0; i < draws; ++i) {
        const unsigned level = GSkipList::randomLevel();
        ASSERT_GE(level, 1u);
        ASSERT_LE(level, kSkipListMaxLevel);
        // A draw of 3 counts for 1, 2 and 3, so atLeast[k] ends up as the number of draws of level
        // k or higher, which the formula below describes.
        for (unsigned k = 1; k <= level; ++k) ++atLeast[k];
    }
    // P(level >= k) = p^(k-1) with p = 16383/32768, just under one half.
    const double p = 16383.0 / 32768.0;
    double expected = 1.0;
    for (unsigned k = 1; k <= 6; ++k) {
        // With 200000 draws the standard deviation of such a share is at most about 0.0011, so
        // 0.01 leaves ample room for chance.
        EXPECT_NEAR(double(atLeast[k]) / draws, expected, 0.01) << "level " << k;
        expected *= p;
    }
    // About 390 of the draws should reach level 10, 200000 divided by 512, so none at all would
    // point to a generator that stops too early.
    EXPECT_GT(atLeast[10], 0);
}

}  // namespace

}  // namespace gskiplist_test
