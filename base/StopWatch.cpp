// StopWatch: accumulating millisecond stopwatch. The clock is the monotonic system clock, so
// a change of the wall-clock time while a watch runs does not disturb its laps.
#include "base/StopWatch.h"

#include "base/TimeUnits.h"

#include <time.h>

namespace {

void readClock(std::int64_t& seconds, std::int64_t& microseconds) {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    seconds = now.tv_sec;
    microseconds = now.tv_nsec / kNanosecondsPerMicrosecond;
}

}  // namespace

void StopWatch::start() {
    if (stopped_) {
        stopped_ = false;
    } else {
        elapsedMicroseconds_ = 0;
    }
    readClock(startSeconds_, startMicroseconds_);
}

void StopWatch::stop() {
    if (stopped_) return;
    readClock(stopSeconds_, stopMicroseconds_);
    elapsedMicroseconds_ += (stopSeconds_ - startSeconds_) * kMicrosecondsPerSecond +
                            (stopMicroseconds_ - startMicroseconds_);
    stopped_ = true;
}

void StopWatch::reset() {
    stopped_ = true;
    elapsedMicroseconds_ = 0;
}

std::int32_t StopWatch::elapsed() {
    if (!stopped_) {
        // The lap so far is added and the watch goes on from the same clock reading, so
        // that no time falls between a stop and a start.
        stop();
        stopped_ = false;
        startSeconds_ = stopSeconds_;
        startMicroseconds_ = stopMicroseconds_;
    }
    return static_cast<std::int32_t>(elapsedMicroseconds_ / kMicrosecondsPerMillisecond);
}
