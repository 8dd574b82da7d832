// ZQVar: value conversions and mode texts of one configuration variable.
#include "base/ZQVar.h"

#include "base/CharClass.h"
#include "base/NumberBases.h"
#include "base/SettingSeparators.h"

#include <climits>
#include <cstdlib>
#include <cstring>

namespace {

// Indexed by the Mode enum, so the order must match its values 0 to 3; modeText and modeFromText
// both rely on it.
constexpr const char* kModeTexts[] = {"RW", "RO", "PW", "PO"};
constexpr int kModeCount = sizeof kModeTexts / sizeof kModeTexts[0];

}  // namespace

ZQVar::ZQVar(const String& name, const String& value, int mode)
    : name_(name), value_(value), mode_(mode) {}

void ZQVar::setValue(const String& value, int mode) {
    value_ = value;
    mode_ = mode;
}

int ZQVar::intValue() const {
    const char* p = value_.chars();
    while (CharClass::isspace(static_cast<unsigned char>(*p))) ++p;
    bool negative = *p == '-';
    if (*p == '-' || *p == '+') ++p;
    long long magnitude = 0;
    // The negative limit is one larger so that INT_MIN itself can be reached; widening comes
    // before the negation because -INT_MIN does not fit an int.
    const long long limit = negative ? -static_cast<long long>(INT_MIN) : INT_MAX;
    for (; CharClass::isdigit(static_cast<unsigned char>(*p)); ++p) {
        magnitude = magnitude * kDecimalBase + (*p - '0');
        // Clamping after each digit keeps the next multiplication within long long, however long
        // the number: with a 32-bit int, "2147483650" ends as 2147483647.
        if (magnitude > limit) magnitude = limit;
    }
    return static_cast<int>(negative ? -magnitude : magnitude);
}

double ZQVar::realValue() const {
    return std::strtod(value_.chars(), nullptr);
}

const char* ZQVar::modeText(int mode) {
    return mode >= 0 && mode < kModeCount ? kModeTexts[mode] : kModeTexts[RW];
}

String ZQVar::withoutMode(const char* text) {
    // Cuts at the first separator, so "a;b;RO" gives "a".
    const char* end = std::strchr(text, kModeSeparator);
    return end == nullptr ? String(text) : String(text, static_cast<unsigned>(end - text));
}

int ZQVar::modeFromText(const String& text) {
    for (int mode = 0; mode < kModeCount; ++mode) {
        // The match is exact: "ro" or "RO " falls through to RW, the unprotected mode.
        if (std::strcmp(text.chars(), kModeTexts[mode]) == 0) return mode;
    }
    return RW;
}
