// The reactor's registrations, its pass over poll() and its timers (see orb/Reactor.h).
//
// The registered interest lives in three ordered handle sets; a pass merges them into one
// pollfd list in ascending handle order, with the wake-up eventfd last, and turns the
// answers back into three sets of ready handles. A descriptor that poll() reports as invalid
// (POLLNVAL) fails the wait as a bad handle (EBADF), which handleError answers by detaching
// every such handle.
#include "orb/Reactor.h"

#include "orb/Event_Handler.h"
#include "orb/SignalTable.h"
#include "orb/Timer_Queue.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <ctime>

namespace {

// Loops over this list handle one kind of event at a time, so other bits in a caller's mask change
// no interest. A mask of 3, for instance, touches the read and write sets and leaves the
// exceptional one alone.
constexpr short kEventBits[] = {Event_Handler::kReadMask, Event_Handler::kWriteMask,
                                Event_Handler::kExceptMask};

// The poll() answers that make a handle ready for each kind of event. A hang-up counts as
// exceptional only for a handle that waits for neither reading nor writing.
constexpr short kReadyForRead = POLLIN | POLLHUP | POLLERR;
constexpr short kReadyForWrite = POLLOUT | POLLHUP | POLLERR;
constexpr short kReadyForExcept = POLLPRI | POLLERR;

// What an interrupted wait and a bad handle look like after a failed wait.
constexpr int kInterrupted = EINTR;
constexpr int kBadHandle = EBADF;

// The handle map is keyed by the handle's value, hashed by that value itself.
void* keyOf(int handle) { return reinterpret_cast<void*>(static_cast<std::intptr_t>(handle)); }

std::uint32_t hashHandleKey(void* const& key) {
    return static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(key));
}

int callHook(Event_Handler* handler, short eventBit, int handle) {
    switch (eventBit) {
    case Event_Handler::kReadMask: return handler->inputReady(handle);
    case Event_Handler::kWriteMask: return handler->outputReady(handle);
    default: return handler->exceptionReady(handle);
    }
}

// Builds the request bits for one handle. A handle in both the read and the except set gets POLLIN
// | POLLPRI in a single entry, from which pollReady later sorts the answers back into the sets.
short pollEventsOf(int handle, const Handle_Set& read, const Handle_Set& write,
                   const Handle_Set& except) {
    short events = 0;
    if (read.isSet(handle)) events |= POLLIN;
    if (write.isSet(handle)) events |= POLLOUT;
    if (except.isSet(handle)) events |= POLLPRI;
    return events;
}

// The pollfd list of the three sets, in ascending handle order.
std::vector<pollfd> pollListOf(const Handle_Set& read, const Handle_Set& write,
                               const Handle_Set& except) {
    std::vector<int> handles = read.handles();
    handles.insert(handles.end(), write.handles().begin(), write.handles().end());
    handles.insert(handles.end(), except.handles().begin(), except.handles().end());
    // Sorting comes first because std::unique drops only neighbouring duplicates. Read {3, 5} and
    // write {5} give 3, 5, 5 and then 3, 5, so each handle has one entry.
    std::sort(handles.begin(), handles.end());
    handles.erase(std::unique(handles.begin(), handles.end()), handles.end());
    std::vector<pollfd> list;
    // The extra place is for the wake-up descriptor that pollReady may append, which then needs no
    // reallocation.
    list.reserve(handles.size() + 1);
    for (int handle : handles) {
        list.push_back(pollfd{handle, pollEventsOf(handle, read, write, except), 0});
    }
    return list;
}

