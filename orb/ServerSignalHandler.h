// ServerSignalHandler: turns the console's control events and the process signals of a
// server into one pending event, so that its event loop (the object adapter's) can stop in an
// orderly way instead of being killed. A serving process creates one instance, with its name,
// at start-up; the conversion program creates none, so its signals keep their default action.
//
// Signals and console events on this platform:
//     SIGINT (the console's Ctrl+C) and SIGTERM   event 1, "received user break"
//     SIGQUIT (the console's break key)           event 2, "received control-break"
//     SIGHUP (the console, or terminal, closed)   event 5, "received close event"
//     SIGUSR1                                     event 7, "received user signal 1"
//     SIGUSR2                                     event 8, "received user signal 2"
// The console's log-off (event 4) and shutdown (event 6) events have no signal of their own
// here (a system shutdown sends SIGTERM); consoleControlHandler still notes them when called.
// The first event wins: once one is pending, later ones are not recorded.
//
// The asynchronous signals are routed through the reactor's signal table (orb/SignalTable.h):
// the system's catcher only notes the signal and wakes the reactor, and the reactor's next
// pass calls signalled on its own thread. A segmentation fault (SIGSEGV) cannot wait for a
// pass: its catcher writes "*** <name>: got signal 11 -- core dumped" on standard error with
// write(2) and aborts the process, since returning would fault again.
//
// event and pending are lock-free atomics, so an event may be noted from any thread (or from
// a signal catcher); the event loop only reads pending.
#pragma once

#include "base/String.h"
#include "orb/Event_Handler.h"

#include <atomic>

class Reactor;

class ServerSignalHandler : public Event_Handler {
public:
    // Event codes.
    static constexpr int kNoEvent = 0;
    static constexpr int kUserBreak = 1;
    static constexpr int kControlBreak = 2;
    static constexpr int kLogoff = 4;
    static constexpr int kClose = 5;
    static constexpr int kShutdown = 6;
    static constexpr int kUserSignal1 = 7;
    static constexpr int kUserSignal2 = 8;

    // Console control event types, as consoleControlHandler receives them.
    static constexpr int kConsoleCtrlC = 0;
    static constexpr int kConsoleBreak = 1;
    static constexpr int kConsoleClose = 2;
    static constexpr int kConsoleLogoff = 5;
    static constexpr int kConsoleShutdown = 6;

    // Becomes the process's instance and registers for the console signals (SIGINT,
    // SIGQUIT, SIGHUP), then for SIGTERM, SIGUSR1, SIGUSR2 and SIGSEGV, with scheduler
    // (null: the process's ORB_Scheduler). When a console signal cannot be registered (or
    // there is no scheduler), ORB_log writes "Unable to set ctrl handler: %d\n" at level 6
    // with the error code, and the process goes on without console events.
    explicit ServerSignalHandler(const String& name, Reactor* scheduler = nullptr);
    ServerSignalHandler(const ServerSignalHandler&) = delete;
    ServerSignalHandler& operator=(const ServerSignalHandler&) = delete;
    // Leaves the signals it still holds (their former actions return), restores the former
    // action of SIGSEGV and clears instance when it is this handler.
    ~ServerSignalHandler() override;

    // The process's handler, or null while none exists.
    static ServerSignalHandler* instance();

    // Called by the reactor for a registered signal: notes the signal's event (see above).
    // Any other signal writes the "*** ... core dumped" line and aborts. Answers 0.
    int signalled(int signalNumber) override;
    // Records code when no event is pending yet; pending then stays set.
    virtual void noteEvent(int code);
    // Writes the event's line with ORB_log at level 4 and answers 1 when the event asks the
    // process to stop, 0 for a log-off; with no event, writes nothing and answers 0.
    virtual int reportEvent();

    const String& name() const { return name_; }
    // 1 once an event has been noted, else 0.
    int pending() const { return pending_.load(); }
    // The noted event's code, kNoEvent while none is pending.
    int event() const { return event_.load(); }

private:
    void registerSignals(Reactor* scheduler);
    void leaveSignals();

    String name_;
    std::atomic<int> pending_{0};
    std::atomic<int> event_{kNoEvent};
    std::atomic<int> claimed_{0};  // taken by the first noteEvent
};

// The console control handler: notes the event of a console event type (Ctrl+C 1, break 2,
// close 5, log-off 4, shutdown 6) on the instance and answers true. Without an instance, or
// for any other type, answers false: the event is left to the system.
bool consoleControlHandler(int eventType);

// The runtime's signal installation: a catcher for signals.
using SignalAction = void (*)(int);
// Installs action for the signal with sigaction (null: the default action) and answers the
// previous catcher, or null when the previous action was the default, ignoring, or not a
// plain catcher (nothing is changed and null answered for an invalid signal number).
SignalAction setSignalAction(int signalNumber, SignalAction action);
