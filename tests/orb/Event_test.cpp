// Tests of the manual-reset event: waits with and without a limit, waking waiters on another
// thread, staying set until reset, and its descriptor for waits among others.
#include "orb/Event.h"

#include "ProcessTestSupport.h"
#include "orb/TimeValue.h"

#include <gtest/gtest.h>
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <thread>

// The file's names apart from those of the other files compiled in one unit with it.
namespace event_test {

namespace {

using processtest::stackEntries;

// The second argument is in microseconds, so the short limit is 20 ms. The long one is 30 seconds,
// enough that a waiter released by set won't reach it even on a slow machine.
constexpr TimeValue kShortLimit(0, 20000);
constexpr TimeValue kLongLimit(30, 0);

// The zero time-out makes this a look at the present state that doesn't block.
bool readable(int descriptor) {
    pollfd probe{descriptor, POLLIN, 0};
    return poll(&probe, 1, 0) == 1 && (probe.revents & POLLIN) != 0;
}

class EventTest : public testing::Test {
protected:
    // The error stack is shared between tests, so it is cleared on both sides: leftovers would
    // spoil the exact comparisons of stackEntries.
    void SetUp() override { ExceptionHandler::instance().clear(); }
    void TearDown() override { ExceptionHandler::instance().clear(); }
};

TEST_F(EventTest, BoundedWaitOnAClearEventTimesOut) {
    Event event;
    const auto before = std::chrono::steady_clock::now();
    EXPECT_EQ(Event::kTimedOut, event.wait(kShortLimit));
    // Measured on the steady clock, so a change of the system time can't make the wait look too
    // short.
    EXPECT_GE(std::chrono::steady_clock::now() - before, std::chrono::milliseconds(20));
    EXPECT_EQ(Event::kTimedOut, event.wait(TimeValue::zero));
    // A time-out is an ordinary result and leaves no error behind in the event.
    EXPECT_EQ(0, event.error());
}

TEST_F(EventTest, ThreadWaitingWithATimeOutIsReleasedBySet) {
    Event event;
    std::atomic<int> result{-2};
    std::thread waiter([&] { result = event.wait(kLongLimit); });
    // The pause makes it likely that the waiter is already blocked. The outcome doesn't depend on
    // it, because the event stays set for a waiter that comes late.
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    ASSERT_EQ(0, event.set());
    waiter.join();
    EXPECT_EQ(0, result.load());
}

TEST_F(EventTest, ThreadWaitingWithATimeOutGivesUpWhenNothingSetsIt) {
    Event event;
    std::atomic<int> result{-2};
    std::thread waiter([&] { result = event.wait(kShortLimit); });
    waiter.join();
    EXPECT_EQ(Event::kTimedOut, result.load());
}

TEST_F(EventTest, StaysSetForEveryWaiterUntilReset) {
    Event event;
    ASSERT_EQ(0, event.set());
    ASSERT_EQ(0, event.set());
    EXPECT_EQ(0, event.wait());
    EXPECT_EQ(0, event.wait(kShortLimit));
    std::atomic<int> otherResult{-2};
    // This wait has no limit: if one of the waits above had reset the event, the join would hang.
    std::thread([&] { otherResult = event.wait(); }).join();
    EXPECT_EQ(0, otherResult.load());
    ASSERT_EQ(0, event.reset());
    EXPECT_EQ(Event::kTimedOut, event.wait(TimeValue::zero));
}

TEST_F(EventTest, SetReleasesSeveralWaiters) {
    Event event;
    std::atomic<int> released{0};
    std::thread first([&] { if (event.wait() == 0) ++released; });
    std::thread second([&] { if (event.wait() == 0) ++released; });
    // No pause is needed: whichever thread starts after the set finds the event still set.
    ASSERT_EQ(0, event.set());
    first.join();
    second.join();
    EXPECT_EQ(2, released.load());
}

TEST_F(EventTest, DescriptorIsReadableExactlyWhileSet) {
    Event event;
    ASSERT_EQ(0, event.set());
    const int descriptor = event.handle();  // made while already set
    ASSERT_GE(descriptor, 0);
    EXPECT_EQ(descriptor, event.handle());
    EXPECT_TRUE(readable(descriptor));
    ASSERT_EQ(0, event.reset());
    EXPECT_FALSE(readable(descriptor));
    // Resetting a clear event must return 0 and not block.
    ASSERT_EQ(0, event.reset());
    EXPECT_FALSE(readable(descriptor));
    ASSERT_EQ(0, event.set());
    ASSERT_EQ(0, event.set());
    EXPECT_TRUE(readable(descriptor));
    // One reset undoes any number of sets, as the event keeps a state and not a count.
    ASSERT_EQ(0, event.reset());
    EXPECT_FALSE(readable(descriptor));
}

TEST_F(EventTest, DescriptorIsCloseOnExec) {
    Event event;
    const int descriptor = event.handle();
    ASSERT_GE(descriptor, 0);
    EXPECT_NE(0, fcntl(descriptor, F_GETFD) & FD_CLOEXEC);
}

TEST_F(EventTest, FailureOnAClosedDescriptorIsStickyUntilReported) {
    Event event;
    const int descriptor = event.handle();
    ASSERT_GE(descriptor, 0);
    ASSERT_EQ(0, close(descriptor));  // as a careless closeAll of a wait list would
    // The first failure is remembered with its errno, and the wait and reset that follow answer -1
    // until it is reported.
    EXPECT_EQ(-1, event.set());
    EXPECT_EQ(EBADF, event.error());
    EXPECT_EQ(-1, event.wait());
    EXPECT_EQ(-1, event.reset());
    // The failing calls themselves push nothing; reportError puts the system error on the stack
    // first, then the event's own message, and clears the remembered error.
    EXPECT_TRUE(stackEntries().empty());
    event.reportError();
    const std::vector<std::pair<int, int>> expected = {{SYSERR, EBADF}, {ERROR, 120079}};
    EXPECT_EQ(expected, stackEntries());
    EXPECT_EQ(0, event.error());
    // The set itself went through before the descriptor failed: the event is usable again.
    EXPECT_EQ(0, event.wait(TimeValue::zero));
}

TEST_F(EventTest, ReportWithoutErrorPushesNothing) {
    Event event;
    event.reportError();
    EXPECT_TRUE(stackEntries().empty());
}

}  // namespace

}  // namespace event_test
