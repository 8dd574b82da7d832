// The process's error stack, on which the stand-in's state, tables and program push the errors
// they meet.
#pragma once

#include "base/ExceptionHandler.h"

inline ExceptionHandler& errors() { return ExceptionHandler::instance(); }
