// ORB_Scheduler: the ORB's event loop, a Reactor with one operation more.
//
// The process has one: ORB_admin makes it when no scheduler exists yet and deletes it when it
// goes. The server connections wait for replies with waitForInput instead of a reactor pass.
//
// A program may give these waits a hook (setWaitHook): a wait on a peer that does not answer
// then still lets the program act on what happened meanwhile, a stop signal above all, within
// kHookInterval. Without a hook a wait is one poll per attempt.
#pragma once

#include "orb/Reactor.h"

class TimeValue;

class ORB_Scheduler : public Reactor {
public:
    // How often a failing wait is repeated before waitForInput gives up.
    static constexpr int kMaxWaitRetries = 16;
    // The longest a wait goes without asking the hook, in milliseconds.
    static constexpr int kHookIntervalMs = 500;

    // Asked while waitForInput waits: at least every kHookIntervalMs and after every failed
    // (interrupted) poll, never once the socket is ready. It may end the process (it then
    // does not return). true ends the wait at once as a failed one (-1, errno EINTR); false
    // lets it go on with the time left.
    using WaitHook = bool (*)();
    // Installs hook for every scheduler of the process (null: none); answers the former one.
    static WaitHook setWaitHook(WaitHook hook);

    ORB_Scheduler();
    ~ORB_Scheduler() override;

    // The scheduler of the process, or null when none exists.
    static ORB_Scheduler* current();

    // Waits until socket is readable (or at its end, or failed) or the time-out passes.
    // Answers the number of ready sockets: 1, or 0 on time-out. A wait that fails (an
    // interrupted call among others) is repeated with the time left, at most kMaxWaitRetries
    // times; then -1 with errno telling why. With a wait hook, -1 (EINTR) also when the hook
    // gives the wait up.
    int waitForInput(int socket, const TimeValue& timeout);
};
