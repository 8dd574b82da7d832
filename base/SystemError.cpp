// The system-error message: the pending errno value and its text as a SYSERR message.
#include "base/SystemError.h"

#include "base/Message.h"

#include <cerrno>
#include <cstring>

namespace {

constexpr const char* undocumentedText = "Undocumented system error";

}  // namespace

String systemErrorText(int code) {
    if (code == 0) return String(undocumentedText);
    const char* text = std::strerror(code);
    return String(text && *text ? text : undocumentedText);
}

const Message& Message::systemError() {
    const int code = errno;
    static Message* result = new Message;
    // The system's text comes from outside: a '%' in it prints as itself.
    *result = Message(SYSERR, code, MessageTemplate::literal(systemErrorText(code)));
    return *result;
}
