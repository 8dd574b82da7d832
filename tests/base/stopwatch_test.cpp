// Tests of StopWatch: running, stopping, resuming and resetting accumulate the time as
// described. The checks use lower bounds of slept time only (never an upper bound on speed)
// and exact equality where a stopped watch must not move.
#include "base/StopWatch.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

// The file's names apart from those of the other files compiled in one unit with it.
namespace stopwatch_test {

namespace {

const std::chrono::milliseconds kNap(30);
const int kNapMs = static_cast<int>(kNap.count());

void nap() {
    std::this_thread::sleep_for(kNap);
}

TEST(StopWatch, StopAccumulatesTheRunningTime) {
    StopWatch watch;
    watch.start();
    nap();
    watch.stop();
    EXPECT_TRUE(watch.stopped());
    const int elapsed = watch.elapsed();
    EXPECT_GE(elapsed, kNapMs);
    nap();
    EXPECT_EQ(watch.elapsed(), elapsed);  // a stopped watch does not move
    watch.stop();
    EXPECT_EQ(watch.elapsed(), elapsed);
}

TEST(StopWatch, ElapsedOnARunningWatchKeepsItRunning) {
    StopWatch watch;
    watch.start();
    nap();
    const int first = watch.elapsed();
    EXPECT_GE(first, kNapMs);
    EXPECT_FALSE(watch.stopped());
    nap();
    EXPECT_GE(watch.elapsed(), first + kNapMs);
}

TEST(StopWatch, StartOnAStoppedWatchResumes) {
    StopWatch watch;
    watch.start();
    nap();
    watch.stop();
    const int firstLap = watch.elapsed();
    nap();  // not counted
    watch.start();
    nap();
    watch.stop();
    EXPECT_GE(watch.elapsed(), firstLap + kNapMs);
}

TEST(StopWatch, StartOnARunningWatchBeginsAfresh) {
    StopWatch watch;
    watch.start();
    nap();
    nap();
    watch.start();
    watch.stop();
    EXPECT_LT(watch.elapsed(), kNapMs);
}

TEST(StopWatch, ResetForgetsTheTimeAndTheNextStartCountsFromZero) {
    StopWatch watch;
    watch.start();
    nap();
    watch.reset();
    EXPECT_TRUE(watch.stopped());
    EXPECT_EQ(watch.elapsed(), 0);
    watch.start();
    watch.stop();
    EXPECT_LT(watch.elapsed(), kNapMs);
}

TEST(StopWatch, FrequentReadsDoNotLoseTime) {
    StopWatch watch;
    watch.start();
    const auto until = std::chrono::steady_clock::now() + kNap;
    while (std::chrono::steady_clock::now() < until) watch.elapsed();
    EXPECT_GE(watch.elapsed(), kNapMs);
}

}  // namespace

}  // namespace stopwatch_test
