// The process-wide error stack: pushing, sharing, removing and printing messages, and the
// FATAL path that the lowest base code reaches through base/FatalHook.h.
#include "base/ExceptionHandler.h"

#include "base/DumpOnException.h"
#include "base/FatalHook.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <iomanip>
#include <iostream>

namespace {

// Width of the zero-filled number in a printed line.
constexpr int printedNumberWidth = 6;

// Answers a reference to the pointer itself, so that instance() and setInstance() can replace the
// current stack through it. Being a local static, it is usable from the start-up code of other
// sources.
ExceptionHandler*& currentStack() {
    static ExceptionHandler* current = nullptr;
    return current;
}

// Faults of the string layer become messages on the stack; a fault met while one is being
// recorded (memory exhausted while building the message, say) is written directly instead.
bool recordingFault = false;

void writeFaultLine(int severity, int number, const char* const* arguments, int argumentCount) {
    std::fprintf(stderr, "%s [%d]:", severityName(severity), number);
    for (int i = 0; i < argumentCount; ++i) std::fprintf(stderr, " %s", arguments[i]);
    std::fputc('\n', stderr);
}

// Pushes the message first and inserts the arguments afterwards. A fault met in either step comes
// back here with recordingFault still set and goes to standard error, which ends the recursion.
void recordFault(int severity, int number, const char* const* arguments, int argumentCount) {
    if (recordingFault) {
        writeFaultLine(severity, number, arguments, argumentCount);
        return;
    }
    recordingFault = true;
    Message& message = ExceptionHandler::instance().add(severity, number);
    for (int i = 0; i < argumentCount; ++i) message << arguments[i];
    recordingFault = false;
}

void showStack() {
    ExceptionHandler::instance().print();
}

void installFatalReporter() {
    setFatalReporter(FatalReporter{recordFault, showStack});
}

// The reporter is connected at start-up and again on the first use of the stack; the hook's
// own state is constant-initialised, so either order is safe.
const bool fatalReporterInstalled = (installFatalReporter(), true);

// Writes to standard error directly instead of pushing a message, since the stack itself was
// misused.
[[noreturn]] void indexRangeError() {
    std::cerr << "[INDEXRANGE] Index out of range in FlexibleArray" << std::endl;
    std::abort();
}

}  // namespace

ExceptionHandler::ExceptionHandler() = default;

ExceptionHandler::~ExceptionHandler() {
    ExceptionHandler::clear();
}

ExceptionHandler& ExceptionHandler::instance() {
    ExceptionHandler*& current = currentStack();
    if (!current) {
        // Never destroyed: messages may still be pushed and printed while the process exits.
        current = new ExceptionHandler;
        installFatalReporter();
    }
    return *current;
}

// Calling instance() first creates the default stack when there is none, so the answer is never
// null and can be passed back later to restore it. A null stack changes nothing.
ExceptionHandler* ExceptionHandler::setInstance(ExceptionHandler* stack) {
    ExceptionHandler* previous = &instance();
    if (stack) currentStack() = stack;
    return previous;
}

// The self-check matters because clear() would otherwise empty the source before it is copied. The
// messages are shared, not cloned, so a later insertion into one shows on both stacks.
ExceptionHandler& ExceptionHandler::operator=(const ExceptionHandler& other) {
    if (this == &other) return *this;
    clear();
    for (Message* message : other.messages_) share(message);
    mark_ = other.mark_;
    return *this;
}

void ExceptionHandler::append(const ExceptionHandler& other) {
    // The list is copied because other may be this stack: share() would then grow the vector being
    // walked and invalidate its iterators.
    const std::vector<Message*> shared = other.messages_;
    for (Message* message : shared) share(message);
}

void ExceptionHandler::print() const {
    printTo(std::clog);
}

