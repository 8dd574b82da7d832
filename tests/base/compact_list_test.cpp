// Tests of FlexibleArray and CompactList: growth sequences by growth rule, insertion and
// removal by shifting, self-insertion, copies, and the fatal index and allocation reports.
#include "base/CompactList.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdint>
#include <utility>
#include <vector>

// The file's names apart from those of the other files compiled in one unit with it.
namespace compact_list_test {

namespace {

// Death tests search the child's standard error for these as regular expressions, so the brackets
// are escaped to be taken literally.
const char kIndexErrorPattern[] = "\\[INDEXRANGE\\] Index out of range in FlexibleArray";
const char kAllocFailedPattern[] = "\\[ALLOCFAILED\\] Memory allocation failed for FlexibleArray";

// Distinct fake element pointers; lists never dereference their elements.
void* element(int i) { return reinterpret_cast<void*>(static_cast<uintptr_t>(0x1000 + 16 * i)); }

// Reads through at(), which aborts on a bad index, so a count larger than the stored elements
// cannot go unnoticed.
std::vector<void*> contents(const CompactList& list) {
    std::vector<void*> out;
    for (int i = 0; i < list.count(); ++i) out.push_back(list.at(i));
    return out;
}

// One growth rule and the capacities it must produce. The number of entries also decides how many
// elements the test appends.
struct GrowthCase {
    int growth;
    std::vector<unsigned> capacities;  // capacity after the 1st, 2nd, ... append
};

class CompactListGrowth : public ::testing::TestWithParam<GrowthCase> {};

TEST_P(CompactListGrowth, CapacityFollowsTheGrowthRule) {
    const GrowthCase& c = GetParam();
    // An initial capacity of 0 must allocate nothing, so the first append already goes through the
    // growth rule.
    CompactList list(0, c.growth);
    EXPECT_EQ(list.capacity(), 0u);
    EXPECT_EQ(list.data(), nullptr);
    for (size_t i = 0; i < c.capacities.size(); ++i) {
        list.append(element(int(i)));
        EXPECT_EQ(list.capacity(), c.capacities[i]) << "after append " << i + 1;
    }
    // Checked after the last growth, so elements lost or moved while the storage was replaced show
    // up here.
    for (int i = 0; i < list.count(); ++i) EXPECT_EQ(list.at(i), element(i));
}

// Each rule goes from 0 to 2 first. Then -1 doubles (2, 4, 8, 16), -2 triples (2, 6, 18), and a
// positive value adds twice itself: 5 gives 2, 12, 22 and 1 gives 2, 4, 6. Each row runs just past
// a growth step, so both the moment and the size of the step are checked.
INSTANTIATE_TEST_SUITE_P(
    Rules, CompactListGrowth,
    ::testing::Values(GrowthCase{-1, {2, 2, 4, 4, 8, 8, 8, 8, 16}},
                      GrowthCase{-2, {2, 2, 6, 6, 6, 6, 18}},
                      GrowthCase{5, {2, 2, 12, 12, 12, 12, 12, 12, 12, 12, 12, 12, 22}},
                      GrowthCase{1, {2, 2, 4, 4, 6}}));

TEST(CompactList, FixedListAcceptsItsCapacityThenAbortsOnGrowth) {
    // Growth 0 means the three initial slots are all there will ever be: the third append still
    // fits, the fourth must abort.
    CompactList list(3, 0);
    for (int i = 0; i < 3; ++i) list.append(element(i));
    EXPECT_EQ(list.count(), 3);
    EXPECT_DEATH(list.append(element(3)), kAllocFailedPattern);
}

TEST(CompactList, IndexErrorsAbortWithTheIndexLine) {
    CompactList list;
    list.append(element(0));
    list.append(element(1));
    // Each death statement runs in a child process, so the list here keeps its two elements for
    // the lines that follow.
    EXPECT_DEATH(list.at(2), kIndexErrorPattern);
    EXPECT_DEATH(list.at(-1), kIndexErrorPattern);
    EXPECT_DEATH(list.removeAt(2), kIndexErrorPattern);
    // The bound for insert is one higher than for at: position 2 would append, 3 would leave a
    // gap.
    EXPECT_DEATH(list.insert(3, element(9)), kIndexErrorPattern);
    EXPECT_DEATH(list.insert(-1, element(9)), kIndexErrorPattern);
    EXPECT_DEATH(list.removeRange(1, 2), kIndexErrorPattern);
    // A range whose second argument is below the first is refused as well, not taken as nothing to
    // remove.
    EXPECT_DEATH(list.removeRange(1, 0), kIndexErrorPattern);
    EXPECT_DEATH(list.set(2, element(9)), kIndexErrorPattern);
    CompactList empty;
    EXPECT_DEATH(empty.removeLast(), kIndexErrorPattern);
}

TEST(CompactList, FatalLinesGoToStandardErrorAlone) {
    // The whole line and its line end, nothing else from the report.
    EXPECT_EXIT(FlexibleArray::indexError(), ::testing::KilledBySignal(SIGABRT),
                "^\\[INDEXRANGE\\] Index out of range in FlexibleArray\n$");
    EXPECT_EXIT(FlexibleArray::allocFailed(), ::testing::KilledBySignal(SIGABRT),
                "^\\[ALLOCFAILED\\] Memory allocation failed for FlexibleArray\n$");
}

TEST(CompactList, InsertAtCountAppendsAndInsideShiftsUp) {
    CompactList list;
    // The steps give {1}, {1, 3}, {1, 2, 3} and {0, 1, 2, 3}: the first two insert at the count,
    // the last two shift elements up.
    list.insert(0, element(1));
    list.insert(1, element(3));
    list.insert(1, element(2));
    list.insert(0, element(0));
    EXPECT_EQ(contents(list), (std::vector<void*>{element(0), element(1), element(2), element(3)}));
}

TEST(CompactList, RemovalsShiftLaterSlotsDown) {
    CompactList list;
    for (int i = 0; i < 6; ++i) list.append(element(i));
    // From {0, 1, 2, 3, 4, 5} the removals leave {1, 2, 3, 4, 5}, then {1, 4, 5}, then {1, 4}.
    // Later positions refer to the list as already shortened.
    list.removeAt(0);
    list.removeRange(1, 2);
    list.removeLast();
    EXPECT_EQ(contents(list), (std::vector<void*>{element(1), element(4)}));
}

TEST(CompactList, RemoveTakesOnlyTheFirstOccurrence) {
    CompactList list;
    list.append(element(1));
    list.append(element(2));
    list.append(element(1));
    list.remove(element(1));
    EXPECT_EQ(contents(list), (std::vector<void*>{element(2), element(1)}));
    // Removing an element that is not in the list changes nothing and is no error.
    list.remove(element(7));
    EXPECT_EQ(list.count(), 2);
}

TEST(CompactList, InsertingAListIntoItself) {
    CompactList list;
    for (int i = 0; i < 3; ++i) list.append(element(i));
    // Source and target are the same slots, so the three old elements must be taken as they were
    // before the shift. Reading them after making room would pick up moved slots; the result must
    // be 0, then 0 1 2, then 1 2.
    list.insert(1, list);
    EXPECT_EQ(contents(list), (std::vector<void*>{element(0), element(0), element(1),
                                                  element(2), element(1), element(2)}));
}

TEST(CompactList, InsertingAnotherListAndAppendingAll) {
    CompactList list;
    CompactList other;
    list.append(element(0));
    list.append(element(3));
    other.append(element(1));
    other.append(element(2));
    list.insert(1, other);
    // Inserting an empty list is valid and leaves the elements alone.
    list.insert(2, CompactList());
    // The number of elements to append has to be fixed before the first one is added; a loop
    // running up to the current count would chase its own end.
    list.appendAll(list);
    EXPECT_EQ(contents(list), (std::vector<void*>{element(0), element(1), element(2), element(3),
                                                  element(0), element(1), element(2), element(3)}));
}

TEST(CompactList, CopiesShareElementsButNotSlots) {
    CompactList list(0, 5);
    list.append(element(0));
    list.append(element(1));
    CompactList copy(list);
    copy.set(0, element(9));
    copy.append(element(2));
    EXPECT_EQ(contents(list), (std::vector<void*>{element(0), element(1)}));
    // The copy holds two elements in two slots, and the third append takes it to 2 + 2 * 5 = 12.
    // Doubling would have given 4.
    EXPECT_EQ(copy.capacity(), 12u);  // the growth rule came along
    list = copy;
    EXPECT_EQ(contents(list), contents(copy));
    // Assigning a list to itself must keep its contents; freeing the old slots before copying
    // would destroy the source.
    list = std::as_const(list);
    EXPECT_EQ(contents(list), (std::vector<void*>{element(9), element(1), element(2)}));
}

TEST(CompactList, ClearKeepsStorageResetReplacesIt) {
    CompactList list;
    for (int i = 0; i < 5; ++i) list.append(element(i));
    list.clear();
    EXPECT_EQ(list.count(), 0);
    // Five appends grow the list through 2 and 4 to 8, and clear leaves those slots in place.
    // reset then sets the capacity to exactly the 3 asked for.
    EXPECT_EQ(list.capacity(), 8u);
    list.reset(3);
    EXPECT_EQ(list.capacity(), 3u);
    EXPECT_EQ(list.indexOf(element(0)), -1);
}

TEST(FlexibleArray, SetCapacityKeepsPrefixAndNullsNewSlots) {
    FlexibleArray array(2);
    array.fill(element(5));
    // Growing must carry over the two filled slots and set the two new ones to null, so that no
    // slot holds an undefined pointer.
    array.setCapacity(4);
    ASSERT_EQ(array.capacity(), 4u);
    EXPECT_EQ(array.data()[0], element(5));
    EXPECT_EQ(array.data()[1], element(5));
    EXPECT_EQ(array.data()[2], nullptr);
    EXPECT_EQ(array.data()[3], nullptr);
    // Shrinking cuts from the end, so slot 0 survives.
    array.setCapacity(1);
    EXPECT_EQ(array.data()[0], element(5));
    // Freed here and never again at destruction (the sanitizer would report a double free).
    array.setCapacity(0);
    EXPECT_EQ(array.data(), nullptr);
    EXPECT_EQ(array.capacity(), 0u);
}

TEST(FlexibleArray, CopyAndAssignmentCopyEverySlot) {
    FlexibleArray array(3);
    array.fill(element(1));
    FlexibleArray copy(array);
    // Refilling the source after the copy shows that the copy has slots of its own: its last one
    // still holds the first element.
    array.fill(element(2));
    EXPECT_EQ(copy.data()[2], element(1));
    copy = array;
    EXPECT_EQ(copy.capacity(), 3u);
    EXPECT_EQ(copy.data()[2], element(2));
    EXPECT_NE(copy.data(), array.data());
    // Assigning an empty array over a filled one must end with no storage, hence the null pointer.
    copy = FlexibleArray();
    EXPECT_EQ(copy.data(), nullptr);
}

}  // namespace

}  // namespace compact_list_test