// Waits on the sets and replaces them by the ready handles. The number of ready handles, or
// -1 with errno (EBADF for an invalid descriptor). *woken tells whether the wake-up
// descriptor (-1: none) was readable.
int pollReady(Handle_Set& read, Handle_Set& write, Handle_Set& except,
              const TimeValue* timeout, int wakeDescriptor, bool* woken) {
    std::vector<pollfd> list = pollListOf(read, write, except);
    // Taken before the wake-up entry is appended: entries below this index are registered handles,
    // and an entry at this index is the wake-up descriptor.
    const std::size_t handleCount = list.size();
    if (wakeDescriptor >= 0) list.push_back(pollfd{wakeDescriptor, POLLIN, 0});
    timespec wait{};
    if (timeout != nullptr) timeout->toTimespec(&wait);
    // A null time-out waits without limit, while a zero one only polls. The sets can be emptied
    // right after the call because the list already holds the interest.
    const int answered = ppoll(list.data(), list.size(), timeout ? &wait : nullptr, nullptr);
    read.zero();
    write.zero();
    except.zero();
    if (answered < 0) return -1;
    *woken = handleCount < list.size() && list[handleCount].revents != 0;
    for (std::size_t i = 0; i < handleCount; ++i) {
        if (list[i].revents & POLLNVAL) {
            read.zero();
            write.zero();
            except.zero();  // some may have been filled from lower handles
            errno = kBadHandle;
            return -1;
        }
        const pollfd& entry = list[i];
        const bool waitsForData = entry.events & (POLLIN | POLLOUT);
        // poll() reports a hang-up whether it was asked for or not. A handle waiting for POLLPRI
        // alone gets it as an exceptional event; otherwise no set would take it and every wait
        // would return at once with nothing to dispatch. With POLLIN also requested, the same
        // hang-up makes the handle readable instead.
        const short exceptMask = waitsForData ? kReadyForExcept : (kReadyForExcept | POLLHUP);
        if ((entry.events & POLLIN) && (entry.revents & kReadyForRead)) read.set(entry.fd);
        if ((entry.events & POLLOUT) && (entry.revents & kReadyForWrite)) write.set(entry.fd);
        if ((entry.events & POLLPRI) && (entry.revents & exceptMask)) except.set(entry.fd);
    }
    return read.count() + write.count() + except.count();
}

}  // namespace

Reactor::Reactor() : handlers_(&hashHandleKey, 2) {
    if (Reactor::open(kDefaultSize, kDefaultRestart) != 0) std::perror("Reactor::open");
}

Reactor::~Reactor() {
    Reactor::close();
    if (wakeDescriptor_ >= 0) {
        // The signal table lets go of the descriptor before it is closed, because the system may
        // give the same number to another file afterwards.
        SignalTable::forgetWakeDescriptor(wakeDescriptor_);
        ::close(wakeDescriptor_);
    }
}

int Reactor::open(int /*size*/, int restart) {
    restart_ = restart;
    // Opening again drops the timers still queued but keeps the registered handlers and an
    // existing wake-up descriptor.
    delete timerQueue_;
    timerQueue_ = new Timer_Queue;
    inWait_.store(0);
    // Non-blocking mode matters to drainWakeups, which may read when nothing was written and would
    // otherwise hang there.
    if (wakeDescriptor_ < 0) wakeDescriptor_ = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    return wakeDescriptor_ < 0 ? -1 : 0;
}

int Reactor::close() {
    // Works on a copy of the handles, since detachHandler and the closed hooks change the map. The
    // timer queue is deleted only after this loop, so a closed hook can still cancel its timers.
    for (int handle : registeredHandles()) {
        if (handlers_.entry(keyOf(handle)) == nullptr) continue;  // a closed hook removed it
        detachHandler(handle, Event_Handler::kAllMask);
    }
    delete timerQueue_;
    timerQueue_ = nullptr;
    return 0;
}

int Reactor::registerSignalHandler(int signalNumber, Event_Handler* handler,
                                   Event_Handler** previous) {
    if (!SignalTable::isValid(signalNumber)) return -1;
    // The descriptor is handed over before the handler is installed, so that a signal arriving
    // straight after the installation already has a channel to wake the wait.
    if (wakeDescriptor_ >= 0) SignalTable::setWakeDescriptor(wakeDescriptor_);
    return SignalTable::install(signalNumber, handler, previous);
}

int Reactor::registerHandler(Event_Handler* handler, short mask) {
    if (handler == nullptr) return -1;
    return attachHandler(handler->getHandle(), handler, mask);
}

int Reactor::removeSignalHandler(int signalNumber) { return SignalTable::remove(signalNumber); }

