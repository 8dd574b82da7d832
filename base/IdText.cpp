// The identifier text code: a length prefix, then four alphabet characters for every three
// bytes. See base/IdText.h for the format.
#include "base/IdText.h"

#include "base/String.h"

#include <string>

namespace {

// Digit values 0 to 63: the base64 order with '_' for 62 and '.' for 63.
// Lengths below this are written as one character; the character of this value ('.')
// introduces two nested prefixes.
constexpr int prefixBase = 63;
// A character's code is taken modulo this before the table look-up.
constexpr int tableSize = 128;
constexpr int bytesPerGroup = 3;
constexpr int charsPerGroup = 4;
constexpr int bitsPerChar = 6;
constexpr unsigned sixBits = 0x3F;
constexpr unsigned byteMask = 0xFF;
// Nesting deeper than this cannot describe a length that fits an int.
constexpr int maxPrefixDepth = 8;
constexpr long long maxLength = 0x7FFFFFFF;

struct DecodingTable {
    int value[tableSize];
    DecodingTable() {
        for (int& v : value) v = -1;
        for (int i = 0; i < idTextRadix; ++i) value[static_cast<unsigned char>(kIdAlphabet[i])] = i;
    }
};

int digitValue(char c) {
    static const DecodingTable table;
    return table.value[static_cast<unsigned char>(c) % tableSize];
}

void appendPrefix(std::string& out, int length) {
    if (length < prefixBase) {
        out += kIdAlphabet[length];
        return;
    }
    out += kIdAlphabet[prefixBase];
    appendPrefix(out, length / prefixBase);
    appendPrefix(out, length % prefixBase);
}

// Reads a length prefix at *text, advancing it; -1 when the prefix does not decode.
long long readPrefix(const char*& text, int depth) {
    int value = digitValue(*text);
    if (value < 0 || depth > maxPrefixDepth) return -1;
    ++text;
    if (value != prefixBase) return value;  // the nested-prefix mark has the value 63
    long long high = readPrefix(text, depth + 1);
    if (high < 0) return -1;
    long long low = readPrefix(text, depth + 1);
    if (low < 0) return -1;
    long long length = high * prefixBase + low;
    return length > maxLength ? -1 : length;
}

void appendGroup(std::string& out, const unsigned char* group) {
    out += kIdAlphabet[group[0] >> 2];
    out += kIdAlphabet[((group[0] & 0x3u) << 4) | (group[1] >> 4)];
    out += kIdAlphabet[((group[1] & 0xFu) << 2) | (group[2] >> bitsPerChar)];
    out += kIdAlphabet[group[2] & sixBits];
}

// A character outside the alphabet contributes all bits set.
unsigned groupValue(char c) {
    return static_cast<unsigned>(digitValue(c));
}

}  // namespace

void appendIdText(std::string& out, const void* bytes, int length) {
    const unsigned char* in = static_cast<const unsigned char*>(bytes);
    appendPrefix(out, length < 0 ? 0 : length);
    for (int done = 0; done < length; done += bytesPerGroup) {
        unsigned char group[bytesPerGroup] = {0, 0, 0};
        for (int k = 0; k < bytesPerGroup && done + k < length; ++k) group[k] = in[done + k];
        appendGroup(out, group);
    }
}

String encodeIdText(const void* bytes, int length) {
    // Built in a buffer that each thread keeps across calls: the String is the one allocation.
    thread_local std::string out;
    out.clear();
    appendIdText(out, bytes, length);
    return String(out.data(), static_cast<unsigned>(out.size()));
}

int idTextByteCount(const char* text) {
    return static_cast<int>(readPrefix(text, 0));
}

int decodeIdText(const char* text, void* output, int capacity) {
    long long length = readPrefix(text, 0);
    if (length < 0 || length > capacity) return -1;
    long long groups = (length + bytesPerGroup - 1) / bytesPerGroup;
    for (long long i = 0; i < groups * charsPerGroup; ++i)
        if (text[i] == '\0') return -1;
    unsigned char* out = static_cast<unsigned char*>(output);
    for (long long written = 0; written < length; text += charsPerGroup) {
        unsigned v0 = groupValue(text[0]), v1 = groupValue(text[1]);
        unsigned v2 = groupValue(text[2]), v3 = groupValue(text[3]);
        unsigned char group[bytesPerGroup] = {
            static_cast<unsigned char>(((v0 << 2) | (v1 >> 4)) & byteMask),
            static_cast<unsigned char>(((v1 << 4) | (v2 >> 2)) & byteMask),
            static_cast<unsigned char>(((v2 << bitsPerChar) | v3) & byteMask)};
        for (int k = 0; k < bytesPerGroup && written < length; ++k) out[written++] = group[k];
    }
    return 0;
}
