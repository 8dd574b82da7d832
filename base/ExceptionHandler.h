// ExceptionHandler: the process-wide error stack of messages.
//
// A failing function pushes a numbered message (see the pushing convention in base/Message.h)
// and returns its failure value; a caller remembers count() before a step and judges the step
// failed when the stack grew. Messages on a stack are shared objects counted by the stacks
// holding them (a nested activity may collect on its own stack, installed with setInstance,
// and merge it afterwards with append). Printing shows the newest message first:
//     ERROR [011015]: <text>
// and a MESSAGE as its text alone.
//
// The stack is created on first use and lives until the process ends. It is not thread-safe.
#pragma once

#include "base/Message.h"

#include <iosfwd>
#include <vector>

class ExceptionHandler {
public:
    // An empty stack with mark 0.
    ExceptionHandler();
    ExceptionHandler(const ExceptionHandler&) = delete;
    // Clears this stack, then shares every message of other in order and copies its mark.
    ExceptionHandler& operator=(const ExceptionHandler& other);
    // Clears the stack.
    virtual ~ExceptionHandler();

    // The process-wide stack, created on first use.
    static ExceptionHandler& instance();
    // Makes stack (not null, owned by the caller) the process-wide stack; answers the
    // previous one.
    static ExceptionHandler* setInstance(ExceptionHandler* stack);

    // Prints the stack, newest first, on the log stream (std::clog), flushing each line.
    virtual void print() const;
    // The same lines on out; the stack is unchanged.
    void printTo(std::ostream& out) const;

    // Pushes Message(severity, number) and answers the stored message, so that arguments
    // are inserted right after the push: add(ERROR, 11015) << path.
    virtual Message& add(int severity, int number);
    // Pushes Message(severity, text): text is a template.
    virtual Message& add(int severity, const String& text);
    // Pushes a counted clone of message.
    virtual Message& add(const Message& message);
    // Pushes text exactly as given (number 0, no fields): for texts from outside the program.
    Message& addLiteral(int severity, const String& text);
    // Puts a counted clone of message at index (0 is the oldest, count() the top), so that
    // it prints right after the message that was at index, and answers it. An index outside
    // 0 to count() aborts.
    Message& insertAt(int index, const Message& message);

    // Removes message (first occurrence) when it is on the stack; a message no stack holds
    // any more is deleted.
    virtual void removeMessage(Message* message);
    // Removes the message at index (0 is the oldest); an index outside the stack aborts.
    virtual void removeAt(int index);
    // Removes every message, newest first, and sets the mark to 0.
    virtual void clear();
    // Removes the messages from the top down to and including index, leaving index messages;
    // -1 means the mark.
    void removeFrom(int index = -1);

    // Whether a message with number lies at or above index start.
    bool contains(int number, int start = 0) const;
    // Whether a message of severity ERROR or heavier lies at or above index start: what makes
    // a step failed where warnings and notes may be left beside its result.
    bool containsError(int start = 0) const;
    // Shares every message of other on top of this stack; the mark is unchanged.
    void append(const ExceptionHandler& other);

    // The number of messages on the stack.
    int count() const { return static_cast<int>(messages_.size()); }
    // The message at index (0 is the oldest); an index outside the stack aborts.
    Message& at(int index) const;

    // A remembered stack index, the default of removeFrom; set by guards and loaders.
    int mark() const { return mark_; }
    void setMark(int index) { mark_ = index; }

    // The FATAL path: prints the process-wide stack, flushes every standard stream and
    // aborts the process.
    [[noreturn]] static void printAndAbort();

protected:
    // Appends message at the top after the dump-on check; counts this stack as a holder.
    Message& push(Message* message);

private:
    void share(Message* message);
    void release(Message* message);
    void checkIndex(int index) const;

    std::vector<Message*> messages_;  // oldest first
    int mark_ = 0;
};
