// TclError: conversions between the error stack and Tcl's result, error code and background
// errors, over Tcl 8.6's return options.
#include "base/TclError.h"

#include "base/ExceptionHandler.h"
#include "base/NumberBases.h"
#include "message/Messages210.h"

#include <tcl.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>

namespace {

// The first word of an error code that carries error-stack messages.
constexpr char kErrorStackWord[] = "ErrorStack";
// The command scripts define to receive background errors.
constexpr char kBackgroundCommand[] = "klbkerror";
// The number of elements of the error code and of each message element.
constexpr int kErrorCodeElements = 2;
constexpr int kElementsPerMessage = 3;
// The message number as the error code and the result text print it.
constexpr char kNumberFormat[] = "%06u";
constexpr std::size_t kCodeTextSize = 16;

const TclCommandScope*& innermostScope() {
    static const TclCommandScope* scope = nullptr;
    return scope;
}

String numberText(int number) {
    char text[kCodeTextSize];
    std::snprintf(text, sizeof text, kNumberFormat, static_cast<unsigned>(number));
    return String(text);
}

int clampedStart(const ExceptionHandler& stack, int from) {
    return std::clamp(from, 0, stack.count());
}

Tcl_Obj* newStringObj(const String& text) {
    return Tcl_NewStringObj(text.chars(), static_cast<int>(text.length()));
}

// The {SEVERITY nnnnnn text} element of one message.
Tcl_Obj* messageElement(const Message& message) {
    Tcl_Obj* parts[kElementsPerMessage] = {
        Tcl_NewStringObj(severityName(message.severity()), -1),
        newStringObj(numberText(message.number())),
        newStringObj(message.text()),
    };
    return Tcl_NewListObj(kElementsPerMessage, parts);
}

// The value of key in interpreter's return options for an error, or the empty text.
String returnOption(Tcl_Interp* interpreter, const char* key) {
    Tcl_Obj* options = Tcl_GetReturnOptions(interpreter, TCL_ERROR);
    Tcl_IncrRefCount(options);
    Tcl_Obj* keyObj = Tcl_NewStringObj(key, -1);
    Tcl_IncrRefCount(keyObj);
    Tcl_Obj* value = nullptr;
    String text;
    if (Tcl_DictObjGet(nullptr, options, keyObj, &value) == TCL_OK && value != nullptr) {
        text = Tcl_GetString(value);
    }
    Tcl_DecrRefCount(keyObj);
    Tcl_DecrRefCount(options);
    return text;
}

// The severity whose name is text, or -1.
int severityOfName(const char* text) {
    for (int severity = MESSAGE; severity <= FATAL; ++severity) {
        if (std::strcmp(severityName(severity), text) == 0) return severity;
    }
    return -1;
}

// Pushes the message of one {SEVERITY nnnnnn text} element; false when it is malformed.
bool pushMessageElement(Tcl_Obj* element) {
    int count = 0;
    Tcl_Obj** parts = nullptr;
    if (Tcl_ListObjGetElements(nullptr, element, &count, &parts) != TCL_OK ||
        count != kElementsPerMessage) {
        return false;
    }
    const int severity = severityOfName(Tcl_GetString(parts[0]));
    if (severity < 0) return false;
    const int number = static_cast<int>(std::strtol(Tcl_GetString(parts[1]), nullptr, kDecimalBase));
    // The text already has its arguments: it is restored exactly, '%' included.
    const Message message(severity, number, MessageTemplate::literal(String(Tcl_GetString(parts[2]))));
    ExceptionHandler::instance().add(message);
    return true;
}

// Pushes the messages an ErrorStack error code carries, oldest first; ERROR 210090 at the
// first fault.
void pushErrorStackCode(Tcl_Obj* errorCode) {
    ExceptionHandler& stack = ExceptionHandler::instance();
    int count = 0;
    Tcl_Obj** parts = nullptr;
    Tcl_Obj** messages = nullptr;
    int messageCount = 0;
    if (Tcl_ListObjGetElements(nullptr, errorCode, &count, &parts) != TCL_OK ||
        count != kErrorCodeElements ||
        Tcl_ListObjGetElements(nullptr, parts[1], &messageCount, &messages) != TCL_OK) {
        stack.add(ERROR, kMessageBadErrorStack);
        return;
    }
    for (int index = messageCount - 1; index >= 0; --index) {
        if (!pushMessageElement(messages[index])) {
            stack.add(ERROR, kMessageBadErrorStack);
            return;
        }
    }
}

}  // namespace

// ---- TclCommandScope ----------------------------------------------------------------

TclCommandScope::TclCommandScope(Tcl_Interp* interpreter)
    : interp_(interpreter), start_(ExceptionHandler::instance().count()), outer_(innermostScope()) {
    innermostScope() = this;
}

TclCommandScope::~TclCommandScope() {
    innermostScope() = outer_;
}

const TclCommandScope* TclCommandScope::current() {
    return innermostScope();
}

// ---- TclError and TclException -------------------------------------------------------

