// The process control and its watcher thread (see orb/WProcessControl.h).
#include "orb/WProcessControl.h"

#include "base/ExceptionHandler.h"
#include "orb/Event_Handler.h"
#include "orb/Reactor.h"

#include <signal.h>

#include <cerrno>

namespace {

// The signals raised by a faulting instruction: they stay deliverable on the watcher, which
// blocks every other signal so that signals reach the threads that serve them.
constexpr int kUnblockedFaultSignals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGTRAP, SIGSYS, SIGABRT};

void blockAsynchronousSignals() {
    sigset_t blocked;
    sigfillset(&blocked);
    for (int fault : kUnblockedFaultSignals) sigdelset(&blocked, fault);
    pthread_sigmask(SIG_BLOCK, &blocked, nullptr);
}

}  // namespace

// The scheduler's side of the exited notice: a pass that finds the notice set ends, so that
// the event loop reaps; the notice is cleared for the next exit.
class WProcessControl::ExitNotice : public Event_Handler {
public:
    explicit ExitNotice(Event& notice) : notice_(notice) {}
    int getHandle() override { return notice_.handle(); }
    int inputReady(int) override {
        notice_.reset();
        return 0;
    }
    int closed(int, short) override { return 0; }

private:
    Event& notice_;
};

ProcessControl::~ProcessControl() = default;

WProcessControl::WProcessControl(Reactor* scheduler) : scheduler_(scheduler) {
    const int wakeHandle = wakeup_.handle();
    if (wakeHandle < 0) {
        storeError(Failed::Event, wakeup_.error());
    } else if (list_.add(wakeHandle, nullptr) != 0) {
        storeError(Failed::List, list_.error());
    }
    if (scheduler_ != nullptr) {
        notice_.reset(new ExitNotice(exitedNotice_));
        if (scheduler_->registerHandler(notice_.get(), Event_Handler::kReadMask) != 0) {
            storeError(Failed::Event, exitedNotice_.error() != 0 ? exitedNotice_.error() : EBADF);
            notice_.reset();
        }
    }
    if (start() != 0) storeError(Failed::Thread, Thread::error());
}

WProcessControl::~WProcessControl() {
    requestStop();
    wakeup_.set();
    {
        std::lock_guard<std::mutex> hold(failureGuard_);
        reported_.notify_all();
    }
    finish();
    if (notice_) scheduler_->removeHandler(notice_.get(), Event_Handler::kReadMask);
}

// Keeps the first failure.
void WProcessControl::storeError(Failed member, int code) {
    std::lock_guard<std::mutex> hold(failureGuard_);
    if (failed_ != Failed::Nothing) return;
    failed_ = member;
    errorCode_ = code != 0 ? code : EINVAL;
}

int WProcessControl::error() {
    std::lock_guard<std::mutex> hold(failureGuard_);
    return errorCode_;
}

// The watcher rests after a failure until the main thread has reported it (or the control
// stops), instead of failing again at once.
void WProcessControl::restUntilReported() {
    std::unique_lock<std::mutex> hold(failureGuard_);
    reported_.wait(hold, [this] { return failed_ == Failed::Nothing || stopRequested(); });
}

void WProcessControl::reportError() {
    Failed member;
    int code;
    {
        std::lock_guard<std::mutex> hold(failureGuard_);
        member = failed_;
        code = errorCode_;
    }
    if (member == Failed::Nothing) return;
    switch (member) {
    case Failed::Thread: Thread::reportError(); break;
    case Failed::List: list_.reportError(); break;
    case Failed::Event:
        wakeup_.reportError();
        exitedNotice_.reportError();
        break;
    case Failed::Mutex: mutex_.reportError(); break;
    default:
        errno = code;
        ExceptionHandler::instance().add(Message::systemError());
        break;
    }
    ExceptionHandler::instance().add(ERROR, 120091);
    std::lock_guard<std::mutex> hold(failureGuard_);
    failed_ = Failed::Nothing;
    errorCode_ = 0;
    reported_.notify_all();
}

void WProcessControl::run() {
    blockAsynchronousSignals();
    while (!stopRequested()) {
        if (error() != 0) {
            restUntilReported();
            continue;
        }
        if (wakeup_.reset() != 0) {
            storeError(Failed::Event, wakeup_.error());
            continue;
        }
        // A stop requested before the reset set the event in vain: look again.
        if (stopRequested()) break;
        int handle = -1;
        void* data = list_.wait(&handle);
        if (data != nullptr) {
            takeExited(static_cast<Process*>(data), handle);
        } else if (list_.error() != 0) {
            storeError(Failed::List, list_.error());
        }
    }
}

