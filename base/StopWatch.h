// StopWatch: measures elapsed time in milliseconds across starts and stops.
//
// A watch accumulates the time of its running periods. start on a running watch begins
// afresh at zero; start on a stopped watch resumes it, keeping the time so far. reset stops
// the watch and forgets the time, so the next start counts from zero. The clock is the
// host's gettimeofday (millisecond resolution).
#pragma once

#include <cstdint>

class StopWatch {
public:
    // A running watch that has not been started: elapsed 0, not stopped.
    StopWatch() = default;

    // On a running watch: elapsed becomes 0. On a stopped watch: it runs again, keeping
    // elapsed. Then the start time is read.
    void start();
    // On a running watch: the time since start is added to elapsed and the watch stops. On
    // a stopped watch: nothing.
    void stop();
    // Stops the watch and sets elapsed to 0; the next start counts from zero.
    void reset();
    // The accumulated milliseconds. A running watch adds the lap so far and keeps running.
    std::int32_t elapsed();

    bool stopped() const { return stopped_; }

private:
    std::int64_t startSeconds_ = 0;
    std::int64_t startMicroseconds_ = 0;
    std::int64_t stopSeconds_ = 0;
    std::int64_t stopMicroseconds_ = 0;
    bool stopped_ = false;
    // Kept in microseconds, so that frequent reads do not lose the fractions of laps.
    std::int64_t elapsedMicroseconds_ = 0;
};
