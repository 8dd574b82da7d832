// Test implementations of the server administration, the implementation record, the broker's
// administration and the broker: fixed answers (the constants below) that a test compares
// with what a stub returns, and a note of every call with its arguments (kept in `calls`,
// and handed to `noteHook` when one is set, as a forked server does to tell its parent).
#pragma once

#include "base/ExceptionHandler.h"
#include "base/PathName.h"
#include "orb/AddrDescriptor.h"
#include "orb/ImpDescriptor.h"
#include "orb/ServerStatistics.h"
#include "services/BrokerImplemServer_proxy.h"
#include "services/BrokerImplem_proxy.h"
#include "services/BrokerProxy_proxy.h"
#include "services/Broker_proxy.h"
#include "services/ORBClient_proxy.h"

#include <functional>
#include <string>
#include <vector>

namespace brokertest {

// The answers of the test implementations.
constexpr int kServerPid = 4242;
// The upper half holds 5 and the lower sixteen bits hold 2, so in a note, which prints identifiers
// in decimal, it appears as 5 * 65536 + 2 = 327682.
constexpr implemId_t kServerImplemId = (5u << 16) | 2;
constexpr int kServerPort = 6100;
constexpr long kServerRequests = 12345;
constexpr double kServerBusyness = 0.25;
constexpr int kUpSeconds = 100;
constexpr int kIdleSeconds = 7;
constexpr int kBeatSeconds = 9;
constexpr int kMissedBeats = 2;
// Composed of the two constants that follow, 8 in the upper half and 1 in the lower: 8 * 65536 + 1
// = 524289. Change the three together, or fullId() would contradict implemNumber() and version().
constexpr implemId_t kRecordFullId = (8u << 16) | 1;
constexpr unsigned short kRecordNumber = 8;
constexpr unsigned short kRecordVersion = 1;
constexpr methId_t kRecordMethod = 3;
// A policy value that no policy has: it must pass unchanged.
constexpr int kOddPolicy = 7;
// Differs from the 0 that TestServer::shutdown returns, so the answer alone tells which of the two
// overrides ran.
constexpr int kBrokerProxyShutdown = 1;
// What logMessage answers in the implementation; a remote caller never sees it.
constexpr int kLogMessageAnswer = 5;

// Where the implementations note their calls.
inline std::function<void(const std::string&)>& noteHook() {
    // One hook for the whole process, shared by all objects that take notes. The accessor returns
    // a reference, so a test sets the hook by assigning to the result; it stays set until
    // something assigns again.
    static std::function<void(const std::string&)> hook;
    return hook;
}

class Notes {
public:
    // The call is stored before the hook runs, so a hook that looks into `calls` already finds it
    // there. The test for an empty hook is needed because calling an empty std::function throws.
    void note(const std::string& call) {
        calls.push_back(call);
        if (noteHook()) noteHook()(call);
    }
    // In the order the calls came in. Nothing here empties it, so a test that reuses an object
    // sees the earlier calls as well.
    std::vector<std::string> calls;
};

// prefix, a blank and name.
inline String prefixed(const char* prefix, const String& name) {
    // For example, "server" and "x" give "server x".
    return String((std::string(prefix) + " " + name.chars()).c_str());
}

// Used for identifiers inside notes. The String made by asString() lives until the returned
// std::string has been built, so its characters are copied in time.
inline std::string text(const OBID& id) {
    return id.isNil() ? "nil" : id.asString().chars();
}

// The server administration of a process.
class TestServer : public virtual BrokerImplemServer_interface, public Notes {
public:
    // Plain getters like this one leave no note; a test can check them by their answer only.
    String host() override { return "adminhost"; }
    int pid() override { return kServerPid; }
    String owner() override { return "olga"; }
    Date beatInterval() override { return Date(kBeatSeconds); }
    int maxMissedBeats() override { return kMissedBeats; }
    int handleBeat(const OBID& senderId) override {
        note("handleBeat " + text(senderId));
        return 0;
    }
    int state() override { return ORB_proxy::kPresent; }
    ORB_Sequence<ORBClient> clients() override {
        ORB_Sequence<ORBClient> all;
        // The index is the present length, so an element goes behind the last one and the list
        // keeps the order of clientIds.
        for (const OBID& id : clientIds) *all.at(all.length, 1) = ORBClient(id);
        return all;
    }
    String name() override { return "admin"; }
    implemId_t implemId() override { return kServerImplemId; }
    int port() override { return kServerPort; }
    Date upTime() override { return Date(kUpSeconds); }
    Date idleTime() override { return Date(kIdleSeconds); }
    long requests() override { return kServerRequests; }
    double busyness() override { return kServerBusyness; }
    ORBClient findMe() override {
        note("findMe");
        return ORBClient(me);
    }
    // The host and the pid have no influence on the answer, which is `me` as in findMe; a test
    // sees from the note whether they arrived.
    ORBClient findClient(const String& host, int pid) override {
        note("findClient " + std::string(host.chars()) + " " + std::to_string(pid));
        return ORBClient(me);
    }
    int disconnect(const OBID& client) override {
        note("disconnect " + text(client));
        return 0;
    }
    // The word in front names the answering class: "server" here, "record" in TestImplem and
    // "broker" in TestBrokerProxy. A request that reaches the wrong object thus shows in the text.
    String getParameter(const String& name) override { return prefixed("server", name); }
    // Nothing is stored, so a later getParameter answers as before. The note has the form
    // "changeParameter name=value".
    int changeParameter(const String& name, const String& value) override {
        note("changeParameter " + std::string(name.chars()) + "=" + value.chars());
        return 0;
    }
    // Only noted: the process and the object carry on, and further calls are still answered.
    int shutdown() override {
        note("shutdown");
        return 0;
    }

