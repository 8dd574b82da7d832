// Key attributes: an assignment moves exactly the entries filed under the attribute (or
// nothing when the value is equal), a refused re-filing drops the element from that index
// with message 112092, refreshing suspends every index holding an entry, and destroying an
// attribute takes its entries out. Also: entries still leave when the key order changed
// under the index.
#include "templates/KeyedValue.h"

#include "templates/AutoIndex.h"

#include "tests/templates/IndexTestItems.h"

#include <gtest/gtest.h>

namespace {

using indextest::byName;
using indextest::byPartner;
using indextest::byVersion;
using indextest::census;
using indextest::Census;
using indextest::Item;
using indextest::ItemRef;

using NameIndex = AutoIndex<ItemRef, String>;
using VersionIndex = AutoIndex<ItemRef, VersionNumber>;

class KeyedValueTest : public indextest::IndexTest {
protected:
    NameIndex names{byName};
    VersionIndex versions{byVersion};
};

// The indexes below make no further node: an entry that moved would be lost.
TEST_F(KeyedValueTest, EqualTextInAnotherBufferMovesNothing) {
    indextest::FailingIndex<ItemRef, String> frozen(byName);
    ItemRef item = Item::make("alpha");
    frozen.add(item);
    frozen.nodesBeforeFailure = 0;
    const String sameText = String("al") + "pha";
    ASSERT_NE(sameText.buffer(), item->name.value().buffer());
    item->name = sameText;
    EXPECT_EQ(frozen.find("alpha"), item);
    EXPECT_EQ(census(item, 1), (Census{1, 1}));
}

TEST_F(KeyedValueTest, SameObjectMovesNothing) {
    indextest::FailingIndex<ItemRef, ItemRef> frozen(byPartner);
    ItemRef target = Item::make("target");
    ItemRef link = Item::make("link");
    link->partner = target;
    frozen.add(link);
    frozen.nodesBeforeFailure = 0;
    link->partner = ItemRef(target);
    EXPECT_EQ(frozen.find(target), link);
}

TEST_F(KeyedValueTest, AssignmentRefilesEveryEntryUnderTheAttributeOnly) {
    NameIndex moreNames(byName);
    ItemRef item = Item::make("alpha", "1");
    names.add(item);
    moreNames.add(item);
    versions.add(item);
    const AutoSkipNodeBase* versionNode = item->version.nodes().at(0);

    item->name = String("omega");
    EXPECT_EQ(names.find("omega"), item);
    EXPECT_EQ(moreNames.find("omega"), item);
    EXPECT_TRUE(names.find("alpha").isNull());
    EXPECT_EQ(item->version.nodes().at(0), versionNode);
    EXPECT_EQ(census(item, 1), (Census{3, 3}));
    EXPECT_EQ(stack().count(), 0);
}

TEST_F(KeyedValueTest, TakingAnotherElementsKeyDropsTheElementFromThatIndex) {
    ItemRef a = Item::make("a", "1"), b = Item::make("b", "2");
    names.add(a);
    names.add(b);
    versions.add(a);
    versions.add(b);

    a->name = String("b");
    EXPECT_EQ(a->name.value(), String("b"));
    EXPECT_EQ(topNumber(), 112092);
    EXPECT_EQ(topText(), "The key 'b' is already in the index of Item objects.");
    EXPECT_EQ(names.count(), 1);
    EXPECT_EQ(names.find("b"), b);
    EXPECT_EQ(versions.find(VersionNumber("1")), a);
    // Only the version entry is left: its node and its payload.
    EXPECT_EQ(census(a, 1), (Census{1, 1}));
}

TEST_F(KeyedValueTest, AssignmentOutsideAnyIndexOnlyChangesTheValue) {
    ItemRef item = Item::make("alpha");
    item->name = String("beta");
    EXPECT_EQ(item->name.value(), String("beta"));
    EXPECT_EQ(census(item, 1), (Census{0, 0}));
    EXPECT_EQ(stack().count(), 0);
}

TEST_F(KeyedValueTest, InvalidateIndexesSuspendsEveryIndexHoldingAnEntry) {
    NameIndex moreNames(byName);
    ItemRef a = Item::make("a", "1"), b = Item::make("b", "2");
    names.add(a);
    names.add(b);
    moreNames.add(a);
    versions.add(a);

    a->name.invalidateIndexes();
    EXPECT_EQ(a->name.nodes().count(), 0);
    EXPECT_EQ(names.isSuspended(), 1);
    EXPECT_EQ(moreNames.isSuspended(), 1);
    EXPECT_EQ(versions.isSuspended(), 0);
    EXPECT_EQ(b->name.nodes().count(), 0);  // b's entry was parked with its index
    EXPECT_EQ(names.count(), 2);
    EXPECT_EQ(census(a, 1), (Census{3, 1}));

    EXPECT_EQ(names.find("b"), b);
    EXPECT_EQ(census(a, 1), (Census{3, 2}));
}

// A key attribute that is not a member of the element: the element's entry is filed under
// `externalName`, owned by `externalOwner`.
KeyedValue<String>* externalName = nullptr;
KeyedValue<String>* byExternalName(const ItemRef&) { return externalName; }

TEST_F(KeyedValueTest, DestroyedAttributeTakesItsEntriesOut) {
    ItemRef owner = Item::make("owner");
    ItemRef element = Item::make("element");
    NameIndex external(byExternalName);
    {
        KeyedValue<String> name(owner.get(), String("shared"));
        externalName = &name;
        ASSERT_EQ(external.add(element), 0);
        EXPECT_EQ(owner->referenceCount(), 2);  // the node's reference
        EXPECT_EQ(census(element, 1), (Census{1, 0}));
    }
    externalName = nullptr;
    EXPECT_EQ(external.count(), 0);
    EXPECT_EQ(owner->referenceCount(), 1);
    EXPECT_EQ(census(element, 1), (Census{0, 0}));
}

// A key whose order can be turned round while entries are filed.
struct Turnable {
    int number = 0;
    static inline bool reversed = false;
};

}  // namespace

