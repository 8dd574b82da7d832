// The ORB's scheduler and its one-socket wait.
#include "orb/ORB_Scheduler.h"

#include "base/TimeUnits.h"
#include "orb/TimeValue.h"

#include <poll.h>
#include <time.h>

#include <algorithm>
#include <cerrno>

namespace {

ORB_Scheduler* currentScheduler = nullptr;
ORB_Scheduler::WaitHook waitHook = nullptr;

// The monotonic clock now.
TimeValue monotonicNow() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return TimeValue(now.tv_sec, now.tv_nsec / kNanosecondsPerMicrosecond);
}

// A wait in milliseconds for poll, rounded up so that a short time-out still waits; a time
// that has passed gives 0.
int pollMilliseconds(const TimeValue& left) {
    if (left <= TimeValue::zero) return 0;
    const long ms = left.seconds() * kMillisecondsPerSecond +
                    (left.microseconds() + kMicrosecondsPerMillisecond - 1) /
                        kMicrosecondsPerMillisecond;
    constexpr long kLongestWait = 0x7FFFFFFF;
    return static_cast<int>(ms > kLongestWait ? kLongestWait : ms);
}

}  // namespace

ORB_Scheduler::ORB_Scheduler() {
    if (currentScheduler == nullptr) currentScheduler = this;
}

ORB_Scheduler::~ORB_Scheduler() {
    if (currentScheduler == this) currentScheduler = nullptr;
}

ORB_Scheduler* ORB_Scheduler::current() {
    return currentScheduler;
}

ORB_Scheduler::WaitHook ORB_Scheduler::setWaitHook(WaitHook hook) {
    const WaitHook former = waitHook;
    waitHook = hook;
    return former;
}

// With a hook the wait is cut into slices of kHookIntervalMs, the hook asked after each one
// that brought nothing. A signal interrupts poll whatever SA_RESTART says, so the hook hears
// of it at once; of one that came just before a poll, within a slice.
int ORB_Scheduler::waitForInput(int socket, const TimeValue& timeout) {
    const TimeValue deadline = monotonicNow() + timeout;
    int failures = 0;
    for (;;) {
        const int left = pollMilliseconds(deadline - monotonicNow());
        const int slice = waitHook != nullptr ? std::min(left, kHookIntervalMs) : left;
        pollfd entry{socket, POLLIN, 0};
        const int ready = poll(&entry, 1, slice);
        if (ready > 0) return ready;
        const int error = errno;
        if (waitHook != nullptr && waitHook()) {
            errno = EINTR;
            return -1;
        }
        if (ready == 0 && slice == left) return 0;
        if (ready < 0 && ++failures > kMaxWaitRetries) {
            errno = error;
            return -1;
        }
    }
}
