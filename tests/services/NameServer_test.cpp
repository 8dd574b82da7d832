// The name-server stub and its composites, the brokers' hand-written helpers, on the in-memory
// transport: the composites against an attached test name server and test brokers attached to
// BrokerProxy stubs (who is asked, in which order, what lands on the error stack), every row's
// answer without a reply, the result-less cancelServerDefinition, and the broker look-up and
// log gathering of the server stubs.
#include "tests/orb/ConfigurationScope.h"
#include "tests/services/NameServerTestServices.h"
#include "tests/services/ServiceWorld.h"

#include "orb/ValueArgs.h"
#include "services/NameServerHandle.h"

#include <deque>
#include <memory>

// The file's names apart from those of the other files compiled in one unit with it.
namespace name_server_test {

namespace {

using namespace servicetest;
using namespace nameservertest;

// Implementation 999, version 2: the last number below the boundary at which removal stops asking
// the brokers. Messages show it as 999.2.
constexpr implemId_t kBelowThousand = (999u << 16) | 2;
// Implementation 1000, version 2: the first number for which removal goes straight to the name
// server.
constexpr implemId_t kThousand = (1000u << 16) | 2;

// The notes of the name server and of all brokers go into one log, so a test can check the order
// of calls across objects and not just within one.
class NameServerTest : public ServiceTest {
protected:
    void SetUp() override {
        ServiceTest::SetUp();
        // The hook captures this fixture, so it has to be cleared in TearDown before the fixture
        // is gone.
        brokertest::noteHook() = [this](const std::string& call) { log.push_back(call); };
    }
    void TearDown() override {
        // The hook goes first, so nothing released below can still write to log. The handles are
        // then dropped before the base class takes its own set-up down.
        brokertest::noteHook() = nullptr;
        brokers.clear();
        nameServer = NameServer();
        ServiceTest::TearDown();
    }

    // The name server as ORB_admin binds it, with the test implementation attached.
    TestNameServer& attachNameServer() {
        const OBID id = idOf("NameServer", 1);
        // The setting and the stub carry the same identifier. Code that binds the name server from
        // the setting, such as the server stubs' broker look-up, therefore arrives at this
        // implementation and not at the transport.
        configuration.put(ORB_admin::kNameServerIdKey, id.asString().chars());
        auto* stub = new NameServer_proxy(id);
        auto* implementation = new TestNameServer;
        stub->setLocalObject(implementation);
        // The fixture keeps the handle until TearDown, so the stub outlives the calls a test makes
        // through the setting.
        nameServer = NameServer(stub);
        return *implementation;
    }
    // A broker's administration on host, attached in-process; its identifier is listed by the
    // name server.
    HostedBroker& addBroker(TestNameServer& names, const char* host) {
        // Sequences run 10, 11, 12 for the first three brokers. Only brokers made here are
        // counted, so a nil identifier pushed directly into brokerIds does not disturb them.
        const OBID id = idOf("BrokerProxy", 10 + static_cast<uint32_t>(brokers.size()));
        auto* stub = new BrokerProxy_proxy(id);
        auto* implementation = new HostedBroker(host);
        stub->setLocalObject(implementation);
        // The composites receive identifiers only and make their own handles from them. Holding
        // the stubs here keeps the attached implementations in reach of those handles, so the
        // calls stay in this process.
        brokers.emplace_back(stub);
        names.brokerIds.push_back(id);
        return *implementation;
    }

