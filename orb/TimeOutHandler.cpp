// The repeating time-out handler over the ORB's scheduler.
#include "orb/TimeOutHandler.h"

#include "orb/MessageDrain.h"
#include "orb/ORB_Scheduler.h"

TimeOutHandler::TimeOutHandler(const TimeValue& interval) : interval_(interval) {}

TimeOutHandler::~TimeOutHandler() {
    TimeOutHandler::stop();
}

int TimeOutHandler::timeOut(const TimeValue&, const void*) {
    // A timer serves no client: what its action pushes is logged and removed.
    MessageDrain drain;
    onTimeOut();
    return 0;
}

void TimeOutHandler::start() {
    if (interval_.seconds() <= 0 || scheduled_ != 0) return;
    ORB_Scheduler* scheduler = ORB_Scheduler::current();
    if (scheduler == nullptr) return;
    if (scheduler->scheduleTimer(this, nullptr, interval_, interval_) == 0) scheduled_ = 1;
}

void TimeOutHandler::stop() {
    if (scheduled_ == 0) return;
    // Without a scheduler (the ORB has closed and taken it away) no timer is left to cancel.
    if (ORB_Scheduler* scheduler = ORB_Scheduler::current()) scheduler->cancelTimer(this);
    scheduled_ = 0;
}

TimeValue TimeOutHandler::interval() const {
    return interval_;
}

void TimeOutHandler::setInterval(const TimeValue& interval) {
    interval_ = interval;
    if (scheduled_ == 0) return;
    stop();
    start();
}
