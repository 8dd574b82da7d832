// pushSystemError: pushes the system error (the text of errno) that a failed system call left,
// or that of an errno value the caller captured before anything else could change errno.
// Included by sources only, never by a header.
#pragma once

#include "base/ExceptionHandler.h"
#include "base/Message.h"

#include <cerrno>

inline void pushSystemError(int code) {
    errno = code;
    const Message& error = Message::systemError();
    ExceptionHandler::instance().add(error);
}

inline void pushSystemError() {
    ExceptionHandler::instance().add(Message::systemError());
}
