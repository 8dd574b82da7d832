// Tests of the timer queue: order of due times (equal times behind the head), expiry of due
// timers only, repeating timers re-queued from the pass's time, and cancellation by handler.
#include "orb/Timer_Queue.h"

#include "orb/Event_Handler.h"

#include <gtest/gtest.h>

#include <ctime>
#include <string>
#include <utility>
#include <vector>

// The file's names apart from those of the other files compiled in one unit with it.
namespace timer_queue_test {

namespace {

// Appends its name to a shared log on every time-out and answers a chosen value.
class NamedTimer : public Event_Handler {
public:
    NamedTimer(std::string name, std::vector<std::string>* log)
        : name_(std::move(name)), log_(log) {}
    int timeOut(const TimeValue& now, const void* argument) override {
        log_->push_back(name_);
        lastNow = now;
        lastArgument = argument;
        return answer;
    }
    int answer = 0;
    TimeValue lastNow;
    const void* lastArgument = nullptr;

private:
    std::string name_;
    std::vector<std::string>* log_;
};

TimeValue at(long seconds) { return TimeValue(seconds, 0); }

class TimerQueueTest : public testing::Test {
protected:
    std::vector<const Event_Handler*> order() const {
        std::vector<const Event_Handler*> handlers;
        for (const Timer_Node* node = queue.head(); node != nullptr; node = node->next) {
            handlers.push_back(node->handler);
        }
        return handlers;
    }

    std::vector<std::string> log;
    NamedTimer a{"A", &log};
    NamedTimer b{"B", &log};
    NamedTimer c{"C", &log};
    Timer_Queue queue;
};

TEST_F(TimerQueueTest, EqualTimesGoBehindTheHeadInFrontOfTheOthers) {
    ASSERT_EQ(0, queue.schedule(&a, nullptr, at(10), TimeValue::zero));
    ASSERT_EQ(0, queue.schedule(&b, nullptr, at(10), TimeValue::zero));
    ASSERT_EQ(0, queue.schedule(&c, nullptr, at(10), TimeValue::zero));
    EXPECT_EQ((std::vector<const Event_Handler*>{&a, &c, &b}), order());
    queue.expire(at(10));
    EXPECT_EQ((std::vector<std::string>{"A", "C", "B"}), log);
    EXPECT_TRUE(queue.isEmpty());
}

TEST_F(TimerQueueTest, KeepsTimersSortedByDueTime) {
    queue.schedule(&a, nullptr, at(5), TimeValue::zero);
    queue.schedule(&b, nullptr, at(1), TimeValue::zero);
    queue.schedule(&c, nullptr, at(3), TimeValue::zero);
    EXPECT_EQ((std::vector<const Event_Handler*>{&b, &c, &a}), order());
}

TEST_F(TimerQueueTest, ExpireRunsOnlyTimersNotLaterThanNow) {
    int argument = 0;
    queue.schedule(&a, &argument, at(1), TimeValue::zero);
    queue.schedule(&b, nullptr, at(2), TimeValue::zero);
    queue.schedule(&c, nullptr, at(3), TimeValue::zero);
    EXPECT_EQ(0, queue.expire(at(2)));
    EXPECT_EQ((std::vector<std::string>{"A", "B"}), log);
    EXPECT_EQ(&argument, a.lastArgument);
    EXPECT_EQ(at(2), a.lastNow);
    EXPECT_EQ((std::vector<const Event_Handler*>{&c}), order());
}

TEST_F(TimerQueueTest, RepeatingTimerIsRequeuedFromThePassTime) {
    queue.schedule(&a, nullptr, at(1), at(10));
    queue.expire(at(5));
    ASSERT_NE(nullptr, queue.head());
    EXPECT_EQ(at(15), queue.head()->timerValue);  // drifts by the lateness of the pass
    queue.expire(at(14));
    EXPECT_EQ(1u, log.size());
    queue.expire(at(15));
    EXPECT_EQ(2u, log.size());
    EXPECT_EQ(at(25), queue.head()->timerValue);
}

TEST_F(TimerQueueTest, RepeatingTimerAnsweringMinusOneIsCancelled) {
    a.answer = -1;
    queue.schedule(&a, nullptr, at(1), at(10));
    queue.expire(at(1));
    EXPECT_EQ(1u, log.size());
    EXPECT_TRUE(queue.isEmpty());
}

TEST_F(TimerQueueTest, OneShotAnsweringMinusOneCancelsTheHandlersNextTimer) {
    a.answer = -1;
    queue.schedule(&a, nullptr, at(1), TimeValue::zero);
    queue.schedule(&b, nullptr, at(2), TimeValue::zero);
    queue.schedule(&a, nullptr, at(3), TimeValue::zero);
    queue.expire(at(1));
    EXPECT_EQ((std::vector<const Event_Handler*>{&b}), order());
}

TEST_F(TimerQueueTest, CancelRemovesOnlyTheFirstTimerOfTheHandler) {
    queue.schedule(&a, nullptr, at(1), TimeValue::zero);
    queue.schedule(&b, nullptr, at(2), TimeValue::zero);
    queue.schedule(&a, nullptr, at(3), TimeValue::zero);
    EXPECT_EQ(0, queue.cancel(&a));
    EXPECT_EQ((std::vector<const Event_Handler*>{&b, &a}), order());
    EXPECT_EQ(at(3), queue.head()->next->timerValue);
    EXPECT_EQ(0, queue.cancel(&c));  // no timer: nothing happens
    EXPECT_EQ(2u, order().size());
}

// Cancels its own repeating timer from inside its time-out.
class SelfCancelling : public Event_Handler {
public:
    explicit SelfCancelling(Timer_Queue* queue) : queue_(queue) {}
    int timeOut(const TimeValue&, const void*) override {
        ++calls;
        queue_->cancel(this);
        return 0;
    }
    int calls = 0;

private:
    Timer_Queue* queue_;
};

TEST_F(TimerQueueTest, HandlerMayCancelItsRepeatingTimerDuringTheCall) {
    SelfCancelling self(&queue);
    queue.schedule(&self, nullptr, at(1), at(1));
    queue.expire(at(100));
    EXPECT_EQ(1, self.calls);
    EXPECT_TRUE(queue.isEmpty());
}

TEST(TimerQueueClockTest, CurrentTimeIsTheTimeOfDay) {
    // std::time may read a coarse clock that lags the precise one by a tick,
    // so the bounds come from the precise clock itself.
    timespec earlier{};
    ::clock_gettime(CLOCK_REALTIME, &earlier);
    const TimeValue now = Timer_Queue::currentTime();
    timespec later{};
    ::clock_gettime(CLOCK_REALTIME, &later);
    const long before = static_cast<long>(earlier.tv_sec);
    const long after = static_cast<long>(later.tv_sec);
    EXPECT_GE(now.seconds(), before);
    EXPECT_LE(now.seconds(), after);
    EXPECT_GE(now.microseconds(), 0);
    EXPECT_LT(now.microseconds(), 1000000);
}

}  // namespace

}  // namespace timer_queue_test