    // The client records: the one findMe and findClient answer (nil: none) and the list.
    OBID me;
    std::vector<OBID> clientIds;
};

// The broker's record of one implementation.
class TestImplem : public BrokerImplem_interface, public Notes {
public:
    BrokerProxy broker() override { return BrokerProxy(brokerId); }
    ORB_Sequence<OBID> servers() override {
        note("servers");
        ORB_Sequence<OBID> all;
        // Appends at the present length, as TestServer::clients does, but hands out the bare
        // identifiers instead of references made from them.
        for (const OBID& id : serverIds) *all.at(all.length, 1) = id;
        return all;
    }
    String name() override { return "part_service"; }
    implemId_t fullId() override { return kRecordFullId; }
    unsigned short implemNumber() override { return kRecordNumber; }
    unsigned short version() override { return kRecordVersion; }
    // The cast takes the number 7 over as it is, without comparing it with the known policies.
    Policy policy() override { return static_cast<Policy>(kOddPolicy); }
    String protocol() override { return "tcp"; }
    String executable() override { return "/opt/part/bin/part"; }
    String commandLine() override { return "part -x"; }
    String host() override { return "parthost"; }
    OBID object() override { return objectId; }
    methId_t method() override { return kRecordMethod; }
    String getParameter(const String& name) override { return prefixed("record", name); }
    // The leading "record" keeps this note apart from the one TestServer writes for a method of
    // the same name.
    int changeParameter(const String& name, const String& value) override {
        note("record changeParameter " + std::string(name.chars()) + "=" + value.chars());
        return 0;
    }

