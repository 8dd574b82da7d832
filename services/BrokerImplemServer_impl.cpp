// The serving side of "BrokerImplemServer" (see services/BrokerImplemServer_impl.h).
#include "services/BrokerImplemServer_impl.h"

#include "base/ErrorStack.h"
#include "base/ExceptionHandler.h"
#include "base/ZQHost.h"
#include "orb/BOA.h"
#include "orb/ClientConnection.h"
#include "orb/INET_Addr.h"
#include "orb/ImpDescriptor.h"
#include "orb/LocalImp.h"
#include "orb/ORB_Scheduler.h"
#include "orb/ORB_admin.h"
#include "orb/ORB_log.h"
#include "orb/PeerCredentials.h"
#include "orb/Principal.h"
#include "orb/ReplyContext.h"
#include "orb/ServerStatistics.h"
#include "orb/Timer_Queue.h"
#include "orb/tcp_ClientConnection.h"
#include "services/BrokerImplemServer_proxy.h"
#include "services/ORBClient_impl.h"
#include "services/ORBClient_proxy.h"

#include <new>

namespace {

// The states that binding answers: bound to its implementation, or without one.
constexpr int kStatePresent = 2;
constexpr int kStateMissing = 3;
// The idle time of an implementation that has not finished a request yet.
constexpr int32_t kNeverIdleSeconds = 10000;
// What the operations answer when they fail, as a failed remote call does.
constexpr int kRefused = -1;
constexpr int kNoPort = -1;

// The % marks are filled in order by the inserts of pushUnbound: the object's identifier, then the
// implementation's number and version. The texts below are printf formats for ORB_log.
const char* const kUnbound = "BrokerImplemServer %: no local implementation for %.%.";
const char* const kDisconnectRequested = "disconnect requested by process %d of user '%s' at host '%s'.\n";
const char* const kShutdownRequested = "shutdown requested by process %d of user '%s' at host '%s'.\n";
const char* const kMarked = "marked for shutdown.\n";
const char* const kPeerRefused = "%s refused to process %d of user '%s' at host '%s': %s.\n";
const char* const kPeerMismatch = "the peer's socket belongs to another user";
const char* const kPeerUnverifiable = "the peer's user cannot be verified on this connection";

const char kTcp[] = "tcp";

// The local implementation of id, or null (also without an ORB).
LocalImp* localImplementationOf(implemId_t id) {
    ORB_admin* admin = ORB_admin::existing();
    if (admin == nullptr) return nullptr;
    OBID key;
    key.implemId = id;
    return admin->localImplementationFor(key);
}

// Null when the current request carries no principal: findMe then answers a null handle, and
// checkPermission answers 0 before it looks at anything else.
const Principal* caller() {
    return BOA::currentContext()->principal();
}

// The TCP connection of the current request, or null (in process, or over UDP).
tcp_ClientConnection* requestConnection() {
    return dynamic_cast<tcp_ClientConnection*>(BOA::currentContext()->connection());
}

// Detaches the handlers whose sockets went bad, so that gone clients are not counted.
void checkHandles() {
    if (ORB_Scheduler* scheduler = BOA::scheduler()) scheduler->checkHandles();
}

// Null for a connection that has no client record yet, so the loops below test the record before
// they use it.
ORBClient recordOf(ClientConnection* connection) {
    return ORBClient::narrow(connection->client());
}

}  // namespace

// startTime_ is taken here, so upTime and busyness measure from the making of this object, not
// from its binding in state.
BrokerImplemServer_impl::BrokerImplemServer_impl(BrokerImplemServer_proxy* stub)
    : HeartBeatReceiver_impl(stub), stub_(stub), startTime_(Date::now(), 0) {}

BrokerImplemServer_impl::~BrokerImplemServer_impl() = default;

const std::type_info& BrokerImplemServer_impl::typeId() const {
    return typeid(BrokerImplemServer_impl);
}

void* BrokerImplemServer_impl::castTo(const std::type_info& type) {
    if (type == typeid(BrokerImplemServer_impl)) return this;
    return mergeCasts(BrokerImplemServer_interface::castTo(type), HeartBeatReceiver_impl::castTo(type));
}