TclError::TclError() {
    errorFromTcl();
}

TclError::TclError(int number) : message_(std::make_unique<Message>(ERROR, number)) {}

TclError::TclError(const String& text) : message_(std::make_unique<Message>(ERROR, text)) {}

TclError::~TclError() = default;

int TclError::report() const {
    if (message_) ExceptionHandler::instance().add(*message_);
    return kTclError;
}

TclException::TclException(int number) : Message(ERROR, number) {}

TclException::TclException(const String& text) : Message(ERROR, text) {}

int TclException::raise() const {
    ExceptionHandler::instance().add(*this);
    return moveErrorStackToTcl();
}

// ---- Error stack to Tcl ---------------------------------------------------------------

String errorStackText(const ExceptionHandler& stack, int from) {
    String text;
    const int first = clampedStart(stack, from);
    for (int index = stack.count() - 1; index >= first; --index) {
        const Message& message = stack.at(index);
        if (index != stack.count() - 1) text += '\n';
        text += severityName(message.severity());
        text += " [";
        text += numberText(message.number());
        text += "]: ";
        text += message.text();
    }
    return text;
}

void errorStackToTcl(const ExceptionHandler& stack, Tcl_Interp* interpreter, int from) {
    if (interpreter == nullptr) return;
    Tcl_Obj* messages = Tcl_NewListObj(0, nullptr);
    const int first = clampedStart(stack, from);
    for (int index = stack.count() - 1; index >= first; --index) {
        Tcl_ListObjAppendElement(nullptr, messages, messageElement(stack.at(index)));
    }
    Tcl_Obj* code[kErrorCodeElements] = {Tcl_NewStringObj(kErrorStackWord, -1), messages};
    Tcl_SetObjResult(interpreter, newStringObj(errorStackText(stack, first)));
    Tcl_SetObjErrorCode(interpreter, Tcl_NewListObj(kErrorCodeElements, code));
}

void errorStackToTcl(const ExceptionHandler& stack) {
    errorStackToTcl(stack, KlbTclGlobs::interp(), 0);
}

int moveErrorStackToTcl(Tcl_Interp* interpreter, int from) {
    ExceptionHandler& stack = ExceptionHandler::instance();
    const int first = clampedStart(stack, from);
    errorStackToTcl(stack, interpreter, first);
    stack.removeFrom(first);
    return kTclError;
}

int moveErrorStackToTcl() {
    if (const TclCommandScope* scope = TclCommandScope::current()) {
        return moveErrorStackToTcl(scope->interp(), scope->start());
    }
    return moveErrorStackToTcl(KlbTclGlobs::interp(), 0);
}

// ---- Tcl to error stack ---------------------------------------------------------------

void errorFromTcl(Tcl_Interp* interpreter) {
    if (interpreter == nullptr) return;
    // Tcl 8.6 keeps the error code of the current error in its return options; it reads
    // "NONE" when no command set one since the result was last reset.
    const String errorCode = returnOption(interpreter, "-errorcode");
    if (std::strncmp(errorCode.chars(), kErrorStackWord, std::strlen(kErrorStackWord)) != 0) {
        ExceptionHandler::instance().add(ERROR, kMessageTclError)
            << String(Tcl_GetStringResult(interpreter));
        Tcl_ResetResult(interpreter);
        return;
    }
    Tcl_Obj* code = newStringObj(errorCode);
    Tcl_IncrRefCount(code);
    pushErrorStackCode(code);
    Tcl_DecrRefCount(code);
}

void errorFromTcl() {
    errorFromTcl(KlbTclGlobs::interp());
}

// ---- Background errors ----------------------------------------------------------------

void reportBackgroundError(Tcl_Interp* interpreter) {
    if (interpreter == nullptr) return;
    Tcl_AddErrorInfo(interpreter, "");
    const String message(Tcl_GetStringResult(interpreter));
    String errorInfo = returnOption(interpreter, "-errorinfo");
    if (errorInfo.isEmpty()) errorInfo = message;

    Tcl_Obj* words[] = {Tcl_NewStringObj(kBackgroundCommand, -1), newStringObj(message)};
    Tcl_Obj* command = Tcl_NewListObj(2, words);
    Tcl_IncrRefCount(command);
    const int code = Tcl_EvalObjEx(interpreter, command, TCL_EVAL_GLOBAL);
    Tcl_DecrRefCount(command);
    if (code != TCL_OK) {
        const String missing = String("invalid command name \"") + kBackgroundCommand + "\"";
        const String handlerError(Tcl_GetStringResult(interpreter));
        if (handlerError == missing) {
            std::cerr << errorInfo << std::endl;
        } else {
            std::cerr << kBackgroundCommand << " failed to handle background error.\n"
                      << "    Original error: " << message << "\n"
                      << "    Error in " << kBackgroundCommand << ": " << handlerError
                      << std::endl;
        }
    }
    Tcl_ResetResult(interpreter);
}

void reportBackgroundError() {
    reportBackgroundError(KlbTclGlobs::interp());
}
