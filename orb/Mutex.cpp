// The process-control mutex over the standard library's mutex and condition variable (see
// orb/Mutex.h): an owner and a depth give the recursive, owner-only semantics.
#include "orb/Mutex.h"

#include "base/ExceptionHandler.h"

#include <cerrno>
#include <condition_variable>
#include <mutex>
#include <new>
#include <system_error>
#include <thread>

struct Mutex::State {
    std::mutex guard;               // protects owner and depth
    std::condition_variable freed;  // signalled when depth drops to 0
    std::thread::id owner;          // meaningful while depth > 0
    int depth = 0;                  // locks held by the owner
};

Mutex::Mutex() : state_(new (std::nothrow) State) {
    if (!state_) error_.store(ENOMEM);
}

Mutex::~Mutex() = default;

int Mutex::fail(int code) {
    int expected = 0;
    error_.compare_exchange_strong(expected, code);
    return -1;
}

int Mutex::lock() {
    if (error() != 0) return -1;
    if (!state_) return fail(ENOMEM);
    try {
        std::unique_lock<std::mutex> hold(state_->guard);
        const std::thread::id self = std::this_thread::get_id();
        if (state_->depth > 0 && state_->owner == self) {
            ++state_->depth;
            return 0;
        }
        state_->freed.wait(hold, [this] { return state_->depth == 0; });
        state_->owner = self;
        state_->depth = 1;
        return 0;
    } catch (const std::system_error& failure) {
        return fail(failure.code().value());
    }
}

int Mutex::unlock() {
    if (error() != 0) return -1;
    if (!state_) return fail(ENOMEM);
    try {
        std::unique_lock<std::mutex> hold(state_->guard);
        if (state_->depth == 0 || state_->owner != std::this_thread::get_id()) return fail(EPERM);
        if (--state_->depth == 0) {
            hold.unlock();
            state_->freed.notify_one();
        }
        return 0;
    } catch (const std::system_error& failure) {
        return fail(failure.code().value());
    }
}

void Mutex::reportError() {
    const int code = error_.exchange(0);
    if (code == 0) return;
    errno = code;
    ExceptionHandler::instance().add(Message::systemError());
    ExceptionHandler::instance().add(ERROR, 120080);
}
