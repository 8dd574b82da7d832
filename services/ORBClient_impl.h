// ORBClient_impl: the serving side of the "ORBClient" service: the record a server keeps of
// one client process attached to it (its host, process id and user, the server object it is
// attached to, the client connection it came through and the command line it registered).
// Through it the broker and administrators see the server's clients.
//
// The server administration makes one record per TCP client connection with create; the
// stub owns the record (ORBClient_proxy::setLocalObject). Single-threaded, like the rest of
// the server side.
#pragma once

#include "base/String.h"
#include "orb/ClassRegistry.h"
#include "services/BrokerImplemServer.h"
#include "services/ORBClient.h"
#include "services/ORBClient_interface.h"
#include "services/ORBProcess_impl.h"

class ClientConnection;
class ORBClient_proxy;
class Principal;

class ORBClient_impl : public ORBProcess_impl, public virtual ORBClient_interface {
public:
    // The record of stub (not owned; it owns this object once attached): no server, no
    // connection, pid 0 and empty texts.
    explicit ORBClient_impl(ORBClient_proxy* stub);
    ~ORBClient_impl() override;

    const std::type_info& typeId() const override;
    // This for ORBClient_impl, else the merged answers of the interface and of
    // ORBProcess_impl.
    void* castTo(const std::type_info& type) override;

    // The client's host, process id and user (not this process's).
    String host() override;
    int pid() override;
    String owner() override;
    // The server object the client is attached to (null until create sets it).
    BrokerImplemServer server() override;
    // The registered command line, empty until set.
    String commandLine() override;
    // Replaces the command line when the caller is the client itself (the current reply
    // context's principal has the record's host and pid): 0. Otherwise ERROR 122012 (the
    // caller's pid, host and user) and -1, the text unchanged. A call without a principal
    // comes from this process itself and is taken.
    int setCommandLine(const String& cmdLine) override;

    // The client connection the record stands for (not owned), null until create sets it.
    ClientConnection* connection() const { return connection_; }

    // A brand-new client object of implementation implemId, made by the installed factory,
    // whose record takes server, connection and the principal's host, pid and user. The null
    // handle when the new object has no ORBClient_impl (the client side is not installed).
    static ORBClient create(implemId_t implemId, const BrokerImplemServer& server,
                            ClientConnection* connection, const Principal& principal);
    // The record attached to stub, or null (none, another class, or a null stub).
    static ORBClient_impl* implementationOf(ORBClient_proxy* stub);
    // Serves "ORBClient" here, after the server side of ORBProcess (without a factory): its
    // served table and factory (null: defaultFactory). 0, or -1 when either class is not
    // registered.
    static int install(ORB_Factory factory = nullptr);
    // A new stub for id with a new record attached (state 1); null when an allocation fails.
    static ORB_proxy* defaultFactory(const OBID& id);

private:
    BrokerImplemServer server_;
    ClientConnection* connection_ = nullptr;
    String host_;
    int pid_ = 0;
    String owner_;
    String commandLine_;
};
