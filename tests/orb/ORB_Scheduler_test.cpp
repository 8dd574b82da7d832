// Tests of the scheduler's one-socket wait, with and without a wait hook.
#include "orb/ORB_Scheduler.h"

#include "orb/TimeValue.h"

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>

// The file's names apart from those of the other files compiled in one unit with it.
namespace orb_scheduler_test {

namespace {

class SocketPair {
public:
    SocketPair() { socketpair(AF_UNIX, SOCK_STREAM, 0, ends_); }
    ~SocketPair() {
        close(ends_[0]);
        close(ends_[1]);
    }
    int reader() const { return ends_[0]; }
    int writer() const { return ends_[1]; }

private:
    int ends_[2] = {-1, -1};
};

// A short wait: long enough to notice, short for the suite.
const TimeValue kShortWait(0, 20000);

TEST(SchedulerTest, WaitForInputAnswersZeroOnTimeOutAndOneWhenReadable) {
    ORB_Scheduler scheduler;
    SocketPair pair;
    EXPECT_EQ(scheduler.waitForInput(pair.reader(), kShortWait), 0);
    ASSERT_EQ(write(pair.writer(), "x", 1), 1);
    EXPECT_EQ(scheduler.waitForInput(pair.reader(), kShortWait), 1);
    EXPECT_EQ(scheduler.waitForInput(pair.reader(), TimeValue::zero), 1);
}

TEST(SchedulerTest, AClosedPeerCountsAsReady) {
    ORB_Scheduler scheduler;
    int ends[2];
    ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, ends), 0);
    close(ends[1]);
    EXPECT_EQ(scheduler.waitForInput(ends[0], kShortWait), 1);
    close(ends[0]);
}

// The hook of one test, put back as it was when the test ends.
class HookedWaitTest : public ::testing::Test {
protected:
    void TearDown() override { ORB_Scheduler::setWaitHook(former); }

    static bool keepWaiting() {
        ++calls;
        return false;
    }
    static bool giveUp() {
        ++calls;
        return true;
    }
    static double secondsSince(std::chrono::steady_clock::time_point start) {
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }

    static int calls;
    ORB_Scheduler::WaitHook former = ORB_Scheduler::setWaitHook(nullptr);
};

int HookedWaitTest::calls = 0;

// Long beside the hook's interval: a wait that ends early was ended by the hook.
const TimeValue kLongWait(30, 0);

TEST_F(HookedWaitTest, AHookThatGivesUpEndsTheWaitAsAnInterruptedOne) {
    ORB_Scheduler scheduler;
    SocketPair pair;
    calls = 0;
    ORB_Scheduler::setWaitHook(&giveUp);
    const auto start = std::chrono::steady_clock::now();
    errno = 0;
    EXPECT_EQ(scheduler.waitForInput(pair.reader(), kLongWait), -1);
    EXPECT_EQ(errno, EINTR);
    EXPECT_LT(secondsSince(start), 15.0);
    EXPECT_EQ(calls, 1);
}

TEST_F(HookedWaitTest, AHookThatLetsTheWaitGoOnKeepsItsTimeOutAndIsNotAskedOnceDataCame) {
    ORB_Scheduler scheduler;
    SocketPair pair;
    calls = 0;
    ORB_Scheduler::setWaitHook(&keepWaiting);
    // Three slices at least (two of the hook's interval and the rest): the hook is asked after each.
    const TimeValue period(0, 2 * ORB_Scheduler::kHookIntervalMs * 1000 + 200000);
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(scheduler.waitForInput(pair.reader(), period), 0);
    EXPECT_GE(secondsSince(start), static_cast<double>(period.milliseconds()) / 1000.0 - 0.01);
    EXPECT_GE(calls, 3);
    calls = 0;
    ASSERT_EQ(write(pair.writer(), "x", 1), 1);
    EXPECT_EQ(scheduler.waitForInput(pair.reader(), kLongWait), 1);
    EXPECT_EQ(calls, 0);
}

TEST(SchedulerTest, TheFirstSchedulerIsTheCurrentOne) {
    ASSERT_EQ(ORB_Scheduler::current(), nullptr);
    {
        ORB_Scheduler first;
        ORB_Scheduler second;
        EXPECT_EQ(ORB_Scheduler::current(), &first);
    }
    EXPECT_EQ(ORB_Scheduler::current(), nullptr);
}

}  // namespace

}  // namespace orb_scheduler_test
