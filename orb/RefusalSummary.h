// RefusalSummary: the log of what a listener refuses without a reply (datagrams whose header
// does not decode, connections it has no descriptor for). A peer can send such things as fast
// as it likes, so they are counted, not logged one by one: the first refusal after a quiet
// interval is written at once, the later ones are counted and written together when the
// interval since the last line has passed, in one line at most per interval:
//     <protocol> implementation <number>.<version>: <things>: <n> (<count> for <reason>; ...)
// where each reason is the messages the refusal pushed, newest first, "SEVERITY [number]:
// text" joined by " / ", with their control characters replaced (ORB_logText). At most
// kMaxReasons reasons are told apart; the others count as "other reasons".
//
// A summary is an Event_Handler only for its timer. Single-threaded, on the scheduler's
// thread; log lines go to the ORB log at level 5.
#pragma once

#include "base/String.h"
#include "orb/Event_Handler.h"
#include "orb/ImpDescriptor.h"
#include "orb/TimeValue.h"

#include <utility>
#include <vector>

class RefusalSummary : public Event_Handler {
public:
    // The interval between two lines of one summary.
    static const TimeValue kInterval;
    // The reasons told apart in one line.
    static constexpr size_t kMaxReasons = 4;

    // The summary of the listener of implementation over protocol ("udp"), counting things
    // ("datagrams refused"); interval is kInterval but for tests.
    RefusalSummary(const char* protocol, implemId_t implementation, const char* things,
                   const TimeValue& interval = kInterval);
    // Cancels a pending timer; refusals not yet written are lost (flush first).
    ~RefusalSummary() override;
    RefusalSummary(const RefusalSummary&) = delete;
    RefusalSummary& operator=(const RefusalSummary&) = delete;

    // One refusal, for the messages on the error stack from index mark on, which are removed:
    // written at once when no line was written within the interval, else counted.
    void refuse(int mark);
    // Writes the refusals counted since the last line, if there are any.
    void flush();
    // The refusals counted and not yet written.
    int pending() const { return pending_; }

    // The interval has passed: the counted refusals are written.
    int timeOut(const TimeValue& now, const void* argument) override;

private:
    void writeLine();
    void cancelTimer();

    String subject_;
    String things_;
    TimeValue interval_;
    // Each reason told apart with its count, in the order first seen.
    std::vector<std::pair<String, int>> reasons_;
    int otherReasons_ = 0;
    int pending_ = 0;
    bool written_ = false;  // a line was written, at lastLine_
    TimeValue lastLine_;
    bool armed_ = false;
};
