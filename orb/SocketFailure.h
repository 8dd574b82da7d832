// pushSocketFailure(): pushes the system error of a failed socket call, then ERROR 120013.
// Included by sources only, never by a header.
#pragma once

#include "base/ExceptionHandler.h"
#include "base/Message.h"

inline void pushSocketFailure() {
    ExceptionHandler& errors = ExceptionHandler::instance();
    errors.add(Message::systemError());
    errors.add(ERROR, 120013);
}
