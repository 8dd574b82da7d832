// The broker family between two processes over 127.0.0.1: a forked child serves the test
// implementations of the broker, its administration, an implementation record, a server's
// administration and a client record through the generated served tables on the real TCP
// listener, and tells its parent every call over a pipe. This process runs the real ORB,
// opened with the services' set-up: its broker handle is bound to the child's broker, and the
// service seam asks the child through the generated stubs.
//
// The child's broker describes implementation kServedImp ("part_service" on 127.0.0.1 over
// tcp) and answers the child's own listener as its address; its administration knows the
// record of kServedImp, whose one server knows this process as client record clientId.
#include "../orb/ForkedServer.h"
#include "../orb/ServingTestSupport.h"
#include "../orb/TransportTestSupport.h"
#include "tests/services/BrokerTestServices.h"

#include "orb/BOA.h"
#include "orb/ORB_open.h"
#include "orb/tcp_Implementation.h"
#include "services/Registration.h"
#include "services/StubServiceSeam.h"

#include <unistd.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

namespace {

using namespace brokertest;

constexpr long kServeSeconds = 30;
// The broker's implementation: its objects are the broker, its administration and records.
constexpr implemId_t kBrokerImp = (2u << 16) | 1;
// How long the parent waits for a note that a one-way request must bring.
constexpr int kNotePatienceMs = 3000;
constexpr char kEndOfNote = '\n';

OBID servedId(const char* className, uint32_t sequence, implemId_t imp) {
    OBID id;
    id.sequence = sequence;
    id.hostId = 0x7f000001;
    id.timeStamp = 0x01020304;
    id.className = className;
    id.implemId = imp;
    return id;
}

OBID brokerId() { return servedId("Broker", 1, kBrokerImp); }
OBID administrationId() { return servedId("BrokerProxy", 2, kBrokerImp); }
OBID recordId() { return servedId("BrokerImplem", 3, kBrokerImp); }
OBID serverId() { return servedId("BrokerImplemServer", 4, servingtest::kServedImp); }
OBID clientId() { return servedId("ORBClient", 5, servingtest::kServedImp); }
OBID otherClientId() { return servedId("ORBClient", 6, servingtest::kServedImp); }

// The child's client record of this process.
class TestClient : public ORBClient_interface, public Notes {
public:
    String host() override { return "clienthost"; }
    int pid() override { return 77; }
    String owner() override { return "carl"; }
    BrokerImplemServer server() override { return BrokerImplemServer(serverId()); }
    String commandLine() override { return line; }
    int setCommandLine(const String& cmdLine) override {
        note("setCommandLine " + std::string(cmdLine.chars()));
        line = cmdLine;
        return 0;
    }
    String line;
};

// The child's listener address, which its broker answers to getAddrFor.
unsigned short& childPort() {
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

ORB_proxy* makeBroker(const OBID& id) {
    auto* broker = new TestBroker;
    broker->known = orbtest::describe(servingtest::kServedImp, "part_service", kPolicyShared, servingtest::kLoopback,
                                      ImpDescriptor::kHostFixed);
    broker->known.protocol = "tcp";
    INET_Addr address(childPort(), servingtest::kLoopback);
    broker->address = AddrDescriptor(address);
    broker->administration = administrationId();
    return attached<Broker_proxy>(id, broker);
}

ORB_proxy* makeAdministration(const OBID& id) {
    auto* administration = new TestBrokerProxy;
    administration->recordOf = servingtest::kServedImp;
    administration->record = recordId();
    return attached<BrokerProxy_proxy>(id, administration);
}

ORB_proxy* makeRecord(const OBID& id) {
    auto* record = new TestImplem;
    record->brokerId = administrationId();
    record->objectId = brokerId();
    record->serverIds = {OBID::nil(), serverId()};
    return attached<BrokerImplem_proxy>(id, record);
}

ORB_proxy* makeServer(const OBID& id) {
    auto* server = new TestServer;
    server->me = clientId();
    server->clientIds = {clientId(), otherClientId()};
    return attached<BrokerImplemServer_proxy>(id, server);
}

ORB_proxy* makeClient(const OBID& id) {
    return attached<ORBClient_proxy>(id, new TestClient);
}

// The served objects' classes answer their bases' methods through the bases' tables; no
// object of this process is of a base class itself.
ORB_proxy* makeNone(const OBID&) {
    return nullptr;
}

struct ServedClass {
    const char* name;
    uint32_t count;
    const ORB_MethodEntry* table;
    ORB_Factory factory;
};

// The serving child: the served tables and one TCP listener; the port goes to the parent
// through the first pipe, every call as a line through the note pipe; serving ends when the
// parent closes its end.
[[noreturn]] void serveInChild(int toParent, int fromParent, int notes) {
    ORB_admin::destroy();
    ORB_clearClassList();
    services_registerClasses();
    const ServedClass served[] = {
        {"Broker", Broker_servedCount, Broker_servedMethods, &makeBroker},
        {"BrokerProxy", BrokerProxy_servedCount, BrokerProxy_servedMethods, &makeAdministration},
        {"BrokerImplem", BrokerImplem_servedCount, BrokerImplem_servedMethods, &makeRecord},
        {"BrokerImplemServer", BrokerImplemServer_servedCount, BrokerImplemServer_servedMethods, &makeServer},
        {"ORBClient", ORBClient_servedCount, ORBClient_servedMethods, &makeClient},
        {"ORBProcess", ORBProcess_servedCount, ORBProcess_servedMethods, &makeNone},
        {"HeartBeatReceiver", HeartBeatReceiver_servedCount, HeartBeatReceiver_servedMethods, &makeNone},
    };
    for (const ServedClass& c : served) {
        if (BOA::setClassImplementation(c.name, c.count, c.table, c.factory) != 0) _exit(2);
    }
    ORB_admin::instance()->fillRegistry();
    noteHook() = [notes](const std::string& call) {
        const std::string line = call + kEndOfNote;
        if (::write(notes, line.data(), line.size()) != static_cast<ssize_t>(line.size())) _exit(3);
    };
    std::unique_ptr<LocalImp> listener(new tcp_Implementation(servingtest::servedDescriptor("tcp")));
    INET_Addr bound;
    if (listener->open(INET_Addr(0, servingtest::kLoopback)) != 0 || listener->localAddress(bound) != 0 ||
        BOA::scheduler()->registerHandler(listener.get(), Event_Handler::kReadMask) != 0) {
        _exit(1);
    }
    childPort() = bound.port();
    if (::write(toParent, &childPort(), sizeof childPort()) != sizeof childPort()) _exit(1);
    ::close(toParent);
    const TimeValue deadline = Timer_Queue::currentTime() + TimeValue(kServeSeconds, 0);
    while (Timer_Queue::currentTime() < deadline && !servingtest::readable(fromParent, 0)) {
        TimeValue step(0, 20000);
        BOA::scheduler()->handleEvents(step);
    }
    services_destroyDispatchStatics();
    _exit(0);
}

class BrokerLoopbackTest : public transporttest::TransportTest {
protected:
    void SetUp() override {
        TransportTest::SetUp();
        ORB_admin::destroy();
        ORB_clearClassList();
        ASSERT_EQ(::pipe(notes_), 0);
        const int noteEnd = notes_[1];
        const unsigned short port = server_.start([noteEnd](int toParent, int fromParent) {
            serveInChild(toParent, fromParent, noteEnd);
        });
        ::close(notes_[1]);
        notes_[1] = -1;
        ASSERT_NE(port, 0);
        configuration.put(ORB_admin::kBrokerIdKey, brokerId().asString().chars());
        configuration.put("ZQ_brokerport", std::to_string(port).c_str());
        configuration.put("ZQ_protocol__qz_broker", "tcp");
        configuration.put("ZQ_orb_timeout", "3000");
        services_setUp();
        char* argv[] = {const_cast<char*>("stratmig"), const_cast<char*>("-p"), const_cast<char*>("secret"),
                        const_cast<char*>("repo"), nullptr};
        int argc = 4;
        ASSERT_EQ(ORB_open(argc, argv), 0);
    }
    void TearDown() override {
        ORB_close();
        server_.stop();
        if (notes_[0] >= 0) ::close(notes_[0]);
        services_destroyDispatchStatics();
        TransportTest::TearDown();
    }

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

TEST_F(BrokerLoopbackTest, TheOrbLearnsTheServerFromTheBrokerAndRegistersItsMaskedCommandLine) {
    BrokerImplemServer server(serverId());
    ASSERT_FALSE(server.isNull());
    EXPECT_EQ(server->port(), kServerPort);
    EXPECT_EQ(numbers(), std::vector<int>{});
    collect();

    RemoteImp* learned = admin()->remoteImplementationFor(serverId());
    ASSERT_NE(learned, nullptr);
    EXPECT_EQ(learned->name(), "part_service");
    EXPECT_TRUE(noted("getImpById " + std::to_string(servingtest::kServedImp))) << allNotes();
    EXPECT_TRUE(noted("getAddrFor " + text(serverId()) + " 4 tcp")) << allNotes();
    EXPECT_TRUE(noted("findImplementation " + std::to_string(servingtest::kServedImp))) << allNotes();
    EXPECT_TRUE(noted("servers")) << allNotes();
    EXPECT_TRUE(noted("findMe")) << allNotes();
    EXPECT_TRUE(noted("setCommandLine stratmig -p *** repo")) << allNotes();
    for (const std::string& n : notes) EXPECT_EQ(n.find("secret"), std::string::npos) << n;
}

TEST_F(BrokerLoopbackTest, LeavingAServerDisconnectsAtTheServerThatKnowsTheClient) {
    BrokerImplemServer server(serverId());
    ASSERT_EQ(server->port(), kServerPort);
    collect();
    notes.clear();
    ServerConnection* connection = admin()->connectionFor(serverId(), 4, String());
    ASSERT_NE(connection, nullptr);
    EXPECT_EQ(connection->leaveServer(), 0);
    collect();
    ASSERT_FALSE(notes.empty());
    EXPECT_EQ(notes.back(), "disconnect nil") << allNotes();
    EXPECT_TRUE(noted("findMe")) << allNotes();
    EXPECT_EQ(numbers(), std::vector<int>{});
}

TEST_F(BrokerLoopbackTest, EveryRowAnswersThroughTheServedTables) {
    Broker broker(brokerId());
    ASSERT_FALSE(broker.isNull());
    ImpDescriptor described;
    EXPECT_EQ(broker->getImpByName("part_service", described), 0);
    EXPECT_EQ(described.implemId, servingtest::kServedImp);
    EXPECT_EQ(broker->getImpById(kBrokerImp, described), -1) << "the broker's own negative answer";
    AddrDescriptor address;
    EXPECT_EQ(broker->getAddrFor(serverId(), 1, "tcp", address), 0);
    EXPECT_NE(address.inetAddr().port(), 0);
    EXPECT_EQ(broker->implIsReady(described, address), 0);
    EXPECT_EQ(broker->objIsReady(described, serverId(), address), 0);
    EXPECT_EQ(broker->registerServer(serverId(), servingtest::kServedImp, "tcp", clientId(), 3), 0);
    EXPECT_EQ(broker->unregisterServer(serverId(), servingtest::kServedImp, "tcp", clientId(), 3), 0);
    EXPECT_EQ(broker->pid(), kServerPid);
    EXPECT_EQ(broker->maxMissedBeats(), kMissedBeats);

    const BrokerProxy administration = broker->proxy();
    ASSERT_FALSE(administration.isNull());
    EXPECT_EQ(administration.get()->id().compare(administrationId()), 0);
    ORB_Sequence<BrokerImplem> records = administration->implementations(1);
    ASSERT_EQ(records.length, 1);
    EXPECT_EQ(records.at(0, 0)->get()->id().compare(recordId()), 0);
    const BrokerImplem record = administration->findImplementation(servingtest::kServedImp);
    ASSERT_FALSE(record.isNull());
    EXPECT_TRUE(administration->findImplementation(kBrokerImp).isNull());
    EXPECT_EQ(administration->removeImplementation(9), 0);
    EXPECT_EQ(administration->implementationChanged(9), 0);
    EXPECT_EQ(administration->getParameter("level"), "broker level");
    EXPECT_EQ(administration->changeParameter("level", "2"), 0);
    EXPECT_EQ(administration->logFile(), PathName(String("/var/log"), String("broker"), String("log")));
    EXPECT_EQ(administration->logFileContentsStub(), "");
    EXPECT_EQ(administration->logRegistrations(3), 3);
    EXPECT_EQ(administration->logMessage("hello"), 0) << "a one-way call answers its start";
    BrokerImplemServer_proxy* asServer = administration.get();
    EXPECT_EQ(asServer->shutdown(), kBrokerProxyShutdown);
    EXPECT_EQ(asServer->name(), "admin");

    EXPECT_EQ(record->broker().get()->id().compare(administrationId()), 0);
    ORB_Sequence<OBID> servers = record->servers();
    ASSERT_EQ(servers.length, 2);
    EXPECT_TRUE(servers.at(0, 0)->isNil());
    EXPECT_EQ(servers.at(1, 0)->compare(serverId()), 0);
    EXPECT_EQ(record->name(), "part_service");
    EXPECT_EQ(record->fullId(), kRecordFullId);
    EXPECT_EQ(record->implemNumber(), kRecordNumber);
    EXPECT_EQ(record->version(), kRecordVersion);
    EXPECT_EQ(static_cast<int>(record->policy()), kOddPolicy) << "a policy of 7 arrives unchanged";
    EXPECT_EQ(record->protocol(), "tcp");
    EXPECT_EQ(record->executable(), "/opt/part/bin/part");
    EXPECT_EQ(record->commandLine(), "part -x");
    EXPECT_EQ(record->host(), "parthost");
    EXPECT_EQ(record->object().compare(brokerId()), 0);
    EXPECT_EQ(record->method(), kRecordMethod);
    EXPECT_EQ(record->getParameter("x"), "record x");
    EXPECT_EQ(record->changeParameter("x", "y"), 0);

    BrokerImplemServer server(serverId());
    ORB_Sequence<ORBClient> clients = server->clients();
    ASSERT_EQ(clients.length, 2);
    EXPECT_EQ(clients.at(1, 0)->get()->id().compare(otherClientId()), 0);
    EXPECT_EQ(server->name(), "admin");
    EXPECT_EQ(server->implemId(), kServerImplemId);
    EXPECT_EQ(server->upTime(), Date(kUpSeconds));
    EXPECT_EQ(server->idleTime(), Date(kIdleSeconds));
    EXPECT_EQ(server->requests(), kServerRequests);
    EXPECT_EQ(server->busyness(), kServerBusyness);
    EXPECT_EQ(server->findMe().get()->id().compare(clientId()), 0);
    EXPECT_EQ(server->findClient("clienthost", 77).get()->id().compare(clientId()), 0);
    EXPECT_EQ(server->disconnect(otherClientId()), 0);
    EXPECT_EQ(server->getParameter("p"), "server p");
    EXPECT_EQ(server->changeParameter("p", "q"), 0);
    EXPECT_EQ(server->beatInterval(), Date(kBeatSeconds));
    const ORBClient client = server->findMe();
    EXPECT_EQ(client->server().get()->id().compare(serverId()), 0);

    broker->reportServerExit(1);
    EXPECT_EQ(numbers(), std::vector<int>{});
    // The one-way report reaches the child after this call returned.
    for (int tries = 0; tries < 3 && !noted("reportServerExit 1"); ++tries) collect(kNotePatienceMs);
    EXPECT_TRUE(noted("reportServerExit 1")) << allNotes();
    EXPECT_TRUE(noted("logMessage hello")) << allNotes();
    EXPECT_TRUE(noted("disconnect " + text(otherClientId()))) << allNotes();
    EXPECT_TRUE(noted("broker shutdown")) << allNotes();
}

}  // namespace