// Moves an ended process from the wait list to the exited list. The process is named by the
// entry (handle, process) and never touched here: an unwatch on the main thread may have
// taken it away meanwhile, which inFlight_ detects.
void WProcessControl::takeExited(Process* process, int handle) {
    {
        MutexGuard hold(mutex_);
        if (!hold.locked()) return storeError(Failed::Mutex, mutex_.error());
        inFlight_ = process;
    }
    const int removed = list_.removeEntry(handle, process);
    if (removed < 0) storeError(Failed::List, list_.error());
    bool appended = false;
    {
        MutexGuard hold(mutex_);
        if (!hold.locked()) return storeError(Failed::Mutex, mutex_.error());
        if (removed > 0 && inFlight_ == process) {
            exited_.append(process);
            appended = true;
        }
        inFlight_ = nullptr;
    }
    if (appended) wakeScheduler();
}

void WProcessControl::wakeScheduler() {
    if (scheduler_ == nullptr) return;
    if (exitedNotice_.set() != 0) storeError(Failed::Event, exitedNotice_.error());
    scheduler_->notifyChange();
}

// Restarts a watcher that could not be started before. False after pushing its failure.
bool WProcessControl::ensureWatcher() {
    if (isStarted()) return true;
    if (start() == 0) return true;
    Thread::reportError();
    return false;
}

// Whether the process is watched already: 1 when it is listed, being moved by the watcher,
// or ended and waiting to be reaped; 0 when not; -1 after the failing member's report. The
// list is asked first: the watcher takes a process out of it only after marking it in flight.
int WProcessControl::watchState(Process* process) {
    void* listed = list_.dataOf(process->handle());
    if (list_.error() != 0) {
        list_.reportError();
        return -1;
    }
    if (listed == process) return 1;
    MutexGuard hold(mutex_);
    if (!hold.locked()) {
        mutex_.reportError();
        return -1;
    }
    return inFlight_ == process || exited_.indexOf(process) >= 0 ? 1 : 0;
}

// Whether the control and the process can take a watch or unwatch: false after pushing the
// stored failure, or ERROR 120085 for a process without a handle.
bool WProcessControl::usable(Process* process) {
    if (error() != 0) {
        reportError();
        return false;
    }
    if (process == nullptr || process->handle() < 0) {
        ExceptionHandler::instance().add(ERROR, 120085);
        return false;
    }
    return true;
}

int WProcessControl::watch(Process* process) {
    if (!usable(process)) return -1;
    int state = ensureWatcher() ? watchState(process) : -1;
    if (state == 0 && list_.add(process->handle(), process) != 0) {
        list_.reportError();
        state = -1;
    }
    if (state >= 0 && wakeup_.set() != 0) {
        wakeup_.reportError();
        state = -1;
    }
    if (state >= 0) return 0;
    ExceptionHandler::instance().add(ERROR, 120088);
    return -1;
}

int WProcessControl::unwatch(Process* process) {
    if (!usable(process)) return -1;
    bool failed = false;
    if (list_.removeEntry(process->handle(), process) < 0) {
        list_.reportError();
        failed = true;
    } else {
        MutexGuard hold(mutex_);
        if (hold.locked()) {
            if (inFlight_ == process) inFlight_ = nullptr;
            exited_.remove(process);
        } else {
            mutex_.reportError();
            failed = true;
        }
    }
    if (!failed && wakeup_.set() != 0) {
        wakeup_.reportError();
        failed = true;
    }
    if (!failed) return 0;
    ExceptionHandler::instance().add(ERROR, 120089);
    return -1;
}

bool WProcessControl::hasExited() {
    MutexGuard hold(mutex_);
    return hold.locked() && exited_.count() > 0;
}

int WProcessControl::reapExited() {
    if (error() != 0) {
        reportError();
        return -1;
    }
    MutexGuard hold(mutex_);
    if (!hold.locked()) {
        mutex_.reportError();
        ExceptionHandler::instance().add(ERROR, 120090);
        return -1;
    }
    // One at a time from the front: an exited hook may unwatch a process further on (the
    // mutex lets its own thread in again).
    while (exited_.count() > 0) {
        Process* process = exited_[0];
        exited_.removeAt(0);
        process->exited(process->exitCode());
    }
    return 0;
}
