// pushSystemError(code): pushes the system error of an errno value that the caller captured
// before anything else could change errno. Included by sources only, never by a header.
#pragma once

#include "base/ExceptionHandler.h"
#include "base/Message.h"

#include <cerrno>

inline void pushSystemError(int code) {
    errno = code;
    const Message& error = Message::systemError();
    ExceptionHandler::instance().add(error);
}
