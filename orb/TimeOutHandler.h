// TimeOutHandler: an event handler that the ORB's scheduler (orb/ORB_Scheduler.h) calls at a
// fixed interval; derived classes give the action (onTimeOut). The heartbeat sender and
// receiver and the server report handler are built on it.
//
// The timer repeats: once started it fires every interval until stopped. An interval of less
// than one second (0 seconds, whatever the microseconds) never starts. Changing the interval
// of a running handler re-arms it, so the next action comes one new interval after the change.
//
// Used on the thread that runs the scheduler.
#pragma once

#include "orb/Event_Handler.h"
#include "orb/TimeValue.h"

class TimeOutHandler : public Event_Handler {
public:
    explicit TimeOutHandler(const TimeValue& interval);
    // Stops the timer (this class's stop, whatever a derived class makes of it).
    ~TimeOutHandler() override;

    // Calls onTimeOut (what it pushes is logged and removed, since no client asked for it)
    // and answers 0, which keeps the timer running.
    int timeOut(const TimeValue& now, const void* argument) override;

    // Arms the repeating timer on the ORB's scheduler when the interval is at least one
    // second and the timer is not armed; nothing when there is no scheduler or it refuses.
    virtual void start();
    // Disarms the timer (cancelled on the scheduler when one exists); not armed afterwards.
    virtual void stop();
    virtual TimeValue interval() const;
    // Stores the interval; a running timer is stopped and started again with it.
    virtual void setInterval(const TimeValue& interval);
    // The action done at each expiry.
    virtual void onTimeOut() = 0;

    // True while the timer is armed.
    bool scheduled() const { return scheduled_ != 0; }

private:
    TimeValue interval_;
    int scheduled_ = 0;
};
