// The two-key index: key-pair order (first key, then second), look-up by both keys only,
// duplicate pairs refused with message 112093 rendering each key by its type, entries moving
// when either attribute changes (and dropped when the new pair collides), the references a
// node counts on the owners of both attributes, suspension and regeneration, node allocation
// failures and copying into a chain.
#include "templates/AutoIndex2.h"

#include "tests/templates/TwoKeyTestItems.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

// The file's names apart from those of the other files compiled in one unit with it.
namespace auto_index2_test {

namespace {

using indextest::Item;
using indextest::ItemRef;
using indextest::kDeleted;
using twokey::byItem;
using twokey::byName;
using twokey::byPhaseName;
using twokey::byPhaseType;
using twokey::byTag;
using twokey::byType;
using twokey::byVersion;
using twokey::census;
using twokey::Census;
using twokey::LinkRef;
using twokey::Phase;
using twokey::PhaseLink;
using twokey::PhaseRef;

using NameTypeIndex = AutoIndex2<PhaseRef, String, String>;

// Takes a const reference so that the temporary elements() returns can be passed straight in; the
// const_cast is there for the call of at. A label reads "name/type", which lets one text show both
// keys and the order.
std::vector<std::string> labelsOf(const ORB_Sequence<PhaseRef>& phases) {
    std::vector<std::string> labels;
    for (int32_t i = 0; i < phases.length; ++i) {
        labels.push_back(const_cast<ORB_Sequence<PhaseRef>&>(phases).at(i, 0)->get()->label().chars());
    }
    return labels;
}

// GoogleTest builds a new fixture object for each test, so each one starts with an empty index
// whose first key is the phase's name and whose second is its type.
class AutoIndex2Test : public twokey::TwoKeyTest {
protected:
    NameTypeIndex index{byName, byType};
};

TEST_F(AutoIndex2Test, EmptyIndexFindsNothingAndListsNothing) {
    EXPECT_TRUE(index.find("plan", "step").isNull());
    EXPECT_EQ(index.count(), 0);
    EXPECT_EQ(index.elements().length, 0);
}

// The phases go in out of order. "zeta/a" comes last in spite of its low second key, and
// "design/z" first in spite of its high one, so the second key decides only between the two "plan"
// entries.
TEST_F(AutoIndex2Test, EntriesAreOrderedByFirstKeyThenBySecondKey) {
    PhaseRef planB = Phase::make("plan", "b"), zetaA = Phase::make("zeta", "a");
    PhaseRef planA = Phase::make("plan", "a"), design = Phase::make("design", "z");
    for (const PhaseRef& p : {planB, zetaA, planA, design}) ASSERT_EQ(index.add(p), 0);
    EXPECT_EQ(labelsOf(index.elements()), (std::vector<std::string>{"design/z", "plan/a", "plan/b", "zeta/a"}));
    EXPECT_EQ(index.count(), 4);
    EXPECT_EQ(index.find("plan", "a"), planA);
    EXPECT_EQ(index.find("plan", "b"), planB);
    EXPECT_EQ(stack().count(), 0);
}

TEST_F(AutoIndex2Test, OnlyTheFullPairFindsAnElement) {
    PhaseRef planA = Phase::make("plan", "a"), design = Phase::make("design", "z");
    index.add(planA);
    index.add(design);
    // A wrong second key, a second key that is only another element's, a swapped pair.
    EXPECT_TRUE(index.find("plan", "c").isNull());
    EXPECT_TRUE(index.find("plan", "z").isNull());
    EXPECT_TRUE(index.find("design", "a").isNull());
    EXPECT_TRUE(index.find("a", "plan").isNull());
    // The first key is put together at run time, so the look-up has to match by text and not by
    // the identity of a String.
    EXPECT_EQ(index.find(String("pl") + String("an"), String("a")), planA);
}

TEST_F(AutoIndex2Test, EqualPairIsRefusedWithMessageNamingBothKeysAndTheClass) {
    PhaseRef first = Phase::make("plan", "step");
    PhaseRef second = Phase::make("plan", "step");
    second->className = "Model";
    ASSERT_EQ(index.add(first), 0);
    // The counts are taken before the refused add and compared after it: a refusal must leave no
    // handle or node reference on the element.
    const Census before = census(second, 1);

    EXPECT_EQ(index.add(second), 1);
    EXPECT_EQ(topNumber(), 112093);
    EXPECT_EQ(stack().at(stack().count() - 1).severity(), ERROR);
    EXPECT_EQ(topText(), "The key pair ('plan', 'step') is already in the index of Model objects.");
    EXPECT_EQ(index.find("plan", "step"), first);
    EXPECT_EQ(index.count(), 1);
    EXPECT_EQ(census(second, 1), before);

    // The element itself a second time.
    EXPECT_EQ(index.add(first), 1);
    // An indexed phase reads {1, 2} here: one payload handle, and one node reference for each of
    // its two attributes. The repeated add is refused like any other equal pair and must not raise
    // either number.
    EXPECT_EQ(census(first, 1), (Census{1, 2}));
}

TEST_F(AutoIndex2Test, DuplicateMessageRendersEachKeyByItsType) {
    ItemRef config = Item::make("cfg"), from = Item::make("v1"), to = Item::make("v2");

    AutoIndex2<PhaseRef, ItemRef, String> byItemAndType(byItem, byType);
    PhaseRef a = Phase::make("a", "doc"), b = Phase::make("b", "doc");
    // Both phases share the handle config and the type "doc", so their pairs are equal. The
    // message shows the handle by its item's label, 'cfg'.
    a->item = config;
    b->item = config;
    byItemAndType.add(a);
    EXPECT_EQ(byItemAndType.add(b), 1);
    EXPECT_EQ(topText(), "The key pair ('cfg', 'doc') is already in the index of Phase objects.");

    AutoIndex2<PhaseRef, ItemRef, VersionNumber> byItemAndVersion(byItem, byVersion);
    // Neither phase is given an item, so the first key of both is the null handle. Two null
    // handles count as equal, and the message renders them as '?'.
    PhaseRef c = Phase::make("c", "t", "1.10"), d = Phase::make("d", "t", "1.10");
    byItemAndVersion.add(c);
    EXPECT_EQ(byItemAndVersion.add(d), 1);
    EXPECT_EQ(topText(), "The key pair ('?', '1.10') is already in the index of Phase objects.");

    // Both keys handles (a from and a to version): each rendered by its handle traits.
    struct Merge : RefCounted {
        // Each KeyedValue gets this as its owner, the object on which an index node counts its
        // reference.
        Merge(const ItemRef& f, const ItemRef& t) : fromVersion(this, f), toVersion(this, t) {}
        String label() const { return String("merge"); }
        KeyedValue<ItemRef> fromVersion, toVersion;
        int state = indextest::kPresent;
        String className = "MergeLink";
    };
    using MergeRef = indextest::Ref<Merge>;
    // The two functions answer the address of the attribute, not its value: the index needs the
    // KeyedValue itself to list its node there. The first gives the first key, the second the
    // second.
    AutoIndex2<MergeRef, ItemRef, ItemRef> merges([](const MergeRef& m) { return &m->fromVersion; },
                                                  [](const MergeRef& m) { return &m->toVersion; });
    MergeRef m1(new Merge(from, to)), m2(new Merge(from, to));
    merges.add(m1);
    EXPECT_EQ(merges.add(m2), 1);
    EXPECT_EQ(topNumber(), 112093);
    EXPECT_EQ(topText(), "The key pair ('v1', 'v2') is already in the index of MergeLink objects.");
}

// Which attribute a test assigns: the first key's or the second key's.
struct MoveCase {
    // Each case starts from the pair plan/step and assigns newValue to one attribute; newName and
    // newType are the whole pair expected afterwards. Assigning "review" to the type gives
    // plan/review, assigning "build" to the name gives build/step.
    const char* name;
    void (*assign)(const PhaseRef&, const char*);
    const char* newValue;
    const char* newName;
    const char* newType;
};

const MoveCase kMoveCases[] = {
    {"second", [](const PhaseRef& p, const char* v) { p->type = String(v); }, "review", "plan", "review"},
    {"first", [](const PhaseRef& p, const char* v) { p->name = String(v); }, "build", "build", "step"},
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// MoveCase; without it a failure would print the raw bytes of the case.
void PrintTo(const MoveCase& move, std::ostream* out) { *out << move.name << " key"; }

class AutoIndex2MoveTest : public AutoIndex2Test, public ::testing::WithParamInterface<MoveCase> {};

TEST_P(AutoIndex2MoveTest, AssigningEitherAttributeMovesTheEntry) {
    const MoveCase& move = GetParam();
    PhaseRef moved = Phase::make("plan", "step"), other = Phase::make("alpha", "x");
    index.add(moved);
    index.add(other);
    // Nothing is called on the index between the assignment and the look-ups, so the assignment
    // itself has to move the entry. The counts of {1, 2} afterwards show that the move neither
    // lost nor doubled a reference.
    move.assign(moved, move.newValue);
    EXPECT_TRUE(index.find("plan", "step").isNull());
    EXPECT_EQ(index.find(move.newName, move.newType), moved);
    EXPECT_EQ(index.count(), 2);
    EXPECT_EQ(census(moved, 1), (Census{1, 2}));
    EXPECT_EQ(stack().count(), 0);
}

TEST_P(AutoIndex2MoveTest, AssignmentOntoAnotherElementsPairDropsTheEntryWith112093) {
    const MoveCase& move = GetParam();
    // The holder already has the pair that moved is about to take. Only moved gets the class name
    // "System", so the message shows that it names the class of the element being dropped, not
    // that of the holder.
    PhaseRef moved = Phase::make("plan", "step"), holder = Phase::make(move.newName, move.newType);
    moved->className = "System";
    index.add(moved);
    index.add(holder);
    move.assign(moved, move.newValue);
    EXPECT_EQ(topNumber(), 112093);
    EXPECT_EQ(topText(), std::string("The key pair ('") + move.newName + "', '" + move.newType +
                             "') is already in the index of System objects.");
    EXPECT_EQ(index.find(move.newName, move.newType), holder);
    EXPECT_TRUE(index.find("plan", "step").isNull());
    EXPECT_EQ(index.count(), 1);
    // The dropped entry has given up its payload handle and both node references; only the test's
    // own handle is left.
    EXPECT_EQ(census(moved, 1), (Census{0, 0}));
}

// The generator puts "second" or "first" in the test's name in place of a number. GoogleTest
// requires these names to be unique and made of letters, digits and underscores, so a new case
// needs such a name.
INSTANTIATE_TEST_SUITE_P(Attributes, AutoIndex2MoveTest, ::testing::ValuesIn(kMoveCases),
                         [](const ::testing::TestParamInfo<MoveCase>& info) { return std::string(info.param.name); });

TEST_F(AutoIndex2Test, NodeIsListedWithBothAttributesAndCountsOneReferenceOnEach) {
    PhaseRef phase = Phase::make("plan", "step");
    index.add(phase);
    ASSERT_EQ(phase->name.nodes().count(), 1);
    ASSERT_EQ(phase->type.nodes().count(), 1);
    // There is one node per entry, listed at both attributes, so either attribute can reach it
    // when its value changes.
    EXPECT_EQ(phase->name.nodes().at(0), phase->type.nodes().at(0));
    // Two node references (both attributes are the phase's) and one payload handle.
    EXPECT_EQ(phase->referenceCount(), 1 + 2 + 1);
    EXPECT_NE(index.remove(phase), 0);
    EXPECT_EQ(phase->referenceCount(), 1);
    EXPECT_EQ(phase->nodes(), 0);
}

TEST_F(AutoIndex2Test, AttributesOfTwoObjectsKeepBothAliveUntilTheEntryGoes) {
    // First key the link's own tag, second key the linked phase's type.
    AutoIndex2<LinkRef, String, String> links(byTag, byPhaseType);
    {
        PhaseRef phase = Phase::make("plan", "step");
        // The link is held by no variable, and phase ends with the block. From there on the index
        // alone keeps the link alive, and the link and the node keep the phase alive.
        links.add(PhaseLink::make(phase, "l1"));
    }
    ASSERT_EQ(liveLinks(), 1);
    ASSERT_EQ(livePhases(), 1);
    const LinkRef link = links.find("l1", "step");
    ASSERT_FALSE(link.isNull());
    // The phase: the link's handle and the node's reference; the link: ours, the payload's
    // and the node's.
    EXPECT_EQ(link->phase->referenceCount(), 2);
    EXPECT_EQ(link->referenceCount(), 3);
    // Removal gives back the payload handle and the node's two references: the link falls from 3
    // to 1, our handle, and the phase from 2 to 1, the link's handle.
    EXPECT_NE(links.remove(link), 0);
    EXPECT_EQ(link->referenceCount(), 1);
    EXPECT_EQ(link->phase->referenceCount(), 1);
}

TEST_F(AutoIndex2Test, KeysOfAnotherObjectMoveTheEntryWhenThatObjectChanges) {
    // The element is the link but both keys belong to the phase, so the phase carries two node
    // references and no payload handle, and a change of the phase has to move the link's entry.
    AutoIndex2<LinkRef, String, String> links(byPhaseName, byPhaseType);
    PhaseRef phase = Phase::make("plan", "step");
    LinkRef link = PhaseLink::make(phase, "l1");
    links.add(link);
    EXPECT_EQ(census(phase, 2), (Census{0, 2}));  // ours and the link's handle outside
    phase->type = String("review");
    EXPECT_EQ(links.find("plan", "review"), link);
    EXPECT_TRUE(links.find("plan", "step").isNull());
    links.clear();
    EXPECT_EQ(census(phase, 2), (Census{0, 0}));
    EXPECT_EQ(link->referenceCount(), 1);
}

TEST_F(AutoIndex2Test, HandleFirstKeysGroupEntriesAndVersionsSortAsTexts) {
    AutoIndex2<PhaseRef, ItemRef, VersionNumber> versions(byItem, byVersion);
    ItemRef low = Item::make("low"), high = Item::make("high");
    // Handle keys sort by the address of their object, and allocation order does not fix which
    // address is lower. After the swap low may therefore carry the label "high", which is why the
    // expected names are read from the handles below.
    if (high.get() < low.get()) std::swap(low, high);
    const struct {
        const ItemRef* config;
        const char* version;
    } filed[] = {{&high, "1.9"}, {&low, "1.9"}, {&high, "1.10"}, {&low, "2"}, {&low, "1.10"}};
    for (const auto& f : filed) {
        // Name and type are not keys of this index; the version and the item assigned next are.
        PhaseRef p = Phase::make(f.version, (*f.config)->label().chars(), f.version);
        p->item = *f.config;
        ASSERT_EQ(versions.add(p), 0);
    }
    const std::string lowName = low->label().chars(), highName = high->label().chars();
    std::vector<std::string> listed;
    ORB_Sequence<PhaseRef> all = versions.elements();
    for (int32_t i = 0; i < all.length; ++i) {
        const PhaseRef& p = *all.at(i, 0);
        listed.push_back(std::string(p->item.value()->label().chars()) + " " + p->version.value().text().chars());
    }
    // Versions compare as texts: "1.10" comes before "1.9" because '1' sorts before '9' at the
    // third character, though as numbers the order would be the other way round.
    EXPECT_EQ(listed, (std::vector<std::string>{lowName + " 1.10", lowName + " 1.9", lowName + " 2", highName + " 1.10",
                                                highName + " 1.9"}));
    EXPECT_EQ(versions.find(high, VersionNumber("1.10"))->item.value(), high);
    // Version "2" is filed under low only, so the same version with the other item finds nothing.
    EXPECT_TRUE(versions.find(high, VersionNumber("2")).isNull());
}

TEST_F(AutoIndex2Test, SuspendedIndexCountsParkedEntriesAndDropsDeletedOnesAtItsNextUse) {
    PhaseRef a = Phase::make("a", "t"), b = Phase::make("b", "t"), c = Phase::make("c", "t");
    for (const PhaseRef& p : {a, b, c}) index.add(p);
    // Invalidating through one attribute of one element suspends the whole index: the nodes of all
    // three phases go, and their entries wait in pending().
    b->type.invalidateIndexes();
    ASSERT_EQ(index.isSuspended(), 1);
    EXPECT_EQ(index.first(), nullptr);
    EXPECT_EQ(a->nodes() + b->nodes() + c->nodes(), 0);
    ASSERT_EQ(index.pending().count(), 3);
    EXPECT_EQ(index.pending().at(0)->element, a);
    EXPECT_EQ(index.pending().at(2)->element, c);
    b->state = kDeleted;
    // count() answers the parked entries without rebuilding, so b is still counted although it is
    // already deleted. The find below rebuilds the index, and only then is b dropped and its
    // handle released.
    EXPECT_EQ(index.count(), 3);

    EXPECT_EQ(index.find("c", "t"), c);
    EXPECT_EQ(index.isSuspended(), 0);
    EXPECT_EQ(index.count(), 2);
    EXPECT_EQ(census(b, 1), (Census{0, 0}));
    EXPECT_EQ(census(a, 1), (Census{1, 2}));
}

TEST_F(AutoIndex2Test, PairsThatBecameEqualWhileSuspendedKeepTheEarlierEntry) {
    PhaseRef a = Phase::make("a", "t"), b = Phase::make("b", "u");
    b->className = "Model";
    index.add(a);
    index.add(b);
    // With the index suspended, b can pass from b/u through a/u to a/t without a collision being
    // noticed. It shows up when find rebuilds the index: a is filed first and stays, b is refused
    // with its own class name in the message.
    a->name.invalidateIndexes();
    b->name = String("a");  // no entry to move while suspended
    b->type = String("t");
    EXPECT_EQ(index.find("a", "t"), a);
    EXPECT_EQ(topText(), "The key pair ('a', 't') is already in the index of Model objects.");
    EXPECT_EQ(index.count(), 1);
    EXPECT_EQ(census(b, 1), (Census{0, 0}));
}

TEST_F(AutoIndex2Test, FailedRegenerationLeavesEverythingParkedAndRetriesCleanly) {
    twokey::FailingIndex2<PhaseRef, String, String> failing(byName, byType);
    PhaseRef a = Phase::make("a", "t"), b = Phase::make("b", "t"), c = Phase::make("c", "t");
    for (const PhaseRef& p : {a, b, c}) failing.add(p);
    a->type.invalidateIndexes();
    // Two nodes can be made and the third fails, so the rebuilding of three entries stops after
    // part of the work. The two nodes already made have to be undone, or first() and the count {1,
    // 0} below, a payload handle without node references, would not hold.
    failing.nodesBeforeFailure = 2;

    EXPECT_EQ(failing.ensureValid(), -1);
    EXPECT_EQ(failing.isSuspended(), 1);
    EXPECT_EQ(failing.first(), nullptr);
    EXPECT_EQ(failing.count(), 3);
    EXPECT_EQ(census(a, 1), (Census{1, 0}));
    // Now the very first node fails. find and elements each try the rebuilding again and answer
    // nothing, rather than a part of the entries.
    failing.nodesBeforeFailure = 0;
    EXPECT_TRUE(failing.find("a", "t").isNull());
    EXPECT_EQ(failing.elements().length, 0);

    // With -1 no node fails. The next use rebuilds the index in full from the entries still
    // parked, and the empty stack shows that the failures before it raised no message.
    failing.nodesBeforeFailure = -1;
    EXPECT_EQ(labelsOf(failing.elements()), (std::vector<std::string>{"a/t", "b/t", "c/t"}));
    EXPECT_EQ(stack().count(), 0);
    EXPECT_EQ(census(a, 1), (Census{1, 2}));
}

TEST_F(AutoIndex2Test, NodeAllocationFailureAnswersMinusOneWithoutMessage) {
    twokey::FailingIndex2<PhaseRef, String, String> failing(byName, byType);
    failing.nodesBeforeFailure = 0;
    PhaseRef a = Phase::make("a", "t");
    // add has three answers: 0 when the element is filed, 1 when its pair is refused as a
    // duplicate, and -1 when no node could be made. In the last case the payload handle is
    // released as well.
    EXPECT_EQ(failing.add(a), -1);
    EXPECT_EQ(failing.count(), 0);
    EXPECT_EQ(census(a, 1), (Census{0, 0}));
    EXPECT_EQ(stack().count(), 0);
}

TEST_F(AutoIndex2Test, RemoveTakesOnlyTheElementsOwnEntry) {
    PhaseRef a = Phase::make("a", "t"), samePair = Phase::make("a", "t"), other = Phase::make("a", "u");
    index.add(a);
    index.add(other);
    // samePair has the keys of a but is another object, so remove must compare the element itself
    // after finding the pair; otherwise it would take out a's entry.
    EXPECT_EQ(index.remove(samePair), 0);
    EXPECT_EQ(index.count(), 2);
    EXPECT_NE(index.remove(a), 0);
    EXPECT_EQ(index.remove(a), 0);
    EXPECT_EQ(index.find("a", "u"), other);
    EXPECT_EQ(index.count(), 1);
}

TEST_F(AutoIndex2Test, DestroyingTheIndexReleasesEveryEntryParkedOrNot) {
    {
        NameTypeIndex local(byName, byType);
        NameTypeIndex parked(byName, byType);
        PhaseRef a = Phase::make("a", "t");
        local.add(a);
        // The phases "b" and "c" are held by their indexes alone, one in a live entry and one in a
        // parked entry. If either destructor path kept a handle, livePhases() would not come back
        // to 0 after the block.
        local.add(Phase::make("b", "t"));
        parked.add(Phase::make("c", "t"));
        parked.invalidate();
        ASSERT_EQ(parked.isSuspended(), 1);
        ASSERT_EQ(livePhases(), 3);
    }
    EXPECT_EQ(livePhases(), 0);
}

TEST_F(AutoIndex2Test, CopyToFilesEveryElementInPairOrderIntoTheTargetsChain) {
    PhaseRef b = Phase::make("b", "t", "2"), a = Phase::make("a", "t", "1"), c = Phase::make("c", "t", "1");
    for (const PhaseRef& p : {b, a, c}) index.add(p);
    AutoIndex<PhaseRef, VersionNumber> target(byVersion);
    // The copy runs in pair order, a, b, c, and not in the order of adding. So a takes version "1"
    // in the target, b takes "2", and c is refused with 112092, the number of the one-key index.
    EXPECT_EQ(index.copyTo(&target), 1);  // c's version is a's
    EXPECT_EQ(labelsOf(target.elements()), (std::vector<std::string>{"a/t", "b/t"}));
    EXPECT_EQ(topNumber(), 112092);
}

}  // namespace

}  // namespace auto_index2_test
