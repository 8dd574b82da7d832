// KeyTraits: the text keys. Equality looks at the buffers first and the bytes second; only
// texts that differ reach the collation.
#include "templates/KeyTraits.h"

#include "base/VersionNumber.h"

#include <cstring>

namespace {

bool sameText(const String& a, const String& b) {
    return a.buffer() == b.buffer() || std::strcmp(a.chars(), b.chars()) == 0;
}

int compareTexts(const String& node, const String& key, int ascending) {
    if (sameText(node, key)) return 0;
    int order = std::strcoll(node.chars(), key.chars());
    // Different texts that collate equal: the bytes decide, so that no two filed texts are
    // each placed after the other.
    if (order == 0) order = std::strcmp(node.chars(), key.chars());
    const int place = order < 0 ? -1 : 1;
    return ascending ? place : -place;
}

}  // namespace

bool KeyTraits<String>::same(const String& a, const String& b) { return sameText(a, b); }

int KeyTraits<String>::compare(const String& node, const String& key, int ascending) {
    return compareTexts(node, key, ascending);
}

String KeyTraits<String>::keyText(const String& key) { return key; }

bool KeyTraits<VersionNumber>::same(const VersionNumber& a, const VersionNumber& b) {
    return sameText(a.text(), b.text());
}

int KeyTraits<VersionNumber>::compare(const VersionNumber& node, const VersionNumber& key,
                                      int ascending) {
    return compareTexts(node.text(), key.text(), ascending);
}

String KeyTraits<VersionNumber>::keyText(const VersionNumber& key) { return key.text(); }
