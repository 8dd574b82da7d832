// VersionNumber: the text name of a version ("1.2", "1.2.0.1"), never holding white space
// and never longer than 20 characters, with the rule that derives a free number for a new
// version from a base version and the numbers already in use.
#pragma once

#include "base/String.h"

template <class T> class SList;

class VersionNumber {
public:
    // The longest version text kept; longer texts are cut.
    static constexpr int maxLength = 20;
    // Branch levels tried by nextFree (level 1 is the increment of the last part).
    static constexpr int maxLevel = 10;

    VersionNumber();
    VersionNumber(const String& text);
    VersionNumber(const char* text);
    VersionNumber(const VersionNumber& other);
    VersionNumber& operator=(const VersionNumber& other);
    virtual ~VersionNumber();

    // Stores the text without its white-space characters, cut to its first 20 characters.
    void set(const String& text);
    const String& text() const { return text_; }
    bool empty() const;

    // A number derived from `base` that no number of `used` begins with: the increment of
    // base's last part when that is free, else the shortest branch (base.0...0.1) such that
    // it and every longer branch begin no used number; empty when even the longest clashes.
    static VersionNumber nextFree(const VersionNumber& base, const SList<VersionNumber>& used);

    // The candidate of one level (1 to 10) for a base, or empty when longer than 20.
    static String candidate(const String& base, int level);

private:
    String text_;
};

// Version numbers compare as texts, not as numbers.
bool operator==(const VersionNumber& a, const VersionNumber& b);
bool operator!=(const VersionNumber& a, const VersionNumber& b);
bool operator<(const VersionNumber& a, const VersionNumber& b);
