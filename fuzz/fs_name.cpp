// Fuzz target: the on-disk names of repository objects (repository/files/FSName.h), made from
// identifiers in their text form as the stored files hold them (the items file, the property
// and file-info records) and read by OBID::fromString.
//
// Input: the identifier text.
//
// Checks: a text that does not parse leaves the identifier as it was; one that parses names a
// directory entry of exactly FSName::kLength characters of the alphabet '0'-'9', 'a'-'v' (no
// separator, never "." or ".."), whose digits give back the identifier's key bit for bit, so
// that two identifiers share a name only when they share their key. The identifier written in
// its text form parses to the same identifier and name; a name made from a text is that text.
#include "fuzz/support/FuzzSupport.h"

#include "base/String.h"
#include "orb/OBID.h"
#include "orb/UniqueKey.h"
#include "repository/files/FSName.h"

#include <cstring>
#include <string>

namespace {

constexpr std::size_t kLengthFactor = 4;
constexpr unsigned kBitsPerDigit = 5;
constexpr unsigned kKeyBytes = 12;

int digitValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'v') return c - 'a' + 10;
    return -1;
}

// The key a name was made from: its bits from the first digit's highest on, each digit five
// bits (the last one bit), bit j being bit j mod 8 of byte j div 8.
std::string keyOf(const String& name) {
    std::string key(kKeyBytes, '\0');
    unsigned bit = 0;
    for (unsigned digit = 0; digit < name.length(); ++digit) {
        const int value = digitValue(name.chars()[digit]);
        fuzzsupport::check(value >= 0, "an on-disk name holds a character outside its alphabet");
        const unsigned width = bit + kBitsPerDigit <= kKeyBytes * 8 ? kBitsPerDigit : kKeyBytes * 8 - bit;
        fuzzsupport::check((value >> width) == 0, "an on-disk name's last digit holds more than the key's bits");
        for (unsigned k = 0; k < width; ++k, ++bit) {
            if ((value >> (width - 1 - k)) & 1) key[bit / 8] = static_cast<char>(key[bit / 8] | (1 << (bit % 8)));
        }
    }
    fuzzsupport::check(bit == kKeyBytes * 8, "an on-disk name does not hold the whole key");
    return key;
}

void checkName(const OBID& id) {
    const FSName name(id);
    fuzzsupport::check(name.length() == FSName::kLength, "an on-disk name of another length");
    const UniqueKey key = id.uniqueKey();
    fuzzsupport::check(key.length() == kKeyBytes, "a key of another length");
    fuzzsupport::check(keyOf(name) == std::string(reinterpret_cast<const char*>(key.bytes()), kKeyBytes),
                       "an on-disk name does not give back its identifier's key");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzzsupport::Run run(size, kLengthFactor);
    const std::string bytes = fuzzsupport::Input(data, size).rest();
    const String text(bytes.data(), static_cast<unsigned>(bytes.size()));
    fuzzsupport::check(FSName(text) == text, "a name made from a text is another text");

    OBID id(0x0A000001u, 777u);
    id.className = "Item";
    id.extra = 3;
    const OBID original = id;
    if (id.fromString(text) != 0) {
        fuzzsupport::check(id == original && id.extra == original.extra, "a text that does not parse changed the identifier");
        return 0;
    }
    checkName(id);
    OBID again;
    fuzzsupport::check(again.fromString(id.asString()) == 0, "an identifier's text form does not parse");
    fuzzsupport::check(again == id && again.extra == id.extra, "an identifier's text form parses to another one");
    fuzzsupport::check(FSName(again) == FSName(id), "an identifier's text form gives another on-disk name");
    return 0;
}
