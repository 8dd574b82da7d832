// Index chains: linking (a new index right behind the head, filled from it), addAll with its
// validity pass and roll-back, removeAll (the others still lose the element), clearAll,
// ensureValid, unlinking the head and a member, destroying indexes in any order, and a mixed
// chain of four single- and two-key indexes over one owner.
#include "templates/AutoIndexOn.h"

#include "templates/AutoIndex.h"
#include "templates/AutoIndex2.h"

#include "tests/templates/TwoKeyTestItems.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

// The file's names apart from those of the other files compiled in one unit with it.
namespace auto_index_on_test {

namespace {

using indextest::Item;
using indextest::ItemRef;
using twokey::byItem;
using twokey::byName;
using twokey::byType;
using twokey::byVersion;
using twokey::census;
using twokey::Census;
using twokey::Phase;
using twokey::PhaseRef;

using Chain = AutoIndexOn<PhaseRef>;
using NameIndex = AutoIndex<PhaseRef, String>;
using VersionIndex = AutoIndex<PhaseRef, VersionNumber>;
using NameTypeIndex = AutoIndex2<PhaseRef, String, String>;
using FailingVersionIndex = indextest::FailingIndex<PhaseRef, VersionNumber>;

// Lists through elements(), which rebuilds a suspended index first, so calling this can change the
// index's state. A label reads name/type, such as "a/t".
std::vector<std::string> labelsOf(Chain& index) {
    std::vector<std::string> labels;
    ORB_Sequence<PhaseRef> all = index.elements();
    for (int32_t i = 0; i < all.length; ++i) labels.push_back((*all.at(i, 0))->label().chars());
    return labels;
}

// The indexes of a chain from its head on.
std::vector<Chain*> chainOf(Chain& index) {
    std::vector<Chain*> order;
    // The head itself has a null chainHead, as has an index outside a chain, so a null answer
    // means that this index is where the walk starts.
    Chain* head = index.chainHead() != nullptr ? index.chainHead() : &index;
    for (Chain* i = head; i != nullptr; i = i->chainNext()) order.push_back(i);
    return order;
}

// A name index that counts its rebuilds.
struct CountingNameIndex : NameIndex {
    CountingNameIndex() : NameIndex(byName) {}
    // Counts attempts before handing over to the real rebuild, so a failed one would count too. It
    // works because the base calls regenerate virtually.
    int regenerate() override {
        ++rebuilds;
        return NameIndex::regenerate();
    }
    int rebuilds = 0;
};

// The head by name, then versions (a duplicate there is refused), linked to it.
class AutoIndexOnTest : public twokey::TwoKeyTest {
protected:
    // The base fixture is set up first, then the chain is made: names as head, versions behind it.
    // Both are still empty, so link has nothing to copy.
    void SetUp() override {
        twokey::TwoKeyTest::SetUp();
        ASSERT_EQ(versions.link(&names), 0);
    }
    NameIndex names{byName};
    VersionIndex versions{byVersion};
};

TEST_F(AutoIndexOnTest, LinkingPutsEachNewIndexRightBehindTheHead) {
    NameIndex a(byName), b(byName), c(byName);
    EXPECT_EQ(b.link(&a), 0);
    // c goes between a and b, not to the end, so members stand in the reverse order of their
    // linking. Operations that run down the chain meet c before b.
    EXPECT_EQ(c.link(&a), 0);
    EXPECT_EQ(chainOf(a), (std::vector<Chain*>{&a, &c, &b}));
    EXPECT_EQ(a.chainHead(), nullptr);
    EXPECT_EQ(b.chainHead(), &a);
    EXPECT_EQ(c.chainHead(), &a);
}

TEST_F(AutoIndexOnTest, LinkFillsTheNewIndexWithTheHeadsElementsInTheHeadsOrder) {
    NameIndex head(byName);
    PhaseRef b = Phase::make("b", "t", "2"), a = Phase::make("a", "t", "3"), c = Phase::make("c", "t", "1");
    // Filed as b, a, c, yet the head lists by name, so the joining index receives a, b, c.
    for (const PhaseRef& p : {b, a, c}) ASSERT_EQ(head.addAll(p), 0);
    NameTypeIndex joined(byName, byType);
    EXPECT_EQ(joined.link(&head), 0);
    EXPECT_EQ(labelsOf(joined), (std::vector<std::string>{"a/t", "b/t", "c/t"}));
    EXPECT_EQ(head.count(), 3);  // filled before joining: the head got nothing twice
    // Two entries, one in each index, but three nodes: one in the single-key head and two in the
    // two-key index.
    EXPECT_EQ(census(a, 1), (Census{2, 3}));
}

TEST_F(AutoIndexOnTest, LinkingToASuspendedHeadFillsFromItsRebuiltEntries) {
    NameIndex head(byName);
    PhaseRef a = Phase::make("a", "t"), b = Phase::make("b", "t");
    head.addAll(a);
    head.addAll(b);
    // Suspension empties the head's skip list and parks its entries. Copying from it in that state
    // would give the new index nothing, so link has to rebuild the head first.
    a->name.invalidateIndexes();
    ASSERT_EQ(head.isSuspended(), 1);
    NameTypeIndex joined(byName, byType);
    EXPECT_EQ(joined.link(&head), 0);
    EXPECT_EQ(head.isSuspended(), 0);
    EXPECT_EQ(labelsOf(joined), (std::vector<std::string>{"a/t", "b/t"}));
}

TEST_F(AutoIndexOnTest, LinkToNullOrToItselfChangesNothing) {
    NameIndex alone(byName);
    PhaseRef a = Phase::make("a", "t");
    alone.addAll(a);
    // Both refusals come before the index is touched: it keeps its entry and stays outside a
    // chain.
    EXPECT_EQ(alone.link(nullptr), -1);
    EXPECT_EQ(alone.link(&alone), -1);
    EXPECT_EQ(alone.chainHead(), nullptr);
    EXPECT_EQ(alone.chainNext(), nullptr);
    EXPECT_EQ(alone.find("a"), a);
    // A member that is refused this way also keeps its place in the chain it already belongs to.
    EXPECT_EQ(versions.link(&versions), -1);
    EXPECT_EQ(chainOf(names), (std::vector<Chain*>{&names, &versions}));
}

TEST_F(AutoIndexOnTest, ChainOperationsOnAMemberWorkFromTheHead) {
    PhaseRef a = Phase::make("a", "t", "1");
    // The call is made on the second index, yet names gets the element too, because a member
    // passes chain operations to its head. The same holds below for removeAll and clearAll.
    EXPECT_EQ(versions.addAll(a), 0);
    EXPECT_EQ(names.find("a"), a);
    EXPECT_EQ(versions.find(VersionNumber("1")), a);
    EXPECT_EQ(versions.removeAll(a), 0);
    EXPECT_EQ(names.count() + versions.count(), 0);
    names.addAll(a);
    versions.clearAll();
    EXPECT_EQ(names.count() + versions.count(), 0);
    EXPECT_EQ(census(a, 1), (Census{0, 0}));
}

TEST_F(AutoIndexOnTest, DuplicateInTheSecondIndexRollsBackTheFirst) {
    // The names differ but the versions are equal, so the head accepts b and versions then refuses
    // it. The entry already made in names has to be taken out again, or the two indexes would hold
    // different sets.
    PhaseRef a = Phase::make("a", "t", "1"), b = Phase::make("b", "t", "1");
    ASSERT_EQ(names.addAll(a), 0);
    EXPECT_EQ(names.addAll(b), 1);
    EXPECT_EQ(topNumber(), 112092);
    EXPECT_EQ(topText(), "The key '1' is already in the index of Phase objects.");
    EXPECT_TRUE(names.find("b").isNull());
    // The roll-back must not disturb the entry of a, which owns version 1.
    EXPECT_EQ(versions.find(VersionNumber("1")), a);
    EXPECT_EQ(names.count(), 1);
    EXPECT_EQ(census(b, 1), (Census{0, 0}));
}

TEST_F(AutoIndexOnTest, RefusalByTheHeadLeavesEveryIndexAsItWas) {
    // Here the head itself refuses the name. Version 2 would have been free in the second index,
    // so finding nothing there shows that the element was not filed past the refusal.
    PhaseRef a = Phase::make("a", "t", "1"), sameName = Phase::make("a", "u", "2");
    names.addAll(a);
    EXPECT_EQ(names.addAll(sameName), 1);
    EXPECT_TRUE(versions.find(VersionNumber("2")).isNull());
    EXPECT_EQ(census(sameName, 1), (Census{0, 0}));

    // An element the chain holds already: refused by the head, held once everywhere.
    EXPECT_EQ(versions.addAll(a), 1);
    EXPECT_EQ(topText(), "The key 'a' is already in the index of Phase objects.");
    EXPECT_EQ(census(a, 1), (Census{2, 2}));
}

// Before adding or removing, the chain makes each index valid. If one rebuild fails, the call
// answers -1 and no index has gained or lost an element, although an index rebuilt earlier in the
// same pass stays valid.
TEST_F(AutoIndexOnTest, RegenerationFailureOfTheSecondIndexAddsNothingAnywhere) {
    NameIndex head(byName);
    FailingVersionIndex second(byVersion);
    ASSERT_EQ(second.link(&head), 0);
    PhaseRef a = Phase::make("a", "t", "1"), b = Phase::make("b", "t", "2");
    head.addAll(a);
    a->name.invalidateIndexes();     // suspends the head
    a->version.invalidateIndexes();  // and the second index
    ASSERT_EQ(head.isSuspended() + second.isSuspended(), 2);
    // Zero makes the first node of the rebuild fail; -1, set further down, turns the failure off.
    second.nodesBeforeFailure = 0;

    EXPECT_EQ(head.addAll(b), -1);
    EXPECT_EQ(head.isSuspended(), 0);  // rebuilt before the second failed
    EXPECT_EQ(second.isSuspended(), 1);
    EXPECT_EQ(head.count(), 1);
    EXPECT_TRUE(head.find("b").isNull());
    EXPECT_EQ(census(b, 1), (Census{0, 0}));
    // removeAll makes the same validity pass, so the second index stops it before the head loses
    // a.
    EXPECT_EQ(head.removeAll(a), -1);  // nothing removed either
    EXPECT_EQ(head.find("a"), a);
    EXPECT_EQ(stack().count(), 0);

    // The retry rebuilds the second index from its parked entry for a and then files b in both
    // indexes.
    second.nodesBeforeFailure = -1;
    EXPECT_EQ(head.addAll(b), 0);
    EXPECT_EQ(second.find(VersionNumber("1")), a);
    EXPECT_EQ(second.find(VersionNumber("2")), b);
}

TEST_F(AutoIndexOnTest, RemoveAllTakesTheElementOutOfEveryIndexThatHasIt) {
    PhaseRef a = Phase::make("a", "t", "1"), outsider = Phase::make("x", "t", "9");
    names.addAll(a);
    // An element that the chain does not hold gives -1 and leaves the others alone. Mind the two
    // conventions: remove answers non-zero when it took something out, removeAll answers 0.
    EXPECT_EQ(names.removeAll(outsider), -1);
    EXPECT_EQ(names.find("a"), a);

    // Missing from the head only: the second index still loses it.
    ASSERT_NE(names.remove(a), 0);
    // The answer is -1 because the head no longer had the element, yet the pass goes on to the
    // second index. Stopping at the first miss would leave a stale entry in versions.
    EXPECT_EQ(names.removeAll(a), -1);
    EXPECT_TRUE(versions.find(VersionNumber("1")).isNull());
    EXPECT_EQ(census(a, 1), (Census{0, 0}));
    EXPECT_EQ(stack().count(), 0);
}

// The caller's argument may be a reference into an entry that the call itself destroys. removeAll
// needs a handle of its own for as long as it runs, or the second index would be searched with a
// dead element.
TEST_F(AutoIndexOnTest, RemoveAllKeepsTheElementAliveWhileTheLastEntriesGo) {
    {
        // The handle ends with this block, so from then on the object lives through the entries
        // alone.
        PhaseRef a = Phase::make("a", "t", "1");
        names.addAll(a);
    }
    ASSERT_EQ(livePhases(), 1);
    // The element passed lives in the head's entry, which goes first.
    SkipNode* node = names.first();
    // Binding a reference instead of copying the handle matters: a copy would keep the object
    // alive and the test would prove nothing.
    const PhaseRef& inEntry = static_cast<AutoSkipNode<PhaseRef, String>*>(node)->payload()->element;
    EXPECT_EQ(names.removeAll(inEntry), 0);
    EXPECT_EQ(livePhases(), 0);
    EXPECT_EQ(versions.count(), 0);
}

TEST_F(AutoIndexOnTest, EnsureValidRebuildsOnlyASuspendedIndex) {
    // The counter makes visible what the return value hides, since ensureValid answers 0 whether
    // it rebuilt or had nothing to do. Of the three calls below, the one right after the
    // invalidation does the work, so the count ends at 1.
    CountingNameIndex counted;
    PhaseRef a = Phase::make("a", "t");
    counted.addAll(a);
    EXPECT_EQ(counted.ensureValid(), 0);
    EXPECT_EQ(counted.rebuilds, 0);
    a->name.invalidateIndexes();
    EXPECT_EQ(counted.ensureValid(), 0);
    EXPECT_EQ(counted.ensureValid(), 0);
    EXPECT_EQ(counted.rebuilds, 1);
    EXPECT_EQ(counted.find("a"), a);
}

TEST_F(AutoIndexOnTest, ClearAllEmptiesEveryIndexAndASuspendedOneComesBackEmpty) {
    PhaseRef a = Phase::make("a", "t", "1"), b = Phase::make("b", "t", "2");
    names.addAll(a);
    names.addAll(b);
    // Only the version key is invalidated, so versions is suspended while names stays valid, and
    // clearAll meets one index of each kind.
    a->version.invalidateIndexes();
    ASSERT_EQ(versions.isSuspended(), 1);
    versions.clearAll();
    // Clearing drops the parked entries but does not lift the suspension. That is left to the next
    // rebuild, which then has nothing to file.
    EXPECT_EQ(versions.isSuspended(), 1);
    EXPECT_EQ(names.count(), 0);
    EXPECT_EQ(versions.count(), 0);
    EXPECT_EQ(versions.ensureValid(), 0);
    EXPECT_EQ(versions.isSuspended(), 0);
    EXPECT_EQ(versions.count(), 0);
    EXPECT_EQ(census(a, 1), (Census{0, 0}));
}

// These tests start from a chain of three indexes holding one element. b is linked first and c
// second, so c stands right behind the head a, and b comes last.
class UnlinkTest : public twokey::TwoKeyTest {
protected:
    void SetUp() override {
        twokey::TwoKeyTest::SetUp();
        ASSERT_EQ(b.link(&a), 0);
        ASSERT_EQ(c.link(&a), 0);
        ASSERT_EQ(a.addAll(element), 0);
    }
    // The chain A, C, B by name, type and version.
    NameIndex a{byName};
    VersionIndex b{byVersion};
    NameTypeIndex c{byName, byType};
    PhaseRef element = Phase::make("e", "t", "1");
};

TEST_F(UnlinkTest, UnlinkingTheHeadHandsTheChainToTheNextIndex) {
    a.unlink();
    // c stood next to the old head and takes over. b has to be pointed at c as well, or its chain
    // operations would still go to a.
    EXPECT_EQ(chainOf(c), (std::vector<Chain*>{&c, &b}));
    EXPECT_EQ(c.chainHead(), nullptr);
    EXPECT_EQ(b.chainHead(), &c);
    EXPECT_EQ(chainOf(a), (std::vector<Chain*>{&a}));
    EXPECT_EQ(a.find("e"), element);  // keeps its entries

    // Added through b, the phase reaches c and b but not a, which now stands alone.
    PhaseRef other = Phase::make("o", "t", "2");
    EXPECT_EQ(b.addAll(other), 0);
    EXPECT_TRUE(a.find("o").isNull());
    EXPECT_EQ(c.find("o", "t"), other);
    a.clearAll();
    // Clearing a touches nothing but a, so c still holds both e and o.
    EXPECT_EQ(c.count(), 2);
}

TEST_F(UnlinkTest, UnlinkingAMemberLeavesTheRestOfTheChain) {
    c.unlink();
    EXPECT_EQ(chainOf(a), (std::vector<Chain*>{&a, &b}));
    EXPECT_EQ(chainOf(c), (std::vector<Chain*>{&c}));
    // After unlink this clears c alone, though c had been a member whose clearAll emptied the
    // whole chain.
    c.clearAll();
    EXPECT_EQ(a.count(), 1);
    EXPECT_EQ(b.count(), 1);
    // a and b are joined directly across the gap, so removing through a still reaches b.
    EXPECT_EQ(a.removeAll(element), 0);
    EXPECT_EQ(a.count() + b.count(), 0);
    EXPECT_EQ(census(element, 1), (Census{0, 0}));
}

TEST_F(UnlinkTest, UnlinkingAnIndexAloneDoesNothing) {
    NameIndex alone(byName);
    alone.unlink();
    EXPECT_EQ(chainOf(alone), (std::vector<Chain*>{&alone}));
    EXPECT_EQ(chainOf(a), (std::vector<Chain*>{&a, &c, &b}));
}

TEST_F(UnlinkTest, RelinkingAMemberMovesItBehindTheHeadRefilled) {
    // b leaves its place at the end and joins again right behind a. Its old entry must not get in
    // the way of the refill: the count of 1 shows the element filed once.
    b.link(&a);
    EXPECT_EQ(chainOf(a), (std::vector<Chain*>{&a, &b, &c}));
    EXPECT_EQ(b.find(VersionNumber("1")), element);
    EXPECT_EQ(b.count(), 1);
}

TEST_F(UnlinkTest, HeadLinkedToItsOwnMemberJoinsBehindTheNewHead) {
    // The index that is to be followed is a member of this index's own chain. First a leaves,
    // which makes c the head. Then a joins behind that new head rather than behind b, the
    // argument, and the result is c, a, b.
    EXPECT_EQ(a.link(&b), 0);
    EXPECT_EQ(chainOf(c), (std::vector<Chain*>{&c, &a, &b}));
    EXPECT_EQ(a.find("e"), element);
    // It is refilled from c without ending up with its element twice.
    EXPECT_EQ(a.count(), 1);
}

TEST_F(AutoIndexOnTest, IndexesOfAChainMayBeDestroyedInAnyOrder) {
    PhaseRef a = Phase::make("a", "t", "1");
    {
        // The block ends the member's life while the chain goes on. Its destructor has to take it
        // out of the chain and release its entry, or the later removeAll would run into a dead
        // index.
        NameTypeIndex member(byName, byType);
        member.link(&names);
        names.addAll(a);
        EXPECT_EQ(chainOf(names).size(), 3u);
    }
    EXPECT_EQ(chainOf(names), (std::vector<Chain*>{&names, &versions}));
    EXPECT_EQ(names.removeAll(a), 0);
    EXPECT_EQ(census(a, 1), (Census{0, 0}));

    // Made with new so that the head can be destroyed before the index linked to it.
    auto* head = new NameIndex(byName);
    NameTypeIndex survivor(byName, byType);
    survivor.link(head);
    delete head;
    // The survivor's pointer to the deleted head is gone, so it acts as its own head and addAll
    // works on it alone.
    EXPECT_EQ(survivor.chainHead(), nullptr);
    EXPECT_EQ(survivor.addAll(a), 0);
}

// An owner of four indexes over its links, as a phase-system link list keeps them: by the
// version, by item and type, by name and type, by the item; linked in that order to the first.
struct LinkList {
    // Linking in the constructor body means that all four members are constructed by then,
    // whatever their order below. As each one goes right behind the head, the chain runs
    // byVersionIndex, byItemIndex, byNameAndType, byItemAndType.
    LinkList() {
        byItemAndType.link(&byVersionIndex);
        byNameAndType.link(&byVersionIndex);
        byItemIndex.link(&byVersionIndex);
    }
    VersionIndex byVersionIndex{byVersion};
    AutoIndex2<PhaseRef, ItemRef, String> byItemAndType{byItem, byType};
    NameTypeIndex byNameAndType{byName, byType};
    AutoIndex<PhaseRef, ItemRef> byItemIndex{byItem};
};

class MixedChainTest : public twokey::TwoKeyTest {
protected:
    PhaseRef make(const char* n, const char* t, const char* v, const ItemRef& item) {
        // The item is set before the phase is handed out, so two of the four indexes find their
        // key in place when it is filed.
        PhaseRef p = Phase::make(n, t, v);
        p->item = item;
        return p;
    }
    ItemRef sys1 = Item::make("sys1"), sys2 = Item::make("sys2"), sys3 = Item::make("sys3");
};

TEST_F(MixedChainTest, FourIndexesOverOneOwnerAgreeOnTheSet) {
    {
        LinkList list;
        EXPECT_EQ(chainOf(list.byVersionIndex), (std::vector<Chain*>{&list.byVersionIndex, &list.byItemIndex,
                                                                     &list.byNameAndType, &list.byItemAndType}));
        PhaseRef l1 = make("n1", "t", "1", sys1), l2 = make("n2", "t", "2", sys2);
        ASSERT_EQ(list.byVersionIndex.addAll(l1), 0);
        ASSERT_EQ(list.byVersionIndex.addAll(l2), 0);
        EXPECT_EQ(list.byItemAndType.find(sys2, "t"), l2);
        EXPECT_EQ(list.byNameAndType.find("n1", "t"), l1);
        EXPECT_EQ(list.byItemIndex.find(sys1), l1);
        EXPECT_EQ(census(l1, 1), (Census{4, 6}));  // 2 single-key nodes, 2 two-key nodes

        // Refused by the last index (item sys1 again): taken back out of the three before it.
        PhaseRef clash = make("n3", "u", "3", sys1);
        EXPECT_EQ(list.byItemAndType.addAll(clash), 1);
        EXPECT_EQ(topText(), "The key 'sys1' is already in the index of Phase objects.");
        EXPECT_EQ(census(clash, 1), (Census{0, 0}));
        for (Chain* index : chainOf(list.byVersionIndex)) EXPECT_EQ(index->count(), 2);

        // A key change moves the entry in the indexes keyed by it only.
        l2->item = sys3;
        EXPECT_EQ(list.byItemIndex.find(sys3), l2);
        EXPECT_EQ(list.byItemAndType.find(sys3, "t"), l2);
        EXPECT_TRUE(list.byItemAndType.find(sys2, "t").isNull());
        EXPECT_EQ(list.byVersionIndex.find(VersionNumber("2")), l2);

        EXPECT_EQ(list.byNameAndType.removeAll(l1), 0);
        EXPECT_EQ(census(l1, 1), (Census{0, 0}));
        // sys1 can be filed again because l1 has just left all four indexes. No handle is kept on
        // this phase, so it dies when the chain is cleared.
        list.byNameAndType.addAll(make("n4", "t", "4", sys1));
        list.byItemIndex.clearAll();
        for (Chain* index : chainOf(list.byVersionIndex)) EXPECT_EQ(index->count(), 0);
        // After the clearing both items are free as keys again. These two phases are held by the
        // indexes alone, while l1, l2 and clash live through their local handles.
        list.byVersionIndex.addAll(make("n5", "t", "5", sys2));
        list.byVersionIndex.addAll(make("n6", "t", "6", sys1));
        EXPECT_EQ(livePhases(), 5);  // l1, l2, clash and the two filed last
    }
    // The owner's indexes went together and let their elements go.
    EXPECT_EQ(livePhases(), 0);
    // One reference is left, the fixture's own handle. The phases that named sys1 as their item
    // are gone, and no index keeps a reference to it as a key.
    EXPECT_EQ(sys1->referenceCount(), 1);
}

}  // namespace

}  // namespace auto_index_on_test