// Until this has succeeded once, own and administered answer null, and the operations built on
// them answer their defaults. The object first serves the very implementation it is bound to;
// bindServedImplementation can later point it at another, while ownId_ stays.
int BrokerImplemServer_impl::state() {
    const implemId_t id = objectId().implemId;
    if (localImplementationOf(id) == nullptr) {
        pushUnbound(id);
        return kStateMissing;
    }
    ownId_ = id;
    hasOwn_ = true;
    bindServedImplementation(id);
    return kStatePresent;
}

// Without a local implementation for id, the earlier binding is kept and only the error is added.
void BrokerImplemServer_impl::bindServedImplementation(implemId_t id) {
    LocalImp* served = localImplementationOf(id);
    if (served == nullptr) {
        pushUnbound(id);
        return;
    }
    administeredId_ = id;
    hasAdministered_ = true;
    served->setAdministration(ORB_object(stub_));
}

ORB_Sequence<ORBClient> BrokerImplemServer_impl::clients() {
    checkHandles();
    ORB_Sequence<ORBClient> found;
    LocalImp* served = administered();
    if (served == nullptr) return found;
    for (int i = 0; i < served->clientCount(); ++i) {
        const ORBClient record = recordOf(served->client(i));
        // The index is one past the last element, so the record is appended: with two records
        // found, the third goes to index 2. Connections without a record leave no gap.
        if (!record.isNull()) *found.at(found.length, 1) = record;
    }
    return found;
}

String BrokerImplemServer_impl::name() {
    LocalImp* implementation = own();
    return implementation == nullptr ? String() : implementation->name();
}

implemId_t BrokerImplemServer_impl::implemId() {
    LocalImp* served = administered();
    return served == nullptr ? 0 : served->implemId();
}

// Answers -1 both when nothing is bound and when the implementation cannot tell its local address.
int BrokerImplemServer_impl::port() {
    LocalImp* served = administered();
    if (served == nullptr) return kNoPort;
    INET_Addr address;
    if (served->localAddress(address) != 0) return kNoPort;
    return address.port();
}

// The Date carries a duration in seconds, not a point in time: started at 1000 and asked at 1600,
// it answers 600.
Date BrokerImplemServer_impl::upTime() {
    if (administered() == nullptr) return Date();
    return Date(static_cast<int32_t>(Date::now() - startTime_.seconds()));
}

Date BrokerImplemServer_impl::idleTime() {
    LocalImp* served = administered();
    if (served == nullptr) return Date();
    // A zero end time means that no request has finished yet. Subtracting it would give the whole
    // clock value as idle time, so the fixed 10000 seconds are answered instead.
    if (served->lastRequestEnd() == TimeValue()) return Date(kNeverIdleSeconds);
    const TimeValue idle = Timer_Queue::currentTime() - served->lastRequestEnd();
    return Date(static_cast<int32_t>(idle.seconds()));
}

long BrokerImplemServer_impl::requests() {
    LocalImp* served = administered();
    return served == nullptr ? 0 : served->requestCount();
}

// Gathers the figures into a ServerStatistics and leaves the calculation to it. Only for TCP is
// the client list filled; the request count goes to the field of the protocol in use.
double BrokerImplemServer_impl::busyness() {
    checkHandles();
    LocalImp* served = administered();
    if (served == nullptr) return 0.0;
    ServerStatistics statistics(*served);
    statistics.startTime = static_cast<int>(startTime_.seconds());
    statistics.lastActivity = static_cast<int>(served->lastRequestEnd().seconds());
    if (statistics.protocol == kTcp) {
        for (int i = 0; i < served->clientCount(); ++i) {
            const ORBClient record = recordOf(served->client(i));
            if (record.isNull()) continue;
            *statistics.clients.at(statistics.clients.length, 1) =
                ORBProcessInfo(record->pid(), record->host(), record->owner());
        }
        statistics.tcpRequests = served->requestCount();
    } else {
        statistics.udpRequests = served->requestCount();
    }
    return statistics.busyness();
}

