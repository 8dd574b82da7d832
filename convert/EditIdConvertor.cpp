// Decoding, word swapping and encoding of identifier texts in edit names.
// See convert/EditIdConvertor.h.
#include "convert/EditIdConvertor.h"

#include <algorithm>

namespace {

// Bits one full character carries, and the number of full characters.
constexpr int kBitsPerCharacter = 5;
constexpr int kFullCharacters = EditIdConvertor::kTextLength - 1;
// Values of the alphabet: digits, then letters from 'a'.
constexpr int kDigitValues = 10;
constexpr int kAlphabetSize = 32;
// Bytes of one word.
constexpr int kWordBytes = 4;
constexpr int kBitsPerByte = 8;

// The value of an alphabet character, or -1.
int valueOf(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c < 'a' + (kAlphabetSize - kDigitValues)) return c - 'a' + kDigitValues;
    return -1;
}

char characterOf(int value) { return static_cast<char>(value < kDigitValues ? '0' + value : 'a' + value - kDigitValues); }

// Bit index (0 = the most significant bit of byte 0) of bytes.
int bitAt(const EditIdConvertor::Bytes& bytes, int index) {
    return (bytes[static_cast<std::size_t>(index / kBitsPerByte)] >> (kBitsPerByte - 1 - index % kBitsPerByte)) & 1;
}

void setBit(EditIdConvertor::Bytes& bytes, int index) {
    bytes[static_cast<std::size_t>(index / kBitsPerByte)] |=
        static_cast<std::uint8_t>(1u << (kBitsPerByte - 1 - index % kBitsPerByte));
}

}  // namespace

bool EditIdConvertor::decode(const char* text, Bytes& bytes) const {
    bytes.fill(0);
    int bit = 0;
    for (int i = 0; i < kTextLength; ++i) {
        int value = valueOf(text[i]);
        int width = i < kFullCharacters ? kBitsPerCharacter : 1;
        if (value < 0 || value >= (1 << width)) return false;
        for (int b = width - 1; b >= 0; --b, ++bit) {
            if ((value >> b) & 1) setBit(bytes, bit);
        }
    }
    return text[kTextLength] == '\0';
}

void EditIdConvertor::swapWords(Bytes& bytes) const {
    for (int word = 0; word < kByteCount; word += kWordBytes) {
        std::reverse(bytes.begin() + word, bytes.begin() + word + kWordBytes);
    }
}

String EditIdConvertor::encode(const Bytes& bytes) const {
    char text[kTextLength];
    int bit = 0;
    for (int i = 0; i < kTextLength; ++i) {
        int width = i < kFullCharacters ? kBitsPerCharacter : 1;
        int value = 0;
        for (int b = 0; b < width; ++b, ++bit) value = value << 1 | bitAt(bytes, bit);
        text[i] = characterOf(value);
    }
    return String(text, kTextLength);
}

String EditIdConvertor::convert(const String& text) const {
    Bytes bytes;
    if (text.length() != kTextLength || !decode(text.chars(), bytes)) return text;
    swapWords(bytes);
    return encode(bytes);
}
