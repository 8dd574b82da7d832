// CatalogueText: the text of a catalogue message, which some version messages carry as a
// comment argument (the failure they close, in words).
#pragma once

#include "base/String.h"
#include "repository/core/FullName.h"

// The catalogue text of message number.
inline String catalogueMessageText(int number) {
    return FullName(number).text();
}