// The caller is recognised by the host and process number of its principal, not by its connection.
// A process with several recorded connections therefore gets the first one that matches.
ORBClient BrokerImplemServer_impl::findMe() {
    const Principal* principal = caller();
    if (principal == nullptr) return ORBClient();
    return findClient(principal->host(), static_cast<int>(principal->pid()));
}

ORBClient BrokerImplemServer_impl::findClient(const String& host, int pid) {
    checkHandles();
    LocalImp* served = administered();
    if (served == nullptr) return ORBClient();
    for (int i = 0; i < served->clientCount(); ++i) {
        const ORBClient record = recordOf(served->client(i));
        if (!record.isNull() && record->host() == host && record->pid() == pid) return record;
    }
    return ORBClient();
}

// A nil identifier means the caller's own connection. The callers' own connections may be closed
// without further right; for those of others, checkPermission decides.
int BrokerImplemServer_impl::disconnect(const OBID& client) {
    checkHandles();
    LocalImp* served = administered();
    if (served == nullptr) return kRefused;
    ORBClient record;
    ClientConnection* chosen = client.isNil() ? callersConnection(*served, record)
                                              : connectionOf(*served, client, record);
    if (chosen == nullptr) {
        // Only a named client that is not found is an error. With a nil identifier the failure
        // stays silent, because shutdown tries this first and then falls back on
        // closeOwnConnection.
        if (!client.isNil()) errors().add(ERROR, 122009) << client.asString() << objectId().asString();
        return kRefused;
    }
    const Principal* principal = caller();
    if (principal != nullptr) {
        ORB_log(kLogInfo, kDisconnectRequested, static_cast<int>(principal->pid()),
                ORB_logText(principal->user()).chars(), ORB_logText(principal->host()).chars());
        // sameCaller must come first: when it holds, checkPermission is not run and leaves no
        // errors behind for a request that is granted.
        if (!sameCaller(chosen) && checkPermission("disconnect") != 0) {
            logRaised();
            return kRefused;
        }
    }
    // Client records are made for TCP connections only.
    auto* connection = dynamic_cast<tcp_ClientConnection*>(chosen);
    if (connection == nullptr) return kRefused;
    connection->closeAfterReply();
    return 0;
}

String BrokerImplemServer_impl::getParameter(const String& name) {
    LocalImp* served = administered();
    return served == nullptr ? String() : served->getParameter(name);
}

// Reading a parameter needs no permission, changing one does. The result of setParameter is passed
// on as it is.
int BrokerImplemServer_impl::changeParameter(const String& name, const String& value) {
    LocalImp* served = administered();
    if (served == nullptr) return kRefused;
    if (checkPermission("changeParameter") != 0) return kRefused;
    return served->setParameter(name, value);
}

// The request is logged before the permission check, so refused requests show up in the log too.
// The caller's own connection is given up before the clients are counted, and the count decides
// between stopping now and only marking.
int BrokerImplemServer_impl::shutdown() {
    checkHandles();
    LocalImp* served = administered();
    if (served == nullptr) return kRefused;
    logShutdownRequest();
    if (checkPermission("shutdown") != 0) {
        logRaised();
        return kRefused;
    }
    // A connection whose first request this is has no client record for disconnect to find.
    if (disconnect(OBID::nil()) != 0) closeOwnConnection(*served);
    const int clientsLeft = served->clientCount();
    // With clients left, the answer is -1 although the shutdown is now pending. With two left,
    // say, the mark makes clientFor refuse new clients, and connectionGone stops the server when
    // the last connection goes.
    if (clientsLeft < 1) return stopServer();
    errors().add(MESSAGE, 122011);
    errors().add(ERROR, 122010) << name() << clientsLeft;
    logRaised();
    markForShutdown();
    return kRefused;
}

