// Tests of SingleLinkedList and its iterator: order, the tail invariant after removals,
// positional insertion and removal, copies, and walks that stop at a null element.
#include "base/SingleLinkedList.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <utility>
#include <vector>

// The file's names apart from those of the other files compiled in one unit with it.
namespace single_linked_list_test {

namespace {

// Made-up, distinct, non-null addresses, such as 0x1020 for id 2. They serve for comparison and
// must not be dereferenced or deleted.
void* element(int i) { return reinterpret_cast<void*>(static_cast<uintptr_t>(0x1000 + 16 * i)); }

// A null element ends the loop just as the end of the list does, so elements behind a null do not
// appear in the result.
std::vector<void*> walk(const SingleLinkedList& list) {
    std::vector<void*> out;
    SingleLinkedListIterator it(list);
    while (void* p = it.next()) out.push_back(p);
    return out;
}

std::vector<void*> elements(std::initializer_list<int> ids) {
    std::vector<void*> out;
    for (int i : ids) out.push_back(element(i));
    return out;
}

// Advances it to the element with the given id.
void moveTo(SingleLinkedListIterator& it, int id) {
    // The search begins behind the iterator's current position and stops at the first match,
    // leaving the iterator on that element.
    while (void* p = it.next()) {
        if (p == element(id)) return;
    }
    // FAIL returns from this helper but not from the calling test, which goes on with the iterator
    // at the end.
    FAIL() << "element " << id << " not found";
}

TEST(SingleLinkedList, AppendAndPrependKeepOrder) {
    SingleLinkedList list;
    EXPECT_TRUE(list.isEmpty());
    list.append(element(2));
    list.prepend(element(1));
    // Shows that prepending to a non-empty list left the tail on element 2; otherwise 3 would land
    // in the wrong place.
    list.append(element(3));
    EXPECT_EQ(walk(list), elements({1, 2, 3}));
    EXPECT_EQ(list.count(), 3);
    EXPECT_EQ(list.first(), element(1));
}

TEST(SingleLinkedList, RemovingTheLastLinkMovesTheTail) {
    SingleLinkedList list;
    list.append(element(1));
    list.append(element(2));
    list.remove(element(2));
    // Appending uses the tail, so this shows that removing the last link moved it back to element
    // 1. With a stale tail, 3 would hang on a link that is no longer in the list.
    list.append(element(3));
    EXPECT_EQ(walk(list), elements({1, 3}));
    list.remove(element(1));
    list.remove(element(3));
    EXPECT_TRUE(list.isEmpty());
    list.append(element(4));  // from an empty list the tail starts over
    EXPECT_EQ(walk(list), elements({4}));
}

TEST(SingleLinkedList, RemoveTakesTheFirstLinkOnly) {
    SingleLinkedList list;
    for (int i : {1, 2, 1}) list.append(element(i));
    list.remove(element(1));
    list.remove(element(9));
    EXPECT_EQ(walk(list), elements({2, 1}));
}

TEST(SingleLinkedList, RemoveCurrentOfTheFirstLeavesTheIteratorBeforeTheNewFirst) {
    SingleLinkedList list;
    for (int i : {1, 2, 3}) list.append(element(i));
    SingleLinkedListIterator it(list);
    EXPECT_EQ(it.next(), element(1));
    list.removeCurrent(it);
    // The removed link had no predecessor to step back to, so there is no current element. This
    // differs from being at the end: the next step yields the new first element.
    EXPECT_EQ(it.current(), nullptr);
    EXPECT_EQ(it.next(), element(2));
    EXPECT_EQ(walk(list), elements({2, 3}));
}

TEST(SingleLinkedList, RemoveCurrentOfTheLastFixesTheTail) {
    SingleLinkedList list;
    for (int i : {1, 2, 3}) list.append(element(i));
    SingleLinkedListIterator it(list);
    moveTo(it, 3);
    list.removeCurrent(it);
    // The iterator steps back to the predecessor, so the following next() continues behind the
    // gap, here at the end of the list.
    EXPECT_EQ(it.current(), element(2));
    EXPECT_EQ(it.next(), nullptr);
    list.append(element(4));
    EXPECT_EQ(walk(list), elements({1, 2, 4}));
}

TEST(SingleLinkedList, RemoveCurrentWithoutACurrentElementDoesNothing) {
    SingleLinkedList list;
    list.append(element(1));
    SingleLinkedListIterator before(list);
    list.removeCurrent(before);
    SingleLinkedList other;
    other.append(element(1));
    SingleLinkedListIterator foreign(other);
    foreign.next();
    // The foreign iterator stands on an equal element, but in another list. Neither list may
    // change, so matching the element value is not enough for a removal.
    list.removeCurrent(foreign);
    EXPECT_EQ(walk(list), elements({1}));
    EXPECT_EQ(walk(other), elements({1}));
}

TEST(SingleLinkedList, InsertBeforeAPosition) {
    SingleLinkedList list;
    SingleLinkedListIterator start(list);
    list.insertBefore(start, element(3));  // empty: prepends
    list.append(element(5));
    SingleLinkedListIterator it(list);
    moveTo(it, 5);
    list.insertBefore(it, element(4));
    SingleLinkedList pair;
    pair.append(element(1));
    pair.append(element(2));
    SingleLinkedListIterator atThree(list);
    moveTo(atThree, 3);
    // Element 3 is the first link here, so inserting the pair before it must also move the head of
    // the list. The pair goes in as a block, in its own order.
    list.insertBefore(atThree, pair);
    SingleLinkedListIterator notOnALink(list);
    list.insertBefore(notOnALink, element(6));  // before the first element: appended
    EXPECT_EQ(walk(list), elements({1, 2, 3, 4, 5, 6}));
}

TEST(SingleLinkedList, InsertAfterAPositionMovesTheTail) {
    SingleLinkedList list;
    SingleLinkedListIterator start(list);
    list.insertAfter(start, element(1));  // empty: prepends
    SingleLinkedListIterator it(list);
    moveTo(it, 1);
    list.insertAfter(it, element(4));
    list.append(element(5));  // appends behind the new tail
    SingleLinkedList pair;
    pair.append(element(2));
    pair.append(element(3));
    // The iterator still stands on element 1 after the earlier insertions, so 2 and 3 go between 1
    // and 4.
    list.insertAfter(it, pair);
    SingleLinkedListIterator end(list);
    // Runs the iterator past the last link, so that it has no current element although the list is
    // not empty.
    while (end.next() != nullptr) {
    }
    list.insertAfter(end, element(6));  // past the end: appended
    EXPECT_EQ(walk(list), elements({1, 2, 3, 4, 5, 6}));
}

TEST(SingleLinkedList, PrependAndAppendWholeLists) {
    SingleLinkedList list;
    list.append(element(3));
    SingleLinkedList front;
    front.append(element(1));
    front.append(element(2));
    list.prependAll(front);
    // Source and target are the same list. Walking until the links ran out would not end, since
    // each step adds one; the count goes from 3 to 6.
    list.appendAll(list);  // stops at the list's last link as it was
    EXPECT_EQ(walk(list), elements({1, 2, 3, 1, 2, 3}));
    // Prepending the list to itself must also copy each existing link once, which takes the count
    // from 6 to 12.
    list.prependAll(list);
    EXPECT_EQ(list.count(), 12);
}

TEST(SingleLinkedList, CopiesHaveTheirOwnLinks) {
    SingleLinkedList list;
    for (int i : {1, 2}) list.append(element(i));
    SingleLinkedList copy(list);
    copy.remove(element(1));
    EXPECT_EQ(walk(list), elements({1, 2}));
    SingleLinkedList assigned;
    assigned.append(element(9));
    // Replaces the previous content, so element 9 is gone from the later walk.
    assigned = list;
    assigned = std::as_const(assigned);
    // Clearing the source shows that the assigned list and the copy own separate links.
    list.clear();
    EXPECT_EQ(walk(assigned), elements({1, 2}));
    EXPECT_EQ(walk(copy), elements({2}));
}

TEST(SingleLinkedList, WalkEndsAtANullElementAndStaysAtTheEnd) {
    SingleLinkedList list;
    list.append(element(1));
    list.append(nullptr);
    list.append(element(3));
    SingleLinkedListIterator it(list);
    EXPECT_EQ(it.next(), element(1));
    EXPECT_EQ(it.next(), nullptr);
    // A further call stays at the null element instead of going on to element 3.
    EXPECT_EQ(it.next(), nullptr);
    // The copied iterator takes over the position, so it is at the end too and does not start
    // anew.
    SingleLinkedListIterator copy = it;
    EXPECT_EQ(copy.next(), nullptr);
    it.reset();
    EXPECT_EQ(it.next(), element(1));
}

TEST(SingleLink, FindFollowsTheLinks) {
    // Built from last to first, because each link takes the address of the one that follows it.
    SingleLink third{nullptr, element(3)};
    SingleLink second{&third, element(2)};
    SingleLink first{&second, element(1)};
    EXPECT_EQ(first.find(element(3)), element(3));
    // The search runs forward from the link it is called on, so the second link cannot find the
    // element of the first.
    EXPECT_EQ(second.find(element(1)), nullptr);
}

}  // namespace

}  // namespace single_linked_list_test
