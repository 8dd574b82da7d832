// The walk over a two-key index: key-pair order, each element once even when the caller
// removes the element just returned, a suspended index rebuilt first, reset after copying,
// and the start at a key pair (present, missing, after every entry).
#include "templates/AutoIndex2Iter.h"

#include "tests/templates/TwoKeyTestItems.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

// The file's names apart from those of the other files compiled in one unit with it.
namespace auto_index2_iter_test {

namespace {

using twokey::byName;
using twokey::byType;
using twokey::Phase;
using twokey::PhaseRef;

using NameTypeIndex = AutoIndex2<PhaseRef, String, String>;
using NameTypeWalk = AutoIndex2Iter<PhaseRef, String, String>;

class AutoIndex2IterTest : public twokey::TwoKeyTest {
protected:
    void fill(std::initializer_list<std::pair<const char*, const char*>> pairs) {
        for (const auto& [n, t] : pairs) {
            phases.push_back(Phase::make(n, t));
            ASSERT_EQ(index.add(phases.back()), 0);
        }
    }
    // The rest of the walk, by label.
    static std::vector<std::string> rest(NameTypeWalk& walk) {
        std::vector<std::string> labels;
        for (PhaseRef p = ++walk; !p.isNull(); p = ++walk) labels.push_back(p->label().chars());
        return labels;
    }

    NameTypeIndex index{byName, byType};
    std::vector<PhaseRef> phases;
};

TEST_F(AutoIndex2IterTest, EmptyIndexGivesTheNullHandle) {
    NameTypeWalk walk(&index);
    EXPECT_TRUE(walk.current().isNull());
    EXPECT_TRUE((++walk).isNull());
    EXPECT_TRUE((++walk).isNull());
}

TEST_F(AutoIndex2IterTest, WalkVisitsEveryElementOnceInPairOrder) {
    fill({{"plan", "b"}, {"alpha", "z"}, {"plan", "a"}, {"zeta", "a"}});
    NameTypeWalk walk(&index);
    EXPECT_EQ(rest(walk), (std::vector<std::string>{"alpha/z", "plan/a", "plan/b", "zeta/a"}));
    EXPECT_TRUE(walk.current().isNull());
    EXPECT_TRUE((++walk).isNull());
}

TEST_F(AutoIndex2IterTest, RemovingTheElementJustReturnedVisitsEveryElementOnce) {
    fill({{"a", "t"}, {"b", "t"}, {"b", "u"}, {"c", "t"}});
    std::vector<std::string> visited;
    NameTypeWalk walk(&index);
    for (PhaseRef p = ++walk; !p.isNull(); p = ++walk) {
        visited.push_back(p->label().chars());
        ASSERT_NE(index.remove(p), 0);
    }
    EXPECT_EQ(visited, (std::vector<std::string>{"a/t", "b/t", "b/u", "c/t"}));
    EXPECT_EQ(index.count(), 0);
}

TEST_F(AutoIndex2IterTest, ConstructionRebuildsASuspendedIndex) {
    fill({{"b", "t"}, {"a", "t"}});
    phases[0]->type.invalidateIndexes();
    phases[0]->state = indextest::kDeleted;
    ASSERT_EQ(index.isSuspended(), 1);
    NameTypeWalk walk(&index);
    EXPECT_EQ(index.isSuspended(), 0);
    EXPECT_EQ(rest(walk), (std::vector<std::string>{"a/t"}));
}

TEST_F(AutoIndex2IterTest, ResetStartsACopiedWalkAgainWithoutTouchingTheOriginal) {
    fill({{"a", "t"}, {"b", "t"}, {"c", "t"}});
    NameTypeWalk walk(&index);
    ++walk;
    ++walk;
    NameTypeWalk copy = walk;
    EXPECT_EQ(copy.current()->label(), "b/t");
    copy.reset();
    EXPECT_EQ(copy.current()->label(), "b/t");  // kept until the next step
    EXPECT_EQ(rest(copy), (std::vector<std::string>{"a/t", "b/t", "c/t"}));
    EXPECT_EQ(rest(walk), (std::vector<std::string>{"c/t"}));
}

struct StartCase {
    const char* name;
    const char* type;
    const char* loaded;  // "" for the null handle
    std::vector<std::string> after;
};

class AutoIndex2IterStartTest : public AutoIndex2IterTest, public ::testing::WithParamInterface<StartCase> {};

TEST_P(AutoIndex2IterStartTest, KeyedStartLoadsTheFirstEntryNotBeforeThePair) {
    fill({{"a", "t"}, {"b", "t"}, {"b", "v"}, {"c", "t"}});
    const StartCase& start = GetParam();
    NameTypeWalk walk(&index, start.name, start.type);
    const PhaseRef& loaded = walk.current();
    EXPECT_EQ(loaded.isNull() ? std::string() : std::string(loaded->label().chars()), start.loaded);
    EXPECT_EQ(rest(walk), start.after);
}

void PrintTo(const StartCase& start, std::ostream* out) { *out << start.name << "/" << start.type; }

INSTANTIATE_TEST_SUITE_P(Pairs, AutoIndex2IterStartTest,
                         ::testing::Values(StartCase{"b", "t", "b/t", {"b/v", "c/t"}},          // present
                                           StartCase{"b", "u", "b/v", {"c/t"}},                 // between seconds
                                           StartCase{"a", "z", "b/t", {"b/v", "c/t"}},          // after a's seconds
                                           StartCase{"", "", "a/t", {"b/t", "b/v", "c/t"}},     // before all
                                           StartCase{"c", "u", "", {}}));                       // after all

}  // namespace

}  // namespace auto_index2_iter_test
