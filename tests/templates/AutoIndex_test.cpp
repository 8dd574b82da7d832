// The single-key index: filing, look-up, removal, duplicates with message 112092, listing,
// suspension and regeneration (deleted objects and duplicates dropped, a failed rebuild
// undone), copying into a chain, clearing, and the two references every entry holds on its
// object. Payloads and nodes are counted through each object's references.
#include "templates/AutoIndex.h"

#include "tests/templates/IndexTestItems.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

namespace {

using indextest::byName;
using indextest::byPartner;
using indextest::byVersion;
using indextest::census;
using indextest::Census;
using indextest::Item;
using indextest::ItemRef;
using indextest::kDeleted;

using NameIndex = AutoIndex<ItemRef, String>;

using FailingNameIndex = indextest::FailingIndex<ItemRef, String>;

std::vector<std::string> namesOf(const ORB_Sequence<ItemRef>& items) {
    std::vector<std::string> names;
    for (int32_t i = 0; i < items.length; ++i) {
        // The const_cast is there to call at() on a const sequence. The helper reads through the
        // pointer and changes nothing.
        names.push_back(const_cast<ORB_Sequence<ItemRef>&>(items).at(i, 0)->get()->name.value().chars());
    }
    return names;
}

// Goes through elements(), so listing a suspended index also rebuilds it. Tests that look at the
// suspended state must do so before calling this.
std::vector<std::string> namesOf(NameIndex& index) { return namesOf(index.elements()); }

class AutoIndexTest : public indextest::IndexTest {
protected:
    NameIndex index{byName};
};

TEST_F(AutoIndexTest, EmptyIndexFindsNothingAndListsNothing) {
    EXPECT_TRUE(index.find("any").isNull());
    EXPECT_EQ(index.count(), 0);
    EXPECT_EQ(index.elements().length, 0);
    NameIndex target(byName);
    // Copying from an empty index counts as success, with 0 and no message.
    EXPECT_EQ(index.copyTo(&target), 0);
}

TEST_F(AutoIndexTest, AddedElementsAreFoundAndListedInKeyOrder) {
    ItemRef beta = Item::make("beta"), alpha = Item::make("alpha"), gamma = Item::make("gamma");
    EXPECT_EQ(index.add(beta), 0);
    EXPECT_EQ(index.add(alpha), 0);
    EXPECT_EQ(index.add(gamma), 0);
    EXPECT_EQ(index.count(), 3);
    EXPECT_EQ(namesOf(index), (std::vector<std::string>{"alpha", "beta", "gamma"}));
    EXPECT_EQ(index.find("beta"), beta);
    EXPECT_TRUE(index.find("delta").isNull());
    EXPECT_EQ(stack().count(), 0);
}

TEST_F(AutoIndexTest, SeparatelyBuiltEqualStringFindsTheElement) {
    // The key is put together from two parts so that it has a buffer of its own. The assertion on
    // the buffers makes sure that the look-up succeeds by comparing text and not because both
    // strings share one buffer.
    ItemRef item = Item::make("alpha");
    index.add(item);
    const String built = String("al") + String("pha");
    ASSERT_NE(built.buffer(), item->name.value().buffer());
    EXPECT_EQ(index.find(built), item);
}

TEST_F(AutoIndexTest, DuplicateKeyIsRefusedWithMessageNamingKeyAndClass) {
    ItemRef first = Item::make("alpha");
    ItemRef second = Item::make("alpha");
    // The two objects get different class names so that the message shows whose is used: it is the
    // refused element's, not that of the one already filed.
    second->className = "Phase";
    ASSERT_EQ(index.add(first), 0);
    // Taken before the refused add and compared at the end, so a payload or node left behind by
    // the refusal would show up.
    const Census before = census(second, 1);

    EXPECT_EQ(index.add(second), 1);
    EXPECT_EQ(topNumber(), 112092);
    EXPECT_EQ(stack().at(stack().count() - 1).severity(), ERROR);
    EXPECT_EQ(topText(), "The key 'alpha' is already in the index of Phase objects.");
    EXPECT_EQ(index.count(), 1);
    EXPECT_EQ(index.find("alpha"), first);
    // The refused add made no node and kept no payload.
    EXPECT_EQ(census(second, 1), before);
}

TEST_F(AutoIndexTest, SameElementTwiceIsRefused) {
    ItemRef item = Item::make("alpha");
    ASSERT_EQ(index.add(item), 0);
    // Filing an element again is a duplicate like any other and not a silent success. The answer
    // is 1, and the element keeps its single entry.
    EXPECT_EQ(index.add(item), 1);
    EXPECT_EQ(topNumber(), 112092);
    EXPECT_EQ(census(item, 1), (Census{1, 1}));
}

TEST_F(AutoIndexTest, RemoveTakesOnlyTheElementsOwnEntry) {
    ItemRef item = Item::make("alpha");
    ItemRef sameKey = Item::make("alpha");
    ItemRef outsider = Item::make("beta");
    index.add(item);
    // sameKey leads the search to an entry under "alpha", but that entry belongs to another
    // object. remove compares the element as well as the key, so a matching key alone takes
    // nothing out.
    EXPECT_EQ(index.remove(sameKey), 0);
    EXPECT_EQ(index.remove(outsider), 0);
    EXPECT_EQ(index.count(), 1);
    EXPECT_NE(index.remove(item), 0);
    EXPECT_EQ(index.count(), 0);
    EXPECT_EQ(census(item, 1), (Census{0, 0}));
    EXPECT_EQ(stack().count(), 0);
}

TEST_F(AutoIndexTest, EveryEntryHoldsOnePayloadAndOneNodeReference) {
    ItemRef item = Item::make("alpha");
    NameIndex second(byName);
    index.add(item);
    second.add(item);
    EXPECT_EQ(census(item, 1), (Census{2, 2}));
    // Each index releases its own payload and node, and the entry in the second index is
    // unaffected.
    index.remove(item);
    EXPECT_EQ(census(item, 1), (Census{1, 1}));
}

TEST_F(AutoIndexTest, IndexedObjectOutlivesItsHandlesUntilTheLastEntryGoes) {
    NameIndex second(byName);
    {
        ItemRef item = Item::make("alpha");
        index.add(item);
        second.add(item);
    }
    ASSERT_EQ(liveItems(), 1);
    // The raw pointer adds no reference, so the count of 4 comes from the entries alone.
    Item* object = index.find("alpha").get();
    ASSERT_NE(object, nullptr);
    EXPECT_EQ(object->referenceCount(), 4);  // two entries, two references each

    EXPECT_NE(index.remove(ItemRef(object)), 0);
    EXPECT_EQ(liveItems(), 1);
    EXPECT_EQ(object->referenceCount(), 2);
    // The temporary handle keeps the object alive while its last entry goes, and the object dies
    // with the handle at the end of the statement. The pointer must not be used after this line.
    EXPECT_NE(second.remove(ItemRef(object)), 0);
    EXPECT_EQ(liveItems(), 0);
}

// The index is destroyed while suspended, when its skip list is empty and its entries are parked.
// The destructor has to release the parked payloads too, or the three items would outlive it.
TEST_F(AutoIndexTest, DestroyingTheIndexReleasesEveryEntry) {
    {
        NameIndex local(byName);
        local.add(Item::make("a"));
        local.add(Item::make("b"));
        ItemRef c = Item::make("c");
        local.add(c);
        c->name.invalidateIndexes();  // parks every entry
        ASSERT_EQ(local.isSuspended(), 1);
        ASSERT_EQ(liveItems(), 3);
    }
    EXPECT_EQ(liveItems(), 0);
}

TEST_F(AutoIndexTest, KeyChangeMovesTheEntry) {
    ItemRef alpha = Item::make("alpha"), beta = Item::make("beta");
    index.add(alpha);
    index.add(beta);
    // Assigning to the keyed value moves the entry without a call on the index. It is moved and
    // not added a second time, as the census of one payload and one node shows.
    alpha->name = String("zeta");
    EXPECT_TRUE(index.find("alpha").isNull());
    EXPECT_EQ(index.find("zeta"), alpha);
    EXPECT_EQ(namesOf(index), (std::vector<std::string>{"beta", "zeta"}));
    EXPECT_EQ(census(alpha, 1), (Census{1, 1}));
}

TEST_F(AutoIndexTest, ElementsAreIndependentOfTheIndex) {
    ItemRef a = Item::make("a"), b = Item::make("b");
    index.add(a);
    index.add(b);
    // The sequence has its own handles, so removing a and adding c afterwards changes neither its
    // length nor its contents.
    ORB_Sequence<ItemRef> listed = index.elements();
    index.remove(a);
    index.add(Item::make("c"));
    EXPECT_EQ(namesOf(listed), (std::vector<std::string>{"a", "b"}));
}

TEST_F(AutoIndexTest, VersionKeysAreOrderedAsTexts) {
    AutoIndex<ItemRef, VersionNumber> versions(byVersion);
    ItemRef nine = Item::make("nine", "9"), ten = Item::make("ten", "10"), one = Item::make("one", "1.2");
    versions.add(nine);
    versions.add(ten);
    versions.add(one);
    // Compared as text, "1.2" comes before "10" because the full stop sorts before the digit 0,
    // and "10" comes before "9" because 1 sorts before 9. Nothing is compared as a number.
    EXPECT_EQ(namesOf(versions.elements()), (std::vector<std::string>{"one", "ten", "nine"}));
    EXPECT_EQ(versions.find(VersionNumber("10")), ten);

    ItemRef other = Item::make("other", "9");
    EXPECT_EQ(versions.add(other), 1);
    EXPECT_EQ(topText(), "The key '9' is already in the index of Item objects.");
}

TEST_F(AutoIndexTest, HandleKeysAreOrderedByAddressAndRenderedByTheirHandleTraits) {
    AutoIndex<ItemRef, ItemRef> byLink(byPartner);
    ItemRef target1 = Item::make("t1"), target2 = Item::make("t2");
    ItemRef link1 = Item::make("l1"), link2 = Item::make("l2");
    link1->partner = target1;
    link2->partner = target2;
    byLink.add(link1);
    byLink.add(link2);
    // Which target has the lower address is up to the allocator, so the expected order is worked
    // out at run time instead of being written down.
    const bool firstLower = target1.get() < target2.get();
    EXPECT_EQ(namesOf(byLink.elements()),
              firstLower ? (std::vector<std::string>{"l1", "l2"}) : (std::vector<std::string>{"l2", "l1"}));
    EXPECT_EQ(byLink.find(target2), link2);
    // A null handle is allowed as a search key and finds nothing here, as no filed item has a null
    // partner.
    EXPECT_TRUE(byLink.find(ItemRef()).isNull());

    ItemRef link3 = Item::make("l3");
    link3->partner = target1;
    EXPECT_EQ(byLink.add(link3), 1);
    EXPECT_EQ(topText(), "The key 't1' is already in the index of Item objects.");
}

TEST_F(AutoIndexTest, SuspendedCountIncludesDeletedObjectsAndRegenerationDropsThem) {
    ItemRef a = Item::make("a"), b = Item::make("b"), c = Item::make("c");
    index.add(a);
    index.add(b);
    index.add(c);
    b->name.invalidateIndexes();
    ASSERT_EQ(index.isSuspended(), 1);
    b->state = kDeleted;
    // While suspended the count is the number of parked entries, and the state of their objects is
    // not looked at. The listing below triggers the rebuild that drops b, and the count falls to
    // 2.
    EXPECT_EQ(index.count(), 3);
    EXPECT_EQ(census(b, 1), (Census{1, 0}));  // parked: payload only

    EXPECT_EQ(namesOf(index), (std::vector<std::string>{"a", "c"}));
    EXPECT_EQ(index.isSuspended(), 0);
    EXPECT_EQ(index.count(), 2);
    EXPECT_EQ(census(b, 1), (Census{0, 0}));
    EXPECT_EQ(census(a, 1), (Census{1, 1}));
    EXPECT_EQ(stack().count(), 0);
}

TEST_F(AutoIndexTest, SuspensionParksPayloadsInKeyOrder) {
    // Filed as c, a, b, so the parked order a, b, c comes from the keys and not from the order of
    // filing. This order later decides which of two equal keys is met first.
    ItemRef c = Item::make("c"), a = Item::make("a"), b = Item::make("b");
    index.add(c);
    index.add(a);
    index.add(b);
    a->name.invalidateIndexes();
    ASSERT_EQ(index.pending().count(), 3);
    EXPECT_EQ(index.pending().at(0)->element, a);
    EXPECT_EQ(index.pending().at(1)->element, b);
    EXPECT_EQ(index.pending().at(2)->element, c);
    EXPECT_EQ(index.first(), nullptr);
    // Parking keeps the payloads but frees the nodes, so a key changed from here on has nothing in
    // the index to move.
    EXPECT_EQ(a->nodes() + b->nodes() + c->nodes(), 0);
}

TEST_F(AutoIndexTest, KeysChangedWhileSuspendedAreFiledUnderTheNewValues) {
    ItemRef a = Item::make("a"), b = Item::make("b");
    index.add(a);
    index.add(b);
    a->name.invalidateIndexes();
    a->name = String("z");  // no node to move: only the value changes
    EXPECT_EQ(index.isSuspended(), 1);
    // The look-up rebuilds the index first and reads the keys as they are then. That is why "z" is
    // found and "a" is not.
    EXPECT_EQ(index.find("z"), a);
    EXPECT_TRUE(index.find("a").isNull());
}

TEST_F(AutoIndexTest, KeysThatBecameEqualWhileSuspendedKeepTheFirstEntry) {
    ItemRef a = Item::make("a"), b = Item::make("b");
    b->className = "Role";
    index.add(a);
    index.add(b);
    a->name.invalidateIndexes();
    // Both keys are now "a", which goes unnoticed while no nodes exist. The rebuild takes the
    // parked entries in their order, files a first and then drops b with the duplicate message,
    // which names b's class, Role.
    b->name = String("a");
    EXPECT_EQ(index.find("a"), a);
    EXPECT_EQ(topNumber(), 112092);
    EXPECT_EQ(topText(), "The key 'a' is already in the index of Role objects.");
    EXPECT_EQ(index.count(), 1);
    EXPECT_EQ(census(b, 1), (Census{0, 0}));
}

TEST_F(AutoIndexTest, FailedRegenerationLeavesEverythingParkedAndRetriesCleanly) {
    FailingNameIndex failing(byName);
    ItemRef a = Item::make("a"), b = Item::make("b"), c = Item::make("c");
    failing.add(a);
    failing.add(b);
    failing.add(c);
    a->name.invalidateIndexes();
    // The rebuild makes two of the three nodes and fails on the last. It must take those two out
    // again, otherwise the retry would find a and b already filed and report them as duplicates.
    failing.nodesBeforeFailure = 2;

    EXPECT_EQ(failing.ensureValid(), -1);
    EXPECT_EQ(failing.isSuspended(), 1);
    EXPECT_EQ(failing.first(), nullptr);  // the two entries made were taken out again
    EXPECT_EQ(failing.count(), 3);
    EXPECT_EQ(census(a, 1), (Census{1, 0}));
    failing.nodesBeforeFailure = 0;
    // find and elements each try a rebuild of their own. When it fails they answer as if nothing
    // were there, so an empty answer alone does not prove that the index is empty; the count would
    // still be 3.
    EXPECT_TRUE(failing.find("a").isNull());
    EXPECT_EQ(failing.elements().length, 0);

    failing.nodesBeforeFailure = -1;
    EXPECT_EQ(namesOf(failing), (std::vector<std::string>{"a", "b", "c"}));
    EXPECT_EQ(stack().count(), 0);  // no spurious duplicates from the first attempt
    EXPECT_EQ(census(a, 1), (Census{1, 1}));
}

TEST_F(AutoIndexTest, NodeAllocationFailureAnswersMinusOneWithoutMessage) {
    FailingNameIndex failing(byName);
    failing.nodesBeforeFailure = 0;
    ItemRef a = Item::make("a");
    // -1 stands for a failure and 1 for a refused duplicate. Only the refusal puts a message on
    // the stack, so callers have to tell the two answers apart.
    EXPECT_EQ(failing.add(a), -1);
    EXPECT_EQ(failing.count(), 0);
    EXPECT_EQ(census(a, 1), (Census{0, 0}));
    EXPECT_EQ(stack().count(), 0);
}

TEST_F(AutoIndexTest, ClearDropsParkedEntriesAndTheIndexBecomesValidEmpty) {
    ItemRef a = Item::make("a"), b = Item::make("b");
    index.add(a);
    index.add(b);
    a->name.invalidateIndexes();
    // Clearing while suspended drops the parked payloads. The index turns valid with the next use:
    // the find below rebuilds it from nothing, and the last check relies on that.
    index.clear();
    EXPECT_EQ(index.count(), 0);
    EXPECT_EQ(census(a, 1), (Census{0, 0}));
    EXPECT_TRUE(index.find("a").isNull());
    EXPECT_EQ(index.isSuspended(), 0);
}

TEST_F(AutoIndexTest, CopyToStopsAtTheFirstRefusalAndKeepsWhatWasAdded) {
    ItemRef a = Item::make("a", "1"), b = Item::make("b", "2"), c = Item::make("c", "1");
    index.add(a);
    index.add(b);
    index.add(c);
    AutoIndex<ItemRef, VersionNumber> target(byVersion);
    // The elements arrive in name order: a with version 1, b with version 2, then c, whose version
    // 1 is taken. Unlike addAll, copyTo undoes nothing, so a and b stay in the target.
    EXPECT_EQ(index.copyTo(&target), 1);  // c's version 1 is a's
    EXPECT_EQ(namesOf(target.elements()), (std::vector<std::string>{"a", "b"}));
    EXPECT_EQ(topText(), "The key '1' is already in the index of Item objects.");
}

TEST_F(AutoIndexTest, SuspendedIndexCopiesNothing) {
    ItemRef a = Item::make("a");
    index.add(a);
    a->name.invalidateIndexes();
    AutoIndex<ItemRef, VersionNumber> target(byVersion);
    // copyTo reads the skip list as it stands and does not rebuild. The answer 0 looks like
    // success, so a caller that needs the elements must make the index valid first.
    EXPECT_EQ(index.copyTo(&target), 0);
    EXPECT_EQ(target.count(), 0);
}

TEST_F(AutoIndexTest, AddAllRollsBackWhenAnIndexRefuses) {
    // A two-index chain, built by hand until the chain operations exist on this base.
    struct ChainedVersions : AutoIndex<ItemRef, VersionNumber> {
        explicit ChainedVersions(AutoIndexOn<ItemRef>* chainHead) : AutoIndex(byVersion) {
            head = chainHead;
        }
    };
    struct HeadByName : NameIndex {
        HeadByName() : NameIndex(byName) {}
        void follow(AutoIndexOn<ItemRef>* second) { next = second; }
    };
    HeadByName names;
    // Each index needs the address of the other, so names is made first, versions gets it as its
    // head, and follow then closes the link forwards.
    ChainedVersions versions(&names);
    names.follow(&versions);

    ItemRef a = Item::make("a", "1"), b = Item::make("b", "1");
    // Started from the second index, the call still runs from the head, so a lands in both. b is
    // then accepted under its name, refused for version 1, and taken out of names again.
    EXPECT_EQ(versions.addAll(a), 0);
    EXPECT_EQ(names.addAll(b), 1);
    EXPECT_TRUE(names.find("b").isNull());
    EXPECT_EQ(versions.find(VersionNumber("1")), a);
    EXPECT_EQ(census(b, 1), (Census{0, 0}));
}

// A key whose comparisons are counted.
struct Tally {
    int number = 0;
    // One counter for all keys, because the comparisons run in a static function of the traits
    // that has no index or test to report to.
    static inline long comparisons = 0;
};

}  // namespace