int Reactor::removeHandler(Event_Handler* handler, short mask) {
    if (handler == nullptr) return -1;
    // The handle is asked for at this moment, so getHandle must still answer the value used at
    // registration; a handler that has already reset its handle is not found.
    return detachHandler(handler->getHandle(), mask);
}

int Reactor::resumeHandler(Event_Handler* handler) {
    if (handler == nullptr) return -1;
    return resumeHandle(handler->getHandle());
}

int Reactor::suspendHandler(Event_Handler* handler) {
    if (handler == nullptr) return -1;
    return suspendHandle(handler->getHandle());
}

int Reactor::signalHandler(int signalNumber, Event_Handler** handler) {
    return findSignalHandler(signalNumber, handler);
}

int Reactor::scheduleTimer(Event_Handler* handler, const void* argument,
                           const TimeValue& delay, const TimeValue& interval) {
    if (timerQueue_ == nullptr || handler == nullptr) return -1;
    // The queue holds absolute times: a delay of 5 seconds asked for at time 100 is stored as 105.
    const TimeValue due = Timer_Queue::currentTime() + delay;
    const int result = timerQueue_->schedule(handler, argument, due, interval);
    // A wait in progress chose its time-out without this timer and could sleep past it, so that
    // wait is ended. From a hook called by dispatch this does nothing, as inWait_ is 0 by then.
    notifyChange();
    return result;
}

int Reactor::cancelTimer(Event_Handler* handler) {
    if (timerQueue_ != nullptr) timerQueue_->cancel(handler);
    return 0;
}

int Reactor::handleEvents() { return waitAndDispatch(nullptr); }

int Reactor::handleEvents(TimeValue& limit) {
    const TimeValue start = Timer_Queue::currentTime();
    const int result = waitAndDispatch(&limit);
    const TimeValue elapsed = Timer_Queue::currentTime() - start;
    // The elapsed time includes the hooks and timers, not just the wait. A limit of 5 seconds
    // becomes 3 after a pass of 2 seconds, and zero after a pass of 7; it does not go negative.
    limit = elapsed < limit ? limit - elapsed : TimeValue::zero;
    return result;
}

int Reactor::notifyChange() {
    if (inWait_.load() == 1) {
        // The flag is set before the wake-up is written, so the woken thread finds it set when it
        // looks.
        changed_.store(1);
        wake();
    }
    return 0;
}

int Reactor::attachHandler(int handle, Event_Handler* handler, short mask) {
    if (handle < 0 || handler == nullptr) return -1;
    handlers_.insert(keyOf(handle), handler);
    for (short bit : kEventBits) {
        // Bits are added to the active interest the handle already has. Registering mask 2 for a
        // handle that had mask 1 leaves it with both, served by the handler given last.
        if (mask & bit) activeSet(bit).set(handle);
    }
    return notifyChange();
}

int Reactor::detachHandler(int handle, short mask) {
    if (handle < 0 || handlers_.entry(keyOf(handle)) == nullptr) return -1;
    Event_Handler* handler = handlers_.lookup(keyOf(handle));
    for (short bit : kEventBits) {
        if (!(mask & bit)) continue;
        activeSet(bit).clear(handle);
        suspendedSet(bit).clear(handle);
    }
    handler->closed(handle, mask);
    // Checked after closed has run, so interest the hook registers anew for this handle keeps its
    // entry. Detaching mask 1 from a handle with read and write interest also keeps the entry,
    // because write remains. The handler itself is not touched after closed returns.
    if (!hasInterest(handle)) handlers_.removeKey(keyOf(handle));
    return notifyChange();
}

int Reactor::findHandler(int handle, short mask, Event_Handler** handler) {
    if (handle < 0 || handlers_.entry(keyOf(handle)) == nullptr) return -1;
    for (short bit : kEventBits) {
        // Only active interest counts, so a suspended handle answers -1 for the suspended bits. A
        // mask of 0 merely asks whether the handle is registered.
        if ((mask & bit) && !activeSet(bit).isSet(handle)) return -1;
    }
    if (handler != nullptr) *handler = handlers_.lookup(keyOf(handle));
    return 0;
}

int Reactor::findSignalHandler(int signalNumber, Event_Handler** handler) {
    if (!SignalTable::isValid(signalNumber)) return -1;
    if (handler != nullptr) *handler = SignalTable::handler(signalNumber);
    return 0;
}

