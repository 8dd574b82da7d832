// The method guard: context message and clean-up of objects when an operation ends.
#include "base/MethodCleanup.h"

#include "base/ExceptionHandler.h"
#include "base/RTTI.h"

// Judges an operation by the growth of the error stack during the guard's life. The message is
// built before the stack size is read, so reasons pushed by a failed catalogue look-up do not
// count as the operation's failure.
MethodCleanup::MethodCleanup(int number)
    : Message(ERROR, number), contextNumber_(number), savedSize_(0) {
    restart();
}

MethodCleanup::~MethodCleanup() {
    // Runs before the failure test, so that an error pushed by one of these destructors still
    // counts.
    deleteAll(alwaysDelete_);
    if (!failed()) return;
    deleteAll(failureDelete_);
    if (contextNumber_ != 0) ExceptionHandler::instance().add(*this);
}

Message* MethodCleanup::clone() const {
    // The copy carries no object lists, so destroying it deletes and pushes nothing.
    return new Message(*this);
}

bool MethodCleanup::failed() const {
    return failureFlag_ || ExceptionHandler::instance().count() > savedSize_;
}

void MethodCleanup::setNumber(int number) {
    contextNumber_ = number;
    if (number != 0) rebuild(ERROR, number);
}

void MethodCleanup::resetMessage() {
    rebuild(ERROR, contextNumber_);
}

void MethodCleanup::restart() {
    ExceptionHandler& stack = ExceptionHandler::instance();
    savedSize_ = stack.count();
    stack.setMark(savedSize_);
}

void MethodCleanup::deleteLater(RTTI* object, int onFailureOnly) {
    (onFailureOnly ? failureDelete_ : alwaysDelete_).push_back(object);
}

void MethodCleanup::deleteAll(std::vector<RTTI*>& objects) {
    std::vector<RTTI*> doomed;
    doomed.swap(objects);
    for (RTTI* object : doomed) delete object;
}
