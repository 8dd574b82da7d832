// Test implementations of the name server and of brokers that can refuse: fixed answers, and a
// note of every call with its arguments (through brokertest::Notes, so a forked server can
// tell its parent). The name server knows one taken name; defining it pushes 120069 and
// answers 0, looking it up answers its record with the host in upper case.
#pragma once

#include "tests/services/BrokerTestServices.h"

#include "orb/ServerRecord.h"
#include "services/NameServer_proxy.h"

#include <string>
#include <vector>

namespace nameservertest {

using brokertest::text;

// The taken name's definition and the id a fresh definition gets.
constexpr char kTakenName[] = "stratmig_db";
// The implementation number sits in the upper 16 bits and the version in the lower 16, so this is
// 1004.1, printed in the notes as 65798145.
constexpr implemId_t kTakenId = (1004u << 16) | 1;
// The answer for any name but kTakenName. It must stay different from 0, which defineServer
// answers for a refusal. Nothing records it, so looking this id up still answers -1.
constexpr implemId_t kFreshId = (1007u << 16) | 1;
// Mixed case, so a comparison with an all lower-case host shows whether the letters were folded on
// the way.
constexpr char kTakenHost[] = "DBHost.Example";
constexpr char kObjectHost[] = "objecthost";
// The refusal the test services push (the broker knowing no such implementation).
constexpr int kRefusal = 120071;

inline std::string str(const String& s) {
    return s.chars();
}

// The methods that write a note do so before they choose their answer, so a refused call appears
// in the log just like an accepted one. Some, such as state() and serverDefinitions(), write none
// and cannot be checked through the log.
class TestNameServer : public virtual NameServer_interface, public brokertest::TestServer {
public:
    int state() override { return ORB_proxy::kPresent; }
    ORB_Sequence<OBID> objects() override { return ORB_Sequence<OBID>(); }
    ORB_Sequence<OBID> brokers() override {
        note("brokers");
        ORB_Sequence<OBID> all;
        // Writing at index length appends one element, so the answer keeps the order of brokerIds,
        // nil identifiers included. The call order the tests expect rests on this.
        for (const OBID& id : brokerIds) *all.at(all.length, 1) = id;
        return all;
    }
    int getServerById(implemId_t id, ServerRecord& server) override {
        note("getServerById " + std::to_string(id));
        // A miss leaves the caller's record untouched and pushes no message.
        if (id != kTakenId) return -1;
        server = taken();
        return 0;
    }
    int getServerByName(const String& name, ServerRecord& server) override {
        note("getServerByName " + str(name));
        if (name != kTakenName) return -1;
        server = taken();
        return 0;
    }
    PathName serversFile() override { return PathName(String("/etc"), String("servers"), String("def")); }
    // The argument is ignored; the answer is the single taken record whatever is asked.
    ORB_Sequence<ServerRecord> serverDefinitions(int) override {
        ORB_Sequence<ServerRecord> all;
        *all.at(0, 1) = taken();
        return all;
    }
    // There is no status to return, so an unknown id is answered with a default-constructed
    // record.
    ServerRecord findServerDefinition(implemId_t id) override { return id == kTakenId ? taken() : ServerRecord(); }
    implemId_t defineServer(const String& name, unsigned short vers, unsigned short policy, const String& protocol,
                            const String& exe, const String& cmdln, const String& host,
                            NameServer::LifeTime life) override {
        // The arguments are noted in declaration order, numbers in decimal and the life time as
        // its integer value.
        note("defineServer " + str(name) + " " + std::to_string(vers) + " " + std::to_string(policy) + " " +
             str(protocol) + " " + str(exe) + " " + str(cmdln) + " " + str(host) + " " +
             std::to_string(static_cast<int>(life)));
        if (name == kTakenName) {
            ExceptionHandler::instance().add(ERROR, 120069) << name;
            return 0;
        }
        return kFreshId;
    }
    int acknowledgeServerDefinition(implemId_t id) override {
        note("acknowledgeServerDefinition " + std::to_string(id));
        return 0;
    }
    void cancelServerDefinition(implemId_t id) override {
        note("cancelServerDefinition " + std::to_string(id));
        // The method has no result, so a refusal shows only as growth of the error stack. The
        // cancelServerDefinition composite turns that growth into -1.
        if (refuseCancel) ExceptionHandler::instance().add(ERROR, kRefusal);
    }
    int changeServerDefinitionStub(unsigned short imp, unsigned short vers, const String& name, const String& policy,
                                   const String& protocol, const String& exe, const String& cmdln,
                                   const String& host) override {
        note("changeServerDefinitionStub " + std::to_string(imp) + " " + std::to_string(vers) + " " + str(name) +
             " " + str(policy) + " " + str(protocol) + " " + str(exe) + " " + str(cmdln) + " " + str(host));
        // A -1 set here comes without a message, so whatever is then on the error stack was put
        // there by someone else.
        return changeAnswer;
    }
    int removeServerDefinitionStub(implemId_t id) override {
        note("removeServerDefinitionStub " + std::to_string(id));
        return 0;
    }
    int reloadServerDefinitions() override { return 0; }
    int registerObjectHost(const OBID& object, const String& hostname) override {
        note("registerObjectHost " + text(object) + " " + str(hostname));
        return 0;
    }
    int unregisterObjectHost(const OBID& object) override {
        note("unregisterObjectHost " + text(object));
        return 0;
    }
    int getObjectHost(const OBID& object, String& hostname) override {
        note("getObjectHost " + text(object));
        hostname = kObjectHost;
        return 0;
    }
    int registerBroker(const OBID& broker, const String& hostname) override {
        note("registerBroker " + text(broker) + " " + str(hostname));
        return 0;
    }
    int unregisterBroker(const OBID& broker, const String& hostname) override {
        note("unregisterBroker " + text(broker) + " " + str(hostname));
        return 0;
    }
    OBID findBroker(const String& hostname) override {
        note("findBroker " + str(hostname));
        // The host is noted but not compared: whichever was asked for, the identifier the test has
        // set comes back.
        return brokerFound;
    }
    int shutdown() override {
        note("name server shutdown");
        return 0;
    }
    int logRegistrations(int which) override { return which; }

