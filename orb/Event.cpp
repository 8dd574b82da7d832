// The manual-reset event over the standard library's mutex and condition variable (see
// orb/Event.h). The descriptor for waits among others is an eventfd whose counter is 1 while
// the event is set and 0 while it is clear; it changes only under the event's lock.
#include "orb/Event.h"

#include "base/ExceptionHandler.h"
#include "orb/NoDescriptor.h"
#include "orb/TimeValue.h"

#include <sys/eventfd.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <new>
#include <system_error>

struct Event::State {
    std::mutex guard;              // protects isSet and descriptor
    std::condition_variable setOn;  // signalled when the event is set
    bool isSet = false;
    int descriptor = kNoDescriptor;
};

Event::Event() : state_(new (std::nothrow) State) {
    if (!state_) error_.store(ENOMEM);
}

Event::~Event() {
    if (state_ && state_->descriptor != kNoDescriptor) close(state_->descriptor);
}

int Event::fail(int code) {
    int expected = 0;
    error_.compare_exchange_strong(expected, code);
    return -1;
}

// 0 when the event can be used, else -1 (with the error stored).
int Event::usable() {
    if (error() != 0) return -1;
    if (!state_) return fail(ENOMEM);
    return 0;
}

int Event::wait() {
    if (usable() != 0) return -1;
    try {
        std::unique_lock<std::mutex> hold(state_->guard);
        state_->setOn.wait(hold, [this] { return state_->isSet; });
        return 0;
    } catch (const std::system_error& failure) {
        return fail(failure.code().value());
    }
}

int Event::wait(const TimeValue& limit) {
    if (usable() != 0) return -1;
    const auto span = std::chrono::seconds(limit.seconds()) +
                      std::chrono::microseconds(limit.microseconds());
    try {
        std::unique_lock<std::mutex> hold(state_->guard);
        const bool isSet = state_->setOn.wait_for(hold, span, [this] { return state_->isSet; });
        return isSet ? 0 : kTimedOut;
    } catch (const std::system_error& failure) {
        return fail(failure.code().value());
    }
}

// Makes the descriptor readable (called under the lock, with the event just set).
int Event::signalDescriptor() {
    if (state_->descriptor == kNoDescriptor) return 0;
    const std::uint64_t one = 1;
    if (write(state_->descriptor, &one, sizeof one) != static_cast<ssize_t>(sizeof one)) {
        return fail(errno);
    }
    return 0;
}

// Makes the descriptor unreadable again (called under the lock, with the event just cleared).
int Event::drainDescriptor() {
    if (state_->descriptor == kNoDescriptor) return 0;
    std::uint64_t count = 0;
    if (read(state_->descriptor, &count, sizeof count) < 0 && errno != EAGAIN) return fail(errno);
    return 0;
}

int Event::set() {
    if (usable() != 0) return -1;
    try {
        std::unique_lock<std::mutex> hold(state_->guard);
        if (state_->isSet) return 0;
        state_->isSet = true;
        const int result = signalDescriptor();
        hold.unlock();
        state_->setOn.notify_all();
        return result;
    } catch (const std::system_error& failure) {
        return fail(failure.code().value());
    }
}

int Event::reset() {
    if (usable() != 0) return -1;
    try {
        std::lock_guard<std::mutex> hold(state_->guard);
        if (!state_->isSet) return 0;
        state_->isSet = false;
        return drainDescriptor();
    } catch (const std::system_error& failure) {
        return fail(failure.code().value());
    }
}

int Event::handle() {
    if (usable() != 0) return -1;
    try {
        std::lock_guard<std::mutex> hold(state_->guard);
        if (state_->descriptor != kNoDescriptor) return state_->descriptor;
        const int descriptor = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
        if (descriptor < 0) return fail(errno);
        state_->descriptor = descriptor;
        if (state_->isSet && signalDescriptor() != 0) return -1;
        return descriptor;
    } catch (const std::system_error& failure) {
        return fail(failure.code().value());
    }
}

void Event::reportError() {
    const int code = error_.exchange(0);
    if (code == 0) return;
    errno = code;
    ExceptionHandler::instance().add(Message::systemError());
    ExceptionHandler::instance().add(ERROR, 120079);
}