void ExceptionHandler::printTo(std::ostream& out) const {
    for (auto message = messages_.rbegin(); message != messages_.rend(); ++message) {
        if ((*message)->severity() != MESSAGE) {
            // The fill character stays set on a stream, unlike the width, so the old one is put
            // back after the number. Number 11015 prints as 011015.
            const char fill = out.fill('0');
            out << severityName((*message)->severity()) << " [" << std::setw(printedNumberWidth)
                << std::right << (*message)->number();
            out.fill(fill);
            out << "]: ";
        }
        out << (*message)->text() << std::endl;
    }
}

Message& ExceptionHandler::add(int severity, int number) {
    return add(Message(severity, number));
}

Message& ExceptionHandler::add(int severity, const String& text) {
    return add(Message(severity, text));
}

// The dump-on check comes before the push, so the stack does not yet hold the message then. The
// caller's message is left alone; later insertions go to the clone.
Message& ExceptionHandler::add(const Message& message) {
    checkDumpOnException(message);
    return push(message.clone());
}

Message& ExceptionHandler::addLiteral(int severity, const String& text) {
    return add(Message::literal(severity, text));
}

Message& ExceptionHandler::insertAt(int index, const Message& message) {
    // An index equal to count() is allowed here and appends: with 3 messages, 0 to 3 are valid,
    // while checkIndex alone would stop at 2.
    if (index != count()) checkIndex(index);
    checkDumpOnException(message);
    Message* clone = message.clone();
    ++clone->refcount_;
    messages_.insert(messages_.begin() + index, clone);
    return *clone;
}

Message& ExceptionHandler::push(Message* message) {
    share(message);
    return *message;
}

void ExceptionHandler::share(Message* message) {
    ++message->refcount_;
    messages_.push_back(message);
}

// Gives up one holder's count; the message is deleted when the last one goes.
void ExceptionHandler::release(Message* message) {
    if (--message->refcount_ <= 0) delete message;
}

void ExceptionHandler::removeMessage(Message* message) {
    // Compares addresses, not contents, so an equal clone is not found.
    auto found = std::find(messages_.begin(), messages_.end(), message);
    if (found == messages_.end()) return;
    messages_.erase(found);
    release(message);
}

void ExceptionHandler::checkIndex(int index) const {
    if (index < 0 || index >= count()) indexRangeError();
}

void ExceptionHandler::removeAt(int index) {
    checkIndex(index);
    Message* message = messages_[index];
    // The entry leaves the list before the release, so the list never holds a pointer to a deleted
    // message.
    messages_.erase(messages_.begin() + index);
    release(message);
}

void ExceptionHandler::clear() {
    for (int index = count() - 1; index >= 0; --index) removeAt(index);
    mark_ = 0;
}

void ExceptionHandler::removeFrom(int index) {
    // With 5 messages and mark 2, the default removes indexes 4, 3 and 2. Other negative indexes
    // count as 0 and empty the stack; an index at or above count() removes nothing.
    const int keep = std::max(index == -1 ? mark_ : index, 0);
    while (count() > keep) removeAt(count() - 1);
}

bool ExceptionHandler::contains(int number, int start) const {
    for (int index = std::max(start, 0); index < count(); ++index) {
        if (messages_[index]->number() == number) return true;
    }
    return false;
}

bool ExceptionHandler::containsError(int start) const {
    // A start taken from count() before a step limits the search to what that step pushed.
    for (int index = std::max(start, 0); index < count(); ++index) {
        if (messages_[index]->severity() >= ERROR) return true;
    }
    return false;
}

Message& ExceptionHandler::at(int index) const {
    checkIndex(index);
    return *messages_[index];
}

void ExceptionHandler::printAndAbort() {
    static_cast<void>(fatalReporterInstalled);
    instance().print();
    // abort() runs no destructors and need not flush buffers, so pending output is written out
    // here first.
    std::cout.flush();
    std::cerr.flush();
    std::clog.flush();
    std::fflush(nullptr);
    std::abort();
}
