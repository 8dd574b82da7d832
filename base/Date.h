// Date: a point in time as a count of seconds since 1 January 1970 (signed 32 bits), the
// value type of creation and modification times throughout the repository. A date that was
// never set is 0.
//
// Its text form follows the process variable DATE_FORMAT (strftime conventions), by default
// "%a %b %e %H:%M:%S %Y", in the local time zone.
#pragma once

#include <cstdint>

class String;

class Date {
public:
    // Date 0.
    Date() = default;
    // The given seconds since 1970.
    Date(std::int32_t seconds) : seconds_(seconds) {}
    Date(const Date& other) = default;
    Date& operator=(const Date& other) = default;
    Date& operator=(std::int32_t seconds) {
        seconds_ = seconds;
        return *this;
    }
    virtual ~Date();

    // The current time as seconds since 1970.
    static std::int32_t now();

    std::int32_t seconds() const { return seconds_; }

    // The date in local time, formatted by the value of DATE_FORMAT (looked up by its exact
    // name), or by "%a %b %e %H:%M:%S %Y" when it is unset or empty. A date whose local time
    // cannot be computed, and a format whose text would exceed 999 characters, give the
    // empty text.
    String text() const;

private:
    std::int32_t seconds_ = 0;
};

inline bool operator==(const Date& a, const Date& b) { return a.seconds() == b.seconds(); }
inline bool operator!=(const Date& a, const Date& b) { return a.seconds() != b.seconds(); }
inline bool operator<(const Date& a, const Date& b) { return a.seconds() < b.seconds(); }
