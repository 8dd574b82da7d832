// The local implementation: fixed host and protocol, request counting, the heartbeat sender's
// interval and the hand-over of subscriptions and stale marks to the server side.
#include "orb/LocalImp.h"

#include "base/ExceptionHandler.h"
#include "orb/TimeOutHandler.h"
#include "orb/Timer_Queue.h"

namespace {

// Serves the parts of a local implementation that do not depend on its listener: a fixed host and
// protocol, request times and the heartbeat interval. Subscriptions and stale marks pass through
// this one pointer, shared by every local implementation in the process, so the server side must
// be installed before they have any effect. It is not owned and must outlive its installation.
LocalImpServerSide* installedServerSide = nullptr;

const String& localHostName() {
    static const String name(kLocalHostName);
    return name;
}

}  // namespace

LocalImp::LocalImp(const ImpDescriptor& descriptor) : Implementation(descriptor) {}

LocalImp::~LocalImp() = default;

const String& LocalImp::host() {
    return localHostName();
}

int LocalImp::setHost(const String&) {
    ExceptionHandler::instance().add(ERROR, 120022);
    return -1;
}

int LocalImp::setProtocol(const String&) {
    ExceptionHandler::instance().add(ERROR, 120022);
    return -1;
}

void LocalImp::subscribe(ORB_proxy* proxy) {
    if (installedServerSide == nullptr) return;
    ClientConnection* client = installedServerSide->currentClient();
    if (client == nullptr) return;
    // Reached only while a client is being served; a subscription made outside a reply context is
    // dropped without an error.
    installedServerSide->subscribe(client, proxy);
}

void LocalImp::setLinger(long seconds) {
    // Only a sender already attached follows the new value; attaching one later leaves its
    // interval as it is.
    if (heartBeatSender_ != nullptr) heartBeatSender_->setInterval(TimeValue(seconds, 0));
    Implementation::setLinger(seconds);
}

void LocalImp::invalidateClients() {
    if (installedServerSide == nullptr) return;
    // The count is taken once, so marking a client must not add or remove connections.
    const int count = clientCount();
    for (int i = 0; i < count; ++i) installedServerSide->markAllStale(client(i));
}

void LocalImp::countRequest() {
    ++requestCount_;
    lastRequestStart_ = Timer_Queue::currentTime();
}

void LocalImp::requestDone() {
    lastRequestEnd_ = Timer_Queue::currentTime();
}

void LocalImp::setHeartBeatSender(TimeOutHandler* sender) {
    if (heartBeatSender_ != nullptr) heartBeatSender_->stop();
    heartBeatSender_ = sender;
}

TimeValue LocalImp::heartBeatInterval() const {
    return heartBeatSender_ == nullptr ? TimeValue() : heartBeatSender_->interval();
}

LocalImpServerSide* LocalImp::setServerSide(LocalImpServerSide* side) {
    LocalImpServerSide* previous = installedServerSide;
    installedServerSide = side;
    return previous;
}

LocalImpServerSide* LocalImp::serverSide() {
    return installedServerSide;
}
