// TclError: the passage of errors between the program's error stack and Tcl.
//
// The program reports a failure as numbered messages on the error stack
// (base/ExceptionHandler.h); Tcl reports it as the code 1, a result text and an error code.
// These operations join the two so that messages keep their numbers, severities and texts
// when they pass back and forth:
//   * a command procedure written in C++ that fails pushes messages and answers Tcl with
//     moveErrorStackToTcl (or TclException::raise): the messages become the Tcl result, one
//     line per message, newest first ("ERROR [210067]: text"), and the error code
//         ErrorStack {{ERROR 210067 text} {WARNING 001001 text} ...}
//     (the number always in six digits), and they leave the stack;
//   * program code that sees a Tcl evaluation fail calls errorFromTcl: an error code of that
//     form is pushed back as the messages it carries, any other error as ERROR 210048 with
//     Tcl's result text;
//   * an error that no caller receives goes to reportBackgroundError.
//
// A command procedure opens a TclCommandScope first. The scope names the interpreter the
// command answers to and the size of the error stack when the command began: the moving
// operations put only the messages pushed since then into Tcl and remove only those, so
// earlier diagnostics stay on the stack. Without a scope they use the binding's interpreter
// (base/TclInterp.h) and the whole stack; without that interpreter they set nothing in Tcl
// but still remove the messages.
//
// Single-threaded, like the interpreters.
#pragma once

#include "base/Message.h"
#include "base/TclInterp.h"

#include <memory>

class ExceptionHandler;

// The interpreter and error-stack start of the command procedure running now. Scopes nest;
// each must end in the reverse order of its start (use them as locals).
class TclCommandScope {
public:
    explicit TclCommandScope(Tcl_Interp* interpreter);
    TclCommandScope(const TclCommandScope&) = delete;
    TclCommandScope& operator=(const TclCommandScope&) = delete;
    ~TclCommandScope();

    // The innermost open scope, or null.
    static const TclCommandScope* current();

    Tcl_Interp* interp() const { return interp_; }
    // The number of messages the error stack held when the scope began.
    int start() const { return start_; }

private:
    Tcl_Interp* interp_;
    int start_;
    const TclCommandScope* outer_;
};

// A message to report from a callback whose caller moves the error stack into Tcl.
class TclError : public KlbTclGlobs {
public:
    // No message of its own: moves the binding interpreter's current Tcl error onto the error
    // stack (errorFromTcl()).
    TclError();
    // A message of severity ERROR with the catalogue text of number.
    explicit TclError(int number);
    // A message of severity ERROR with the template text.
    explicit TclError(const String& text);
    TclError(const TclError&) = delete;
    TclError& operator=(const TclError&) = delete;
    ~TclError() override;

    // Inserts an argument into the message's next field (see Message); nothing without a
    // message.
    template <class T>
    TclError& operator<<(const T& argument) {
        if (message_) *message_ << argument;
        return *this;
    }

    // Pushes a copy of the message (when there is one) on the error stack; answers 1, Tcl's
    // error code.
    int report() const;

    // The message, or null for a TclError made without arguments.
    const Message* message() const { return message_.get(); }

private:
    std::unique_ptr<Message> message_;
};

// An ERROR message that a command procedure raises to its Tcl caller at once.
class TclException : public Message {
public:
    explicit TclException(int number);
    explicit TclException(const String& text);

    template <class T>
    TclException& operator<<(const T& argument) {
        Message::operator<<(argument);
        return *this;
    }

    // Pushes a copy on the error stack, then moveErrorStackToTcl(); answers 1.
    int raise() const;
};

// The text of the messages of stack from index from (0: the oldest) to the top, newest
// first: one line per message, "SEVERITY [nnnnnn]: text", lines joined by '\n' with none
// after the last. The empty text for no message.
String errorStackText(const ExceptionHandler& stack, int from = 0);

// Sets the result and error code of interpreter from the messages of stack from index from
// to the top (see the file comment); the stack stays unchanged. Nothing for a null
// interpreter.
void errorStackToTcl(const ExceptionHandler& stack, Tcl_Interp* interpreter, int from = 0);
// The same into the binding's interpreter, for the whole stack.
void errorStackToTcl(const ExceptionHandler& stack);

// errorStackToTcl of the process-wide stack into interpreter from index from, then removes
// those messages from the stack; answers 1.
int moveErrorStackToTcl(Tcl_Interp* interpreter, int from);
// The same for the current TclCommandScope, else for the binding's interpreter and the whole
// stack.
int moveErrorStackToTcl();

// Moves interpreter's current error onto the process-wide stack: an error code of the
// ErrorStack form is pushed back as its messages (oldest first, so the newest is on top
// again) and the result is left unchanged; a malformed one pushes ERROR 210090 (messages
// pushed before the fault stay); any other error pushes ERROR 210048 with the result text
// and resets the result. Nothing for a null interpreter.
void errorFromTcl(Tcl_Interp* interpreter);
// The same for the binding's interpreter.
void errorFromTcl();

// Hands interpreter's current error to the script command "klbkerror" (called at global
// level with the error text as its one argument). When that command is missing, the error
// information is written on standard error; when it fails, a text naming both errors is.
// The result is reset afterwards.
void reportBackgroundError(Tcl_Interp* interpreter);
// The same for the binding's interpreter; nothing without one.
void reportBackgroundError();
