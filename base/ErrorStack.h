// errors(): the process's error stack (ExceptionHandler::instance()), for the sources that push
// on it at many places. Included by sources only, never by a header.
#pragma once

#include "base/ExceptionHandler.h"

inline ExceptionHandler& errors() {
    return ExceptionHandler::instance();
}