    orbtest::ConfigurationScope configuration;
    NameServer nameServer;
    std::vector<BrokerProxy> brokers;
    std::vector<std::string> log;
};

// Removal.

TEST_F(NameServerTest, RemovalBelowOneThousandAsksEveryBrokerFirstAndFromOneThousandOnlyTheNameServer) {
    struct Case {
        implemId_t id;
        std::vector<std::string> calls;
    };
    const std::string low = std::to_string(kBelowThousand), high = std::to_string(kThousand);
    // The two ids lie on either side of the boundary. For 999.2 the brokers are listed, asked in
    // list order, and the name server's own entry goes last; for 1000.2 the brokers are not even
    // listed.
    const Case cases[] = {
        {kBelowThousand, {"brokers", "hosta removeImplementation " + low, "hostb removeImplementation " + low,
                          "hostc removeImplementation " + low, "removeServerDefinitionStub " + low}},
        {kThousand, {"removeServerDefinitionStub " + high}},
    };
    TestNameServer& names = attachNameServer();
    addBroker(names, "hosta");
    addBroker(names, "hostb");
    addBroker(names, "hostc");
    for (const Case& c : cases) {
        // Both cases share one name server and its brokers, so the notes of the previous case have
        // to go first.
        log.clear();
        EXPECT_EQ(nameServer->removeServerDefinition(c.id), 0) << c.id;
        EXPECT_EQ(log, c.calls) << c.id;
        EXPECT_TRUE(numbers().empty()) << c.id;
    }
    // Everything was answered by attached implementations; a request here would mean that a handle
    // missed its stub.
    EXPECT_EQ(transport.invocations, 0);
}

TEST_F(NameServerTest, ASecondBrokerRefusingRemovalStopsBeforeTheThirdAndTheNameServer) {
    TestNameServer& names = attachNameServer();
    addBroker(names, "hosta");
    addBroker(names, "hostb").refuse = true;
    addBroker(names, "hostc");
    EXPECT_EQ(nameServer->removeServerDefinition(kBelowThousand), -1);
    const std::string id = std::to_string(kBelowThousand);
    // Neither hostc nor removeServerDefinitionStub appears, so the definition stays with the name
    // server. The removal already done at hosta is not undone.
    EXPECT_EQ(log, (std::vector<std::string>{"brokers", "hosta removeImplementation " + id,
                                             "hostb removeImplementation " + id}));
    // The broker's own refusal comes first, then 120073, which the composite adds on top.
    ASSERT_EQ(numbers(), (std::vector<int>{kRefusal, 120073}));
    // Index 1 is the composite's message. It has to name the id as number and version and the
    // broker that refused, but not hosta, which had agreed.
    const std::string message = errors().at(1).text().chars();
    EXPECT_NE(message.find("999.2"), std::string::npos) << message;
    EXPECT_NE(message.find("hostb"), std::string::npos) << message;
    EXPECT_EQ(message.find("hosta"), std::string::npos) << message;
}

TEST_F(NameServerTest, RemovalSkipsBrokerIdentifiersThatGiveNoHandle) {
    TestNameServer& names = attachNameServer();
    addBroker(names, "hosta");
    // Placed between two real brokers, so the test shows that the loop goes on after the gap and
    // does not end at it.
    names.brokerIds.push_back(OBID::nil());
    addBroker(names, "hostc");
    EXPECT_EQ(nameServer->removeServerDefinition(kBelowThousand), 0);
    const std::string id = std::to_string(kBelowThousand);
    EXPECT_EQ(log, (std::vector<std::string>{"brokers", "hosta removeImplementation " + id,
                                             "hostc removeImplementation " + id, "removeServerDefinitionStub " + id}));
    // The skip is not an error: no message is left and the result above is 0.
    EXPECT_TRUE(numbers().empty());
}

// Change.

TEST_F(NameServerTest, AChangeGoesToTheNameServerWithAllItsArgumentsThenToEveryBroker) {
    TestNameServer& names = attachNameServer();
    addBroker(names, "hosta");
    addBroker(names, "hostb");
    EXPECT_EQ(nameServer->changeServerDefinition(1004, 3, "db", "shared", "tcp", "dbexe", "dbexe -x", "here"), 0);
    // The brokers get the number and version joined into one id: (1004 << 16) | 3 is 65798147.
    const std::string changed = std::to_string((1004u << 16) | 3);
    // The order is the reverse of a removal: the name server changes its definition first, so
    // brokers that re-read it on being told find the new one.
    EXPECT_EQ(log, (std::vector<std::string>{"changeServerDefinitionStub 1004 3 db shared tcp dbexe dbexe -x here",
                                             "brokers", "hosta implementationChanged " + changed,
                                             "hostb implementationChanged " + changed}));
    EXPECT_TRUE(numbers().empty());
}

TEST_F(NameServerTest, ARefusedChangeCallsNoBroker) {
    TestNameServer& names = attachNameServer();
    addBroker(names, "hosta");
    names.changeAnswer = -1;
    EXPECT_EQ(nameServer->changeServerDefinition(1004, 3, "db", "shared", "tcp", "e", "c", "h"), -1);
    // A single note means that the composite stopped before it even asked for the list of brokers.
    ASSERT_EQ(log.size(), 1u);
    // rfind with position 0 matches only at the start, so this checks which method was called and
    // leaves its arguments aside.
    EXPECT_EQ(log[0].rfind("changeServerDefinitionStub", 0), 0u) << log[0];
}

TEST_F(NameServerTest, AChangeSkipsANullBrokerHandleSilently) {
    TestNameServer& names = attachNameServer();
    // The nil identifier comes first in the list, so a loop that gave up on it would never tell
    // hostb.
    names.brokerIds.push_back(OBID::nil());
    addBroker(names, "hostb");
    EXPECT_EQ(nameServer->changeServerDefinition(1004, 3, "db", "shared", "tcp", "e", "c", "h"), 0);
    EXPECT_EQ(log, (std::vector<std::string>{"changeServerDefinitionStub 1004 3 db shared tcp e c h", "brokers",
                                             "hostb implementationChanged " + std::to_string((1004u << 16) | 3)}));
    EXPECT_TRUE(numbers().empty());
}

TEST_F(NameServerTest, AFailingBrokerDuringAChangeStillLetsTheOthersBeToldAndAnswersMinusOne) {
    TestNameServer& names = attachNameServer();
    addBroker(names, "hosta").refuse = true;
    addBroker(names, "hostb");
    addBroker(names, "hostc");
    EXPECT_EQ(nameServer->changeServerDefinition(1004, 3, "db", "shared", "tcp", "e", "c", "h"), -1);
    // Five notes: the change itself, the listing of the brokers, and one call to each of the
    // three. Unlike a removal, a change does not stop at the first refusal.
    ASSERT_EQ(log.size(), 5u);
    EXPECT_EQ(log[4].rfind("hostc implementationChanged", 0), 0u) << log[4];
    // Only hosta's refusal is on the stack; the composite adds no message of its own here, where a
    // removal adds 120073.
    EXPECT_EQ(numbers(), std::vector<int>{kRefusal});
}

// cancelServerDefinition.

TEST_F(NameServerTest, CancelAnswersZeroOrMinusOneByTheStacksGrowthInProcess) {
    TestNameServer& names = attachNameServer();
    EXPECT_EQ(nameServer->cancelServerDefinition(kThousand), 0);
    names.refuseCancel = true;
    // The implementation returns nothing, so the -1 comes from the one message it pushed while the
    // call ran. The first call pushed none and gave 0.
    EXPECT_EQ(nameServer->cancelServerDefinition(kThousand), -1);
    EXPECT_EQ(numbers(), std::vector<int>{kRefusal});
}

TEST_F(NameServerTest, CancelSendsOnlyItsIdAndAnswersByTheReply) {
    // No implementation is attached to this identifier, so calls through the handle go to the
    // transport.
    NameServer remote(idOf("NameServer", 2));
    unsigned long sentId = 0;
    // Starts as true, so the check for false below also proves that the answering function ran.
    bool more = true;
    answer = [&](ORB_istream& arguments) -> ORB_Args* {
        arguments >> sentId;
        int extra = 0;
        // Tries to read one value more than was sent. The stream is no longer good once its
        // arguments have run out, which shows that the id was the only one.
        arguments >> extra;
        more = arguments.good();
        // A null reply stands for a request that succeeded without outputs, and the stub answers 0
        // for it.
        return nullptr;
    };
    EXPECT_EQ(remote->cancelServerDefinition(kThousand), 0);
    EXPECT_EQ(sentId, kThousand);
    EXPECT_FALSE(more) << "nothing follows the id";
    EXPECT_EQ(sentClass, std::vector<std::string>{"NameServer"});
    // Row 10 is the method number under which cancelServerDefinition travels.
    EXPECT_EQ(sentMethod, std::vector<methId_t>{10});
    // From here requests fail in the transport. The same call now has to give -1 and leave a
    // message.
    transport.code = ORB_TransportSeam::kNoConnection;
    EXPECT_EQ(remote->cancelServerDefinition(kThousand), -1);
    EXPECT_FALSE(numbers().empty());
}

// Without a reply.

TEST_F(NameServerTest, WithoutAReplyEveryRowAnswersItsDefaultAndOutputsKeepTheirContents) {
    transport.code = ORB_TransportSeam::kNoConnection;
    NameServer names(idOf("NameServer", 2));
    // Filled in beforehand, so an output overwritten by a failed call would be noticed; host below
    // serves the same purpose.
    ServerRecord record = TestNameServer::taken();
    String host("kept");
    const auto keptRecord = [&record] {
        return record.name() == kTakenName && record.implemId() == kTakenId && record.exe() == "dbserver";
    };
    // Each entry makes exactly one call and checks its default: empty sequences, an empty path or
    // record, a nil identifier, 0 from defineServer, and -1 where the result is a status. The
    // invocation count at the end relies on one call per entry.
    const std::pair<const char*, std::function<bool()>> cases[] = {
        {"objects", [&] { return names->objects().length == 0; }},
        {"brokers", [&] { return names->brokers().length == 0; }},
        {"getServerById", [&] { return names->getServerById(kThousand, record) == -1 && keptRecord(); }},
        {"getServerByName", [&] { return names->getServerByName("x", record) == -1 && keptRecord(); }},
        {"serversFile", [&] { return names->serversFile() == PathName(); }},
        {"serverDefinitions", [&] { return names->serverDefinitions(1).length == 0; }},
        {"findServerDefinition", [&] { return names->findServerDefinition(kThousand).implemId() == 0; }},
        {"defineServer", [&] {
             return names->defineServer("n", 1, 0, "tcp", "e", "c", "h", NameServer::LifeTime(0)) == 0;
         }},
        {"acknowledgeServerDefinition", [&] { return names->acknowledgeServerDefinition(kThousand) == -1; }},
        {"cancelServerDefinition", [&] { return names->cancelServerDefinition(kThousand) == -1; }},
        {"reloadServerDefinitions", [&] { return names->reloadServerDefinitions() == -1; }},
        {"registerObjectHost", [&] { return names->registerObjectHost(OBID::nil(), "h") == -1; }},
        {"unregisterObjectHost", [&] { return names->unregisterObjectHost(OBID::nil()) == -1; }},
        {"getObjectHost", [&] { return names->getObjectHost(OBID::nil(), host) == -1 && host == "kept"; }},
        {"registerBroker", [&] { return names->registerBroker(OBID::nil(), "h") == -1; }},
        {"unregisterBroker", [&] { return names->unregisterBroker(OBID::nil(), "h") == -1; }},
        {"findBroker", [&] { return names->findBroker("h").isNil(); }},
        {"shutdown", [&] { return names->shutdown() == -1; }},
        {"logRegistrations", [&] { return names->logRegistrations(1) == -1; }},
    };
    for (const auto& c : cases) {
        // Messages pile up over the loop, so each entry is measured against the count at its own
        // start.
        const int before = errors().count();
        EXPECT_TRUE(c.second()) << c.first;
        EXPECT_GT(errors().count(), before) << c.first << " leaves its failure on the stack";
    }
    // One request per entry: each method did try to send, and a failed request was not repeated.
    EXPECT_EQ(transport.invocations, static_cast<int>(std::size(cases)));
}

TEST_F(NameServerTest, ARecordFromTheWireHoldsItsHostInLowerCaseAndShutdownIsTheNameServersRow) {
    NameServer names(idOf("NameServer", 2));
    // The record's wire form written field by field, its host in mixed case.
    const uint32_t output = ORB_AbstractArgument::kOutput;
    // The status goes ahead of the record's fields. It keeps its initial value, which the stub is
    // expected to return as 0.
    ORB_IntValuedArg result(output);
    ORB_StringValuedArg name(output), protocol(output), exe(output), cmdln(output), host(output);
    ORB_ValuedArg<unsigned short> imp(output), vers(output);
    ORB_ValuedArg<unsigned long> implemId(output);
    ORB_ValuedArg<long> policy(output);
    ORB_IntValuedArg life(output);
    name.value = kTakenName;
    // 1004, the upper half of the id; the version on the next line is the lower half, 1. The whole
    // id is sent as well, as a field of its own.
    imp.value = kTakenId >> 16;
    vers.value = kTakenId & 0xffff;
    implemId.value = kTakenId;
    protocol.value = "tcp";
    host.value = kTakenHost;
    // The order in this list is the wire order the stub reads: status, name, number, version, id,
    // policy, protocol, executable, command line, host, life time. Moving an entry would put
    // values into the wrong fields. The null pointer ends the list.
    ORB_AbstractArgument* list[] = {&result, &name, &imp, &vers, &implemId, &policy, &protocol, &exe, &cmdln,
                                    &host, &life, nullptr};
    ORB_Args reply(list, 0);
    // The reply is captured by reference and reused, so it and the arguments it points to must
    // outlive the call below.
    answer = [&](ORB_istream&) -> ORB_Args* { return &reply; };
    ServerRecord record;
    EXPECT_EQ(names->getServerByName(kTakenName, record), 0);
    // kTakenHost went out as DBHost.Example, so the folding to lower case happens on the receiving
    // side.
    EXPECT_EQ(record.host(), "dbhost.example");
    EXPECT_EQ(record.implemId(), kTakenId);
    // Calls through the base class stub, to show that the request still carries the class
    // NameServer and its own shutdown row.
    BrokerImplemServer_proxy* asServer = names.get();
    // The record reply would not fit the outputs of shutdown, so the answering function is removed
    // first.
    answer = nullptr;
    asServer->shutdown();
    // Row 4 is getServerByName and row 20 is shutdown.
    EXPECT_EQ(sentMethod, (std::vector<methId_t>{4, 20}));
    EXPECT_EQ(sentClass, (std::vector<std::string>{"NameServer", "NameServer"}));
}

TEST_F(NameServerTest, TheHandleIsNullWhenTheSettingDoesNotParse) {
    // The text is no identifier, so the handle stays null without any attempt to reach a server.
    configuration.put(ORB_admin::kNameServerIdKey, "not an identifier");
    EXPECT_TRUE(nameServerHandle().isNull());
    EXPECT_EQ(transport.invocations, 0);
}

// The server stubs' broker look-up.

TEST_F(NameServerTest, WithoutANameServerBindingTheBrokerAndImplementationAreNullAndNothingIsSent) {
    BrokerImplemServer server(idOf("BrokerImplemServer", 3));
    EXPECT_TRUE(server->broker().isNull());
    EXPECT_TRUE(server->implementation().isNull());
    // The server has no implementation attached, so asking for its host would have cost a request.
    // None was sent: the look-up ends at the unbound name server.
    EXPECT_EQ(transport.invocations, 0);
    EXPECT_TRUE(numbers().empty());
}

TEST_F(NameServerTest, TheBrokerIsFoundByTheServersHostAndTheImplementationByItsId) {
    TestNameServer& names = attachNameServer();
    HostedBroker& broker = addBroker(names, "hosta");
    const OBID record = idOf("BrokerImplem", 4);
    // The broker answers a look-up of this id with the record set on the next line.
    broker.recordOf = brokertest::kServerImplemId;
    broker.record = record;
    // The test name server does not compare hosts, so the identifier it should answer is set by
    // hand.
    names.brokerFound = names.brokerIds[0];
    auto* stub = new BrokerImplemServer_proxy(idOf("BrokerImplemServer", 3));
    // With an implementation attached, the server's host and id are answered in this process and
    // only the look-ups appear in the log.
    stub->setLocalObject(new brokertest::TestServer);
    const BrokerImplemServer server(stub);
    const BrokerProxy found = server->broker();
    ASSERT_FALSE(found.isNull());
    EXPECT_EQ(found.get()->id().compare(names.brokerIds[0]), 0);
    const BrokerImplem implementation = server->implementation();
    ASSERT_FALSE(implementation.isNull());
    EXPECT_EQ(implementation.get()->id().compare(record), 0);
    // There are two findBroker notes because implementation() looks the broker up again and does
    // not reuse the result of broker(); only then does it ask that broker for the record.
    EXPECT_EQ(log, (std::vector<std::string>{"findBroker adminhost", "findBroker adminhost",
                                             "findImplementation " + std::to_string(brokertest::kServerImplemId)}));
    // A nil answer makes both handles null, although a broker was found just before, so no earlier
    // result is kept.
    names.brokerFound = OBID::nil();
    EXPECT_TRUE(server->broker().isNull());
    EXPECT_TRUE(server->implementation().isNull());
}

TEST_F(NameServerTest, TheBrokerIsAskedOfTheRemoteNameServerWithTheRemoteServersHost) {
    // Here the setting names an identifier without an implementation, so both steps of the look-up
    // go over the transport.
    configuration.put(ORB_admin::kNameServerIdKey, idOf("NameServer", 2).asString().chars());
    const OBID brokerId = idOf("BrokerProxy", 5);
    String askedHost;
    ORB_StringValuedArg hostResult(ORB_AbstractArgument::kOutput);
    hostResult.value = "serverhost";
    ORB_ValuedArg<OBID> brokerResult(ORB_AbstractArgument::kOutput);
    brokerResult.value = brokerId;
    ORB_AbstractArgument* hostList[] = {&hostResult, nullptr};
    ORB_AbstractArgument* brokerList[] = {&brokerResult, nullptr};
    // The replies only point to the lists and results above, so all of them stay alive until the
    // end of the test.
    ORB_Args hostReply(hostList, 0), brokerReply(brokerList, 0);
    answer = [&](ORB_istream& arguments) -> ORB_Args* {
        // The class of the request being answered is already the last entry in sentClass, so it
        // tells the two steps apart: the server is asked for its host, the name server for the
        // broker.
        if (sentClass.back() != "NameServer") return &hostReply;
        arguments >> askedHost;
        return &brokerReply;
    };
    BrokerImplemServer server(idOf("BrokerImplemServer", 3));
    const BrokerProxy found = server->broker();
    ASSERT_FALSE(found.isNull());
    EXPECT_EQ(found.get()->id().compare(brokerId), 0);
    EXPECT_EQ(askedHost, "serverhost");
    ASSERT_EQ(sentClass.size(), 2u);
    // The first request went to the server; the second is row 19 of the name server, findBroker.
    EXPECT_EQ(sentMethod[1], 19u);
}

// The broker's log.

class LogTest : public NameServerTest {
protected:
    // Answers each logFileContentsStub request with the next chunk (empty when none is left).
    void deliver(std::deque<std::string> chunks) {
        chunks_ = std::move(chunks);
        list_[0] = &chunk_;
        list_[1] = nullptr;
        // The reply refers to chunk_ through list_, so one reply object serves all requests and
        // only the value of chunk_ changes between them.
        reply_ = std::make_unique<ORB_Args>(list_, 0);
        answer = [this](ORB_istream&) -> ORB_Args* {
            // The text is copied into chunk_ before the front element is removed. Once the queue
            // is empty, each further request gets the empty string that ends the log.
            chunk_.value = chunks_.empty() ? String() : String(chunks_.front().c_str());
            if (!chunks_.empty()) chunks_.pop_front();
            return reply_.get();
        };
    }

private:
    std::deque<std::string> chunks_;
    ORB_StringValuedArg chunk_{ORB_AbstractArgument::kOutput};
    ORB_AbstractArgument* list_[2] = {};
    // Declared last and so destroyed first, while the list and the chunk it points to still exist.
    std::unique_ptr<ORB_Args> reply_;
};

TEST_F(LogTest, AnEmptyLogTakesOneRequest) {
    deliver({});
    BrokerProxy broker(idOf("BrokerProxy", 6));
    EXPECT_EQ(broker->logFileContents(), "");
    // The first chunk is already empty, so the loop ends after a single request on row 9.
    EXPECT_EQ(sentMethod, std::vector<methId_t>{9});
}

TEST_F(LogTest, ThreeChunksTakeFourRequestsAndComeBackJoined) {
    deliver({"first line\n", "second", " line\n"});
    BrokerProxy broker(idOf("BrokerProxy", 6));
    EXPECT_EQ(broker->logFileContents(), "first line\nsecond line\n");
    // Three requests bring text and the fourth brings the empty chunk, the only sign that the log
    // is complete. The chunks are joined as they come, with no separator, so a line may be split
    // between two of them.
    EXPECT_EQ(sentMethod, (std::vector<methId_t>{9, 9, 9, 9}));
    EXPECT_EQ(sentClass.front(), "BrokerProxy");
}

TEST_F(LogTest, AFailedChunkEndsTheLogWithWhatArrived) {
    deliver({"kept"});
    BrokerProxy broker(idOf("BrokerProxy", 6));
    // The capture copies the function installed by deliver before answer is replaced; calling
    // answer itself from inside would recurse without end.
    answer = [inner = answer, this](ORB_istream& arguments) -> ORB_Args* {
        ORB_Args* reply = inner(arguments);
        // Set while the first request is being answered, this takes effect from the second one:
        // the first still delivers its chunk.
        transport.code = ORB_TransportSeam::kNoConnection;
        return reply;
    };
    EXPECT_EQ(broker->logFileContents(), "kept");
    EXPECT_EQ(transport.invocations, 2);
    // The text alone looks like a complete log, so the message on the error stack is what tells a
    // caller that it was cut short.
    EXPECT_FALSE(numbers().empty());
}

}  // namespace

}  // namespace name_server_test
