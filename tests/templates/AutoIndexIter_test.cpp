// The walk over a single-key index: key order, each element once, a suspended index rebuilt
// first, the caller changing the element just returned, reset, the keyed start.
#include "templates/AutoIndexIter.h"

#include "tests/templates/IndexTestItems.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

// The file's names apart from those of the other files compiled in one unit with it.
namespace auto_index_iter_test {

namespace {

using indextest::byName;
using indextest::Item;
using indextest::ItemRef;
using indextest::kDeleted;

using NameIndex = AutoIndex<ItemRef, String>;
using NameWalk = AutoIndexIter<ItemRef, String>;

// The fixture keeps its own handle on each filed item, so a test can reach an item by name without
// asking the index it is checking.
class AutoIndexIterTest : public indextest::IndexTest {
protected:
    // The names must differ, since a duplicate key makes add answer 1 and the assertion fail.
    // ASSERT_EQ leaves only this helper, not the test that called it, and it needs the void return
    // type.
    void fill(std::initializer_list<const char*> itemNames) {
        for (const char* n : itemNames) {
            items.push_back(Item::make(n));
            ASSERT_EQ(index.add(items.back()), 0);
        }
    }
    // Compares the present name, so an item that was renamed is found under its new name, and an
    // unknown name gives a null handle.
    ItemRef item(const char* n) const {
        for (const ItemRef& i : items) {
            if (i->name.value() == n) return i;
        }
        return ItemRef();
    }
    // The rest of the walk, by name.
    static std::vector<std::string> rest(NameWalk& walk) {
        std::vector<std::string> names;
        // Steps before the first read, so an element the walk has already returned is not listed
        // again. The null handle ends the loop and leaves the walk at its end.
        for (ItemRef i = ++walk; !i.isNull(); i = ++walk) names.push_back(i->name.value().chars());
        return names;
    }

    NameIndex index{byName};
    std::vector<ItemRef> items;
};

TEST_F(AutoIndexIterTest, EmptyIndexGivesTheNullHandleEveryTime) {
    NameWalk walk(&index);
    EXPECT_TRUE((++walk).isNull());
    EXPECT_TRUE((++walk).isNull());
}

TEST_F(AutoIndexIterTest, WalkReturnsEveryElementOnceInKeyOrder) {
    fill({"delta", "alpha", "charlie", "bravo"});
    NameWalk walk(&index);
    EXPECT_EQ(rest(walk), (std::vector<std::string>{"alpha", "bravo", "charlie", "delta"}));
    EXPECT_TRUE(walk.current().isNull());
    EXPECT_TRUE((++walk).isNull());
}

TEST_F(AutoIndexIterTest, SuspendedIndexIsRebuiltBeforeTheWalk) {
    fill({"a", "b", "c"});
    // One item's key suspends the whole index. The rebuild made by the walk's constructor then
    // drops b as deleted and files c under "0", which puts it before "a".
    item("a")->name.invalidateIndexes();
    item("b")->state = kDeleted;
    item("c")->name = String("0");  // no entry to move while suspended
    NameWalk walk(&index);
    EXPECT_EQ(index.isSuspended(), 0);
    EXPECT_EQ(rest(walk), (std::vector<std::string>{"0", "a"}));
}

TEST_F(AutoIndexIterTest, RemovingTheElementJustReturnedContinuesTheWalk) {
    fill({"a", "b", "c"});
    NameWalk walk(&index);
    ItemRef first = ++walk;
    ItemRef second = ++walk;
    ASSERT_EQ(second, item("b"));
    // The walk stands on b when its entry goes, so the next step must still reach c without going
    // through the removed entry.
    EXPECT_NE(index.remove(second), 0);
    EXPECT_EQ(rest(walk), (std::vector<std::string>{"c"}));
    EXPECT_EQ(index.count(), 2);
}

TEST_F(AutoIndexIterTest, RekeyingTheElementJustReturnedToALaterKeyReturnsItAgain) {
    fill({"a", "b", "c"});
    NameWalk walk(&index);
    ItemRef first = ++walk;
    ASSERT_EQ(first, item("a"));
    // The entry for a moves behind c, so the walk goes on with b and c and meets the same item
    // again as "d".
    first->name = String("d");
    EXPECT_EQ(rest(walk), (std::vector<std::string>{"b", "c", "d"}));
}

TEST_F(AutoIndexIterTest, RekeyingTheElementJustReturnedToAnEarlierKeyDoesNotReturnItAgain) {
    fill({"b", "c", "d"});
    NameWalk walk(&index);
    ItemRef first = ++walk;
    ItemRef second = ++walk;
    // The walk stands on c when c becomes "a". Its entry now lies before b, behind the walk, which
    // leaves d.
    second->name = String("a");
    EXPECT_EQ(rest(walk), (std::vector<std::string>{"d"}));
}

TEST_F(AutoIndexIterTest, ResetStartsAgainWithoutRebuilding) {
    fill({"a", "b", "c"});
    NameWalk walk(&index);
    ++walk;
    ++walk;
    walk.reset();
    EXPECT_EQ(walk.current(), item("b"));  // kept until the next step
    EXPECT_EQ(++walk, item("a"));

    // Unlike the constructor, reset leaves a suspended index suspended, so the step after it finds
    // no entries.
    item("a")->name.invalidateIndexes();
    walk.reset();
    EXPECT_EQ(index.isSuspended(), 1);
    EXPECT_TRUE((++walk).isNull());  // nothing in the skip list until the next use
}

TEST_F(AutoIndexIterTest, KeyedStartHasLoadedTheFirstEntryNotBeforeTheKey) {
    fill({"a", "c", "e"});
    // The keyed constructor has already taken its first step. A loop that begins with ++ would
    // skip c, so current() has to be read first.
    NameWalk atC(&index, String("c"));
    EXPECT_EQ(atC.current(), item("c"));
    EXPECT_EQ(rest(atC), (std::vector<std::string>{"e"}));

    NameWalk betweenKeys(&index, String("b"));
    EXPECT_EQ(betweenKeys.current(), item("c"));
    NameWalk pastTheEnd(&index, String("z"));
    EXPECT_TRUE(pastTheEnd.current().isNull());
}

TEST_F(AutoIndexIterTest, CopiedWalksAdvanceIndependently) {
    fill({"a", "b"});
    NameWalk walk(&index);
    ++walk;
    // The copy takes over the position at a, and its step to b must not move the original.
    NameWalk copy = walk;
    EXPECT_EQ(++copy, item("b"));
    EXPECT_EQ(walk.current(), item("a"));
    EXPECT_EQ(++walk, item("b"));
}

}  // namespace

}  // namespace auto_index_iter_test
