// The stand-in's check of client texts: length and control characters.
#include "platform/standin/ServiceText.h"

#include "base/String.h"

namespace {

// The first byte that is no control character, and the delete character.
constexpr unsigned char kFirstPrintable = 0x20;
constexpr unsigned char kDelete = 0x7F;

}  // namespace

namespace ServiceText {

Fault check(const String& text) {
    if (text.length() > kMaxBytes) return Fault::TooLong;
    const char* bytes = text.chars();
    for (unsigned i = 0; i < text.length(); ++i) {
        const auto c = static_cast<unsigned char>(bytes[i]);
        if (c < kFirstPrintable || c == kDelete) return Fault::ControlCharacter;
    }
    return Fault::None;
}

}  // namespace ServiceText
