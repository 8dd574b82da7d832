// ServiceText: the check that every text a client hands the stand-in server passes before
// the server keeps it (names, hosts, users, reasons, command lines, class names).
//
// A text is kept when it has at most kMaxBytes bytes and no control character (a byte below
// 0x20, or 0x7F): such texts are written to the state file and into messages, and a control
// character could forge a line of a log or a terminal. Bytes from 0x80 on are accepted, so
// UTF-8 texts pass. Each caller reports a refusal with its own numbered message, naming the
// field but never its contents (a command line holds a password).
#pragma once

#include <initializer_list>

class String;

namespace ServiceText {

// The longest text kept, in bytes.
constexpr unsigned kMaxBytes = 4096;

enum class Fault { None, TooLong, ControlCharacter };

// What is wrong with text, or Fault::None.
Fault check(const String& text);

// One text a caller keeps, with the name of its field as messages name it.
struct Field {
    const char* label;
    const String& text;
};

// The numbered messages a caller reports a refused text with: tooLong takes the field's
// label and kMaxBytes, controlCharacter the label.
struct Refusals {
    int tooLong;
    int controlCharacter;
};

// Whether every text passes check; else false after the refusal of the first field refused
// (ERROR, naming the field, never its text).
bool accept(std::initializer_list<Field> fields, Refusals refusals);

}  // namespace ServiceText
