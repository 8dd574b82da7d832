// StandInNameServer: the name server of the stand-in server, served over TCP. Its server
// definitions are those of the DefinitionStore (platform/standin/DefinitionStore.h), saved to
// the state file before a change is answered; it also keeps, in memory, the host on which each
// announced object lives.
//
// A definition's command line (it holds its server's scrambled DBA password) is answered only
// to a caller verified as the stand-in's own user (StandInServer::callerVerified); others get
// it empty. A definition is acknowledged, changed, cancelled or removed only by the user who
// defined it or by the stand-in's own user, as the kernel vouches for the caller
// (platform/standin/ServiceCaller.h). The stand-in knows no other broker: brokers() is empty, findBroker nil, and brokers
// are not registered. Unknown ids, names and policies answer -1 (0 from defineServer, an empty
// record from findServerDefinition) with an ERROR. Single-threaded, on the ORB's thread.
#pragma once

#include "orb/OBID.h"
#include "platform/standin/StandInServer.h"
#include "services/NameServer_interface.h"

#include <cstddef>
#include <map>

class DefinitionStore;
class NameServer_proxy;

class StandInNameServer : public StandInServer, public virtual NameServer_interface {
public:
    // The most object hosts kept; beyond it an arbitrary other one is forgotten.
    static constexpr size_t kMaxObjectHosts = 100000;

    // The name server of stub over store (not owned; it outlives this object).
    StandInNameServer(NameServer_proxy* stub, DefinitionStore& store);
    ~StandInNameServer() override;

    const std::type_info& typeId() const override;
    void* castTo(const std::type_info& type) override;
    int state() override;
    int shutdown() override;

    // The objects whose host is registered.
    ORB_Sequence<OBID> objects() override;
    // Empty: the stand-in is the only broker.
    ORB_Sequence<OBID> brokers() override;
    int getServerById(implemId_t id, ServerRecord& server) override;
    int getServerByName(const String& name, ServerRecord& server) override;
    // The state file (empty when the definitions live in memory).
    PathName serversFile() override;
    ORB_Sequence<ServerRecord> serverDefinitions(int temporaryAlso) override;
    ServerRecord findServerDefinition(implemId_t id) override;
    implemId_t defineServer(const String& name, unsigned short vers, unsigned short policy,
                            const String& protocol, const String& exe, const String& cmdln,
                            const String& host, NameServer::LifeTime life) override;
    int acknowledgeServerDefinition(implemId_t id) override;
    void cancelServerDefinition(implemId_t id) override;
    int changeServerDefinitionStub(unsigned short imp, unsigned short vers, const String& name,
                                   const String& policy, const String& protocol,
                                   const String& exe, const String& cmdln,
                                   const String& host) override;
    int removeServerDefinitionStub(implemId_t id) override;
    // 0: the definitions in memory are always those of the state file.
    int reloadServerDefinitions() override;
    // 0 (also for an object whose host is not held); a host text that ServiceText refuses:
    // ERROR 122023/122024 and -1.
    int registerObjectHost(const OBID& object, const String& hostname) override;
    int unregisterObjectHost(const OBID& object) override;
    // The registered host: 0; else ERROR 122042 and -1.
    int getObjectHost(const OBID& object, String& hostname) override;
    // ERROR 122043 and -1: no broker is registered here.
    int registerBroker(const OBID& broker, const String& hostname) override;
    int unregisterBroker(const OBID& broker, const String& hostname) override;
    // Nil.
    OBID findBroker(const String& hostname) override;
    // 0: nothing is logged.
    int logRegistrations(int which) override;

private:
    DefinitionStore& store_;
    std::map<OBID, String> objectHosts_;
};
