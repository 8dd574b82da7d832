// Tests of the wait list: waiting for any of several descriptors, the data of each entry,
// removal, growth, closing, and the sticky error after a failure of its mutex.
#include "orb/WaitList.h"

#include "ProcessTestSupport.h"
#include "orb/Event.h"

#include <gtest/gtest.h>
#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <thread>
#include <vector>

// The file's names apart from those of the other files compiled in one unit with it.
namespace wait_list_test {

namespace {

using processtest::stackEntries;

// Checks WaitList with real Event and pipe descriptors where a test waits or closes, and with
// plain numbers where only the bookkeeping counts. Entries go in through add as a descriptor with
// a data pointer, and wait hands back the pointer of a ready one, so the tests tell entries apart
// by the addresses of first and second, not their values. A failed wait answers null and keeps its
// code in error() until reportError pushes it onto the ExceptionHandler stack, after which the
// list works again. The fixture clears that shared stack around each test.
class WaitListTest : public testing::Test {
protected:
    void SetUp() override { ExceptionHandler::instance().clear(); }
    void TearDown() override { ExceptionHandler::instance().clear(); }

    int first = 1;
    int second = 2;
};

// A list whose mutex a test can break, as a failing system mutex would.
class BreakableWaitList : public WaitList {
public:
    // An unlock by a thread that does not own the mutex fails and leaves it failed.
    void breakMutex() {
        // Joining at once ensures that the mutex has already failed when the test makes its next
        // call on the list.
        std::thread([this] { mutex().unlock(); }).join();
    }
};

TEST_F(WaitListTest, EmptyListAnswersNullAtOnce) {
    WaitList list;
    EXPECT_EQ(nullptr, list.wait());
    // Null alone is ambiguous; error() being 0 tells an empty list from a failed wait.
    EXPECT_EQ(0, list.error());
    EXPECT_EQ(0, list.count());
}

TEST_F(WaitListTest, WaitAnswersTheDataOfTheReadyDescriptor) {
    WaitList list;
    Event a;
    Event b;
    ASSERT_EQ(0, list.add(a.handle(), &first));
    ASSERT_EQ(0, list.add(b.handle(), &second));
    ASSERT_EQ(0, b.set());
    int ready = -1;
    EXPECT_EQ(&second, list.wait(&ready));
    EXPECT_EQ(b.handle(), ready);
}

TEST_F(WaitListTest, EarliestEntryWinsWhenSeveralAreReady) {
    WaitList list;
    Event a;
    Event b;
    // b is added first although a was created first, so the answer shows that the order of adding
    // decides.
    ASSERT_EQ(0, list.add(b.handle(), &second));
    ASSERT_EQ(0, list.add(a.handle(), &first));
    ASSERT_EQ(0, a.set());
    ASSERT_EQ(0, b.set());
    EXPECT_EQ(&second, list.wait());
}

TEST_F(WaitListTest, WaitBlocksUntilAnotherThreadSetsAnEvent) {
    WaitList list;
    Event a;
    ASSERT_EQ(0, list.add(a.handle(), &first));
    // Atomic because the waiter thread writes it while this thread reads it.
    std::atomic<void*> got{nullptr};
    std::thread waiter([&] { got = list.wait(); });
    // Gives the waiter time to enter wait. If it is slower than that, got is still null, so the
    // check below cannot fail by timing.
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_EQ(nullptr, got.load());
    ASSERT_EQ(0, a.set());
    waiter.join();
    EXPECT_EQ(&first, got.load());
}

TEST_F(WaitListTest, RemoveClosesTheGapAndKeepsOrder) {
    WaitList list;
    int third = 3;
    // These descriptors are never waited on, so the numbers need not be open.
    ASSERT_EQ(0, list.add(10, &first));
    ASSERT_EQ(0, list.add(11, &second));
    ASSERT_EQ(0, list.add(12, &third));
    ASSERT_EQ(0, list.remove(11));
    EXPECT_EQ(2, list.count());
    EXPECT_EQ(&first, list.dataOf(10));
    EXPECT_EQ(nullptr, list.dataOf(11));
    EXPECT_EQ(&third, list.dataOf(12));
    // Removing a descriptor that is not listed is no error and changes nothing.
    EXPECT_EQ(0, list.remove(99));
    EXPECT_EQ(2, list.count());
}

TEST_F(WaitListTest, RemoveEntryMatchesHandleAndData) {
    WaitList list;
    ASSERT_EQ(0, list.add(10, &first));
    // The answer is the number of entries removed: 0 here because the data differs, although the
    // handle matches.
    EXPECT_EQ(0, list.removeEntry(10, &second));
    EXPECT_EQ(1, list.count());
    EXPECT_EQ(1, list.removeEntry(10, &first));
    EXPECT_EQ(0, list.count());
}

TEST_F(WaitListTest, GrowsPastSeveralBlocksOfEntries) {
    // One entry more than three full blocks hold, so the list has to grow repeatedly.
    constexpr int kEntries = 3 * WaitList::kGrowth + 1;
    WaitList list;
    // Sized in advance, so the addresses handed to the list stay valid.
    std::vector<int> data(kEntries);
    for (int k = 0; k < kEntries; ++k) ASSERT_EQ(0, list.add(1000 + k, &data[k]));
    EXPECT_EQ(kEntries, list.count());
    for (int k = 0; k < kEntries; ++k) EXPECT_EQ(&data[k], list.dataOf(1000 + k));
}

TEST_F(WaitListTest, CloseAllClosesEveryDescriptor) {
    WaitList list;
    int pipeEnds[2];
    ASSERT_EQ(0, pipe2(pipeEnds, O_CLOEXEC));
    ASSERT_EQ(0, list.add(pipeEnds[0], &first));
    ASSERT_EQ(0, list.add(pipeEnds[1], &second));
    list.closeAll();
    EXPECT_EQ(0, list.count());
    // F_GETFD answers -1 for a descriptor that is no longer open.
    EXPECT_EQ(-1, fcntl(pipeEnds[0], F_GETFD));
    EXPECT_EQ(-1, fcntl(pipeEnds[1], F_GETFD));
}

TEST_F(WaitListTest, DescriptorClosedWhileListedFailsTheWaitAndIsDropped) {
    WaitList list;
    Event event;
    int pipeEnds[2];
    ASSERT_EQ(0, pipe2(pipeEnds, O_CLOEXEC));
    ASSERT_EQ(0, list.add(event.handle(), &first));
    ASSERT_EQ(0, list.add(pipeEnds[0], &second));
    close(pipeEnds[0]);
    close(pipeEnds[1]);
    ASSERT_EQ(0, event.set());  // ready as well: the closed descriptor still fails the wait
    EXPECT_EQ(nullptr, list.wait());
    EXPECT_EQ(EBADF, list.error());
    list.reportError();
    const std::vector<std::pair<int, int>> expected = {{SYSERR, EBADF}, {ERROR, 120082}};
    EXPECT_EQ(expected, stackEntries());
    // Of the two entries only the event's is left. It is still set, so the next wait answers at
    // once.
    EXPECT_EQ(1, list.count());
    EXPECT_EQ(&first, list.wait());
}

TEST_F(WaitListTest, AfterAMutexFailureEveryOperationFailsUntilReported) {
    BreakableWaitList list;
    ASSERT_EQ(0, list.add(10, &first));
    list.breakMutex();
    EXPECT_EQ(-1, list.add(11, &second));
    // EPERM is the error of unlocking a mutex that the thread does not own. It stays in place, and
    // the calls below answer with their failure values: -1 or null.
    EXPECT_EQ(EPERM, list.error());
    EXPECT_EQ(-1, list.remove(10));
    EXPECT_EQ(-1, list.count());
    EXPECT_EQ(nullptr, list.dataOf(10));
    EXPECT_EQ(nullptr, list.wait());
    // Failures are only remembered until reportError; nothing is pushed before that.
    EXPECT_TRUE(stackEntries().empty());

    list.reportError();
    const std::vector<std::pair<int, int>> expected = {
        {SYSERR, EPERM}, {ERROR, 120080}, {ERROR, 120082}};
    EXPECT_EQ(expected, stackEntries());
    EXPECT_EQ(0, list.error());
    // The refused calls changed nothing: 11 was not added and 10 was not removed, so one entry
    // remains.
    EXPECT_EQ(1, list.count());
    EXPECT_EQ(&first, list.dataOf(10));
}

}  // namespace

}  // namespace wait_list_test
