// MessageTemplate: the text of one message with its unfilled argument fields.
//
// A catalogue text refers to its arguments by numbered fields: "%" followed by a number takes
// that argument number, a bare "%" takes the next value of a counter starting at 1, and "%%" is
// one percent sign. Arguments fill the fields in ascending number order, every field of one
// number at once; fields that never receive an argument keep the characters they were parsed
// from. Copying shares the text (until an argument is inserted) and copies the fields.
#pragma once

#include "base/String.h"

#include <vector>

// One argument field of a template text.
struct MessageField {
    int start = 0;   // position of the field's first character (the '%') in the text
    int length = 0;  // characters the field occupies, the '%' included
    int number = 0;  // the argument number that fills it

    // Moves the field by difference when it starts behind position.
    void shift(int position, int difference);
};

class MessageTemplate {
public:
    // The empty text without fields.
    MessageTemplate();
    // Parses text: "%%" becomes one '%', every other '%' (with the number behind it) a field.
    explicit MessageTemplate(const String& text);

    // A template that holds text exactly as given: no field, every '%' prints as itself. Use it
    // for texts that come from outside the program (paths, names, an engine's or peer's text).
    static MessageTemplate literal(const String& text);

    // Fills every field of the lowest remaining number with argument; without fields left,
    // the argument is ignored. A field found with a negative length is a FATAL 11004 error.
    MessageTemplate& operator<<(const String& argument);

    // The text with the arguments inserted so far.
    const String& text() const { return text_; }
    // The number of fields not yet filled.
    int fieldCount() const { return static_cast<int>(fields_.size()); }

private:
    void parse();

    String text_;
    // Sorted by descending number: the last field carries the lowest number.
    std::vector<MessageField> fields_;
};
