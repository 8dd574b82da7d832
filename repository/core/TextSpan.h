// TextSpan: the spans of a text that item references mark (a begin and a length, -1 standing
// for the start and for the rest of the text), shared by the property values and the component
// labels with their references.
#pragma once

#include "base/String.h"

// The span's whole-text mark for a begin or a length.
inline constexpr int kWholeSpan = -1;

// Whether the span of begin and length (each -1 or not negative) lies inside text; begin and
// length become the span's real bounds.
inline bool resolveSpan(const String& text, int& begin, int& length) {
    const int textLength = static_cast<int>(text.length());
    begin = begin == kWholeSpan ? 0 : begin;
    length = length == kWholeSpan ? textLength - begin : length;
    return begin >= 0 && begin <= textLength && length >= 0 && length <= textLength - begin;
}

// The characters of the span; empty when it does not lie inside text.
inline String spanText(const String& text, int begin, int length) {
    if (!resolveSpan(text, begin, length)) return String();
    return String(SubString(text, Range(begin, length)));
}

// Replaces the span of text at start (negative: 0) with length characters (negative: to the
// end) by replacement stripped of its surrounding white space, keeping the white space the span
// had around its old text: the span's new length, or -1 (text unchanged) when the span does not
// lie inside text.
inline int replaceSpan(String& text, int start, int length, const String& replacement) {
    int begin = start < 0 ? 0 : start;
    int count = length < 0 ? static_cast<int>(text.length()) - begin : length;
    if (!resolveSpan(text, begin, count)) return -1;
    int lead = 0;
    int trail = 0;
    countSurroundingSpaces(String(SubString(text, Range(begin, count))), lead, trail);
    // A span of white space only counts its blanks once.
    if (lead + trail > count) trail = count - lead;
    const String stripped = strip(replacement);
    SubString(text, Range(begin + lead, count - lead - trail)) = stripped;
    return static_cast<int>(stripped.length()) + lead + trail;
}
