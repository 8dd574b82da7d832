// actionName: the text naming one access action in messages: catalogue message 112070 for
// action 1, 112071 for 2 and so on up to 112079 for 0x200; any other value, a set of two or
// more actions included, is the plain text "?".
#pragma once

#include "repository/core/FullName.h"

FullName actionName(unsigned int action);
