// The ORB's scheduler for tests, recording every timer call before doing it: each call with
// its handler, argument, delay and interval, and as text ("schedule 5/5" for a delay and an
// interval of five seconds, "cancel").
#pragma once

#include "orb/Event_Handler.h"
#include "orb/ORB_Scheduler.h"
#include "orb/TimeValue.h"

#include <string>
#include <vector>

namespace testsupport {

class RecordingScheduler : public ORB_Scheduler {
public:
    struct Call {
        std::string what;
        Event_Handler* handler;
        TimeValue delay;
        TimeValue interval;
    };
    int scheduleTimer(Event_Handler* handler, const void* argument, const TimeValue& delay,
                      const TimeValue& interval) override {
        calls.push_back({"schedule", handler, delay, interval});
        arguments.push_back(argument);
        return ORB_Scheduler::scheduleTimer(handler, argument, delay, interval);
    }
    int cancelTimer(Event_Handler* handler) override {
        calls.push_back({"cancel", handler, TimeValue(), TimeValue()});
        return ORB_Scheduler::cancelTimer(handler);
    }
    // The calls as texts, in their order.
    std::vector<std::string> texts() const {
        std::vector<std::string> all;
        for (const Call& call : calls) {
            all.push_back(call.what == "cancel" ? call.what
                                                : call.what + " " + std::to_string(call.delay.seconds()) + "/" +
                                                      std::to_string(call.interval.seconds()));
        }
        return all;
    }

    std::vector<Call> calls;
    // The argument of each scheduling call, in order.
    std::vector<const void*> arguments;
};

}  // namespace testsupport