    // The test fills this and the two fields below; broker(), object() and servers() read them at
    // the time of the call, so a change takes effect with the next call.
    OBID brokerId;
    OBID objectId;
    std::vector<OBID> serverIds;
};

// The broker's administration.
class TestBrokerProxy : public virtual BrokerProxy_interface, public TestServer {
public:
    // The list has one element when `record` is set and is empty otherwise. temporaryAlso filters
    // nothing and is only noted.
    ORB_Sequence<BrokerImplem> implementations(int temporaryAlso) override {
        note("implementations " + std::to_string(temporaryAlso));
        ORB_Sequence<BrokerImplem> all;
        if (!record.isNil()) *all.at(0, 1) = BrokerImplem(record);
        return all;
    }
    BrokerImplem findImplementation(implemId_t implemId) override {
        note("findImplementation " + std::to_string(implemId));
        // The comparison is with recordOf and not with the record's own fullId(), so a test that
        // changes one has to keep the other in mind.
        return implemId == recordOf ? BrokerImplem(record) : BrokerImplem();
    }
    int removeImplementation(implemId_t implemId) override {
        note("removeImplementation " + std::to_string(implemId));
        return 0;
    }
    int implementationChanged(implemId_t implemId) override {
        note("implementationChanged " + std::to_string(implemId));
        return 0;
    }
    // This and the next override also replace the TestServer versions for callers that use the
    // object as a server administration, since the methods are virtual: the answer is "broker x"
    // there too, not "server x".
    String getParameter(const String& name) override { return prefixed("broker", name); }
    int changeParameter(const String& name, const String& value) override {
        note("broker changeParameter " + std::string(name.chars()) + "=" + value.chars());
        return 0;
    }
    // Replaces TestServer::shutdown in the same way, with a note and an answer of its own.
    int shutdown() override {
        note("broker shutdown");
        return kBrokerProxyShutdown;
    }
    PathName logFile() override { return PathName(String("/var/log"), String("broker"), String("log")); }
    String logFileContentsStub() override { return String(); }
    // Echoes the argument, so one call checks both the way in and the way back.
    int logRegistrations(int which) override { return which; }
    int logMessage(const String& msg) override {
        note("logMessage " + std::string(msg.chars()));
        return kLogMessageAnswer;
    }

    // The record findImplementation answers for implementation recordOf (else null).
    implemId_t recordOf = kRecordFullId;
    // While this is nil, implementations() answers an empty list.
    OBID record;
};

// The broker.
class TestBroker : public virtual Broker_interface, public TestServer {
public:
    int state() override { return ORB_proxy::kPresent; }
    BrokerProxy proxy() override { return BrokerProxy(administration); }
    // The note comes before the comparison, so failed lookups are recorded too. On a miss the
    // result is -1 and descrip keeps what the caller had in it.
    int getImpById(implemId_t id, ImpDescriptor& descrip) override {
        note("getImpById " + std::to_string(id));
        if (id != known.implemId) return -1;
        descrip = known;
        return 0;
    }
    // Follows the same rules as getImpById, with the name as the key.
    int getImpByName(const String& name, ImpDescriptor& descrip) override {
        note("getImpByName " + std::string(name.chars()));
        if (name != known.name) return -1;
        descrip = known;
        return 0;
    }
    // Succeeds for whatever object, method and protocol it is given; the three values show in the
    // note alone.
    int getAddrFor(const OBID& obj, methId_t meth, const String& proto, AddrDescriptor& descrip) override {
        note("getAddrFor " + text(obj) + " " + std::to_string(meth) + " " + proto.chars());
        descrip = address;
        return 0;
    }
    // The address has no parameter name and is left out of the note, so a test cannot check it
    // through `calls`.
    int implIsReady(const ImpDescriptor& descr, const AddrDescriptor&) override {
        note("implIsReady " + std::string(descr.name.chars()));
        return 0;
    }
    int objIsReady(const ImpDescriptor& descr, const OBID& obj, const AddrDescriptor&) override {
        note("objIsReady " + std::string(descr.name.chars()) + " " + text(obj));
        return 0;
    }
    // Of the statistics only tcpRequests gets into the note.
    void reportServerStats(const ServerStatistics& stats) override {
        note("reportServerStats " + std::to_string(stats.tcpRequests));
    }
    // Of the reported errors only their number is noted, not their texts.
    void reportServerFailure(const ExceptionHandler& exceptions) override {
        note("reportServerFailure " + std::to_string(exceptions.count()));
    }
    void reportServerExit(int exitCode) override { note("reportServerExit " + std::to_string(exitCode)); }
    // Only the server and the implementation identifier are noted; the remaining three arguments
    // are ignored.
    int registerServer(const OBID& serverId, implemId_t implemId, const String&, const OBID&, methId_t) override {
        note("registerServer " + text(serverId) + " " + std::to_string(implemId));
        return 0;
    }
    int unregisterServer(const OBID& serverId, implemId_t implemId, const String&, const OBID&, methId_t) override {
        note("unregisterServer " + text(serverId) + " " + std::to_string(implemId));
        return 0;
    }

    // The description getImpById and getImpByName answer, the address getAddrFor answers
    // and the administration proxy() answers.
    ImpDescriptor known;
    AddrDescriptor address;
    OBID administration;
};

}  // namespace brokertest
