// The texts of system error codes, used by Message::systemError (declared in base/Message.h).
//
// A failing system call first pushes Message::systemError() (SYSERR, the code and its text),
// then the numbered message that names the object:
//     ExceptionHandler::instance().add(Message::systemError());
//     ExceptionHandler::instance().add(ERROR, 11013) << path;
#pragma once

#include "base/String.h"

// The text for an errno value: strerror's text, or "Undocumented system error" for 0 or a code
// the system has no text for.
String systemErrorText(int code);
