// NotedLoopbackTest: the fixture of the services between two processes over 127.0.0.1. A forked
// child serves test implementations of service classes through the generated served tables on
// a real TCP listener and tells its parent every call as a line over a pipe; this process runs
// the real ORB, opened with the services' set-up, its broker setting naming the child's broker.
//
// A test names what the child serves (`servedClasses`) and may add settings (`configure`) or
// change the command line the ORB is opened with (`commandLine`).
#pragma once

#include "tests/orb/ForkedServer.h"
#include "tests/orb/ServingTestSupport.h"
#include "tests/orb/TransportTestSupport.h"
#include "tests/services/BrokerTestServices.h"

#include "orb/BOA.h"
#include "orb/ORB_open.h"
#include "services/NameServer_proxy.h"
#include "services/Registration.h"
#include "services/StubServiceSeam.h"

#include <unistd.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

namespace loopbacktest {

// An identifier of an object the child serves.
inline OBID servedId(const char* className, uint32_t sequence, implemId_t imp) {
    OBID id;
    id.sequence = sequence;
    id.hostId = 0x7f000001;
    id.timeStamp = 0x01020304;
    id.className = className;
    id.implemId = imp;
    return id;
}

// The broker's implementation: its objects are the broker, its administration and records.
constexpr implemId_t kBrokerImp = (2u << 16) | 1;
inline OBID brokerId() { return servedId("Broker", 1, kBrokerImp); }

// The child's listener port, which its broker answers as the served objects' address.
inline unsigned short& childPort() {
    static unsigned short port = 0;
    return port;
}

// A stub for id with the implementation attached, as a serving factory makes it.
template <class Proxy, class Implementation>
ORB_proxy* attached(const OBID& id, Implementation* object) {
    auto* stub = new Proxy(id);
    stub->setLocalObject(object);
    return stub;
}

// The factory of a class the child serves only through its derived classes' tables.
inline ORB_proxy* makeNone(const OBID&) {
    return nullptr;
}

struct ServedClass {
    const char* name;
    uint32_t count;
    const ORB_MethodEntry* table;
    ORB_Factory factory;
};

// What a child serves to act as the broker and the name server: those two with their factories,
// and the classes whose tables they answer through.
inline std::vector<ServedClass> brokerAndNameServer(ORB_Factory broker, ORB_Factory names) {
    return {
        {"Broker", Broker_servedCount, Broker_servedMethods, broker},
        {"NameServer", NameServer_servedCount, NameServer_servedMethods, names},
        {"BrokerImplemServer", BrokerImplemServer_servedCount, BrokerImplemServer_servedMethods, &makeNone},
        {"ORBProcess", ORBProcess_servedCount, ORBProcess_servedMethods, &makeNone},
        {"HeartBeatReceiver", HeartBeatReceiver_servedCount, HeartBeatReceiver_servedMethods, &makeNone},
    };
}

constexpr long kServeSeconds = 30;
constexpr char kEndOfNote = '\n';

// The serving child: the served tables and one TCP listener; the port goes to the parent
// through the first pipe, every call as a line through the note pipe; serving ends when the
// parent closes its end.
[[noreturn]] inline void serveNoted(const std::vector<ServedClass>& served, int toParent, int fromParent,
                                    int notes) {
    ORB_admin::destroy();
    ORB_clearClassList();
    services_registerClasses();
    for (const ServedClass& c : served) {
        if (BOA::setClassImplementation(c.name, c.count, c.table, c.factory) != 0) _exit(2);
    }
    ORB_admin::instance()->fillRegistry();
    brokertest::noteHook() = [notes](const std::string& call) {
        const std::string line = call + kEndOfNote;
        if (::write(notes, line.data(), line.size()) != static_cast<ssize_t>(line.size())) _exit(3);
    };
    INET_Addr bound;
    std::unique_ptr<LocalImp> listener = servingtest::listenOnLoopback(bound);
    childPort() = bound.port();
    servingtest::reportAndServe(toParent, fromParent, bound, kServeSeconds);
    services_destroyDispatchStatics();
    _exit(0);
}

class NotedLoopbackTest : public transporttest::TransportTest {
protected:
    void SetUp() override {
        TransportTest::SetUp();
        ORB_admin::destroy();
        ORB_clearClassList();
        ASSERT_EQ(::pipe(notes_), 0);
        const int noteEnd = notes_[1];
        const std::vector<ServedClass> served = servedClasses();
        const unsigned short port = server_.start([&served, noteEnd](int toParent, int fromParent) {
            serveNoted(served, toParent, fromParent, noteEnd);
        });
        ::close(notes_[1]);
        notes_[1] = -1;
        ASSERT_NE(port, 0);
        configuration.put(ORB_admin::kBrokerIdKey, brokerId().asString().chars());
        configuration.put("ZQ_brokerport", std::to_string(port).c_str());
        configuration.put("ZQ_protocol__qz_broker", "tcp");
        configuration.put("ZQ_orb_timeout", "3000");
        configure();
        services_setUp();
        std::vector<std::string> words = commandLine();
        std::vector<char*> argv;
        for (std::string& word : words) argv.push_back(&word[0]);
        argv.push_back(nullptr);
        int argc = static_cast<int>(words.size());
        ASSERT_EQ(ORB_open(argc, argv.data()), 0);
    }
    void TearDown() override {
        ORB_close();
        server_.stop();
        if (notes_[0] >= 0) ::close(notes_[0]);
        services_destroyDispatchStatics();
        TransportTest::TearDown();
    }

    // What the child serves (called in this process before the fork).
    virtual std::vector<ServedClass> servedClasses() const = 0;
    // Settings beyond the broker's, before the ORB opens.
    virtual void configure() {}
    virtual std::vector<std::string> commandLine() const { return {"stratmig"}; }

    // Takes the notes the child wrote so far into `notes`, waiting up to patienceMs for the
    // first one.
    void collect(int patienceMs = 0) {
        char buffer[512];
        while (servingtest::readable(notes_[0], patienceMs)) {
            const ssize_t n = ::read(notes_[0], buffer, sizeof buffer);
            if (n <= 0) break;
            pending_.append(buffer, static_cast<size_t>(n));
            patienceMs = 0;
        }
        for (size_t end; (end = pending_.find(kEndOfNote)) != std::string::npos; pending_.erase(0, end + 1)) {
            notes.push_back(pending_.substr(0, end));
        }
    }
    bool noted(const std::string& call) const {
        return std::find(notes.begin(), notes.end(), call) != notes.end();
    }
    bool notedStart(const std::string& start) const {
        return std::any_of(notes.begin(), notes.end(), [&](const std::string& n) { return n.rfind(start, 0) == 0; });
    }
    std::string allNotes() const {
        std::string all;
        for (const std::string& n : notes) all += n + "; ";
        return all;
    }

    orbtest::ConfigurationScope configuration;
    std::vector<std::string> notes;

private:
    servingtest::ForkedServer server_;
    int notes_[2] = {-1, -1};
    std::string pending_;
};

}  // namespace loopbacktest
