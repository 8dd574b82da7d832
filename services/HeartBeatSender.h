// HeartBeatSender: tells a receiving process (a HeartBeatReceiver) that this process is still
// alive. Started, it asks the receiver once for the beat interval and the number of beats it
// may miss, then sends its identifier once per interval from the ORB's scheduler. The
// receiving side keeps one sender per known sender as its record of that sender: the time of
// the last beat and the count of checks in a row that found the beat overdue.
//
// The beats run on the thread that runs the scheduler. A sender attaches to a local
// implementation with BOA::setHeartBeatSender, whose linger value then becomes its interval.
// A failed beat leaves the timer running: the next beat goes one interval later.
#pragma once

#include "base/Date.h"
#include "orb/OBID.h"
#include "orb/TimeOutHandler.h"
#include "services/HeartBeatReceiver.h"

class HeartBeatSender : public TimeOutHandler {
public:
    // Not scheduled, interval 0; the receiver may be null.
    explicit HeartBeatSender(const HeartBeatReceiver& receiver);
    ~HeartBeatSender() override;

    // Asks the receiver for its maximum of missed beats and its interval; both above 0 arm
    // the timer with the interval and log that the heartbeat started. A receiver that answers
    // otherwise (also one that cannot be reached) starts nothing and logs nothing. A running
    // sender is re-armed with the new interval. Without a receiver: logged, nothing armed.
    void start() override;
    // Disarms a running sender and logs that the heartbeat stopped; nothing otherwise.
    void stop() override;
    // Re-arms a running timer with the interval without going through start and stop above,
    // so re-arming neither asks the receiver nor logs.
    void setInterval(const TimeValue& interval) override;
    // One beat: handleBeat on the receiver with senderId. A beat answered -1 is logged with
    // the messages it pushed, which are then removed (the messages below them stay), and
    // beatFailed is called. Without a receiver: logged, nothing sent.
    void onTimeOut() override;

    // The receiving side: a beat arrived now.
    void beatReceived();
    // The receiving side: one more overdue check. -1 when the sender is to be given up (no
    // receiver, or more missed beats than the receiver's maximum), else 0.
    int missedBeat();
    void resetMissedBeats();

    // The sender's own identifier, the one the beats carry.
    virtual const OBID& senderId() const = 0;
    // The receiving side gave the sender up. Nothing here.
    virtual void senderLost();
    // A beat failed (its messages are already logged and removed). Nothing here.
    virtual void beatFailed();

    const HeartBeatReceiver& receiver() const { return receiver_; }
    // When the last beat arrived; 0 when none did yet.
    const Date& lastBeat() const { return lastBeat_; }
    int missedBeats() const { return missedBeats_; }

private:
    // The class-name part of the receiver's identifier, empty without a receiver.
    const char* receiverName() const;
    const char* senderName() const;

    HeartBeatReceiver receiver_;
    Date lastBeat_;
    int missedBeats_ = 0;
};
