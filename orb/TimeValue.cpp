// TimeValue arithmetic and conversions (see orb/TimeValue.h).
#include "orb/TimeValue.h"

#include "base/TimeUnits.h"

#include <ctime>

// The constexpr constructor makes this a constant initialisation, so static objects elsewhere can
// use it at once.
const TimeValue TimeValue::zero;

long TimeValue::milliseconds() const {
    // (1, 999999) gives 1000 + 999 = 1999.
    return seconds_ * kMillisecondsPerSecond + microseconds_ / kMicrosecondsPerMillisecond;
}

void TimeValue::toTimespec(timespec* result) const {
    if (*this < zero) {
        result->tv_sec = 0;
        result->tv_nsec = 0;
        return;
    }
    // Past the check both fields are non-negative and the microseconds below one million, so
    // tv_nsec stays under one second.
    result->tv_sec = seconds_;
    result->tv_nsec = microseconds_ * kNanosecondsPerMicrosecond;
}

TimeValue TimeValue::operator+(const TimeValue& other) const {
    return TimeValue(seconds_ + other.seconds_, microseconds_ + other.microseconds_);
}

TimeValue TimeValue::operator-(const TimeValue& other) const {
    // The constructor borrows: (2, 100000) - (0, 300000) passes (2, -200000), which becomes (1,
    // 800000).
    return TimeValue(seconds_ - other.seconds_, microseconds_ - other.microseconds_);
}

TimeValue& TimeValue::operator+=(const TimeValue& other) {
    *this = *this + other;
    return *this;
}

TimeValue& TimeValue::operator-=(const TimeValue& other) {
    *this = *this - other;
    return *this;
}
