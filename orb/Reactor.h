// Reactor: the ORB's event demultiplexer.
//
// Handlers (orb/Event_Handler.h) register the handle they serve with the kinds of event they
// want: readable (mask 1), writable (2), exceptional condition (4). One pass (handleEvents)
// waits with poll() until a registered handle is ready, a timer falls due or the wait is
// woken, calls the hooks of the ready handlers (readable handles first, then writable, then
// exceptional, each in ascending handle order), runs the timers that are due and delivers the
// signals that arrived. The reactor has no loop of its own: the caller repeats passes until
// it decides to stop. The handlers are not owned.
//
// Results are 0 on success and -1 on failure; nothing is pushed on the error stack.
//
// A change to the registrations or timers made while a wait is in progress ends that wait
// with -1 and errno EINTR. notifyChange may be called from any thread and from a signal
// handler: during a wait it wakes the waiting thread through an eventfd. Everything else
// runs on the reactor's thread and is unguarded.
//
// The operations after findSignalHandler are the steps the others are built from; they are
// virtual so that a subclass can replace one.
#pragma once

#include "base/Dictionary.h"
#include "orb/Handle_Set.h"
#include "orb/TimeValue.h"

#include <atomic>

class Event_Handler;
class Timer_Queue;

class Reactor {
public:
    // The size and restart value the constructor opens with.
    static constexpr int kDefaultSize = 256;
    static constexpr int kDefaultRestart = 0;

    // An empty reactor, opened with kDefaultSize and kDefaultRestart; a failing open prints
    // "Reactor::open" and the system error on standard error, and the reactor stays usable
    // (without cross-thread wake-ups).
    Reactor();
    Reactor(const Reactor&) = delete;
    Reactor& operator=(const Reactor&) = delete;
    // close, then releases the wake-up channel.
    virtual ~Reactor();

    // Stores restart (what an interrupted wait answers, see handleError), creates an empty
    // timer queue and the wake-up channel. size is not used. 0, or -1 when the wake-up
    // channel cannot be made.
    virtual int open(int size, int restart);
    // Detaches every handle with mask 7 (each handler's closed is called) and deletes the
    // timer queue with its timers. 0.
    virtual int close();

    // Signals (orb/SignalTable.h): the table entry becomes handler, the former entry is
    // stored through previous when that is not null. -1 for an invalid signal number.
    virtual int registerSignalHandler(int signalNumber, Event_Handler* handler,
                                      Event_Handler** previous);
    // attachHandler with the handler's getHandle.
    virtual int registerHandler(Event_Handler* handler, short mask);
    // Clears the signal's entry. -1 for an invalid signal number.
    virtual int removeSignalHandler(int signalNumber);
    // detachHandler with the handler's getHandle.
    virtual int removeHandler(Event_Handler* handler, short mask);
    // resumeHandle / suspendHandle of the handler's getHandle.
    virtual int resumeHandler(Event_Handler* handler);
    virtual int suspendHandler(Event_Handler* handler);
    // findSignalHandler.
    virtual int signalHandler(int signalNumber, Event_Handler** handler);

    // A timer due at now plus delay, repeating every interval when that is later than zero;
    // the handler's timeOut receives argument. 0, or -1 when it cannot be queued.
    virtual int scheduleTimer(Event_Handler* handler, const void* argument,
                              const TimeValue& delay, const TimeValue& interval);
    // Cancels the first queued timer of the handler. Always 0.
    virtual int cancelTimer(Event_Handler* handler);

    // One pass without a time limit.
    virtual int handleEvents();
    // One pass waiting at most limit; limit is then reduced by the time the pass took,
    // reaching exactly zero when it is used up.
    virtual int handleEvents(TimeValue& limit);
    // During a wait: notes the change and wakes the wait, which then ends with -1 and errno
    // EINTR. At any other time no effect. Always 0. Thread- and async-signal-safe.
    virtual int notifyChange();

    // Registers handler for handle with the events of mask (a handler registered before for
    // the handle is replaced). -1 for a negative handle; else 0.
    virtual int attachHandler(int handle, Event_Handler* handler, short mask);
    // Takes the handle out of the interest of mask and calls its handler's closed with handle
    // and mask; a handle left with no interest is unregistered. -1 when it is not registered.
    virtual int detachHandler(int handle, short mask);
    // 0 when the handle is registered and has the interest of every bit of mask (its handler
    // is stored through handler when that is not null); else -1.
    virtual int findHandler(int handle, short mask, Event_Handler** handler);
    // The signal table's entry through handler (when not null). -1 for an invalid number.
    virtual int findSignalHandler(int signalNumber, Event_Handler** handler);

    // One pass: waitForEvents, then dispatch of what is ready; signals that arrived are
    // delivered in either case. limit null: no limit. -1 when the wait failed, else 0.
    virtual int waitAndDispatch(TimeValue* limit);
    // Suspends all interest of a registered handle, remembering it. -1 when not registered.
    virtual int suspendHandle(int handle);
    // Restores the interest a suspended handle had. -1 when not registered.
    virtual int resumeHandle(int handle);
    // The time-out to wait with: limit when no timer is queued; zero (a poll) when the first
    // timer is due; else the time until it is due, or limit when that is not later. The
    // result points at limit or at a value of the reactor that the next call overwrites.
    virtual TimeValue* calculateTimeout(TimeValue* limit);
    // Calls the hooks of the handlers of the ready handles (emptying the sets), then runs
    // the due timers. 0.
    virtual int dispatch(Handle_Set& readReady, Handle_Set& writeReady,
                         Handle_Set& exceptReady);
    // Fills the sets with the ready handles. The number of ready handles (a handle counts
    // once per set), or -1 (errno says why).
    virtual int waitForEvents(Handle_Set& readReady, Handle_Set& writeReady,
                              Handle_Set& exceptReady, TimeValue* limit);
    // After a failed wait: errno EINTR answers restart, a bad handle answers checkHandles,
    // anything else -1. A positive answer repeats the wait.
    virtual int handleError();
    // Detaches (mask 7) every registered handle that is not an open descriptor. 0.
    virtual int checkHandles();

private:
    Handle_Set& activeSet(short eventBit);
    Handle_Set& suspendedSet(short eventBit);
    // True when the handle has active or suspended interest.
    bool hasInterest(int handle) const;
    // The registered handles, copied so that hooks may change the map.
    std::vector<int> registeredHandles() const;
    // Calls the hook of eventBit for every ready handle of the set that still has that
    // interest, again while it answers a positive value; empties the set.
    void dispatchSet(Handle_Set& ready, short eventBit);
    // Writes to (empties) the wake-up channel; both keep errno.
    void wake();
    void drainWakeups();

    int restart_ = kDefaultRestart;
    std::atomic<int> inWait_{0};
    std::atomic<int> changed_{0};
    Timer_Queue* timerQueue_ = nullptr;  // owned
    TimeValue timeout_;                  // the last time-out calculateTimeout computed
    Dictionary<void*, Event_Handler> handlers_;
    Handle_Set readSet_;
    Handle_Set writeSet_;
    Handle_Set exceptSet_;
    Handle_Set suspendedRead_;
    Handle_Set suspendedWrite_;
    Handle_Set suspendedExcept_;
    int wakeDescriptor_ = -1;  // eventfd, owned
};
