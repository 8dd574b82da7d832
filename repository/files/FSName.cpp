// The on-disk names of repository objects. See repository/files/FSName.h.
#include "repository/files/FSName.h"

#include "orb/OBID.h"
#include "orb/ORB_proxy.h"
#include "orb/UniqueKey.h"

namespace {

constexpr unsigned kBitsPerDigit = 5;
constexpr unsigned kBitsPerByte = 8;
constexpr char kAlphabet[] = "0123456789abcdefghijklmnopqrstuv";

// Bit j of the key: bit (j mod 8) of byte j div 8, bit 0 being a byte's least significant.
unsigned keyBit(const UniqueKey& key, unsigned j) {
    return (key.bytes()[j / kBitsPerByte] >> (j % kBitsPerByte)) & 1u;
}

// Digit i is made of bits 5i to 5i+4, as far as the key has them, the first as its highest.
String encode(const UniqueKey& key) {
    const unsigned bits = key.length() * kBitsPerByte;
    char text[FSName::kLength];
    for (unsigned digit = 0; digit < FSName::kLength; ++digit) {
        unsigned value = 0;
        for (unsigned j = digit * kBitsPerDigit; j < (digit + 1) * kBitsPerDigit && j < bits; ++j) {
            value = value * 2 + keyBit(key, j);
        }
        text[digit] = kAlphabet[value];
    }
    return String(text, FSName::kLength);
}

}  // namespace

static_assert(sizeof kAlphabet - 1 == 1u << kBitsPerDigit, "one character per digit value");

FSName::FSName(const OBID& id) : String(encode(id.uniqueKey())) {}

FSName::FSName(const ORB_proxy* proxy) : FSName(proxy != nullptr ? proxy->id() : OBID::nil()) {}
