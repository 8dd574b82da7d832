// The heartbeat sender over the ORB's scheduler (see services/HeartBeatSender.h).
#include "services/HeartBeatSender.h"

#include "base/ExceptionHandler.h"
#include "orb/MessageDrain.h"
#include "orb/ORB_log.h"
#include "orb/TimeValue.h"
#include "services/HeartBeatReceiver_proxy.h"

namespace {

const char* const kNoReceiver = "no heartbeat receiver for sender %s\n";
const char* const kSendingStarted = "%s started heartbeat to %s: interval %d seconds\n";
const char* const kBeatFailed = "sender %s failed to send heartbeat to receiver %s:\n";
const char* const kSendingStopped = "%s stopped heartbeat to %s\n";

}  // namespace

HeartBeatSender::HeartBeatSender(const HeartBeatReceiver& receiver)
    : TimeOutHandler(TimeValue(0, 0)), receiver_(receiver) {}

HeartBeatSender::~HeartBeatSender() = default;

void HeartBeatSender::start() {
    if (receiver_.isNull()) {
        ORB_log(kLogWarningHigh, kNoReceiver, senderName());
        return;
    }
    // The receiver is asked on every start, so a restart picks up its current values.
    const int maximum = receiver_->maxMissedBeats();
    const Date interval = receiver_->beatInterval();
    if (maximum <= 0 || interval.seconds() <= 0) return;
    // On a running sender this already re-arms the timer through the override below.
    setInterval(TimeValue(interval.seconds(), 0));
    // The qualified call reaches the base timer; a plain start() would call this method again
    // without end.
    TimeOutHandler::start();
    // Without a scheduler nothing was armed, and nothing started.
    if (!scheduled()) return;
    ORB_log(kLogInfo, kSendingStarted, senderName(), receiverName(), static_cast<int>(interval.seconds()));
}

void HeartBeatSender::stop() {
    if (!scheduled()) return;
    TimeOutHandler::stop();
    ORB_log(kLogInfo, kSendingStopped, senderName(), receiverName());
}

void HeartBeatSender::setInterval(const TimeValue& interval) {
    // The state has to be noted before the stop, which clears it. An idle sender thus gets the new
    // interval without being armed.
    const bool running = scheduled();
    TimeOutHandler::stop();
    TimeOutHandler::setInterval(interval);
    if (running) TimeOutHandler::start();
}

void HeartBeatSender::onTimeOut() {
    if (receiver_.isNull()) {
        ORB_log(kLogWarningHigh, kNoReceiver, senderName());
        return;
    }
    // The beat runs inside the event loop, where the stack may hold messages of others:
    // only what the beat pushed is logged and removed.
    const int mark = ExceptionHandler::instance().count();
    // Only -1 counts as a failure; any other answer ends the beat here.
    if (receiver_->handleBeat(senderId()) != -1) return;
    ORB_log(kLogWarningHigh, kBeatFailed, senderName(), receiverName());
    // The messages go out right after the line that introduces them, and are dropped before
    // beatFailed so that the hook finds the stack as it was before the beat.
    MessageDrain::logAndDropFrom(mark);
    beatFailed();
}

void HeartBeatSender::beatReceived() {
    lastBeat_ = Date::now();
}

int HeartBeatSender::missedBeat() {
    ++missedBeats_;
    if (receiver_.isNull()) return -1;
    // The count is raised before the comparison: with a maximum of 5 the fifth miss compares 5 < 5
    // and answers 0, the sixth compares 5 < 6 and answers -1.
    return receiver_->maxMissedBeats() < missedBeats_ ? -1 : 0;
}

void HeartBeatSender::resetMissedBeats() {
    // One check that finds the beat on time clears the whole count, so only misses in a row add
    // up.
    missedBeats_ = 0;
}

// An override may remove this sender from its receiver, which calls the hook only after its scan.
void HeartBeatSender::senderLost() {}

void HeartBeatSender::beatFailed() {}

const char* HeartBeatSender::receiverName() const {
    const OBID& id = receiver_.isNull() ? OBID::nil() : receiver_.get()->id();
    return id.className.chars();
}

const char* HeartBeatSender::senderName() const {
    return senderId().className.chars();
}
