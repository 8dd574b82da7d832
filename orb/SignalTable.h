// SignalTable: the process-wide table of the handlers that the reactor calls for signals.
//
// The table has one entry for every signal number of the host (1 up to NSIG - 1); callers
// name signals by their symbolic names (SIGINT, SIGTERM, SIGUSR1, ...). Registering a
// handler routes the operating-system signal to a catcher that only notes the signal and
// wakes the reactor's wait through its wake-up descriptor (both async-signal-safe); the
// reactor's next pass then calls the handler's signalled on its own thread. Removing the
// handler restores the action that was in force before.
//
// Signals raised by a faulting instruction (SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGTRAP,
// SIGSYS) keep their system action: a catcher that only notes them would return to the
// fault. Their table entries are kept all the same. SIGKILL and SIGSTOP cannot be caught;
// registering for them fails.
//
// The entries are used on the reactor's thread only; the catcher touches nothing but the
// pending flags and the wake-up descriptor.
#pragma once

class Event_Handler;

class SignalTable {
public:
    // True for a signal number of the host (1 to NSIG - 1).
    static bool isValid(int signalNumber);
    // Sets the entry for the signal to handler (null clears it) and routes or withdraws the
    // signal accordingly; the previous entry is stored through previous when that is not
    // null. -1, with nothing changed, for an invalid number or a signal that cannot be
    // caught; else 0.
    static int install(int signalNumber, Event_Handler* handler, Event_Handler** previous);
    // Clears the entry and restores the signal's former action. -1 for an invalid number.
    static int remove(int signalNumber);
    // The entry for the signal (null for none or an invalid number).
    static Event_Handler* handler(int signalNumber);

    // The descriptor the catcher writes to after noting a signal (-1: none).
    static void setWakeDescriptor(int descriptor);
    // Stops using descriptor for wake-ups, when it is the one in use.
    static void forgetWakeDescriptor(int descriptor);

    // Calls signalled of the handler of every signal that arrived since the last call, in
    // ascending signal order; a handler answering a negative value is removed as by remove.
    // The number of signals delivered to a handler.
    static int deliverPending();

    // The catcher installed for routed signals.
    static void catcher(int signalNumber);
};
