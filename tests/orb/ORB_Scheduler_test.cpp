// Tests of the scheduler's one-socket wait.
#include "orb/ORB_Scheduler.h"

#include "orb/TimeValue.h"

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <unistd.h>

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