// Answers 0 when the operation may go on. A request with a principal must name the server's owner
// or the administrator as its user, and the connection must confirm that name; otherwise errors
// 122001 and 120016 are added.
int BrokerImplemServer_impl::checkPermission(const char* operation) {
    const Principal* principal = caller();
    if (principal == nullptr) return 0;
    LocalImp* implementation = own();
    if (implementation == nullptr) return kRefused;
    const String serverOwner = owner();
    const String& user = principal->user();
    const bool claimsTheRight =
        !user.isEmpty() && (user == serverOwner || user == ZQ_Host::administratorName());
    if (claimsTheRight) {
        // The claim counts only when the kernel confirms it for the request's connection.
        tcp_ClientConnection* connection = requestConnection();
        // A request that came in process or over UDP has no TCP connection to ask, so its claim
        // counts as unverifiable and is refused, even under the owner's name.
        const PeerCredentials::Verdict verdict =
            connection == nullptr ? PeerCredentials::kUnverifiable
                                  : connection->verifyPeerUser(user);
        if (verdict == PeerCredentials::kVerified) return 0;
        ORB_log(kLogFailure, kPeerRefused, operation, static_cast<int>(principal->pid()),
                ORB_logText(user).chars(), ORB_logText(principal->host()).chars(),
                verdict == PeerCredentials::kMismatch ? kPeerMismatch : kPeerUnverifiable);
    }
    // Reached both by users who claim no right and by those whose claim was not confirmed. The
    // errors are the same for both; only the log line above tells them apart.
    errors().add(ERROR, 122001) << serverOwner << ZQ_Host::administratorName() << operation
                                << implementation->name();
    errors().add(ERROR, 120016);
    return kRefused;
}

ORBClient BrokerImplemServer_impl::clientFor(ClientConnection* connection, const Principal& principal) {
    LocalImp* implementation = own();
    if (implementation == nullptr) return ORBClient();
    // Once marked, the server takes no new clients; otherwise the number of connections might
    // never fall to the point where connectionGone stops it.
    if (markedForShutdown_ != 0) {
        errors().add(ERROR, 122007) << implementation->name();
        return ORBClient();
    }
    const ORBClient record = ORBClient_impl::create(ownId_, handle(), connection, principal);
    if (record.isNull()) errors().add(ERROR, 122008) << implementation->name();
    return record;
}

// The record is marked deleted before connectionGone runs, since that call may stop the server.
int BrokerImplemServer_impl::clientGone(const ORBClient& client) {
    BOA::markDeleted(ORB_object(client.get()));
    return connectionGone();
}

int BrokerImplemServer_impl::connectionGone() {
    if (markedForShutdown_ == 0 || !hasAdministered_) return 0;
    // Quietly: the implementation may be on its way out with its connections. The closing
    // connection still counts.
    LocalImp* served = localImplementationOf(administeredId_);
    // A count of 1 is the closing connection itself. With three connections on a marked server,
    // the first two to close see 3 and 2 and do nothing; the third sees 1 and stops it.
    if (served != nullptr && served->clientCount() == 1) stopServer();
    return 0;
}

BrokerImplemServer_impl* BrokerImplemServer_impl::localImpl(BrokerImplemServer_proxy* stub) {
    if (stub == nullptr) return nullptr;
    return rtti_cast<BrokerImplemServer_impl>(stub->localObject());
}

// A null handle hashes like the nil identifier, so null handles share one hash value and none is
// dereferenced.
uint32_t BrokerImplemServer_impl::hash(const BrokerImplemServer& handle) {
    return handle.isNull() ? OBID::nil().hash() : handle.get()->id().hash();
}

// Stub and implementation refer to each other: the implementation gets the stub when made, the
// stub its local object afterwards. If the second allocation fails, the stub is deleted, so the
// caller gets a complete pair or null.
ORB_proxy* BrokerImplemServer_impl::factory(const OBID& id) {
    auto* stub = new (std::nothrow) BrokerImplemServer_proxy(id);
    if (stub == nullptr) return nullptr;
    auto* implementation = new (std::nothrow) BrokerImplemServer_impl(stub);
    if (implementation == nullptr) {
        delete stub;
        return nullptr;
    }
    stub->setLocalObject(implementation);
    return stub;
}

// The base class is installed first, and its failure leaves this class unregistered. A null
// factory selects the one above.
int BrokerImplemServer_impl::installServerSide(ORB_Factory factory) {
    if (HeartBeatReceiver_impl::installServerSide() != 0) return -1;
    return BOA::setClassImplementation("BrokerImplemServer", BrokerImplemServer_servedCount,
                                       BrokerImplemServer_servedMethods,
                                       factory != nullptr ? factory : &BrokerImplemServer_impl::factory);
}

