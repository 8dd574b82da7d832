// VersionNumber: storing a version text and deriving a free number for a new version.
#include "base/VersionNumber.h"

#include "base/NumberBases.h"
#include "base/SList.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>

namespace {

constexpr char partSeparator = '.';
// Room for "%1d" of any long long plus its sign.
constexpr int versionTextSize = 24;

// The increment of the part after base's last '.' (the whole text when there is none).
String incrementLastPart(const String& base) {
    int dot = base.rindex(partSeparator);
    unsigned partStart = dot < 0 ? 0 : unsigned(dot) + 1;
    errno = 0;
    long long value = std::strtoll(base.chars() + partStart, nullptr, kDecimalBase);
    if (errno == ERANGE) return String();
    char number[versionTextSize];
    std::snprintf(number, sizeof number, "%1lld", value + 1);
    return String(base.chars(), partStart) + number;
}

// base (or "0" when empty), then ".0" level - 2 times, then ".1".
String branch(const String& base, int level) {
    String text = base.isEmpty() ? String("0") : base;
    for (int k = 2; k < level; ++k) text += ".0";
    text += ".1";
    return text;
}

// Whether some used number is at least as long as candidate and begins with it.
bool clashes(const String& candidate, const SList<VersionNumber>& used) {
    SListIter<VersionNumber> walk(used);
    while (const VersionNumber* version = walk.next()) {
        const String& text = version->text();
        if (text.length() >= candidate.length() &&
            String(text.chars(), candidate.length()) == candidate)
            return true;
    }
    return false;
}

}  // namespace

VersionNumber::VersionNumber() = default;

VersionNumber::VersionNumber(const String& text) {
    set(text);
}

VersionNumber::VersionNumber(const char* text) {
    set(String(text));
}

VersionNumber::VersionNumber(const VersionNumber& other) : text_(other.text_) {}

VersionNumber& VersionNumber::operator=(const VersionNumber& other) {
    set(other.text_);
    return *this;
}

VersionNumber::~VersionNumber() = default;

void VersionNumber::set(const String& text) {
    text_ = removeWhiteSpace(text, maxLength);
}

bool VersionNumber::empty() const {
    return text_.isEmpty();
}

String VersionNumber::candidate(const String& base, int level) {
    String text = level == 1 ? incrementLastPart(base) : branch(base, level);
    return text.length() > unsigned(maxLength) ? String() : text;
}

VersionNumber VersionNumber::nextFree(const VersionNumber& base, const SList<VersionNumber>& used) {
    String lastGood;
    for (int level = maxLevel; level >= 1; --level) {
        String text = candidate(base.text(), level);
        if (text.isEmpty()) continue;
        if (clashes(text, used)) return VersionNumber(lastGood);
        lastGood = text;
    }
    return VersionNumber(lastGood);
}

bool operator==(const VersionNumber& a, const VersionNumber& b) {
    return a.text() == b.text();
}

bool operator!=(const VersionNumber& a, const VersionNumber& b) {
    return a.text() != b.text();
}

bool operator<(const VersionNumber& a, const VersionNumber& b) {
    return a.text() < b.text();
}
