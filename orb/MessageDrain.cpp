// Logging and removing the messages pushed outside a request (see orb/MessageDrain.h).
#include "orb/MessageDrain.h"

#include "base/ExceptionHandler.h"
#include "orb/ORB_log.h"

MessageDrain::MessageDrain() : mark_(ExceptionHandler::instance().count()) {}

MessageDrain::~MessageDrain() {
    logAndDropFrom(mark_);
}

void MessageDrain::logAndDropFrom(int mark) {
    ExceptionHandler& errors = ExceptionHandler::instance();
    if (errors.count() <= mark) return;
    ExceptionHandler pushed;
    for (int i = mark; i < errors.count(); ++i) pushed.add(errors.at(i));
    logRaised(pushed);
    errors.removeFrom(mark);
}
