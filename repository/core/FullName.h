// FullName: the text that names an object, a role, an action and so on inside other
// messages, built from a catalogue number or a literal text with the arguments inserted:
//
//     String text = (FullName(112066) << user.name()).text();
//
// Its severity is MESSAGE; it is never pushed by itself. It adds nothing to Message and does
// not override clone: a clone is a plain Message with the same severity, number and text.
#pragma once

#include "base/Message.h"

class FullName : public Message {
public:
    // The catalogue text of number.
    explicit FullName(int number);
    // A literal template text, number 0.
    explicit FullName(const char* text);
    FullName(const FullName& other);
    explicit FullName(const Message& other);
    // Severity, number and text; nothing on self-assignment.
    FullName& operator=(const FullName& other);
    ~FullName() override;
};
