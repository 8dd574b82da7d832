// Tests of the process-control thread: run on a thread of its own, join, the stop flag, and
// the sticky error of a misuse.
#include "orb/Thread.h"

#include "ProcessTestSupport.h"
#include "orb/Event.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <thread>

// The file's names apart from those of the other files compiled in one unit with it.
namespace thread_test {

namespace {

using processtest::stackEntries;

// Records the thread it ran on; loops until asked to stop when told to.
class RecordingThread : public Thread {
public:
    explicit RecordingThread(bool untilStopped = false) : untilStopped_(untilStopped) {}
    ~RecordingThread() override { finish(); }

    void run() override {
        ranOn = std::this_thread::get_id();
        while (untilStopped_ && !stopRequested()) std::this_thread::yield();
        ++runs;
    }

    std::thread::id ranOn;
    std::atomic<int> runs{0};

private:
    bool untilStopped_;
};

class ThreadTest : public testing::Test {
protected:
    void SetUp() override { ExceptionHandler::instance().clear(); }
    void TearDown() override { ExceptionHandler::instance().clear(); }
};

TEST_F(ThreadTest, RunsOnItsOwnThreadAndJoinWaitsForIt) {
    RecordingThread thread;
    ASSERT_EQ(0, thread.start());
    EXPECT_TRUE(thread.isStarted());
    ASSERT_EQ(0, thread.join());
    EXPECT_FALSE(thread.isStarted());
    EXPECT_EQ(1, thread.runs.load());
    EXPECT_NE(std::this_thread::get_id(), thread.ranOn);
}

TEST_F(ThreadTest, RunEndsWhenStopIsRequested) {
    RecordingThread thread(true);
    ASSERT_EQ(0, thread.start());
    EXPECT_FALSE(thread.stopRequested());
    thread.requestStop();
    ASSERT_EQ(0, thread.join());
    EXPECT_EQ(1, thread.runs.load());
}

TEST_F(ThreadTest, SecondStartBeforeJoinIsRefusedAndSticky) {
    RecordingThread thread(true);
    ASSERT_EQ(0, thread.start());
    EXPECT_EQ(-1, thread.start());
    EXPECT_EQ(EBUSY, thread.error());
    EXPECT_EQ(-1, thread.join());  // sticky: refused at once
    thread.reportError();
    const std::vector<std::pair<int, int>> expected = {{SYSERR, EBUSY}, {ERROR, 120081}};
    EXPECT_EQ(expected, stackEntries());
    thread.requestStop();
    EXPECT_EQ(0, thread.join());
    EXPECT_EQ(1, thread.runs.load());
}

TEST_F(ThreadTest, JoinWithoutAThreadFails) {
    RecordingThread thread;
    EXPECT_EQ(-1, thread.join());
    EXPECT_EQ(EINVAL, thread.error());
}

TEST_F(ThreadTest, AThreadMayBeStartedAgainAfterJoin) {
    RecordingThread thread;
    ASSERT_EQ(0, thread.start());
    ASSERT_EQ(0, thread.join());
    ASSERT_EQ(0, thread.start());
    ASSERT_EQ(0, thread.join());
    EXPECT_EQ(2, thread.runs.load());
}

}  // namespace

}  // namespace thread_test
