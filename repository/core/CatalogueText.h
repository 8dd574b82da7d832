// The texts of catalogue messages that some repository messages carry as an argument: the
// failure they close, or the set of versions or definitions they name, in words.
#pragma once

#include "base/String.h"
#include "repository/core/FullName.h"

// The catalogue text of message number.
inline String catalogueMessageText(int number) {
    return FullName(number).text();
}

// The text of catalogue message number with argument filled in.
inline String catalogueTextWith(int number, const String& argument) {
    FullName text(number);
    text << argument;
    return text.text();
}
