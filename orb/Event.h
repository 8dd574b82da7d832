// Event: a manual-reset event of the process-control layer. Threads wait until it is set;
// it stays set, releasing every waiter, until it is reset.
//
// Besides waiting on the event itself, a thread can wait for it among other descriptors
// (orb/WaitList.h): handle() gives a descriptor that is readable exactly while the event is
// set. The descriptor is made on first use and is close-on-exec, so no child inherits it.
//
// The event keeps a sticky error: the system error code of its first failure (0 while
// sound). Once it is set every operation answers -1 at once, until reportError pushes it on
// the error stack and clears it.
#pragma once

#include <atomic>
#include <memory>

class TimeValue;

class Event {
public:
    // The result of a bounded wait that ended before the event was set.
    static constexpr int kTimedOut = 1;

    // Not set. When the event state cannot be made, the sticky error is set.
    Event();
    Event(const Event&) = delete;
    Event& operator=(const Event&) = delete;
    // Closes the descriptor of handle() when one was made.
    ~Event();

    // Waits, without limit, until the event is set. 0 or -1.
    int wait();
    // Waits at most limit (a limit not above zero only looks): 0 when the event is set,
    // kTimedOut when the limit passed first, -1 on failure.
    int wait(const TimeValue& limit);
    // Sets the event and releases every waiter. 0 or -1.
    int set();
    // Clears the event. 0 or -1.
    int reset();

    // A descriptor readable while the event is set, for waits among other descriptors; the
    // event keeps owning it. -1 when it cannot be made (the error is stored).
    int handle();

    // The stored system error code, 0 while sound.
    int error() const { return error_.load(); }
    // When an error is stored: pushes SYSERR for it and ERROR 120079, then clears it.
    void reportError();

private:
    struct State;

    int fail(int code);
    int usable();
    int signalDescriptor();
    int drainDescriptor();

    std::unique_ptr<State> state_;
    std::atomic<int> error_{0};
};
