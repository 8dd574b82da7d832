// The counted log of a listener's refusals: the reasons of each refusal, the line written at
// most once per interval, and the timer that writes the counted rest.
#include "orb/RefusalSummary.h"

#include "base/ExceptionHandler.h"
#include "orb/BOA.h"
#include "orb/ImpDescriptor.h"
#include "orb/ORB_Scheduler.h"
#include "orb/ORB_log.h"
#include "orb/Timer_Queue.h"

#include <cstdio>
#include <string>

namespace {

// Room for a message number printed with six digits and its brackets.
constexpr int kCountTextSize = 16;
constexpr char kReasonSeparator[] = " / ";
// The halves of an implemId.
// Room for the subject of a line.
constexpr int kSubjectSize = 64;
constexpr char kCountSeparator[] = "; ";

// The messages of the stack from mark on, newest first, as one text.
String reasonOf(const ExceptionHandler& stack, int mark) {
    // Collects in a growing string, so a long stack of messages is not cut before the text reaches
    // ORB_logText.
    std::string reason;
    // Messages below mark were there before the refusal and stay out of its reason; when mark
    // equals the count, the loop does not run and the reason is empty.
    for (int i = stack.count() - 1; i >= mark; --i) {
        const Message& message = stack.at(i);
        if (!reason.empty()) reason += kReasonSeparator;
        // A message of severity MESSAGE contributes its bare text, the others get their severity
        // and number in front.
        if (message.severity() != MESSAGE) {
            char number[kCountTextSize];
            std::snprintf(number, sizeof number, " [%06d]: ", message.number());
            reason += severityName(message.severity());
            reason += number;
        }
        reason.append(message.text().chars(), message.text().length());
    }
    return ORB_logText(String(reason.data(), static_cast<unsigned>(reason.size())));
}

}  // namespace

const TimeValue RefusalSummary::kInterval(10, 0);

RefusalSummary::RefusalSummary(const char* protocol, implemId_t implementation, const char* things,
                               const TimeValue& interval)
    : things_(things), interval_(interval) {
    char subject[kSubjectSize];
    std::snprintf(subject, sizeof subject, "%s implementation %u.%u", protocol,
                  implementationNumber(implementation),
                  implementationVersion(implementation));
    subject_ = subject;
}

RefusalSummary::~RefusalSummary() {
    cancelTimer();
}

void RefusalSummary::refuse(int mark) {
    ExceptionHandler& errors = ExceptionHandler::instance();
    // The text has to be taken before removeFrom drops the messages it is made of.
    const String reason = reasonOf(errors, mark);
    errors.removeFrom(mark);
    // Each refusal adds one here and one to either a reason's count or otherReasons_, so the
    // counts in a line add up to pending_.
    ++pending_;
    bool known = false;
    for (auto& counted : reasons_) {
        if (counted.first != reason) continue;
        ++counted.second;
        known = true;
        break;
    }
    // With four reasons held, a fifth distinct one raises otherReasons_, while repeats of the
    // first four still find their own entry above.
    if (!known && reasons_.size() < kMaxReasons) {
        reasons_.emplace_back(reason, 1);
    } else if (!known) {
        ++otherReasons_;
    }
    const TimeValue now = Timer_Queue::currentTime();
    // written_ is tested first because lastLine_ holds no line's time before the first one. With a
    // line at 100 s and an interval of 10 s, a refusal at 110 s is written at once, one at 104 s
    // is left to a timer due in 6 s.
    if (!written_ || !(now < lastLine_ + interval_)) {
        writeLine();
        return;
    }
    if (armed_) return;
    const TimeValue due = lastLine_ + interval_;
    // armed_ is set on success alone, so when scheduling fails the refusal stays counted and the
    // next one tries again.
    if (BOA::scheduler()->scheduleTimer(this, nullptr, due - now, TimeValue::zero) == 0) armed_ = true;
}

void RefusalSummary::flush() {
    cancelTimer();
    if (pending_ > 0) writeLine();
}

int RefusalSummary::timeOut(const TimeValue&, const void*) {
    // The timer has fired and there is nothing left to cancel; with the mark cleared, a later
    // refusal can schedule a new one.
    armed_ = false;
    // A refusal that came after the interval but before this call may have written everything
    // already, and then no line is due.
    if (pending_ > 0) writeLine();
    return 0;
}

void RefusalSummary::writeLine() {
    std::string counts;
    for (const auto& counted : reasons_) {
        if (!counts.empty()) counts += kCountSeparator;
        counts += std::to_string(counted.second) + " for " + counted.first.chars();
    }
    if (otherReasons_ > 0) {
        if (!counts.empty()) counts += kCountSeparator;
        counts += std::to_string(otherReasons_) + " for other reasons";
    }
    ORB_log(kLogWarning, "%s: %s: %d (%s)\n", subject_.chars(), things_.chars(), pending_, counts.c_str());
    // The counts are cleared together, so the next line starts from zero and its reasons are
    // chosen afresh; the interval runs from this moment.
    reasons_.clear();
    otherReasons_ = 0;
    pending_ = 0;
    written_ = true;
    lastLine_ = Timer_Queue::currentTime();
}

void RefusalSummary::cancelTimer() {
    if (!armed_) return;
    armed_ = false;
    // The scheduler may be gone by the time a summary ends, hence the test; while it exists, it
    // must not keep a pointer to a destroyed handler.
    if (ORB_Scheduler* scheduler = ORB_Scheduler::current()) scheduler->cancelTimer(this);
}
