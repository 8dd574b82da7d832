// The stand-in's check of client texts: length and control characters.
#include "platform/standin/ServiceText.h"

#include "base/ExceptionHandler.h"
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

bool accept(std::initializer_list<Field> fields, Refusals refusals) {
    ExceptionHandler& errors = ExceptionHandler::instance();
    for (const Field& field : fields) {
        switch (check(field.text)) {
            case Fault::None:
                continue;
            case Fault::TooLong:
                errors.add(ERROR, refusals.tooLong) << field.label << kMaxBytes;
                return false;
            case Fault::ControlCharacter:
                errors.add(ERROR, refusals.controlCharacter) << field.label;
                return false;
        }
    }
    return true;
}

}  // namespace ServiceText