    static ServerRecord taken() {
        // Splits the id into its halves again: kTakenId >> 16 is 1004 and kTakenId & 0xffff is 1.
        return ServerRecord(kTakenName, kTakenId >> 16, kTakenId & 0xffff, 0, "tcp", "dbserver", "dbserver -q",
                            kTakenHost, 0);
    }

    // The order here is the order in which the composites visit the brokers. Tests may add nil
    // identifiers to stand for brokers that give no handle.
    std::vector<OBID> brokerIds;
    OBID brokerFound;
    int changeAnswer = 0;
    bool refuseCancel = false;
};

// A broker's administration on a host of its own, which notes its calls with the host and
// can refuse to remove or re-read an implementation (a message, then -1).
class HostedBroker : public brokertest::TestBrokerProxy {
public:
    explicit HostedBroker(const char* hostName) : hostName_(hostName) {}
    String host() override { return hostName_.c_str(); }
    int removeImplementation(implemId_t implemId) override {
        // The host comes first in the note, so calls to several brokers can be told apart in one
        // shared log.
        note(hostName_ + " removeImplementation " + std::to_string(implemId));
        return answer();
    }
    int implementationChanged(implemId_t implemId) override {
        note(hostName_ + " implementationChanged " + std::to_string(implemId));
        return answer();
    }

    // Applies to both removeImplementation and implementationChanged, and may be switched at any
    // time before the call.
    bool refuse = false;

private:
    int answer() {
        if (!refuse) return 0;
        // Pushed before -1 is returned, so the broker's message lies below anything the caller
        // adds on seeing the failure.
        ExceptionHandler::instance().add(ERROR, kRefusal);
        return -1;
    }
    std::string hostName_;
};

}  // namespace nameservertest