template <>
struct KeyTraits<Turnable> {
    static bool same(const Turnable& a, const Turnable& b) { return a.number == b.number; }
    static int compare(const Turnable& node, const Turnable& key, int ascending) {
        int order = node.number < key.number ? -1 : node.number > key.number ? 1 : 0;
        if (Turnable::reversed) order = -order;
        return ascending ? order : -order;
    }
    static String keyText(const Turnable&) { return String("turnable"); }
};

namespace {

struct TurnableHolder : RefCounted {
    explicit TurnableHolder(int n) : key(this, Turnable{n}) { ++live; }
    ~TurnableHolder() override { --live; }
    String label() const { return String("holder"); }
    KeyedValue<Turnable> key;
    int state = indextest::kPresent;
    String className = "Holder";
    static inline int live = 0;
};
using HolderRef = indextest::Ref<TurnableHolder>;
KeyedValue<Turnable>* byTurnable(const HolderRef& h) { return &h->key; }

TEST_F(KeyedValueTest, EntriesLeaveEvenWhenTheKeyOrderChangedUnderTheIndex) {
    std::vector<HolderRef> holders;
    {
        AutoIndex<HolderRef, Turnable> index(byTurnable);
        for (int n = 0; n < 8; ++n) {
            holders.emplace_back(new TurnableHolder(n));
            ASSERT_EQ(index.add(holders.back()), 0);
        }
        Turnable::reversed = true;
        // Found or not under the turned order, the old entry goes and a new one is filed.
        holders[5]->key = Turnable{50};
        EXPECT_EQ(holders[5]->key.nodes().count(), 1);
        EXPECT_EQ(index.count(), 8);
        EXPECT_EQ(holders[5]->referenceCount(), 3);  // the vector's handle, node, payload
        Turnable::reversed = false;
    }
    for (const HolderRef& h : holders) EXPECT_EQ(h->referenceCount(), 1);
    holders.clear();
    EXPECT_EQ(TurnableHolder::live, 0);
}

}  // namespace
