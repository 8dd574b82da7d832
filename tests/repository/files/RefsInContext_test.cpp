// Rename target collections: targets kept only under finders marked 1, the item map filled
// once per referred item, clearing that keeps the marks and the map, and the walk by finder
// in the order the targets came, over the real items and keepers of the keeper fixture.
#include "tests/repository/files/KeeperFixture.h"

#include "repository/core/NameChangeTarget.h"
#include "repository/files/RefsInContext.h"
#include "tests/support/SourceSelection.h"

#include <string>
#include <vector>

namespace keepertest {
// The file's names apart from those of the other files compiled in one unit with it.
namespace refs_in_context_test {
namespace {

// The initializer is what matters here: it registers the environment during static initialization,
// before any test runs. Nothing in these tests reads the constant.
const bool kVerbose = testsupport::addFileEnvironment(__FILE__, new VerboseMessages);

// A target that refers to one item and writes its name into a log when it is destroyed.
class TargetD : public NameChangeTarget {
public:
    // The log is held by reference, so it must outlive the target. In these tests it is a fixture
    // member, while the collections holding the targets are locals of each test body.
    TargetD(const char* name, const Item& item, std::vector<std::string>& destroyed)
        : name_(name), item_(item), destroyed_(destroyed) {}
    ~TargetD() override { destroyed_.push_back(name_); }
    RepositoryObject source() override { return RepositoryObject(); }
    String description() override { return String(name_.c_str()); }
    RepositoryObject lockTarget() override { return RepositoryObject(); }
    // The item returned here is the one a kept target enters in the item map. The overrides around
    // it return null handles or 0, since no test here renames anything.
    Item referencedItem() override { return item_; }
    RepositoryObject target() override { return RepositoryObject(); }
    int retarget(const Item&) override { return 0; }
    int rename(const Item&, const String&, int) override { return 0; }

private:
    std::string name_;
    Item item_;
    std::vector<std::string>& destroyed_;
};

class RefsInContextTest : public KeeperTest {
protected:
    // The caller hands the raw pointer straight to add, which takes ownership: the target is
    // either kept or destroyed at once, so a test must not delete it.
    TargetD* target(const char* name, const Item& item) { return new TargetD(name, item, destroyed); }

    // Finders are recognised by equality with ones built afresh from the fixture's keepers. An
    // unexpected finder shows up as "other" in a failed comparison.
    std::string finderName(const ItemFinder& finder) {
        if (finder == ItemFinder(system.get())) return "System version s";
        return finder == ItemFinder(diagram.get()) ? "Diagram d" : "other";
    }

    // The targets' descriptions, finder by finder in the bag's order, "finder:target".
    std::vector<std::string> walk(const RefsInContext& refs) {
        std::vector<std::string> seen;
        BagIter<ItemFinder, NameChangeTarget> finders(refs.targets());
        for (BagAssoc<ItemFinder, NameChangeTarget>* entry = finders.first(); entry != nullptr; entry = finders.next()) {
            // The inner list gives one finder's targets in the order they were added; a null
            // pointer ends it.
            SListIter<NameChangeTarget> targets(entry->values);
            while (NameChangeTarget* t = targets.next()) {
                seen.push_back(finderName(entry->key) + ":" + t->description().chars());
            }
        }
        return seen;
    }

