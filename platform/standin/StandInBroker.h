// StandInBroker: the broker of the stand-in server, served over UDP at the broker port. It is
// the registry of implementations that the ORB of every client asks: the descriptions of the
// stand-in's own implementations (1.1 the broker, 2.1 the name server, 3.1 the lock manager),
// of the lock callback that every client serves (99.1) and of the server definitions the name
// server stores, every one on host "localhost"; and the addresses of the name server and the
// lock manager, the only servers that run here.
//
// Readiness announcements (implIsReady, objIsReady, from clients and from this process's own
// object adapter) are recorded; the server reports are accepted, an exit report is logged;
// servers are not registered, and there is no broker administration (proxy() answers nil).
// Single-threaded, on the thread of the ORB's scheduler.
#pragma once

#include "orb/AddrDescriptor.h"
#include "orb/ImpDescriptor.h"
#include "orb/OBID.h"
#include "platform/standin/StandInServer.h"
#include "services/Broker_interface.h"

#include <cstddef>
#include <map>
#include <vector>

class DefinitionStore;
class ServerRecord;

class StandInBroker : public StandInServer, public virtual Broker_interface {
public:
    // The most announcements kept; beyond it the oldest is forgotten.
    static constexpr size_t kMaxAnnouncements = 10000;
    // The implementation of the lock callback that every client process serves.
    static constexpr implemId_t kLockCallBackImp = (99u << 16) | 1;

    // The broker of stub, answering the fixed descriptions and those of definitions (not
    // owned; it outlives this object); getAddrFor answers for the implementations servers.
    StandInBroker(Broker_proxy* stub, std::vector<ImpDescriptor> fixed,
                  std::vector<implemId_t> servers, const DefinitionStore& definitions);
    ~StandInBroker() override;

    const std::type_info& typeId() const override;
    void* castTo(const std::type_info& type) override;
    int state() override;
    int shutdown() override;

    // Null: this broker has no administration object.
    BrokerProxy proxy() override;
    // The description of a fixed implementation or of a stored definition: 0; -1 with nothing
    // pushed (the client's ORB says what it missed).
    int getImpById(implemId_t id, ImpDescriptor& descrip) override;
    int getImpByName(const String& name, ImpDescriptor& descrip) override;
    // The address at which the server of obj's implementation was announced ready here (the
    // name server's or the lock manager's): 0; else ERROR 122040 and -1.
    int getAddrFor(const OBID& obj, methId_t meth, const String& proto,
                   AddrDescriptor& descrip) override;
    // Recorded: 0.
    int implIsReady(const ImpDescriptor& descr, const AddrDescriptor& contact) override;
    int objIsReady(const ImpDescriptor& descr, const OBID& obj,
                   const AddrDescriptor& contact) override;
    // Accepted; the exit code is logged.
    void reportServerStats(const ServerStatistics& stats) override;
    void reportServerFailure(const ExceptionHandler& exceptions) override;
    void reportServerExit(int exitCode) override;
    // ERROR 122041 and -1: servers are not registered here.
    int registerServer(const OBID& serverId, implemId_t implemId, const String& proto,
                       const OBID& object, methId_t method) override;
    int unregisterServer(const OBID& serverId, implemId_t implemId, const String& proto,
                         const OBID& object, methId_t method) override;

    // Makes the address of implementation id, when it is one of the servers, the one
    // getAddrFor answers for its objects.
    void setServedAddress(implemId_t id, const AddrDescriptor& address);

private:
    // The description of a definition as the broker hands it out.
    static ImpDescriptor describe(const ServerRecord& record);

    std::vector<ImpDescriptor> fixed_;
    std::vector<implemId_t> servers_;
    const DefinitionStore& definitions_;
    std::map<implemId_t, AddrDescriptor> served_;
    std::map<implemId_t, AddrDescriptor> ready_;
    std::map<OBID, implemId_t> objects_;
};
