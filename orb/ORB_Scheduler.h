// ORB_Scheduler: the ORB's event loop, a Reactor with one operation more.
//
// The process has one: ORB_admin makes it when no scheduler exists yet and deletes it when it
// goes. The server connections wait for replies with waitForInput instead of a reactor pass.
#pragma once

#include "orb/Reactor.h"

class TimeValue;

class ORB_Scheduler : public Reactor {
public:
    // How often a failing wait is repeated before waitForInput gives up.
    static constexpr int kMaxWaitRetries = 16;

    ORB_Scheduler();
    ~ORB_Scheduler() override;

    // The scheduler of the process, or null when none exists.
    static ORB_Scheduler* current();

    // Waits until socket is readable (or at its end, or failed) or the time-out passes.
    // Answers the number of ready sockets: 1, or 0 on time-out. A wait that fails (an
    // interrupted call among others) is repeated with the time left, at most kMaxWaitRetries
    // times; then -1 with errno telling why.
    int waitForInput(int socket, const TimeValue& timeout);
};
