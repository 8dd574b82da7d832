// Value texts of statements: numbers in decimal and "%f" form, identifiers as quoted
// literals of their text (see database/ValueText.h).
#include "database/ValueText.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>

namespace {

// The decimals of the "%f" form.
constexpr int kFloatDecimals = 6;

// The "%f" form of a float whose value times 10^6 fits 64 bits, written from the float's own
// bits: its exact value rounded to six decimals, a tie to even, as printf rounds. False for
// any other float.
bool writeFixedFloat(float number, NumberText& text) {
    constexpr int kMantissaBits = 23;
    constexpr int kExponentBias = 150;  // the bias and the mantissa's bits
    constexpr std::uint32_t kExponentMask = 0xFFu;
    constexpr int kLargestShift = 40;   // a 24-bit mantissa shifted stays below 2^64
    constexpr int kSmallestShift = -63;
    constexpr std::uint64_t kScale = 1000000;
    std::uint32_t bits = 0;
    std::memcpy(&bits, &number, sizeof bits);
    const std::uint32_t biased = (bits >> kMantissaBits) & kExponentMask;
    if (biased == kExponentMask) return false;
    std::uint64_t mantissa = bits & ((std::uint32_t{1} << kMantissaBits) - 1);
    if (biased != 0) mantissa |= std::uint64_t{1} << kMantissaBits;
    const int exponent = (biased != 0 ? static_cast<int>(biased) : 1) - kExponentBias;
    std::uint64_t whole = 0;
    std::uint64_t millionths = 0;
    if (exponent >= 0) {
        if (exponent > kLargestShift) return false;
        whole = mantissa << exponent;
    } else if (exponent > kSmallestShift) {
        const int shift = -exponent;
        const std::uint64_t scaled = mantissa * kScale;  // below 2^44
        std::uint64_t rounded = scaled >> shift;
        const std::uint64_t rest = scaled & ((std::uint64_t{1} << shift) - 1);
        const std::uint64_t half = std::uint64_t{1} << (shift - 1);
        if (rest > half || (rest == half && (rounded & 1) != 0)) ++rounded;
        whole = rounded / kScale;
        millionths = rounded % kScale;
    }
    char* out = text.chars;
    if ((bits >> 31) != 0) *out++ = '-';
    out = std::to_chars(out, text.chars + sizeof text.chars, whole).ptr;
    *out++ = '.';
    for (int digit = kFloatDecimals - 1; digit >= 0; --digit) {
        out[digit] = static_cast<char>('0' + millionths % 10);
        millionths /= 10;
    }
    out += kFloatDecimals;
    *out = '\0';
    text.length = static_cast<unsigned>(out - text.chars);
    return true;
}

void putBigEndian(unsigned char* out, std::uint32_t value) {
    out[0] = static_cast<unsigned char>(value >> 24);
    out[1] = static_cast<unsigned char>(value >> 16);
    out[2] = static_cast<unsigned char>(value >> 8);
    out[3] = static_cast<unsigned char>(value);
}

// The identifier text code of base/IdText.h for the 20 bytes of an identifier, as
// appendIdText writes it: the length prefix (one character for 20), then four characters of
// six bits for every three bytes, the last group padded with zero bytes.
// The two alphabet characters of every 12 bits.
struct IdCharPairs {
    char pair[4096][2];
    constexpr IdCharPairs() : pair() {
        for (int bits = 0; bits < 4096; ++bits) {
            pair[bits][0] = kIdAlphabet[bits >> 6];
            pair[bits][1] = kIdAlphabet[bits & 0x3F];
        }
    }
};
constexpr IdCharPairs kIdCharPairs;

void writeIdText(const unsigned char* bytes, char* out) {
    static_assert(kIdentifierBytes < 63, "a one-character length prefix");
    constexpr int kGroups = (kIdentifierBytes + 2) / 3;
    unsigned char padded[kGroups * 3] = {};
    std::memcpy(padded, bytes, kIdentifierBytes);
    *out++ = kIdAlphabet[kIdentifierBytes];
    for (int g = 0; g < kGroups; ++g, out += 4) {
        const unsigned group = (unsigned{padded[3 * g]} << 16) | (unsigned{padded[3 * g + 1]} << 8) | padded[3 * g + 2];
        std::memcpy(out, kIdCharPairs.pair[group >> 12], 2);
        std::memcpy(out + 2, kIdCharPairs.pair[group & 0xFFFu], 2);
    }
}

}  // namespace

NumberText decimalChars(long number) {
    NumberText text;
    std::to_chars_result written = std::to_chars(text.chars, text.chars + sizeof text.chars - 1, number);
    *written.ptr = '\0';
    text.length = static_cast<unsigned>(written.ptr - text.chars);
    return text;
}

// The "%f" form of the number. A finite number is written by to_chars, which gives the same
// digits (the exact value rounded to six decimals, a tie to even) without printf's cost.
NumberText floatChars(float number) {
    NumberText text;
    if (writeFixedFloat(number, text)) return text;
    const double value = number;
    if (!std::isfinite(value)) {
        std::snprintf(text.chars, sizeof text.chars, "%f", value);
        text.length = static_cast<unsigned>(std::strlen(text.chars));
        return text;
    }
    std::to_chars_result written = std::to_chars(text.chars, text.chars + sizeof text.chars - 1, value,
                                                 std::chars_format::fixed, kFloatDecimals);
    *written.ptr = '\0';
    text.length = static_cast<unsigned>(written.ptr - text.chars);
    return text;
}

String decimalText(long number) {
    const NumberText text = decimalChars(number);
    return String(text.chars, text.length);
}

String floatText(float number) {
    const NumberText text = floatChars(number);
    return String(text.chars, text.length);
}

bool sameIdentifier(const OBID& a, const OBID& b) {
    return a.sequence == b.sequence && a.hostId == b.hostId && a.timeStamp == b.timeStamp &&
           a.implemId == b.implemId && a.extra == b.extra &&
           (a.className.buffer() == b.className.buffer() ||
            (a.className.length() == b.className.length() &&
             std::memcmp(a.className.chars(), b.className.chars(), a.className.length()) == 0));
}

std::size_t writeIdentifierLiteral(const OBID& id, char* literal) {
    if (id.isNil()) {
        std::memcpy(literal, "'0'", 4);
        return 3;
    }
    const char* name = id.className.chars();
    const unsigned nameLength = id.className.length();
    if (std::memchr(name, 0, nameLength) != nullptr) return 0;
    char* out = literal;
    *out++ = kLiteralQuote;
    if (std::memchr(name, kLiteralQuote, nameLength) == nullptr) {
        std::memcpy(out, name, nameLength);
        out += nameLength;
    } else {
        for (unsigned i = 0; i < nameLength; ++i) {
            *out++ = name[i];
            if (name[i] == kLiteralQuote) *out++ = kLiteralQuote;
        }
    }
    *out++ = ':';
    unsigned char bytes[kIdentifierBytes];
    putBigEndian(bytes, id.hostId);
    putBigEndian(bytes + 4, id.timeStamp);
    putBigEndian(bytes + 8, id.sequence);
    putBigEndian(bytes + 12, id.implemId);
    putBigEndian(bytes + 16, id.extra);
    writeIdText(bytes, out);
    out += kIdTextLength;
    *out++ = kLiteralQuote;
    *out = '\0';
    return static_cast<std::size_t>(out - literal);
}
