// Message texts that name things. See repository/core/FullName.h.
#include "repository/core/FullName.h"

// Builds a text with the fixed severity MESSAGE from a number or a literal, and leaves copying,
// assignment and destruction to Message, adding no state.
FullName::FullName(int number) : Message(MESSAGE, number) {}

FullName::FullName(const char* text) : Message(MESSAGE, text) {}

FullName::FullName(const FullName& other) : Message(other) {}

FullName::FullName(const Message& other) : Message(other) {}

FullName& FullName::operator=(const FullName& other) {
    if (this != &other) Message::operator=(other);
    return *this;
}

FullName::~FullName() = default;
