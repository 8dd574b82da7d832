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
#include "tests/services/BrokerTestServices.h"
#include "tests/services/NotedLoopback.h"

#include <string>
#include <vector>

// The file's names apart from those of the other files compiled in one unit with it.
namespace broker_loopback_test {

namespace {

using namespace brokertest;
using namespace loopbacktest;

// How long the parent waits for a note that a one-way request must bring.
constexpr int kNotePatienceMs = 3000;

// The five identifiers use the numbers 2 to 6, so a test that compares two of them cannot pass by
// mixing up two objects. The administration and the record belong to kBrokerImp, the server and
// both clients to kServedImp. That split makes the parent look up kServedImp at the broker before
// it can call the server.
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
    // The note goes out with the text exactly as it arrived, before the line is stored. The parent
    // judges the masking by this note, so it must stay the unaltered argument.
    int setCommandLine(const String& cmdLine) override {
        note("setCommandLine " + std::string(cmdLine.chars()));
        line = cmdLine;
        return 0;
    }
    String line;
};

// Fills the one description this broker knows. A lookup of kServedImp by id or of "part_service"
// by name therefore succeeds, and a lookup of kBrokerImp gets the broker's own -1.
ORB_proxy* makeBroker(const OBID& id) {
    auto* broker = new TestBroker;
    broker->known = orbtest::describe(servingtest::kServedImp, "part_service", kPolicyShared, servingtest::kLoopback,
                                      ImpDescriptor::kHostFixed);
    broker->known.protocol = "tcp";
    // The address is that of the listener this same child runs. A parent that asks where
    // kServedImp lives is sent back to the process that already plays the broker, so one child
    // stands for both implementations.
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

// The record points up to the administration and down to the server, and its object is the
// broker's identifier. A caller can so tell from the answer which of the three it was given.
ORB_proxy* makeRecord(const OBID& id) {
    auto* record = new TestImplem;
    record->brokerId = administrationId();
    record->objectId = brokerId();
    // The nil entry comes first on purpose of the search: whoever looks for a server in this list
    // has to pass over it to reach serverId(). It also shows that a nil identifier survives the
    // trip inside a sequence.
    record->serverIds = {OBID::nil(), serverId()};
    return attached<BrokerImplem_proxy>(id, record);
}

// The value in me is what findMe() and findClient() lead back to, while clientIds feeds clients().
// The second entry differs from me, so reading index 1 proves that the whole sequence arrived and
// not one element twice.
ORB_proxy* makeServer(const OBID& id) {
    auto* server = new TestServer;
    server->me = clientId();
    server->clientIds = {clientId(), otherClientId()};
    return attached<BrokerImplemServer_proxy>(id, server);
}

ORB_proxy* makeClient(const OBID& id) {
    return attached<ORBClient_proxy>(id, new TestClient);
}

class BrokerLoopbackTest : public NotedLoopbackTest {
protected:
    // The served objects' classes answer their bases' methods through the bases' tables; no
    // object of this process is of a base class itself.
    std::vector<ServedClass> servedClasses() const override {
        // Each row ties a class name to its served table and to the function that makes an object
        // of that class. The two rows with makeNone are still needed: a call such as pid() on the
        // broker goes out under ORBProcess, where it is declared, and would find no table without
        // them.
        return {
            {"Broker", Broker_servedCount, Broker_servedMethods, &makeBroker},
            {"BrokerProxy", BrokerProxy_servedCount, BrokerProxy_servedMethods, &makeAdministration},
            {"BrokerImplem", BrokerImplem_servedCount, BrokerImplem_servedMethods, &makeRecord},
            {"BrokerImplemServer", BrokerImplemServer_servedCount, BrokerImplemServer_servedMethods, &makeServer},
            {"ORBClient", ORBClient_servedCount, ORBClient_servedMethods, &makeClient},
            {"ORBProcess", ORBProcess_servedCount, ORBProcess_servedMethods, &makeNone},
            {"HeartBeatReceiver", HeartBeatReceiver_servedCount, HeartBeatReceiver_servedMethods, &makeNone},
        };
    }
    // The word after -p is the one that must be masked. The first test expects the child to be
    // told "stratmig -p *** repo" and searches the notes for "secret".
    std::vector<std::string> commandLine() const override { return {"stratmig", "-p", "secret", "repo"}; }
};

// The single port() call sets off the whole chain: the description by id, the address, the record,
// its servers, the client record, and last the command line. The test then reads the notes to see
// that every step reached the child.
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
    // The 4 is the index of port() in the BrokerImplemServer table. The address request names the
    // method whose call started the lookup.
    EXPECT_TRUE(noted("getAddrFor " + text(serverId()) + " 4 tcp")) << allNotes();
    EXPECT_TRUE(noted("findImplementation " + std::to_string(servingtest::kServedImp))) << allNotes();
    EXPECT_TRUE(noted("servers")) << allNotes();
    EXPECT_TRUE(noted("findMe")) << allNotes();
    EXPECT_TRUE(noted("setCommandLine stratmig -p *** repo")) << allNotes();
    for (const std::string& n : notes) EXPECT_EQ(n.find("secret"), std::string::npos) << n;
}

// The first port() call only serves to connect. Its notes are collected and cleared, so the findMe
// and the disconnect found later must come from what follows the clear.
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
    // Looking at the last note checks the order as well: after the disconnect nothing more may be
    // asked of the child. The identifier sent is nil, not clientId().
    EXPECT_EQ(notes.back(), "disconnect nil") << allNotes();
    EXPECT_TRUE(noted("findMe")) << allNotes();
    EXPECT_EQ(numbers(), std::vector<int>{});
}

// Walks from the broker to its administration, on to the record, the server and the client, mostly
// using handles that earlier answers delivered. A broken answer near the top therefore stops the
// test at an ASSERT before a null handle is used.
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
    // Through the base pointer, shutdown() must still reach the administration's own override,
    // which the distinct answer kBrokerProxyShutdown shows. The name() call is not overridden and
    // is answered by the inherited BrokerImplemServer row.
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
    // This stub method carries the table row called id(). The plain id() of a handle's object is
    // the object's identifier, a different thing.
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
    // Closes the circle: the server names its client record, and the client record names the
    // server again.
    const ORBClient client = server->findMe();
    EXPECT_EQ(client->server().get()->id().compare(serverId()), 0);

    broker->reportServerExit(1);
    // An empty list here covers the whole test so far. It tells a -1 or a null that the child
    // really answered from one that a failed call left behind.
    EXPECT_EQ(numbers(), std::vector<int>{});
    // The one-way report reaches the child after this call returned.
    for (int tries = 0; tries < 3 && !noted("reportServerExit 1"); ++tries) collect(kNotePatienceMs);
    // The loop above gives the note three waits of 3000 ms, so about 9 seconds at the most, and
    // ends as soon as the note is there.
    EXPECT_TRUE(noted("reportServerExit 1")) << allNotes();
    EXPECT_TRUE(noted("logMessage hello")) << allNotes();
    EXPECT_TRUE(noted("disconnect " + text(otherClientId()))) << allNotes();
    EXPECT_TRUE(noted("broker shutdown")) << allNotes();
}

}  // namespace

}  // namespace broker_loopback_test
