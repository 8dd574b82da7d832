// Message: one report of the error stack: a severity, a number and a text template whose
// argument fields the caller fills with <<.
//
// Every failure in the program is reported the same way: the failing function pushes a
// numbered message on the process-wide error stack (base/ExceptionHandler.h) and returns its
// failure value (-1, a null pointer, 0 for a look-up). Callers remember the stack's size before
// a step and treat growth as failure. Nothing is thrown.
//
// Message numbers are module * 1000 + n. The text of a number comes from entry n of the
// catalogue file home/etc/message/message.<module> (base/MessageCatalogue.h); number 0 marks a
// message built from a literal text.
//
// CONVENTION FOR PUSHING NUMBERED MESSAGES (a test scans the sources and checks that the
// catalogue has every number pushed this way, so keep to it):
//   * Write the number as a decimal literal directly after the severity name:
//         ExceptionHandler::instance().add(ERROR, 11015) << path;
//         Message warning(WARNING, 1003);
//   * A method guard takes the literal as its first argument, and so does setNumber:
//         MethodCleanup guard(12034);     guard.setNumber(12035);
//   * The severity helpers take the literal as their argument:
//         Message::info(120037)     Message::warning(120040)     (also error and fatal)
//   * A fault reported through base/FatalHook.h names its number the same way:
//         reportFault(kFaultFatal, 11002, {index, text});
//   * Where a number is pushed by name, the name is that of the catalogue: the record carries
//     it as its comment ("2 | String index % is out of range ...   # kMessageIndexRange"),
//     and the build generates from the records one header per module, included as
//     "message/Messages<module>.h", with the constant
//         constexpr int kMessageIndexRange = 11002;
//     (scripts/orbgen_messages.py). A number has one name, wherever it is pushed; a name
//     stands for one number over all modules. A constant written so in a source file, its
//     name beginning with kMessage and initialised with the literal, counts for the scan as
//     well. Any other way of computing or hiding a number escapes the scan. The only numbers not
//     written so are those that come from outside at run time (an engine's error code, errno
//     in systemError), which have no catalogue entry.
//   * Add the text to home/etc/message/message.<module> in the same commit (the format is
//     described in base/MessageCatalogue.h); tests/base/catalogue_scan_test.cpp checks it.
//   * A text that comes from outside the program (a path, a module name, a peer's or an
//     engine's text) pushed as the message itself goes through the literal forms
//     (Message::literal, ExceptionHandler::addLiteral, MessageTemplate::literal), so that a
//     '%' in it prints as itself. Texts the code itself writes stay templates.
#pragma once

#include "base/MessageTemplate.h"

#include <iosfwd>

class PathName;

// Severities, in order of weight.
enum Severity : int {
    MESSAGE = 0,
    WARNING = 1,
    ERROR = 2,
    SYSERR = 3,
    INTERNAL = 4,
    FATAL = 5
};

// "MESSAGE", "WARNING", "ERROR", "SYSERR", "INTERNAL" or "FATAL"; "UNKNOWN" for any other value.
const char* severityName(int severity);

class Message {
public:
    // Severity MESSAGE, number 0, the text "-- NONE --".
    Message();
    // Number 0 and the template parsed from text.
    Message(int severity, const String& text);
    Message(int severity, const char* text);
    // The catalogue template of number, or "(Message not available)" when there is none (the
    // catalogue then pushes the reason: ERROR 1004 or 1005). Number 0 names no entry: it gives
    // the empty text without a look-up.
    Message(int severity, int number);
    Message(int severity, int number, const MessageTemplate& messageTemplate);
    // Copies severity, number and template; the copy is on no stack.
    Message(const Message& other);
    Message& operator=(const Message& other);
    virtual ~Message();

    // A new heap copy of this message; the caller owns it.
    virtual Message* clone() const;

    // A message whose text is exactly text, with no argument fields: '%' prints as itself.
    static Message literal(int severity, const String& text);

    // The last system error (errno) as a SYSERR message whose number is the error code:
    // "Undocumented system error" with number 0 when no error is pending. The result is one
    // process-wide object, overwritten by every call; push it with ExceptionHandler::add.
    static const Message& systemError();

    // Message builders: each overwrites one process-wide message with Message(severity, number)
    // of severity MESSAGE, WARNING, ERROR or FATAL and returns it, so that the caller inserts
    // its arguments and hands it to Messenger::report. There is one builder object: report a
    // built message before the next builder call.
    static Message& info(int number);
    static Message& warning(int number);
    static Message& error(int number);
    static Message& fatal(int number);

    // The catalogue template of entry n of module, or the "not available" template.
    static MessageTemplate lookupTemplate(int module, int n);

    // The process-wide stream in which code formats a composite argument; inserting it into a
    // message takes its text and empties it for the next use.
    static std::ostringstream& stream();

    // Argument insertion: each fills the lowest-numbered unfilled field.
    Message& operator<<(const String& argument);
    Message& operator<<(const char* argument);
    // The path's full name. Defined with PathName (base/PathName.cpp).
    Message& operator<<(const PathName& argument);
    Message& operator<<(char argument);
    Message& operator<<(int argument);
    Message& operator<<(short argument);
    Message& operator<<(unsigned int argument);
    Message& operator<<(unsigned short argument);
    Message& operator<<(long argument);
    Message& operator<<(unsigned long argument);
    Message& operator<<(double argument);
    Message& operator<<(float argument);
    Message& operator<<(std::ostringstream& composite);

    int severity() const { return severity_; }
    int number() const { return number_; }
    // The template text with the arguments inserted so far.
    const String& text() const { return messageTemplate_.text(); }
    const MessageTemplate& messageTemplate() const { return messageTemplate_; }
    // The number of error stacks holding this object.
    int refcount() const { return refcount_; }

protected:
    // Rebuilds this message as Message(severity, number): the inserted arguments are lost.
    void rebuild(int severity, int number);

private:
    friend class ExceptionHandler;

    int severity_;
    int number_;
    MessageTemplate messageTemplate_;
    int refcount_;
};
