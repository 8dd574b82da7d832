// Tests of GenericIdentSet and IdentSet<T>: identity by full address (also for pointers
// whose hashes collide), and that only removal or clearing with a mode deletes elements.
#include "base/IdentSet.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <set>
#include <vector>

// The file's names apart from those of the other files compiled in one unit with it.
namespace ident_set_test {

namespace {

struct Element {
    explicit Element(int* deletions) : deletions_(deletions) {}
    virtual ~Element() { ++*deletions_; }
    int* deletions_;
};

TEST(IdentSet, DestructorDeletesNothingClearWithModeOneDeletesAll) {
    int deletions = 0;
    std::vector<Element*> elements;
    for (int i = 0; i < 10; ++i) elements.push_back(new Element(&deletions));
    {
        IdentSet<Element> set;
        for (Element* e : elements) EXPECT_EQ(set.insert(e), 1);
    }
    EXPECT_EQ(deletions, 0);
    IdentSet<Element> set;
    for (Element* e : elements) set.insert(e);
    set.clear(kDeleteEntriesMode);
    EXPECT_EQ(deletions, 10);
    EXPECT_EQ(set.count(), 0u);
}

TEST(IdentSet, InsertIsOncePerAddressAndRemoveWithModeZeroKeepsTheElement) {
    int deletions = 0;
    Element a(&deletions);
    Element b(&deletions);
    IdentSet<Element> set;
    EXPECT_EQ(set.insert(&a), 1);
    EXPECT_EQ(set.insert(&a), 0);
    EXPECT_EQ(set.insert(nullptr), 0);
    EXPECT_TRUE(set.contains(&a));
    EXPECT_FALSE(set.contains(&b));
    EXPECT_EQ(set.remove(&a), 1);
    EXPECT_EQ(set.remove(&a), 0);
    EXPECT_EQ(deletions, 0);
    Element* heap = new Element(&deletions);
    set.insert(heap);
    set.remove(heap, kDeleteEntriesMode);
    EXPECT_EQ(deletions, 1);
}

TEST(GenericIdentSet, PointersWithEqualHashesStayDistinct) {
    // Quarter addresses 0x10 and 2^32 + 0x11 fold to the same 32-bit hash.
    void* low = reinterpret_cast<void*>(uintptr_t(0x10) * 4);
    void* high = reinterpret_cast<void*>(((uintptr_t(1) << 32) | 0x11) * 4);
    ASSERT_EQ(hashPointer(low), hashPointer(high));
    IdentSet<Element> set;  // holds fake addresses: never removed with a mode
    set.insert(static_cast<Element*>(low));
    EXPECT_FALSE(set.contains(static_cast<Element*>(high)));
    set.insert(static_cast<Element*>(high));
    EXPECT_EQ(set.count(), 2u);
    set.remove(static_cast<Element*>(low));
    EXPECT_TRUE(set.contains(static_cast<Element*>(high)));
    set.clear(0);
}

TEST(IdentSetIter, VisitsEveryElementOnce) {
    int deletions = 0;
    std::vector<Element> storage;
    storage.reserve(40);
    IdentSet<Element> set;
    for (int i = 0; i < 40; ++i) {
        storage.emplace_back(&deletions);
        set.insert(&storage.back());
    }
    std::set<Element*> seen;
    IdentSetIter<Element> it(set);
    for (Element* e = it.first(); e != nullptr; e = it.next()) EXPECT_TRUE(seen.insert(e).second);
    EXPECT_EQ(seen.size(), 40u);
    IdentSet<Element> empty;
    IdentSetIter<Element> none(empty);
    EXPECT_EQ(none.current(), nullptr);
}

TEST(GenericIdentSet, CopyAndAddReturnTheElementItself) {
    GenericIdentSet* set = new IdentSet<Element>;
    int deletions = 0;
    Element a(&deletions);
    EXPECT_EQ(set->add(&a, kDeleteEntriesMode), 1);
    EXPECT_EQ(set->entryAt(set->find(&a)), &a);
    EXPECT_EQ(set->keyOf(&a), &a);
    delete set;
    EXPECT_EQ(deletions, 0);
}

}  // namespace

}  // namespace ident_set_test
