// The server messages of the repository classes (module srvmsg). See
// repository/core/ServerMessages.h.
#include "repository/core/ServerMessages.h"

#include "base/ExceptionHandler.h"
#include "base/Message.h"
#include "base/MessageTemplate.h"
#include "base/ZQEnvironment.h"

namespace {

// Raises the repository's server errors, either plainly or, in verbose mode, with the raising
// module and line put before the text. The mode is read from the environment once and kept in
// verboseFlag until forgetVerboseExceptions resets it.
constexpr char kVerboseVariable[] = "ZQ_verbose_exceptions";
constexpr char kVerboseTemplate[] = "file \"%\", line %: %";
constexpr int kUnread = -1;
constexpr int kVerboseValue = 1;

int verboseFlag = kUnread;

}  // namespace

int verboseExceptions() {
    if (verboseFlag != kUnread) return verboseFlag;
    const ZQVar* variable = ZQUBEnvironment::instance()->getVar(kVerboseVariable);
    // Only the value 1 turns verbose mode on; a missing variable or a value such as 2 caches 0.
    verboseFlag = variable != nullptr && variable->intValue() == kVerboseValue ? 1 : 0;
    return verboseFlag;
}

void forgetVerboseExceptions() {
    verboseFlag = kUnread;
}

Message& verboseServerMessage(int number, const char* text, const char* file, int line) {
    Message framed(ERROR, kVerboseTemplate);
    framed << file << line << text;
    // Parsed again: the fields that text brought with it become the new template's fields.
    const MessageTemplate combined(framed.text());
    return ExceptionHandler::instance().add(Message(ERROR, number, combined));
}

Message& raiseServerError(int number, const char* file, int line) {
    // In plain mode file and line are dropped.
    if (verboseExceptions() == 0) return ExceptionHandler::instance().add(ERROR, number);
    const Message catalogue(ERROR, number);
    return verboseServerMessage(number, catalogue.text().chars(), file, line);
}

Message& raiseServerErrorText(const char* text, const char* file, int line) {
    if (verboseExceptions() == 0) return ExceptionHandler::instance().add(ERROR, String(text));
    return verboseServerMessage(kVerboseLiteralNumber, text, file, line);
}
