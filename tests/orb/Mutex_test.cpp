// Tests of the process-control mutex: exclusion between threads, recursive locking by the
// owner, and the sticky error after an unlock by a thread that does not own it.
#include "orb/Mutex.h"

#include "ProcessTestSupport.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <thread>

// The file's names apart from those of the other files compiled in one unit with it.
namespace mutex_test {

namespace {

using processtest::stackEntries;

class MutexTest : public testing::Test {
protected:
    void SetUp() override { ExceptionHandler::instance().clear(); }
    void TearDown() override { ExceptionHandler::instance().clear(); }
};

TEST_F(MutexTest, KeepsTwoThreadsOutOfEachOther) {
    constexpr int kRounds = 20000;
    Mutex mutex;
    long counter = 0;
    auto bump = [&] {
        for (int k = 0; k < kRounds; ++k) {
            ASSERT_EQ(0, mutex.lock());
            const long seen = counter;
            std::this_thread::yield();
            counter = seen + 1;
            ASSERT_EQ(0, mutex.unlock());
        }
    };
    std::thread other(bump);
    bump();
    other.join();
    EXPECT_EQ(2L * kRounds, counter);
}

TEST_F(MutexTest, OwnerLocksAgainAndNeedsAnUnlockForEachLock) {
    Mutex mutex;
    ASSERT_EQ(0, mutex.lock());
    ASSERT_EQ(0, mutex.lock());
    ASSERT_EQ(0, mutex.unlock());
    bool otherGotIt = true;
    std::thread([&] {
        // Still held once by the main thread: an unlock here is refused.
        otherGotIt = mutex.unlock() == 0;
    }).join();
    EXPECT_FALSE(otherGotIt);
    EXPECT_EQ(EPERM, mutex.error());
}

TEST_F(MutexTest, UnlockByAnotherThreadIsStickyUntilReported) {
    Mutex mutex;
    ASSERT_EQ(0, mutex.lock());
    int unlockResult = 0;
    std::thread([&] { unlockResult = mutex.unlock(); }).join();
    EXPECT_EQ(-1, unlockResult);
    // Every operation now fails at once, even the owner's.
    EXPECT_EQ(-1, mutex.unlock());
    EXPECT_EQ(-1, mutex.lock());
    EXPECT_TRUE(stackEntries().empty());

    mutex.reportError();
    const std::vector<std::pair<int, int>> expected = {{SYSERR, EPERM}, {ERROR, 120080}};
    EXPECT_EQ(expected, stackEntries());
    EXPECT_EQ(0, mutex.error());
    // The owner still holds it: its unlock now works, and so does a fresh lock.
    EXPECT_EQ(0, mutex.unlock());
    EXPECT_EQ(0, mutex.lock());
    EXPECT_EQ(0, mutex.unlock());
}

TEST_F(MutexTest, UnlockOfAFreeMutexFails) {
    Mutex mutex;
    EXPECT_EQ(-1, mutex.unlock());
    EXPECT_EQ(EPERM, mutex.error());
}

TEST_F(MutexTest, ReportWithoutErrorPushesNothing) {
    Mutex mutex;
    mutex.reportError();
    EXPECT_TRUE(stackEntries().empty());
}

TEST_F(MutexTest, GuardUnlocksOnLeavingItsScope) {
    Mutex mutex;
    {
        MutexGuard hold(mutex);
        ASSERT_TRUE(hold.locked());
    }
    bool otherLocked = false;
    std::thread([&] {
        otherLocked = mutex.lock() == 0;
        if (otherLocked) mutex.unlock();
    }).join();
    EXPECT_TRUE(otherLocked);
}

}  // namespace

}  // namespace mutex_test
