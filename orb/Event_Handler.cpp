// The do-nothing hooks of Event_Handler (see orb/Event_Handler.h).
#include "orb/Event_Handler.h"

namespace {

// The answer of every hook a handler does not override.
constexpr int kNotHandled = -1;

}  // namespace

Event_Handler::~Event_Handler() = default;

int Event_Handler::getHandle() { return kNotHandled; }

int Event_Handler::inputReady(int /*handle*/) { return kNotHandled; }

int Event_Handler::outputReady(int /*handle*/) { return kNotHandled; }

int Event_Handler::exceptionReady(int /*handle*/) { return kNotHandled; }

int Event_Handler::timeOut(const TimeValue& /*now*/, const void* /*argument*/) {
    return kNotHandled;
}

int Event_Handler::closed(int /*handle*/, short /*mask*/) { return kNotHandled; }

int Event_Handler::signalled(int /*signalNumber*/) { return kNotHandled; }
