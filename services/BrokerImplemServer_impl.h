// BrokerImplemServer_impl: the serving side of the "BrokerImplemServer" service, the
// administration object of one local implementation of this process, and the top of the server
// implementations (it is a heartbeat receiver and a process object as well).
//
// Through it other processes ask for the clients of the administered implementation, its name,
// implementation id, port, up time, idle time, request count and busyness, find and disconnect
// a client, read and change an ORB parameter by name and shut the server down. The TCP client
// connections register and unregister their clients through it (the server side reaches it
// through ServerAdministration, services/ServerAdministration.h).
//
// The object is bound on its first use (state): its own implementation is the local
// implementation of its identifier's implemId, and by default it administers that one. An
// object without its own implementation stays in state 3, and every later operation pushes the
// same message again and answers what a failed remote call answers. The implementations are
// looked up by id on every use, so an implementation deactivated meanwhile is found missing
// rather than read after it is gone.
//
// Shutdown, parameter changes and disconnecting another user's client are allowed to requests
// without a principal (this process itself) and to principals that claim the owner of this
// process or the administrator and whose claim the kernel confirms for the request's TCP
// connection (orb/PeerCredentials.h). The stub owns the implementation (setLocalObject).
// Single-threaded, on the thread of the ORB's scheduler.
#pragma once

#include "base/String.h"
#include "orb/ClassRegistry.h"
#include "orb/TimeValue.h"
#include "services/BrokerImplemServer.h"
#include "services/BrokerImplemServer_interface.h"
#include "services/HeartBeatReceiver_impl.h"

class BrokerImplemServer_proxy;
class ClientConnection;
class LocalImp;
class Principal;

class BrokerImplemServer_impl : public HeartBeatReceiver_impl,
                                public virtual BrokerImplemServer_interface {
public:
    // The implementation of stub (not owned; it owns this object once attached): started
    // now, bound to nothing, not marked for shutdown.
    explicit BrokerImplemServer_impl(BrokerImplemServer_proxy* stub);
    ~BrokerImplemServer_impl() override;

    const std::type_info& typeId() const override;
    // This for BrokerImplemServer_impl, else the merged answers of the interface and of
    // HeartBeatReceiver_impl.
    void* castTo(const std::type_info& type) override;

    // Binds the object to the local implementation of its identifier's implemId and
    // administers that one: 2. Without one, ERROR "BrokerImplemServer %: no local
    // implementation for %.%." (identifier text, number, version) and 3.
    int state() override;

    // The client records of the administered implementation's connections, in connection
    // order (connections without a record are left out).
    ORB_Sequence<ORBClient> clients() override;
    // The own implementation's name.
    String name() override;
    // The administered implementation's id (0 when unbound).
    implemId_t implemId() override;
    // Its listener's port, -1 when the address cannot be read.
    int port() override;
    // Seconds since this object was made.
    Date upTime() override;
    // Seconds since the administered implementation finished its last request; 10000 before
    // the first one.
    Date idleTime() override;
    // Its request count.
    long requests() override;
    // Its busyness (ServerStatistics::busyness): 1.0 before the first request and within a
    // second of the last one, else 1 / seconds since then.
    double busyness() override;
    // The record of the calling process (the request's principal), null without a principal
    // or when the caller is no client.
    ORBClient findMe() override;
    // The first record of the process pid at host, or null.
    ORBClient findClient(const String& host, int pid) override;
    // Closes the connection of the client (nil: the caller's own) after the current reply: 0.
    // -1 when the caller is no client (nothing pushed), when no connection has that record
    // (ERROR 122009) or when the caller may not disconnect another user's client.
    int disconnect(const OBID& client) override;
    // The administered implementation's parameter (ERROR 120066 and "" for an unknown name).
    String getParameter(const String& name) override;
    // Changes the parameter when the caller may: 0, or -1.
    int changeParameter(const String& name, const String& value) override;
    // Stops the server when it has no client: 0 (stopServer). Otherwise the caller's own
    // connection is closed after the reply (also one without a client record yet, when the
    // shutdown is its first request), the server is marked and stops when its last
    // connection closes: MESSAGE 122011, ERROR 122010, -1. -1 as well when the caller may not.
    int shutdown() override;

    // Whether the caller of the current request may perform operation: 0, or -1 after ERROR
    // 122001 and ERROR 120016 (a refused peer check is also logged at level 8).
    int checkPermission(const char* operation);
    // Administers the local implementation of id and gives it this object as its
    // administration object.
    void bindServedImplementation(implemId_t id);

    // The record of a TCP client connection's first authenticated client: null after ERROR
    // 122007 while marked for shutdown, or ERROR 122008 when no record can be made.
    ORBClient clientFor(ClientConnection* connection, const Principal& principal);
    // A record's client has gone: its object is marked deleted, then as connectionGone. 0.
    int clientGone(const ORBClient& client);
    // A TCP connection of the administered implementation closes (it still counts): a
    // server marked for shutdown stops when this was its last connection. 0.
    int connectionGone();

    // 1 once a shutdown was postponed (never reset), else 0.
    int markedForShutdown() const { return markedForShutdown_; }

    // The implementation attached to stub when it is a BrokerImplemServer_impl; else null
    // (also for a null stub).
    static BrokerImplemServer_impl* localImpl(BrokerImplemServer_proxy* stub);
    // The hash of a handle: its object's identifier's (the nil identifier's for null).
    static uint32_t hash(const BrokerImplemServer& handle);
    // A new stub for id with a new implementation attached (state 1); null when an
    // allocation fails.
    static ORB_proxy* factory(const OBID& id);
    // Serves "BrokerImplemServer" here, after the server side of HeartBeatReceiver: its served
    // table and factory (null: factory above). 0, or -1 when a class is not registered. A
    // server that keeps client records also installs ORBClient_impl.
    static int installServerSide(ORB_Factory factory = nullptr);

protected:
    // Stops the server once the current request's reply has gone: the request's TCP
    // connection closes after its reply and its end stops the event loop (a reply the socket
    // does not take waits at most the implementation's linger); without one (in process, by
    // datagram, or when a connection's end stops it) the loop ends after this pass. 0.
    int stopServer();

private:
    // The own / administered implementation now, or null after the unbound message.
    LocalImp* own();
    LocalImp* administered();
    // Pushes the unbound message for the implementation id.
    void pushUnbound(implemId_t id);
    const OBID& objectId() const;
    // A BrokerImplemServer handle on the stub.
    BrokerImplemServer handle() const;

    // The first connection whose record is client (nil: the caller's), or null; record
    // receives the record.
    ClientConnection* connectionOf(LocalImp& served, const OBID& client, ORBClient& record);
    ClientConnection* callersConnection(LocalImp& served, ORBClient& record);
    // Whether chosen is the current request's own connection, or its peer is the same user as
    // the current request's.
    bool sameCaller(ClientConnection* chosen);

    void logShutdownRequest();
    void markForShutdown();
    // Closes the current request's own TCP connection after the reply, when it is a
    // connection of served.
    void closeOwnConnection(LocalImp& served);

    BrokerImplemServer_proxy* stub_;
    TimeValue startTime_;
    implemId_t ownId_ = 0;
    bool hasOwn_ = false;
    implemId_t administeredId_ = 0;
    bool hasAdministered_ = false;
    int markedForShutdown_ = 0;
};
