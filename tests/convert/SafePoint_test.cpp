// The safe points of a run: without an action a safe point does nothing; an installed action
// runs at each safe point until another (or none) is installed, and installing answers the
// action it replaces, so that a caller can put the former one back.
#include "convert/SafePoint.h"

#include <gtest/gtest.h>

// The file's names apart from those of the other files compiled in one unit with it.
namespace safe_point_test {

namespace {

int firstRuns = 0;
int secondRuns = 0;

void first() { ++firstRuns; }
void second() { ++secondRuns; }

TEST(SafePointTest, TheInstalledActionRunsAndInstallingAnswersTheFormerOne) {
    const SafePointAction kept = setSafePointAction(nullptr);
    firstRuns = secondRuns = 0;
    safePoint();

    EXPECT_EQ(setSafePointAction(&first), nullptr);
    safePoint();
    safePoint();
    EXPECT_EQ(setSafePointAction(&second), &first);
    safePoint();
    EXPECT_EQ(setSafePointAction(nullptr), &second);
    safePoint();
    EXPECT_EQ(firstRuns, 2);
    EXPECT_EQ(secondRuns, 1);

    EXPECT_EQ(setSafePointAction(kept), nullptr);
}

}  // namespace

}  // namespace safe_point_test