int Reactor::waitAndDispatch(TimeValue* limit) {
    Handle_Set readReady;
    Handle_Set writeReady;
    Handle_Set exceptReady;
    const int ready = waitForEvents(readReady, writeReady, exceptReady, limit);
    // Zero ready handles still go to dispatch, because a wait that ran out may mean that a timer
    // is due. After a failed wait the timers are left for a later pass.
    if (ready >= 0) dispatch(readReady, writeReady, exceptReady);
    // Signal hooks may change errno, and the caller needs the value that explains a failed wait.
    const int waitErrno = errno;
    SignalTable::deliverPending();
    errno = waitErrno;
    return ready < 0 ? -1 : 0;
}

int Reactor::suspendHandle(int handle) {
    if (handle < 0 || handlers_.entry(keyOf(handle)) == nullptr) return -1;
    for (short bit : kEventBits) {
        if (!activeSet(bit).isSet(handle)) continue;
        activeSet(bit).clear(handle);
        // The bit moves to the suspended set rather than vanishing, so hasInterest stays true and
        // resumeHandle knows what to restore.
        suspendedSet(bit).set(handle);
    }
    return 0;
}

int Reactor::resumeHandle(int handle) {
    if (handle < 0 || handlers_.entry(keyOf(handle)) == nullptr) return -1;
    for (short bit : kEventBits) {
        if (!suspendedSet(bit).isSet(handle)) continue;
        suspendedSet(bit).clear(handle);
        activeSet(bit).set(handle);
    }
    return 0;
}

TimeValue* Reactor::calculateTimeout(TimeValue* limit) {
    if (timerQueue_ == nullptr || timerQueue_->isEmpty()) return limit;
    const TimeValue now = Timer_Queue::currentTime();
    const TimeValue due = timerQueue_->head()->timerValue;
    if (!(now < due)) {
        timeout_ = TimeValue::zero;
        return &timeout_;
    }
    timeout_ = due - now;
    // With a limit of 10 seconds and a timer due in 3, the answer is timeout_ holding 3; with a
    // limit of 2 it is the limit itself. The limit's value is not written here, which handleEvents
    // relies on for its own subtraction.
    if (limit != nullptr && !(timeout_ < *limit)) return limit;
    return &timeout_;
}

int Reactor::dispatch(Handle_Set& readReady, Handle_Set& writeReady, Handle_Set& exceptReady) {
    dispatchSet(readReady, Event_Handler::kReadMask);
    dispatchSet(writeReady, Event_Handler::kWriteMask);
    dispatchSet(exceptReady, Event_Handler::kExceptMask);
    // The queue is examined after the hooks, which may have scheduled or cancelled timers, or
    // closed the reactor and left no queue. The time is read afresh, so timers that fell due while
    // the hooks ran are included.
    if (timerQueue_ != nullptr && !timerQueue_->isEmpty()) {
        timerQueue_->expire(Timer_Queue::currentTime());
    }
    return 0;
}

int Reactor::waitForEvents(Handle_Set& readReady, Handle_Set& writeReady,
                           Handle_Set& exceptReady, TimeValue* limit) {
    // Cleared before inWait_ is raised. In the opposite order, a notifyChange arriving between the
    // two stores would have its flag wiped out.
    changed_.store(0);
    inWait_.store(1);
    bool woken = false;
    int ready = -1;
    do {
        // Copied again for each attempt, because pollReady empties the sets on failure and
        // handleError may have changed the registrations.
        readReady = readSet_;
        writeReady = writeSet_;
        exceptReady = exceptSet_;
        limit = calculateTimeout(limit);
        ready = pollReady(readReady, writeReady, exceptReady, limit, wakeDescriptor_, &woken);
    } while (ready == -1 && handleError() > 0);
    const int waitErrno = errno;
    inWait_.store(0);
    if (woken || ready == -1 || changed_.load() != 0) drainWakeups();
    // The ready handles are given up here, but nothing is lost: poll() reports a condition for as
    // long as it lasts, so the next pass sees it again. A wake-up without this flag, such as one
    // through the signal table, leaves the result as it was.
    if (changed_.load() != 0) {
        errno = kInterrupted;
        return -1;
    }
    errno = waitErrno;
    return ready;
}

