// Parsing of message template texts and insertion of arguments into their fields.
#include "base/MessageTemplate.h"

#include "base/ExceptionHandler.h"
#include "base/NumberBases.h"

#include <algorithm>
#include <cstdlib>
#include <sstream>
#include <string>

namespace {

// Turns a text with '%' marks into a list of numbered fields and replaces those fields by
// arguments, one number at a time. Parsing runs once, in the constructor, and leaves the field to
// fill next at the end of the list. Each insertion removes the filled fields and moves those
// behind them, so the recorded positions keep matching the changed text.
constexpr char fieldMark = '%';

bool byDescendingNumber(const MessageField& a, const MessageField& b) {
    return a.number > b.number;
}

// FATAL 11004 for a field that does not lie inside the text; ends the process.
[[noreturn]] void fieldRangeError(const MessageField& field) {
    std::ostringstream& range = Message::stream();
    range << field.start << ':' << field.length;
    ExceptionHandler::instance().add(FATAL, 11004) << range;
    ExceptionHandler::printAndAbort();
}

}  // namespace

void MessageField::shift(int position, int difference) {
    if (start > position) start += difference;
}

MessageTemplate::MessageTemplate() = default;

MessageTemplate::MessageTemplate(const String& text) : text_(text) {
    parse();
}

MessageTemplate MessageTemplate::literal(const String& text) {
    MessageTemplate result;
    result.text_ = text;
    return result;
}

void MessageTemplate::parse() {
    std::string text(text_.chars(), text_.length());
    bool changed = false;
    int counter = 1;
    std::string::size_type position = 0;
    while ((position = text.find(fieldMark, position)) != std::string::npos) {
        if (position + 1 < text.size() && text[position + 1] == fieldMark) {
            // Erasing the first '%' and stepping over the second keeps the pair from being read as
            // a field; later positions are found in the shortened text and need no correction.
            text.erase(position, 1);
            changed = true;
            ++position;
            continue;
        }
        const char* digits = text.c_str() + position + 1;
        char* end = nullptr;
        const long value = std::strtol(digits, &end, kAutomaticBase);
        const int consumed = static_cast<int>(end - digits);
        MessageField field;
        field.start = static_cast<int>(position);
        field.length = 1 + consumed;
        // Only a bare '%' advances the counter: "%2 % %" gives the numbers 2, 1 and 2, so the
        // second argument fills two fields.
        field.number = consumed == 0 ? counter++ : static_cast<int>(value);
        fields_.push_back(field);
        position += field.length;
    }
    std::stable_sort(fields_.begin(), fields_.end(), byDescendingNumber);
    if (changed) text_ = String(text.c_str(), static_cast<unsigned>(text.size()));
}

MessageTemplate& MessageTemplate::operator<<(const String& argument) {
    if (fields_.empty()) return *this;
    const int number = fields_.back().number;
    while (!fields_.empty() && fields_.back().number == number) {
        const MessageField field = fields_.back();
        fields_.pop_back();
        if (field.length < 0 || field.start < 0 ||
            field.start + field.length > static_cast<int>(text_.length())) {
            fieldRangeError(field);
        }
        SubString(text_, Range(field.start, field.length)) = argument;
        const int difference = static_cast<int>(argument.length()) - field.length;
        // In "Syntax error at line %, field %." the fields start at 21 and 30; inserting "12" at
        // 21 gives a difference of 1 and moves the other to 31.
        for (MessageField& other : fields_) other.shift(field.start, difference);
    }
    return *this;
}
