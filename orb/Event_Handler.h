// Event_Handler: the base of every object that the reactor calls back (orb/Reactor.h).
//
// A handler serves one handle (a socket, usually) and overrides the hooks it needs; every
// hook of the base does nothing and answers -1. The reactor never owns or deletes a handler.
//
// The event hooks inputReady, outputReady and exceptionReady answer a positive value to be
// called again at once, 0 when done, and a negative value to be removed; the reactor honours
// removal for inputReady only (the handle leaves the read interest, then closed is called).
// timeOut answers -1 to cancel a timer of the handler; signalled answers a negative value to
// leave the signal.
#pragma once

class TimeValue;

class Event_Handler {
public:
    // The event masks of registration and removal.
    static constexpr short kReadMask = 1;
    static constexpr short kWriteMask = 2;
    static constexpr short kExceptMask = 4;
    static constexpr short kAllMask = kReadMask | kWriteMask | kExceptMask;

    Event_Handler() = default;
    Event_Handler(const Event_Handler&) = default;
    Event_Handler& operator=(const Event_Handler&) = default;
    virtual ~Event_Handler();

    // The handle this handler serves (used when it is registered, removed, suspended or
    // resumed by pointer); -1 when it serves none.
    virtual int getHandle();
    // The handle is readable (or at its end, or failed).
    virtual int inputReady(int handle);
    // The handle is writable.
    virtual int outputReady(int handle);
    // The handle has an exceptional condition (urgent data or an error).
    virtual int exceptionReady(int handle);
    // A timer of this handler is due; argument is the one given when it was scheduled.
    virtual int timeOut(const TimeValue& now, const void* argument);
    // The reactor has just taken the handle out of the interest of every bit of mask. The
    // result is ignored.
    virtual int closed(int handle, short mask);
    // A signal for which the handler is registered has arrived.
    virtual int signalled(int signalNumber);
};
