// errors(): the process's error stack (ExceptionHandler::instance()), for the sources that push
// on it at many places, and its size as a mark, for the steps whose failure shows only as the
// messages they pushed (a step that answers a list or a handle answers no status). Included by
// sources only, never by a header.
#pragma once

#include "base/ExceptionHandler.h"

inline ExceptionHandler& errors() {
    return ExceptionHandler::instance();
}

// The number of messages on the error stack now: the mark to compare with after a step.
inline int errorStackCount() {
    return errors().count();
}

// Whether the error stack holds more messages than mark.
inline bool errorStackGrewSince(int mark) {
    return errors().count() > mark;
}
