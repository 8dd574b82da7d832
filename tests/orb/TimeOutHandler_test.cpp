// The repeating time-out handler: what it arms on the ORB's scheduler and when, re-arming on
// a new interval, disarming on stop and destruction, and real expiries on the event loop.
#include "orb/TimeOutHandler.h"

#include "orb/ORB_Scheduler.h"
#include "orb/TimeValue.h"
#include "tests/support/RecordingScheduler.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

// The file's names apart from those of the other files compiled in one unit with it.
namespace time_out_handler_test {

namespace {

using testsupport::RecordingScheduler;

// Drives a repeating handler against a recording scheduler, so that arming and cancelling can be
// read back from a call list without waiting. The handler is given only an interval and finds the
// scheduler through ORB_Scheduler::current(), which is why the fixture checks that its own one is
// current. One test runs the event loop for about two seconds to see real expiries, and the last
// works with no scheduler at all.
class CountingHandler : public TimeOutHandler {
public:
    explicit CountingHandler(const TimeValue& interval) : TimeOutHandler(interval) {}
    void onTimeOut() override { ++actions; }
    int actions = 0;
};

class TimeOutHandlerTest : public ::testing::Test {
protected:
    // The member is constructed before SetUp runs, so it should already be the current scheduler;
    // otherwise the recorded calls would prove nothing.
    void SetUp() override { ASSERT_EQ(ORB_Scheduler::current(), &scheduler); }
    RecordingScheduler scheduler;
};

TEST_F(TimeOutHandlerTest, AnIntervalBelowOneSecondNeverStarts) {
    // Half a second, one microsecond short of a second, zero and a negative value all fall below
    // the limit.
    for (const TimeValue& interval : {TimeValue(0, 500000), TimeValue(0, 999999), TimeValue(),
                                      TimeValue(-2, 0)}) {
        CountingHandler handler(interval);
        handler.start();
        EXPECT_FALSE(handler.scheduled());
    }
    EXPECT_TRUE(scheduler.calls.empty());
}

TEST_F(TimeOutHandlerTest, StartArmsOneRepeatingTimerOfTheInterval) {
    CountingHandler handler(TimeValue(2, 0));
    handler.start();
    // A second start while armed adds no call, so the count below stays at 1.
    handler.start();
    EXPECT_TRUE(handler.scheduled());
    ASSERT_EQ(scheduler.calls.size(), 1u);
    EXPECT_EQ(scheduler.calls[0].what, "schedule");
    EXPECT_EQ(scheduler.calls[0].handler, &handler);
    // The first delay equals the interval, so the first action comes one full interval after the
    // start.
    EXPECT_EQ(scheduler.calls[0].delay, TimeValue(2, 0));
    EXPECT_EQ(scheduler.calls[0].interval, TimeValue(2, 0));
    EXPECT_EQ(scheduler.arguments[0], nullptr);
}

TEST_F(TimeOutHandlerTest, StopCancelsOnlyAnArmedTimer) {
    CountingHandler handler(TimeValue(3, 0));
    handler.stop();
    EXPECT_TRUE(scheduler.calls.empty());
    handler.start();
    handler.stop();
    handler.stop();
    EXPECT_FALSE(handler.scheduled());
    // One schedule and one cancel: the stops before the start and after the first stop record
    // nothing.
    ASSERT_EQ(scheduler.calls.size(), 2u);
    EXPECT_EQ(scheduler.calls[1].what, "cancel");
    EXPECT_EQ(scheduler.calls[1].handler, &handler);
}

TEST_F(TimeOutHandlerTest, SetIntervalOnAStoppedHandlerOnlyStoresIt) {
    CountingHandler handler(TimeValue(3, 0));
    handler.setInterval(TimeValue(5, 250000));
    EXPECT_EQ(handler.interval(), TimeValue(5, 250000));
    EXPECT_FALSE(handler.scheduled());
    EXPECT_TRUE(scheduler.calls.empty());
}

TEST_F(TimeOutHandlerTest, SetIntervalOnARunningHandlerReArmsWithTheNewInterval) {
    CountingHandler handler(TimeValue(3, 0));
    handler.start();
    handler.setInterval(TimeValue(7, 0));
    // The calls are schedule, cancel, schedule. The old timer goes before the new one is armed, so
    // two never run side by side.
    ASSERT_EQ(scheduler.calls.size(), 3u);
    EXPECT_EQ(scheduler.calls[1].what, "cancel");
    EXPECT_EQ(scheduler.calls[2].what, "schedule");
    EXPECT_EQ(scheduler.calls[2].delay, TimeValue(7, 0));
    EXPECT_EQ(scheduler.calls[2].interval, TimeValue(7, 0));
    EXPECT_TRUE(handler.scheduled());
}

TEST_F(TimeOutHandlerTest, ANewIntervalTooShortStopsARunningHandler) {
    CountingHandler handler(TimeValue(3, 0));
    handler.start();
    handler.setInterval(TimeValue(0, 400000));
    EXPECT_FALSE(handler.scheduled());
    // The last call is the cancel, so 0.4 seconds stopped the old timer and armed no new one.
    EXPECT_EQ(scheduler.calls.back().what, "cancel");
}

TEST_F(TimeOutHandlerTest, DestroyingAnArmedHandlerCancelsItsTimer) {
    {
        // Exactly one second is the shortest interval that still arms.
        CountingHandler handler(TimeValue(1, 0));
        handler.start();
    }
    ASSERT_EQ(scheduler.calls.size(), 2u);
    EXPECT_EQ(scheduler.calls[1].what, "cancel");
    // Nothing of the gone handler is left to fire.
    TimeValue limit(0, 10000);
    EXPECT_EQ(scheduler.handleEvents(limit), 0);
}

TEST_F(TimeOutHandlerTest, TheTimeOutCallbackRunsTheActionAndKeepsTheTimer) {
    CountingHandler handler(TimeValue(1, 0));
    // Called directly without a start; the result 0 is what lets a repeating timer go on.
    EXPECT_EQ(handler.timeOut(TimeValue(), nullptr), 0);
    EXPECT_EQ(handler.actions, 1);
}

TEST_F(TimeOutHandlerTest, TheActionRunsEveryIntervalOnTheEventLoop) {
    CountingHandler handler(TimeValue(1, 0));
    const auto started = std::chrono::steady_clock::now();
    handler.start();
    // Two expiries are due after about 2 seconds; the 4 second limit keeps a failing run from
    // looping forever.
    const auto deadline = started + std::chrono::seconds(4);
    while (handler.actions < 2 && std::chrono::steady_clock::now() < deadline) {
        // Made anew on each turn, so every wait is bounded by a full 200 ms and the deadline is
        // checked regularly.
        TimeValue limit(0, 200000);
        scheduler.handleEvents(limit);
    }
    const auto elapsed = std::chrono::steady_clock::now() - started;
    EXPECT_EQ(handler.actions, 2);
    // Two one-second intervals make 2000 ms; 100 ms is left as tolerance.
    EXPECT_GE(elapsed, std::chrono::milliseconds(1900));
    handler.stop();
}

// Uses no fixture, so no scheduler is constructed here, and any from earlier tests must have
// ceased to be current.
TEST(TimeOutHandlerWithoutSchedulerTest, StartArmsNothingWithoutAScheduler) {
    ASSERT_EQ(ORB_Scheduler::current(), nullptr);
    CountingHandler handler(TimeValue(2, 0));
    handler.start();
    EXPECT_FALSE(handler.scheduled());
    handler.stop();
    EXPECT_FALSE(handler.scheduled());
}

}  // namespace

}  // namespace time_out_handler_test
