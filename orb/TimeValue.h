// TimeValue: a span or a point in time as seconds and microseconds, the time unit of the
// reactor, its timers and every wait of the ORB.
//
// A TimeValue is always normalised: after construction and after every sum or difference the
// microseconds lie strictly between -1,000,000 and 1,000,000 and never have the opposite sign
// of the seconds, so (-1, 500000) becomes (0, -500000) and (1, -1) becomes (0, 999999).
// Order compares the seconds first, then the microseconds.
#pragma once

struct timespec;

class TimeValue {
public:
    static constexpr long kMicrosecondsPerSecond = 1000000;

    // (0, 0).
    constexpr TimeValue() : seconds_(0), microseconds_(0) {}
    // The normalised value of the two fields.
    constexpr TimeValue(long seconds, long microseconds)
        : seconds_(seconds), microseconds_(microseconds) {
        normalise();
    }

    long seconds() const { return seconds_; }
    long microseconds() const { return microseconds_; }

    // The whole value in milliseconds, rounded towards zero.
    long milliseconds() const;
    // The value as a timespec for the system's waits; a negative value gives zero.
    void toTimespec(timespec* result) const;

    // Field by field, then normalised.
    TimeValue operator+(const TimeValue& other) const;
    TimeValue operator-(const TimeValue& other) const;
    TimeValue& operator+=(const TimeValue& other);
    TimeValue& operator-=(const TimeValue& other);

    bool operator<(const TimeValue& other) const {
        return seconds_ < other.seconds_ ||
               (seconds_ == other.seconds_ && microseconds_ < other.microseconds_);
    }
    bool operator>(const TimeValue& other) const { return other < *this; }
    bool operator<=(const TimeValue& other) const { return !(other < *this); }
    bool operator>=(const TimeValue& other) const { return !(*this < other); }
    bool operator==(const TimeValue& other) const {
        return seconds_ == other.seconds_ && microseconds_ == other.microseconds_;
    }
    bool operator!=(const TimeValue& other) const { return !(*this == other); }

    // The process-wide (0, 0).
    static const TimeValue zero;

private:
    // Carries whole seconds out of the microseconds and gives both fields one sign.
    constexpr void normalise() {
        if (microseconds_ >= kMicrosecondsPerSecond) {
            seconds_ += microseconds_ / kMicrosecondsPerSecond;
            microseconds_ %= kMicrosecondsPerSecond;
        }
        if (seconds_ < 0 && microseconds_ > 0) {
            microseconds_ -= kMicrosecondsPerSecond;
            seconds_ += 1;
        }
        if (microseconds_ <= -kMicrosecondsPerSecond) {
            seconds_ += microseconds_ / kMicrosecondsPerSecond;  // rounds towards zero
            microseconds_ %= kMicrosecondsPerSecond;
        }
        if (seconds_ > 0 && microseconds_ < 0) {
            microseconds_ += kMicrosecondsPerSecond;
            seconds_ -= 1;
        }
    }

    long seconds_;
    long microseconds_;
};
