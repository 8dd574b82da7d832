// The serving side of "HeartBeatReceiver" (see services/HeartBeatReceiver_impl.h).
#include "services/HeartBeatReceiver_impl.h"

#include "base/ExceptionHandler.h"
#include "base/KeyNames.h"
#include "base/QZList.h"
#include "base/ZQEnvironment.h"
#include "base/ZQVar.h"
#include "orb/BOA.h"
#include "orb/ORB_log.h"
#include "orb/TimeValue.h"
#include "services/HeartBeatReceiver_proxy.h"
#include "services/HeartBeatSender.h"

namespace {

// The values in force until the configuration is read (the configuration's own defaults
// are the same).
constexpr int kDefaultIntervalSeconds = 60;
constexpr int kDefaultMaxMissed = 5;
// A receiver usually watches one or two senders.
constexpr unsigned kSenderSlots = 2;

const char* const kCheckingStarted = "%s started heartbeat checking: interval %d seconds, max %d missed\n";
const char* const kCheckingStopped = "%s stopped heartbeat checking\n";

uint32_t hashOf(const OBID& id) {
    return id.hash();
}

// The configured value of key under tool into value, once: read becomes 1 whether or not a
// variable was found.
void readOnce(const char* key, const String& tool, int& read, int& value) {
    // The flag is set before the look-up, so a missing variable is not searched for again and
    // value keeps the default the caller passed in.
    if (read != 0) return;
    read = 1;
    if (const ZQVar* variable = ZQUBEnvironment::instance()->getVar(key, tool)) value = variable->intValue();
}

}  // namespace

HeartBeatReceiver_impl::HeartBeatReceiver_impl(HeartBeatReceiver_proxy* stub)
    : ORBProcess_impl(stub),
      TimeOutHandler(TimeValue(0, 0)),
      senders_(&hashOf, kSenderSlots),
      interval_(kDefaultIntervalSeconds),
      maxMissed_(kDefaultMaxMissed) {}

HeartBeatReceiver_impl::~HeartBeatReceiver_impl() = default;

const std::type_info& HeartBeatReceiver_impl::typeId() const {
    return typeid(HeartBeatReceiver_impl);
}

void* HeartBeatReceiver_impl::castTo(const std::type_info& type) {
    if (type == typeid(HeartBeatReceiver_impl)) return this;
    return mergeCasts(HeartBeatReceiver_interface::castTo(type), ORBProcess_impl::castTo(type));
}

Date HeartBeatReceiver_impl::beatInterval() {
    // readOnce writes an int, so the seconds go through a local. On later calls it leaves them
    // alone and the same number is stored back.
    int seconds = interval_.seconds();
    readOnce(ZQKey::heartbeat_interval, toolName_, intervalRead_, seconds);
    interval_ = seconds;
    return interval_;
}

int HeartBeatReceiver_impl::maxMissedBeats() {
    readOnce(ZQKey::max_missed_heartbeats, toolName_, maxMissedRead_, maxMissed_);
    return maxMissed_;
}

int HeartBeatReceiver_impl::handleBeat(const OBID& senderId) {
    HeartBeatSender* sender = senders_.lookup(senderId);
    if (sender == nullptr) {
        ExceptionHandler::instance().add(ERROR, 122013) << senderId.asString() << receiverId().asString();
        return -1;
    }
    // Only the time is stamped here. The count of missed beats stays until the next checkSenders
    // finds this beat recent enough and resets it.
    sender->beatReceived();
    return 0;
}

void HeartBeatReceiver_impl::startChecking() {
    // Both values are read before either is tested, so this call fixes both even when checking
    // does not start. A tool name set afterwards no longer affects them.
    const int maximum = maxMissedBeats();
    const int seconds = beatInterval().seconds();
    if (maximum <= 0 || seconds <= 0) return;
    // The timer was constructed with interval 0, so the real interval has to be in place before
    // start arms it.
    setInterval(TimeValue(seconds, 0));
    start();
    // Without a scheduler nothing was armed, and nothing started.
    if (!scheduled()) return;
    ORB_log(kLogInfo, kCheckingStarted, receiverName(), seconds, maximum);
}

void HeartBeatReceiver_impl::stopChecking() {
    // This guard keeps the log line paired with a check that really ran, so a repeated stop is
    // silent.
    if (!scheduled()) return;
    stop();
    ORB_log(kLogInfo, kCheckingStopped, receiverName());
}

int HeartBeatReceiver_impl::addSender(HeartBeatSender* sender) {
    const OBID& id = sender->senderId();
    // The look-up comes first so that a second record with the same identifier cannot disturb the
    // one already registered and its count.
    if (senders_.lookup(id) != nullptr) return -1;
    senders_.insert(id, sender);
    return 0;
}

int HeartBeatReceiver_impl::removeSender(HeartBeatSender* sender) {
    // The entry is found by identifier, not by pointer: another object with the same senderId
    // would take out the registered one.
    return senders_.removeKey(sender->senderId(), kDeleteEntriesMode) == 1 ? 0 : -1;
}

void HeartBeatReceiver_impl::checkSenders(const Date& now) {
    // A limit of 0 passes here although startChecking refuses it, so a direct call still scans
    // with it.
    if (maxMissedBeats() < 0) return;
    // With now at 1000 and an interval of 60 the threshold is 940: a last beat at 940 is still on
    // time, one at 939 is overdue.
    const int32_t threshold = now.seconds() - beatInterval().seconds();
    QZList<HeartBeatSender> lost;
    DictIter<OBID, HeartBeatSender> walk(senders_);
    for (Assoc<OBID, HeartBeatSender>* entry = walk.first(); entry != nullptr; entry = walk.next()) {
        HeartBeatSender* sender = entry->value;
        const int32_t last = sender->lastBeat().seconds();
        // A last beat of 0 means none has arrived yet. Without the first test such a sender would
        // look overdue since time zero.
        if (last > 0 && last < threshold) {
            // missedBeat both counts and judges, so it must run exactly once per sender and scan.
            // It keeps answering -1 while the sender stays overdue, so a sender left registered is
            // told again at each check. The list holds plain pointers: a hook must not destroy
            // another sender still waiting in it.
            if (sender->missedBeat() == -1) lost.append(sender);
        } else {
            sender->resetMissedBeats();
        }
    }
    // Told only now: a sender's hook may take it out of the table.
    for (int i = 0; i < lost.count(); ++i) lost[i]->senderLost();
}

void HeartBeatReceiver_impl::checkSenders() {
    checkSenders(Date(Date::now()));
}

void HeartBeatReceiver_impl::onTimeOut() {
    checkSenders();
}

HeartBeatReceiver_impl* HeartBeatReceiver_impl::localImpl(HeartBeatReceiver_proxy* stub) {
    if (stub == nullptr) return nullptr;
    return rtti_cast<HeartBeatReceiver_impl>(stub->localObject());
}

int HeartBeatReceiver_impl::installServerSide() {
    // The base class is installed first, and its failure ends the installation before this class's
    // table is set.
    if (ORBProcess_impl::install() != 0) return -1;
    return BOA::setClassImplementation("HeartBeatReceiver", HeartBeatReceiver_servedCount,
                                       HeartBeatReceiver_servedMethods, nullptr);
}

const OBID& HeartBeatReceiver_impl::receiverId() const {
    // Falling back to the nil identifier lets the messages and log lines be built without a stub.
    return stub() != nullptr ? stub()->id() : OBID::nil();
}

const char* HeartBeatReceiver_impl::receiverName() const {
    return receiverId().className.chars();
}
