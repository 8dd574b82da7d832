// ServerAdministration: the server side's administration seam over the administration objects.
#include "services/ServerAdministration.h"

#include "base/ExceptionHandler.h"
#include "orb/ORB_admin.h"
#include "services/BrokerImplemServer_impl.h"
#include "services/BrokerImplemServer_proxy.h"
#include "services/Broker_proxy.h"
#include "services/ORBClient_proxy.h"

namespace {

// The administration object of this process behind the handle, or null.
BrokerImplemServer_impl* localAdministration(const ORB_object& administration) {
    // The bare pointer passes no ownership. The methods below ask for it afresh on each call,
    // check it for null and do not keep it.
    const BrokerImplemServer handle = BrokerImplemServer::narrow(administration);
    return BrokerImplemServer_impl::localImpl(handle.get());
}

}  // namespace

bool ServerAdministration::markedForShutdown(const ORB_object& administration) {
    const BrokerImplemServer_impl* local = localAdministration(administration);
    // The mark is a number, and any nonzero value counts as set.
    return local != nullptr && local->markedForShutdown() != 0;
}

ORB_object ServerAdministration::clientFor(const ORB_object& administration,
                                           ClientConnection* connection, const Principal& principal) {
    BrokerImplemServer_impl* local = localAdministration(administration);
    // Without a local implementation the base class decides the answer, so the caller gets its
    // result and its messages rather than a plain null made here.
    if (local == nullptr) return ServerAdminSeam::clientFor(administration, connection, principal);
    const ORBClient record = local->clientFor(connection, principal);
    // The general handle is made from the stub's pointer while the typed handle still exists.
    return ORB_object(record.get());
}

void ServerAdministration::clientGone(const ORB_object& administration, const ORB_object& client) {
    BrokerImplemServer_impl* local = localAdministration(administration);
    // Nothing is reported when the administration is not local: clientFor took no record from an
    // implementation here, so there is none to give up.
    if (local != nullptr) local->clientGone(ORBClient::narrow(client));
}

void ServerAdministration::connectionGone(const ORB_object& administration) {
    BrokerImplemServer_impl* local = localAdministration(administration);
    if (local != nullptr) local->connectionGone();
}

long ServerAdministration::upTime(const ORB_object& administration) {
    const BrokerImplemServer handle = BrokerImplemServer::narrow(administration);
    // Unlike the methods above, this goes through the handle and not the local implementation, so
    // it also asks an administration object served elsewhere. A null handle answers 0 seconds.
    return handle.isNull() ? 0 : handle->upTime().seconds();
}

ORBProcessInfo ServerAdministration::clientInfo(const ORB_object& client) {
    const ORBClient record = ORBClient::narrow(client);
    if (record.isNull()) return ORBProcessInfo();
    return ORBProcessInfo(record->pid(), record->host(), record->owner());
}

int ServerAdministration::reportServerStats(const ServerStatistics& statistics) {
    ORB_admin* admin = ORB_admin::existing();
    if (admin == nullptr) return -1;
    const Broker broker = Broker::narrow(admin->broker());
    if (broker.isNull()) return -1;
    // The call's outcome is read from the error stack, so only messages added by this call may
    // count. With 2 messages before and 3 after, the answer is -1; with 2 before and 2 after it is
    // 0, although the stack is not empty.
    const int before = ExceptionHandler::instance().count();
    broker->reportServerStats(statistics);
    return ExceptionHandler::instance().count() > before ? -1 : 0;
}

ServerAdministration& ServerAdministration::instance() {
    static ServerAdministration seam;
    return seam;
}