// A specialization has to stand in the namespace of its template, so the unnamed namespace is
// closed before it and opened again after it. It must also come before the first use of an index
// keyed by Tally.
template <>
struct KeyTraits<Tally> {
    static bool same(const Tally& a, const Tally& b) { return a.number == b.number; }
    // The entry's key comes first and the wanted key second, so a negative result means that the
    // entry sorts before the key. With ascending at 0 the sign is turned round.
    static int compare(const Tally& node, const Tally& key, int ascending) {
        ++Tally::comparisons;
        const int order = node.number < key.number ? -1 : node.number > key.number ? 1 : 0;
        return ascending ? order : -order;
    }
    static String keyText(const Tally&) { return String("tally"); }
};

namespace {

// The index template asks its element for more than a key: label, state and className are here to
// meet that. The key gets the owning object through this.
struct Numbered : RefCounted {
    explicit Numbered(int n) : key(this, Tally{n}) {}
    String label() const { return String("numbered"); }
    KeyedValue<Tally> key;
    int state = indextest::kPresent;
    String className = "Numbered";
};
using NumberedRef = indextest::Ref<Numbered>;

// Returns the address of the key inside the object and not a copy, so the index stays tied to the
// object's own keyed value.
KeyedValue<Tally>* byTally(const NumberedRef& n) { return &n->key; }

TEST_F(AutoIndexTest, SearchDepthStaysLogarithmicForAHundredThousandEntries) {
    const int entries = 100000;
    // A stride coprime with the count files the numbers in a scattered order.
    const int stride = 7919;
    AutoIndex<NumberedRef, Tally> large(byTally);
    for (int i = 0; i < entries; ++i) {
        ASSERT_EQ(large.add(NumberedRef(new Numbered(int((long(i) * stride) % entries)))), 0);
    }
    ASSERT_EQ(large.count(), entries);
    const double log2n = std::log2(double(entries));

    const int probes = 2000;
    long worst = 0;
    // Filing the entries also compared keys, so the counter starts again here and the mean covers
    // the look-ups alone.
    Tally::comparisons = 0;
    for (int p = 0; p < probes; ++p) {
        const long before = Tally::comparisons;
        // 48271 shares no factor with 100000 either, so the 2000 probes ask for different numbers,
        // scattered over the range: 0, 48271, 96542, 44813 and so on.
        const int wanted = int((long(p) * 48271) % entries);
        const NumberedRef found = large.find(Tally{wanted});
        ASSERT_FALSE(found.isNull());
        ASSERT_EQ(found->key.value().number, wanted);
        // The counter keeps running across the probes, so the cost of one look-up is the
        // difference from its value before the call.
        worst = std::max(worst, Tally::comparisons - before);
    }
    const double mean = double(Tally::comparisons) / probes;
    RecordProperty("mean_comparisons", std::to_string(mean));
    RecordProperty("worst_comparisons", std::to_string(worst));
    // A skip list with rising probability one half expects about 2 log2(n) comparisons; a
    // list that stopped drawing levels would need tens of thousands.
    EXPECT_LT(mean, 3.0 * log2n);
    // For 100000 entries log2 is about 16.6, so the mean must stay below about 50 comparisons,
    // where about 33 are expected, and the worst below about 133. The wide margin for the worst
    // allows for an unlucky draw of levels.
    EXPECT_LT(double(worst), 8.0 * log2n);
}

}  // namespace
