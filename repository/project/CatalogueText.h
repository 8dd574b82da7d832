// catalogueTextWith: the text of catalogue message number with argument filled in, as the phase
// versions' messages name a set of versions or definitions.
#pragma once

#include "base/String.h"
#include "repository/core/FullName.h"

inline String catalogueTextWith(int number, const String& argument) {
    FullName text(number);
    text << argument;
    return text.text();
}
