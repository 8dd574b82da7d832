// Edit names that carry an object identifier in text form, rewritten for the current byte
// order.
//
// The text form is 20 characters of a 32-symbol alphabet, '0' to '9' (values 0 to 9) and
// 'a' to 'v' (values 10 to 31): the first 19 characters carry 5 bits each and the 20th its
// lowest bit only ('0' or '1'); the 96 bits, most significant first, are the identifier's
// 12 bytes in order. Histories of an older build wrote the identifier's three 32-bit words
// in the other byte order; convert puts each word's bytes in reverse order.
#pragma once

#include "base/String.h"

#include <array>
#include <cstdint>

class EditIdConvertor {
public:
    // Characters of an identifier text and bytes of an identifier.
    static constexpr int kTextLength = 20;
    static constexpr int kByteCount = 12;

    using Bytes = std::array<std::uint8_t, kByteCount>;

    // text with the bytes of each 32-bit word reversed when it is an identifier text (20
    // characters of the alphabet, the last one '0' or '1'); any other text unchanged.
    String convert(const String& text) const;

    // The 12 bytes of an identifier text; false when text is not one.
    bool decode(const char* text, Bytes& bytes) const;
    // Reverses the byte order of each of the three 32-bit words.
    void swapWords(Bytes& bytes) const;
    // The identifier text of 12 bytes.
    String encode(const Bytes& bytes) const;
};
