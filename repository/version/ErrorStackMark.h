// ErrorStackMark: the error stack's size as a mark, for the version classes that tell a step's
// failure by the messages it pushed (a step that answers a list or a handle answers no status).
#pragma once

#include "base/ExceptionHandler.h"

// The number of messages on the error stack now: the mark to compare with after a step.
inline int errorStackCount() {
    return ExceptionHandler::instance().count();
}

// Whether the error stack holds more messages than mark.
inline bool errorStackGrewSince(int mark) {
    return ExceptionHandler::instance().count() > mark;
}
