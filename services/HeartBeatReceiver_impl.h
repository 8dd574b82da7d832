// HeartBeatReceiver_impl: the serving side of the "HeartBeatReceiver" service, the middle level
// of the server implementations (the server administration derives from it). It keeps the
// senders it watches (services/HeartBeatSender.h: the receiving side's record of each sender),
// stamps a sender's last beat when its beat arrives and, while checking runs, looks at every
// sender once per beat interval: a sender whose last beat is older than one interval has
// missed a beat, and one that has missed more than the limit in a row is given up
// (HeartBeatSender::senderLost).
//
// The interval and the limit come from ZQ_heartbeat_interval and ZQ_max_missed_heartbeats,
// read under the tool name on first use and fixed from then on. The receiver never creates or
// deletes a sender: their owners register and remove them. It runs on the thread of the ORB's
// scheduler, where beats and checks never overlap.
#pragma once

#include "base/Date.h"
#include "base/Dictionary.h"
#include "base/String.h"
#include "orb/OBID.h"
#include "orb/TimeOutHandler.h"
#include "services/HeartBeatReceiver_interface.h"
#include "services/ORBProcess_impl.h"

class HeartBeatReceiver_proxy;
class HeartBeatSender;

class HeartBeatReceiver_impl : public ORBProcess_impl,
                               public TimeOutHandler,
                               public virtual HeartBeatReceiver_interface {
public:
    // The implementation of stub (not owned; it owns this object once attached). Not
    // checking, no senders, interval 60 seconds and limit 5 until the configuration is read.
    explicit HeartBeatReceiver_impl(HeartBeatReceiver_proxy* stub);
    // Stops checking; the senders stay.
    ~HeartBeatReceiver_impl() override;

    const std::type_info& typeId() const override;
    // This for HeartBeatReceiver_impl, else the merged answers of the interface and of
    // ORBProcess_impl.
    void* castTo(const std::type_info& type) override;

    // The beat interval (a date whose seconds are the interval): ZQ_heartbeat_interval under
    // the tool name, looked up on the first call only; 60 when no variable is set.
    Date beatInterval() override;
    // The limit of missed beats: ZQ_max_missed_heartbeats the same way; 5 when none is set.
    int maxMissedBeats() override;
    // Stamps the registered sender's last beat with the current time: 0. -1 and ERROR 122013
    // (the sender's and this receiver's identifiers) when no sender of that identifier is
    // registered.
    int handleBeat(const OBID& senderId) override;

    // Checks the senders once per interval and logs that checking started, when both the
    // interval and the limit are above 0 and the ORB's scheduler armed the timer; otherwise
    // nothing happens.
    void startChecking();
    // Stops a running check and logs it; nothing when none runs.
    void stopChecking();

    // Watches sender (not null, not owned): 0, or -1 when a sender of its identifier is registered
    // already (nothing changes then).
    int addSender(HeartBeatSender* sender);
    // Stops watching sender (not null), which stays alive: 0, or -1 when none of its identifier is
    // registered.
    int removeSender(HeartBeatSender* sender);

    // The check at the time now: nothing when the limit is below 0. Otherwise every sender
    // whose last beat lies strictly before now minus the interval misses one more beat, and
    // every other one starts counting again (a sender that never beat is never missing).
    // The senders given up are told so after the whole scan, in the order of the scan, so a
    // sender may remove itself when told.
    void checkSenders(const Date& now);
    // The check at the current time; what the timer runs.
    void checkSenders();
    void onTimeOut() override;

    // The tool name under which the configuration is read (empty: the plain variables only);
    // it counts for the values not read yet.
    void setToolName(const String& toolName) { toolName_ = toolName; }
    const String& toolName() const { return toolName_; }

    // The implementation attached to stub, when it is a HeartBeatReceiver_impl; else null
    // (also for a null stub).
    static HeartBeatReceiver_impl* localImpl(HeartBeatReceiver_proxy* stub);
    // Serves "HeartBeatReceiver" here, after the server side of ORBProcess: its served table
    // without a factory, since receivers are served only as part of a derived implementation.
    // 0, or -1 when either class is not registered.
    static int installServerSide();

private:
    // The class name of this receiver's identifier, as the log lines show it.
    const char* receiverName() const;
    const OBID& receiverId() const;

    String toolName_;
    Dictionary<OBID, HeartBeatSender> senders_;
    Date interval_;
    int intervalRead_ = 0;
    int maxMissed_;
    int maxMissedRead_ = 0;
};
