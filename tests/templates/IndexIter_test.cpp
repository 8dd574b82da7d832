// The walk over a plain keyed index: it stands on the first object from the start, visits
// every object once in key order even when the caller takes the current one out, starts at a
// key, resets, and copies share the position.
#include "templates/IndexIter.h"

#include <gtest/gtest.h>

#include <vector>

// The file's names apart from those of the other files compiled in one unit with it.
namespace index_iter_test {

namespace {

struct Delta {
    int id;
};

const int* idOf(Delta* delta) { return &delta->id; }

using DeltaIndex = Index<Delta, int>;
using DeltaWalk = IndexIter<Delta, int>;

class IndexIterTest : public ::testing::Test {
protected:
    void SetUp() override {
        for (Delta& d : deltas) ASSERT_EQ(index.add(&d), 0);
    }
    // The ids from the current object to the end.
    static std::vector<int> rest(DeltaWalk& walk) {
        std::vector<int> ids;
        for (Delta* d = walk.current(); d != nullptr; d = ++walk) ids.push_back(d->id);
        return ids;
    }
    Delta deltas[4] = {{30}, {10}, {40}, {20}};
    DeltaIndex index{idOf};
};

TEST_F(IndexIterTest, EmptyIndexStandsAtTheEnd) {
    DeltaIndex empty(idOf);
    DeltaWalk walk(&empty);
    EXPECT_EQ(walk.current(), nullptr);
    EXPECT_EQ(++walk, nullptr);
}

TEST_F(IndexIterTest, WalkStandsOnTheFirstObjectAndVisitsEachInKeyOrder) {
    DeltaWalk walk(&index);
    ASSERT_NE(walk.current(), nullptr);
    EXPECT_EQ(walk.current()->id, 10);
    EXPECT_EQ(rest(walk), (std::vector<int>{10, 20, 30, 40}));
    EXPECT_EQ(++walk, nullptr);
}

TEST_F(IndexIterTest, TakingTheCurrentObjectOutDoesNotDisturbTheWalk) {
    std::vector<int> visited;
    for (DeltaWalk walk(&index); walk.current() != nullptr; ++walk) {
        visited.push_back(walk.current()->id);
        ASSERT_EQ(index.remove(walk.current()), walk.current());
    }
    EXPECT_EQ(visited, (std::vector<int>{10, 20, 30, 40}));
    EXPECT_EQ(index.first(), nullptr);
}

TEST_F(IndexIterTest, KeyedStartStandsOnTheFirstObjectNotBeforeTheKey) {
    const struct {
        int key;
        std::vector<int> walked;
    } cases[] = {{20, {20, 30, 40}}, {25, {30, 40}}, {0, {10, 20, 30, 40}}, {41, {}}};
    for (const auto& c : cases) {
        DeltaWalk walk(&index, c.key);
        EXPECT_EQ(rest(walk), c.walked) << "from " << c.key;
    }
}

TEST_F(IndexIterTest, ResetAndCopies) {
    DeltaWalk walk(&index);
    ++walk;
    DeltaWalk copy = walk;
    EXPECT_EQ(copy.current()->id, 20);
    ++walk;
    EXPECT_EQ(copy.current()->id, 20);
    copy.reset();
    EXPECT_EQ(rest(copy), (std::vector<int>{10, 20, 30, 40}));
    EXPECT_EQ(rest(walk), (std::vector<int>{30, 40}));
}

}  // namespace

}  // namespace index_iter_test