int Reactor::handleError() {
    switch (errno) {
    case kInterrupted: return restart_;
    // Answers 0, so the wait is not repeated. Detaching a handle during the wait also goes through
    // notifyChange, so waitForEvents then ends with EINTR rather than EBADF.
    case kBadHandle: return checkHandles();
    default: return -1;
    }
}

int Reactor::checkHandles() {
    for (int handle : registeredHandles()) {
        // The closed hook of a handle detached earlier in this loop may have removed this one.
        if (handlers_.lookup(keyOf(handle)) == nullptr) continue;
        pollfd probe{handle, POLLIN, 0};
        if (poll(&probe, 1, 0) < 0 || (probe.revents & POLLNVAL)) {
            detachHandler(handle, Event_Handler::kAllMask);
        }
    }
    return 0;
}

Handle_Set& Reactor::activeSet(short eventBit) {
    switch (eventBit) {
    case Event_Handler::kReadMask: return readSet_;
    case Event_Handler::kWriteMask: return writeSet_;
    default: return exceptSet_;
    }
}

Handle_Set& Reactor::suspendedSet(short eventBit) {
    switch (eventBit) {
    case Event_Handler::kReadMask: return suspendedRead_;
    case Event_Handler::kWriteMask: return suspendedWrite_;
    default: return suspendedExcept_;
    }
}

bool Reactor::hasInterest(int handle) const {
    const Handle_Set* sets[] = {&readSet_,       &writeSet_,      &exceptSet_,
                                &suspendedRead_, &suspendedWrite_, &suspendedExcept_};
    for (const Handle_Set* set : sets) {
        if (set->isSet(handle)) return true;
    }
    return false;
}

std::vector<int> Reactor::registeredHandles() const {
    std::vector<int> handles;
    DictIter<void*, Event_Handler> walk(handlers_);
    for (Assoc<void*, Event_Handler>* e = walk.first(); e != nullptr; e = walk.next()) {
        // Reverses keyOf. The sort that follows gives callers ascending handle order whatever
        // order the dictionary walks in.
        handles.push_back(static_cast<int>(reinterpret_cast<std::intptr_t>(e->key)));
    }
    std::sort(handles.begin(), handles.end());
    return handles;
}

void Reactor::dispatchSet(Handle_Set& ready, short eventBit) {
    while (!ready.isEmpty()) {
        const int handle = ready.first();
        ready.clear(handle);
        Event_Handler* handler = handlers_.lookup(keyOf(handle));
        // Hooks that ran earlier in the same pass may have detached or suspended this handle, so
        // both the handler and the interest are looked up again just before the call.
        if (handler == nullptr || !activeSet(eventBit).isSet(handle)) continue;
        int result = 0;
        do {
            // The handler is not looked up again between repeats, so a hook that answers a
            // positive value must leave its handler alive.
            result = callHook(handler, eventBit, handle);
        } while (result > 0);
        // A negative answer costs the handle its read interest only; write and exceptional
        // interest stay. Negative answers from the other two hooks have no effect here.
        if (result < 0 && eventBit == Event_Handler::kReadMask) {
            detachHandler(handle, Event_Handler::kReadMask);
        }
    }
}

void Reactor::wake() {
    if (wakeDescriptor_ < 0) return;
    const int savedErrno = errno;
    const std::uint64_t one = 1;
    // An eventfd adds the written values together, so several wake-ups before a drain are cleared
    // by one read. errno is restored because this can run inside a signal handler, where the
    // interrupted code may be about to read it.
    const ssize_t written = write(wakeDescriptor_, &one, sizeof one);
    (void)written;  // a full channel is already a pending wake-up
    errno = savedErrno;
}

void Reactor::drainWakeups() {
    if (wakeDescriptor_ < 0) return;
    const int savedErrno = errno;
    std::uint64_t count = 0;
    const ssize_t got = read(wakeDescriptor_, &count, sizeof count);
    (void)got;  // an empty channel answers EAGAIN
    errno = savedErrno;
}
