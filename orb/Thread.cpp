// The process-control thread over std::thread (see orb/Thread.h).
#include "orb/Thread.h"

#include "base/ExceptionHandler.h"

#include <cerrno>
#include <system_error>

// A std::thread destroyed while joinable ends the process, so the thread is first joined, or
// detached when it is the caller itself.
Thread::~Thread() {
    if (!thread_.joinable()) return;
    if (thread_.get_id() == std::this_thread::get_id()) {
        thread_.detach();  // run destroyed its own object; the thread ends on its own
    } else {
        thread_.join();
    }
}

int Thread::fail(int code) {
    // The exchange succeeds only from 0: after EBUSY is stored, a later EINVAL still answers -1
    // but leaves EBUSY in place.
    int expected = 0;
    error_.compare_exchange_strong(expected, code);
    return -1;
}

int Thread::start() {
    if (error() != 0) return -1;
    // Assigning to a joinable std::thread would terminate the process.
    if (thread_.joinable()) return fail(EBUSY);
    try {
        thread_ = std::thread([this] { run(); });
        return 0;
    } catch (const std::system_error& failure) {
        return fail(failure.code().value());
    }
}

int Thread::join() {
    if (error() != 0) return -1;
    if (!thread_.joinable()) return fail(EINVAL);
    if (thread_.get_id() == std::this_thread::get_id()) return fail(EDEADLK);
    try {
        thread_.join();
        return 0;
    } catch (const std::system_error& failure) {
        return fail(failure.code().value());
    }
}

void Thread::finish() {
    requestStop();
    // Called from run itself, this skips the join, which could never end; the thread stays
    // joinable and the destructor detaches it.
    if (thread_.joinable() && thread_.get_id() != std::this_thread::get_id()) thread_.join();
}

void Thread::reportError() {
    // Reads and clears in one step, so a code that another thread stores just afterwards is kept
    // for the next report.
    const int code = error_.exchange(0);
    if (code == 0) return;
    errno = code;
    ExceptionHandler::instance().add(Message::systemError());
    ExceptionHandler::instance().add(ERROR, 120081);
}