    // Both maps belong to the fixture and are passed to each collection by address, so tests can
    // inspect them after the collection is cleared or gone.
    FinderMarks marks{&RefsInContext::finderHash, 2};
    RenameItemMap items{&RefsInContext::itemHash, 2};
    std::vector<std::string> destroyed;
};

TEST_F(RefsInContextTest, ATargetUnderAnUnmarkedOrZeroMarkedFinderIsDestroyedAndLeavesNoTrace) {
    RefsInContext refs(&marks, &items, 2);
    refs.mark(ItemFinder(diagram.get()), 0);
    refs.add(ItemFinder(diagram.get()), target("zero", account));
    refs.add(ItemFinder(system.get()), target("unmarked", owner));
    // Both targets are already logged while the collection is still alive, so add itself destroyed
    // them, in call order.
    EXPECT_EQ(destroyed, (std::vector<std::string>{"zero", "unmarked"}));
    EXPECT_TRUE(walk(refs).empty());
    EXPECT_EQ(items.count(), 0u);
}

TEST_F(RefsInContextTest, KeptTargetsEnterEachReferredItemOnceWithANullCounterpart) {
    RefsInContext refs(&marks, &items, 2);
    refs.mark(ItemFinder(system.get()), 1);
    refs.add(ItemFinder(system.get()), target("first", account));
    const Item counterpart = storedItem("Client", "Class", Item());
    // The first add entered account with a null counterpart, and this insert replaces it. The
    // second add then finds account present, and the third enters owner, giving two entries for
    // three targets.
    items.insert(account, counterpart);
    refs.add(ItemFinder(system.get()), target("second", account));
    refs.add(ItemFinder(system.get()), target("third", owner));
    EXPECT_EQ(items.count(), 2u);
    // The assertion ends the test on a missing entry, before the next line dereferences the
    // pointer.
    ASSERT_NE(items.lookup(account), nullptr);
    EXPECT_EQ(*items.lookup(account), counterpart) << "the second add leaves the counterpart";
    ASSERT_NE(items.lookup(owner), nullptr);
    EXPECT_TRUE(items.lookup(owner)->isNull());
    EXPECT_EQ(walk(refs), (std::vector<std::string>{"System version s:first", "System version s:second",
                                                    "System version s:third"}));
    EXPECT_TRUE(destroyed.empty());
}

TEST_F(RefsInContextTest, AMarkReplacesAnEarlierOne) {
    RefsInContext refs(&marks, &items, 2);
    refs.mark(ItemFinder(system.get()), 1);
    refs.mark(ItemFinder(system.get()), 0);
    refs.add(ItemFinder(system.get()), target("late", account));
    EXPECT_EQ(destroyed, std::vector<std::string>{"late"});
    refs.mark(ItemFinder(system.get()), 1);
    refs.add(ItemFinder(system.get()), target("kept", account));
    // Marking the finder 1 again affects later adds only; "late" does not come back.
    EXPECT_EQ(walk(refs), std::vector<std::string>{"System version s:kept"});
}

TEST_F(RefsInContextTest, ClearingDestroysTheTargetsAndKeepsTheMarksAndTheMap) {
    {
        // The inner block ends the collection's life before the last two checks.
        RefsInContext refs(&marks, &items, 2);
        for (const ItemKeeper& keeper : {system, diagram}) refs.mark(ItemFinder(keeper.get()), 1);
        refs.add(ItemFinder(system.get()), target("s", account));
        refs.add(ItemFinder(diagram.get()), target("d", street));
        refs.clear();
        EXPECT_EQ(destroyed.size(), 2u);
        EXPECT_TRUE(walk(refs).empty());
        EXPECT_EQ(marks.count(), 2u);
        EXPECT_EQ(items.count(), 2u);
        // No new mark is needed, because the one set before clear still holds.
        refs.add(ItemFinder(diagram.get()), target("again", street));
        EXPECT_EQ(walk(refs), std::vector<std::string>{"Diagram d:again"});
    }
    EXPECT_EQ(destroyed.back(), "again") << "the collection destroys what it holds";
    EXPECT_EQ(marks.count(), 2u);
}

TEST_F(RefsInContextTest, NullHandlesHashAsTheNilIdentifier) {
    // A null handle has no object to ask for an identifier, so both hash functions must handle it
    // without dereferencing.
    EXPECT_EQ(RefsInContext::finderHash(ItemFinder()), OBID::nil().hash());
    EXPECT_EQ(RefsInContext::itemHash(Item()), OBID::nil().hash());
    EXPECT_EQ(RefsInContext::itemHash(account), account.get()->id().hash());
}

}  // namespace
}  // namespace refs_in_context_test
}  // namespace keepertest