// The implementation is looked up by identifier on each call instead of keeping a pointer, so one
// that has gone yields null and an error, not a dangling pointer.
LocalImp* BrokerImplemServer_impl::own() {
    if (!hasOwn_) {
        pushUnbound(objectId().implemId);
        return nullptr;
    }
    LocalImp* found = localImplementationOf(ownId_);
    if (found == nullptr) pushUnbound(ownId_);
    return found;
}

// Needs both bindings: bindServedImplementation alone is not enough while state has not succeeded.
LocalImp* BrokerImplemServer_impl::administered() {
    if (!hasOwn_ || !hasAdministered_) {
        pushUnbound(objectId().implemId);
        return nullptr;
    }
    LocalImp* found = localImplementationOf(administeredId_);
    if (found == nullptr) pushUnbound(administeredId_);
    return found;
}

void BrokerImplemServer_impl::pushUnbound(implemId_t id) {
    errors().add(ERROR, String(kUnbound)) << objectId().asString()
                                          << static_cast<unsigned short>(implementationNumber(id))
                                          << static_cast<unsigned short>(implementationVersion(id));
}

const OBID& BrokerImplemServer_impl::objectId() const {
    return stub_ != nullptr ? stub_->id() : OBID::nil();
}

BrokerImplemServer BrokerImplemServer_impl::handle() const {
    return BrokerImplemServer(stub_);
}

// record is set only when a connection is found; otherwise it keeps what the caller passed in.
ClientConnection* BrokerImplemServer_impl::connectionOf(LocalImp& served, const OBID& client,
                                                        ORBClient& record) {
    for (int i = 0; i < served.clientCount(); ++i) {
        ClientConnection* connection = served.client(i);
        const ORBClient found = recordOf(connection);
        if (!found.isNull() && found.get()->id() == client) {
            record = found;
            return connection;
        }
    }
    return nullptr;
}

ClientConnection* BrokerImplemServer_impl::callersConnection(LocalImp& served, ORBClient& record) {
    const ORBClient me = findMe();
    if (me.isNull()) return nullptr;
    return connectionOf(served, me.get()->id(), record);
}

bool BrokerImplemServer_impl::sameCaller(ClientConnection* chosen) {
    tcp_ClientConnection* own = requestConnection();
    if (own == nullptr) return false;
    if (static_cast<ClientConnection*>(own) == chosen) return true;
    auto* other = dynamic_cast<tcp_ClientConnection*>(chosen);
    if (other == nullptr) return false;
    uid_t requester = 0;
    uid_t holder = 0;
    // Both lookups must succeed before the users are compared; otherwise two failed ones would
    // match through their initial zeros.
    return own->peerUid(requester) == 0 && other->peerUid(holder) == 0 && requester == holder;
}

void BrokerImplemServer_impl::logShutdownRequest() {
    const Principal* principal = caller();
    if (principal == nullptr) return;
    ORB_log(kLogInfo, kShutdownRequested, static_cast<int>(principal->pid()),
            ORB_logText(principal->user()).chars(), ORB_logText(principal->host()).chars());
}

void BrokerImplemServer_impl::markForShutdown() {
    if (markedForShutdown_ != 0) return;
    markedForShutdown_ = 1;
    ORB_log(kLogInfo, kMarked);
}

// A request may arrive on a connection of another implementation than the one being shut down;
// that connection is left open.
void BrokerImplemServer_impl::closeOwnConnection(LocalImp& served) {
    tcp_ClientConnection* own = requestConnection();
    if (own != nullptr && own->implementation() == &served) own->closeAfterReply();
}

// On a TCP request the stop is handed to the connection, so that the reply to the caller still
// goes out. Without such a connection the shutdown is called directly.
int BrokerImplemServer_impl::stopServer() {
    if (tcp_ClientConnection* own = requestConnection()) {
        own->stopAfterReply();
    } else {
        BOA::shutdown();
    }
    return 0;
}
