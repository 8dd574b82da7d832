// ErrorStack: the process's error stack as the sources of repository/files push onto it: the
// stack itself and the push of the system error (the text of errno) that a failed system call
// leaves.
#pragma once

#include "base/ExceptionHandler.h"
#include "base/Message.h"

inline ExceptionHandler& errorStack() {
    return ExceptionHandler::instance();
}

inline void pushSystemError() {
    errorStack().add(Message::systemError());
}

// Whether a call pushed onto the stack since it held mark messages.
inline bool stackGrewSince(int mark) {
    return errorStack().count() > mark;
}
