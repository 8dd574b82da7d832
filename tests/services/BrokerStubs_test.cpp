// The generated stubs of the server administration, the implementation record, the broker's
// administration and the broker, over the in-memory transport: their method tables, where
// each call goes (class, index, target, one-way flag), the in-process path of an attached
// implementation, the starting values of an unreachable service, their images and marshallers.
#include "tests/services/BrokerTestServices.h"
#include "tests/services/ServiceWorld.h"

#include "orb/BaseTypeStreams.h"
#include "orb/ErrorList.h"
#include "orb/HandleArgs.h"
#include "orb/ORB_Arg.h"
#include "orb/ORB_HandleSequence.h"
#include "orb/PackedObject.h"
#include "orb/Policy.h"
#include "orb/ValueArgs.h"

#include <cmath>

// The file's names apart from those of the other files compiled in one unit with it.
namespace broker_stubs_test {

namespace {

using namespace servicetest;
using namespace brokertest;

// Puts a recorder between the stubs and the in-memory transport. Each request leaves its class,
// method index and target in three lists that grow in step, and then goes to the test's answer
// function, if there is one.
class BrokerStubsTest : public ServiceTest {
protected:
    void SetUp() override {
        // The base set-up comes first, so that the function assigned next is the one the transport
        // keeps.
        ServiceTest::SetUp();
        transport.serve = [this](const RequestHeader& header, ORB_istream& arguments) -> ORB_Args* {
            sentClass.push_back(header.className.chars());
            sentMethod.push_back(header.method);
            sentTarget.push_back(header.target);
            // Without an answer function the request gets no reply list, and the call falls back
            // on its own starting value. The request has been recorded by then in either case.
            return answer ? answer(arguments) : nullptr;
        };
    }
    // The class and index of every request sent, as "Class index".
    std::vector<std::string> sent() const {
        // Relies on sentClass and sentMethod having the same length, which holds as long as they
        // are filled and cleared together. A class "Broker" with index 9 gives "Broker 9".
        std::vector<std::string> all;
        for (size_t i = 0; i < sentClass.size(); ++i) all.push_back(sentClass[i] + " " + std::to_string(sentMethod[i]));
        return all;
    }
    // Entry i belongs to entry i of sentClass and sentMethod. A test that clears one of the lists
    // between calls has to clear all three.
    std::vector<OBID> sentTarget;
};

// One row of a method table as the service's interface text gives it.
struct TableRow {
    // Serves as the key that assigns the row to a service; rows are matched by this address and
    // not by a name.
    const ORB_ClassInfo* descriptor;
    methId_t index;
    // Compared character by character, so the spaces around the ampersands and the parameter names
    // count too.
    const char* signature;
};

// Within one service the rows must stand in table order, because the test uses the number of rows
// seen so far as the position in the real table. A derived service lists only what it declares
// itself: BrokerProxy has its own shutdown() at 7, although BrokerImplemServer has one at 14, and
// its inherited name() has no row here.
const TableRow kTables[] = {
    {&BrokerImplemServer_classInfo, 0, "_packObject()"},
    {&BrokerImplemServer_classInfo, 1, "clients()"},
    {&BrokerImplemServer_classInfo, 2, "name()"},
    {&BrokerImplemServer_classInfo, 3, "implemId()"},
    {&BrokerImplemServer_classInfo, 4, "port()"},
    {&BrokerImplemServer_classInfo, 5, "upTime()"},
    {&BrokerImplemServer_classInfo, 6, "idleTime()"},
    {&BrokerImplemServer_classInfo, 7, "requests()"},
    {&BrokerImplemServer_classInfo, 8, "busyness()"},
    {&BrokerImplemServer_classInfo, 9, "findMe()"},
    {&BrokerImplemServer_classInfo, 10, "findClient(String const & host, int pid)"},
    {&BrokerImplemServer_classInfo, 11, "disconnect(OBID const & client)"},
    {&BrokerImplemServer_classInfo, 12, "getParameter(String const & name)"},
    {&BrokerImplemServer_classInfo, 13, "changeParameter(String const & name, String const & value)"},
    {&BrokerImplemServer_classInfo, 14, "shutdown()"},
    {&BrokerImplem_classInfo, 0, "_packObject()"},
    {&BrokerImplem_classInfo, 1, "broker()"},
    {&BrokerImplem_classInfo, 2, "servers()"},
    {&BrokerImplem_classInfo, 3, "name()"},
    {&BrokerImplem_classInfo, 4, "fullId()"},
    {&BrokerImplem_classInfo, 5, "id()"},
    {&BrokerImplem_classInfo, 6, "version()"},
    {&BrokerImplem_classInfo, 7, "policy()"},
    {&BrokerImplem_classInfo, 8, "protocol()"},
    {&BrokerImplem_classInfo, 9, "executable()"},
    {&BrokerImplem_classInfo, 10, "commandLine()"},
    {&BrokerImplem_classInfo, 11, "host()"},
    {&BrokerImplem_classInfo, 12, "object()"},
    {&BrokerImplem_classInfo, 13, "method()"},
    {&BrokerImplem_classInfo, 14, "getParameter(String const & name)"},
    {&BrokerImplem_classInfo, 15, "changeParameter(String const & name, String const & value)"},
    {&BrokerProxy_classInfo, 0, "_packObject()"},
    {&BrokerProxy_classInfo, 1, "implementations(int temporaryAlso)"},
    {&BrokerProxy_classInfo, 2, "findImplementation(implemId_t implemId)"},
    {&BrokerProxy_classInfo, 3, "removeImplementation(implemId_t implemId)"},
    {&BrokerProxy_classInfo, 4, "implementationChanged(implemId_t implemId)"},
    {&BrokerProxy_classInfo, 5, "getParameter(String const & name)"},
    {&BrokerProxy_classInfo, 6, "changeParameter(String const & name, String const & value)"},
    {&BrokerProxy_classInfo, 7, "shutdown()"},
    {&BrokerProxy_classInfo, 8, "logFile()"},
    {&BrokerProxy_classInfo, 9, "logFileContentsStub()"},
    {&BrokerProxy_classInfo, 10, "logRegistrations(int which)"},
    {&BrokerProxy_classInfo, 11, "logMessage(String const & msg)"},
    {&Broker_classInfo, 0, "_packObject()"},
    {&Broker_classInfo, 1, "proxy()"},
    {&Broker_classInfo, 2, "getImpById(implemId_t id, ImpDescriptor & descrip)"},
    {&Broker_classInfo, 3, "getImpByName(String const & name, ImpDescriptor & descrip)"},
    {&Broker_classInfo, 4, "getAddrFor(OBID const & obj, methId_t meth, String const & proto, AddrDescriptor & descrip)"},
    {&Broker_classInfo, 5, "implIsReady(ImpDescriptor const & descr, AddrDescriptor const & contact)"},
    {&Broker_classInfo, 6, "objIsReady(ImpDescriptor const & descr, OBID const & obj, AddrDescriptor const & contact)"},
    {&Broker_classInfo, 7, "reportServerStats(ServerStatistics const & stats)"},
    {&Broker_classInfo, 8, "reportServerFailure(ExceptionHandler const & exceptions)"},
    {&Broker_classInfo, 9, "reportServerExit(int exitCode)"},
    {&Broker_classInfo, 10, "registerServer(OBID const & serverId, implemId_t implemId, String const & proto, OBID const & object, methId_t method)"},
    {&Broker_classInfo, 11, "unregisterServer(OBID const & serverId, implemId_t implemId, String const & proto, OBID const & object, methId_t method)"},
};

// Pairs the client's descriptor of a service with the table used to serve it, so that one pass can
// hold both against the same expected rows.
struct ServedTable {
    const ORB_ClassInfo* descriptor;
    const char* name;
    uint32_t count;
    const ORB_MethodEntry* table;
};

// This list drives the table test. Rows in kTables whose service is not named here would be
// skipped without a failure, so a new service needs an entry in both places.
const ServedTable kServed[] = {
    {&BrokerImplemServer_classInfo, "BrokerImplemServer", BrokerImplemServer_servedCount, BrokerImplemServer_servedMethods},
    {&BrokerImplem_classInfo, "BrokerImplem", BrokerImplem_servedCount, BrokerImplem_servedMethods},
    {&BrokerProxy_classInfo, "BrokerProxy", BrokerProxy_servedCount, BrokerProxy_servedMethods},
    {&Broker_classInfo, "Broker", Broker_servedCount, Broker_servedMethods},
};

// For each service the expected rows are compared with the client descriptor and the served table
// at once. The two must agree in count, index and signature, since the client sends only a class
// and an index and the serving side picks the function by them.
TEST_F(BrokerStubsTest, TheFourMethodTablesHoldTheInterfaceTexts) {
    for (const ServedTable& service : kServed) {
        SCOPED_TRACE(service.name);
        EXPECT_STREQ(service.descriptor->name, service.name);
        EXPECT_STREQ(service.descriptor->className, service.name);
        uint32_t rows = 0;
        for (const TableRow& row : kTables) {
            if (row.descriptor != service.descriptor) continue;
            // Guards the access that follows: a row too many in kTables ends the test here instead
            // of reading past the descriptor's methods.
            ASSERT_LT(rows, service.descriptor->methodCount);
            const ORB_MethodEntry& entry = service.descriptor->methods[rows];
            EXPECT_EQ(entry.index, row.index);
            EXPECT_STREQ(entry.signature, row.signature);
            EXPECT_EQ(entry.function, nullptr) << "the client descriptor dispatches nothing";
            // Together with the bound checked above, equal counts keep the same position inside
            // the served table as well.
            ASSERT_EQ(service.count, service.descriptor->methodCount);
            EXPECT_EQ(service.table[rows].index, row.index);
            EXPECT_STREQ(service.table[rows].signature, row.signature);
            EXPECT_NE(service.table[rows].function, nullptr) << "the served table dispatches every row";
            ++rows;
        }
        // Catches the opposite case, a method in the descriptor that kTables lacks. For
        // BrokerImplemServer, with indexes 0 to 14, the count must come to 15.
        EXPECT_EQ(rows, service.descriptor->methodCount);
    }
}

// A request names the class that declares the method, while its target stays the object that was
// called. So pid() on a broker is sent as "ORBProcess 2" with the broker's identifier, and the
// serving side needs the tables of the base classes too.
TEST_F(BrokerStubsTest, AnInheritedMethodGoesOutUnderItsDeclaringClass) {
    Broker broker(idOf("Broker", 1));
    BrokerProxy administration(idOf("BrokerProxy", 2));
    BrokerImplem record(idOf("BrokerImplem", 3));
    ASSERT_FALSE(broker.isNull());
    ASSERT_FALSE(administration.isNull());
    ASSERT_FALSE(record.isNull());
    // The same object seen as its base. Methods that the administration overrides must go out as
    // BrokerProxy even from here, and those it merely inherits, such as name(), as
    // BrokerImplemServer.
    BrokerImplemServer_proxy* asServer = administration.get();
    struct Case {
        const char* what;
        std::function<void()> call;
        const char* expected;
        // The object whose identifier the request must carry. It is kept as a pointer, so the
        // handles above have to outlive the cases.
        const ORB_proxy* target;
        // A shutdown also stops the server it reaches: its caller asks nothing after the reply.
        int flags = 0;
    };
    constexpr int kStops = ORB_TransportSeam::kStopsServer;
    // The shutdown rows are the ones that set flags. The remaining rows leave them at 0, which
    // means an ordinary call that waits for its reply.
    const Case cases[] = {
        {"pid on a broker", [&] { broker->pid(); }, "ORBProcess 2", broker.get()},
        {"handleBeat on a broker", [&] { broker->handleBeat(OBID::nil()); }, "HeartBeatReceiver 3", broker.get()},
        {"clients on a broker", [&] { broker->clients(); }, "BrokerImplemServer 1", broker.get()},
        {"shutdown on a broker", [&] { broker->shutdown(); }, "BrokerImplemServer 14", broker.get(), kStops},
        {"getImpById on a broker", [&] { ImpDescriptor d; broker->getImpById(1, d); }, "Broker 2", broker.get()},
        {"disconnect on an administration", [&] { administration->disconnect(OBID::nil()); }, "BrokerImplemServer 11",
         administration.get()},
        {"getParameter on an administration", [&] { administration->getParameter("x"); }, "BrokerProxy 5",
         administration.get()},
        {"changeParameter on an administration", [&] { administration->changeParameter("x", "y"); }, "BrokerProxy 6",
         administration.get()},
        {"shutdown on an administration", [&] { administration->shutdown(); }, "BrokerProxy 7", administration.get(), kStops},
        {"getParameter as a server", [&] { asServer->getParameter("x"); }, "BrokerProxy 5", administration.get()},
        {"changeParameter as a server", [&] { asServer->changeParameter("x", "y"); }, "BrokerProxy 6",
         administration.get()},
        {"shutdown as a server", [&] { asServer->shutdown(); }, "BrokerProxy 7", administration.get(), kStops},
        {"name as a server", [&] { asServer->name(); }, "BrokerImplemServer 2", administration.get()},
        {"host of a record", [&] { record->host(); }, "BrokerImplem 11", record.get()},
    };
    for (const Case& c : cases) {
        // All three lists are emptied before each call, so the comparison below also proves that a
        // call sends exactly one request and no extra one to refresh the object.
        sentClass.clear();
        sentMethod.clear();
        sentTarget.clear();
        c.call();
        EXPECT_EQ(sent(), (std::vector<std::string>{c.expected})) << c.what;
        // Must be an ASSERT, because the next line reads the first target.
        ASSERT_EQ(sentTarget.size(), 1u) << c.what;
        EXPECT_EQ(sentTarget[0].compare(c.target->id()), 0) << c.what;
        EXPECT_EQ(transport.lastFlags, c.flags) << c.what << " waits for its reply";
    }
}

// Follows one report to the bytes it carries: one request, one-way, to Broker row 9, with the exit
// code as its whole content.
TEST_F(BrokerStubsTest, ReportServerExitSendsOneIntToTheBrokerOnceWithoutWaiting) {
    const OBID brokerId = idOf("Broker", 1);
    Broker broker(brokerId);
    int code = -1;
    // The value 99 means "not read". It stays if no request arrives and is set again if reading
    // the int fails, so the 0 expected later can only come from a complete read that used up the
    // arguments.
    uint32_t left = 99;
    // The arguments are decoded inside the hook, while the request is being served, and the
    // results are carried out through the captured variables.
    answer = [&](ORB_istream& in) -> ORB_Args* {
        in >> code;
        // The cast to MemRecStream holds because the transport here is the in-memory one; the
        // count of unread bytes is not asked of a plain ORB_istream in this test.
        left = in.good() ? static_cast<MemRecStream&>(in).unreadCount() : 99;
        return nullptr;
    };
    broker->reportServerExit(1);
    EXPECT_EQ(transport.invocations, 1);
    EXPECT_EQ(transport.lastFlags, ORB_TransportSeam::kOneWay);
    EXPECT_EQ(sent(), (std::vector<std::string>{"Broker 9"}));
    ASSERT_EQ(sentTarget.size(), 1u);
    EXPECT_EQ(sentTarget[0].compare(brokerId), 0);
    EXPECT_EQ(code, 1);
    EXPECT_EQ(left, 0u) << "the arguments hold the one int";
    EXPECT_TRUE(numbers().empty());
}

// Sets the four one-way methods beside two that wait. Dropping the one-way flag would make a
// reporting server wait for its broker, and adding it to a question would lose the answer.
TEST_F(BrokerStubsTest, TheReportsAndLogMessageAreOneWayAndTheQuestionsWait) {
    Broker broker(idOf("Broker", 1));
    BrokerProxy administration(idOf("BrokerProxy", 2));
    ExceptionHandler failures;
    const std::pair<std::function<void()>, int> cases[] = {
        {[&] { broker->reportServerStats(ServerStatistics()); }, ORB_TransportSeam::kOneWay},
        {[&] { broker->reportServerFailure(failures); }, ORB_TransportSeam::kOneWay},
        {[&] { broker->reportServerExit(0); }, ORB_TransportSeam::kOneWay},
        {[&] { administration->logMessage("hello"); }, ORB_TransportSeam::kOneWay},
        {[&] { broker->registerServer(OBID::nil(), 1, "tcp", OBID::nil(), 2); }, 0},
        {[&] { administration->logRegistrations(1); }, 0},
    };
    int index = 0;
    for (const auto& c : cases) {
        c.first();
        EXPECT_EQ(transport.lastFlags, c.second) << "case " << index++;
    }
    // The lists are not cleared between the cases, so this compares the whole run in order. A
    // request sent twice or a stray one would show up here as an extra entry.
    EXPECT_EQ(sent(), (std::vector<std::string>{"Broker 7", "Broker 8", "Broker 9", "BrokerProxy 11", "Broker 10",
                                                "BrokerProxy 10"}));
}

// With an implementation attached in this process, the stubs call it directly. Each block attaches
// one test implementation, checks its recognisable answers, and leaves it to the end of the test
// to show that no request was sent.
TEST_F(BrokerStubsTest, AttachedImplementationsAnswerEveryMethodWithoutARequest) {
    BrokerImplemServer server(idOf("BrokerImplemServer", 1));
    auto* serving = new TestServer;
    serving->me = idOf("ORBClient", 30);
    server.get()->setLocalObject(serving);
    // Attaching alone does not settle the state. It turns to kPresent with the first call through
    // the handle, which is why the word is read before and after pid().
    EXPECT_EQ(server.get()->stateWord(), ORB_proxy::kNotFetched);
    EXPECT_EQ(server->pid(), kServerPid) << "the refresh asked the implementation's state";
    EXPECT_EQ(server.get()->stateWord(), ORB_proxy::kPresent);
    EXPECT_EQ(server->beatInterval(), Date(kBeatSeconds));
    // The length is 0 because this TestServer was given no client identifiers, not because a call
    // failed; the empty error list at the end tells the two apart.
    EXPECT_EQ(server->clients().length, 0);
    EXPECT_EQ(server->name(), "admin");
    EXPECT_EQ(server->implemId(), kServerImplemId);
    EXPECT_EQ(server->port(), kServerPort);
    EXPECT_EQ(server->upTime(), Date(kUpSeconds));
    EXPECT_EQ(server->idleTime(), Date(kIdleSeconds));
    EXPECT_EQ(server->requests(), kServerRequests);
    EXPECT_EQ(server->busyness(), kServerBusyness);
    EXPECT_EQ(server->findMe().get()->id().compare(serving->me), 0);
    EXPECT_FALSE(server->findClient("h", 1).isNull());
    EXPECT_EQ(server->disconnect(OBID::nil()), 0);
    EXPECT_EQ(server->getParameter("a"), "server a");
    EXPECT_EQ(server->changeParameter("a", "b"), 0);
    // A plain server answers 0 here, the administration further down kBrokerProxyShutdown. The
    // different values make it visible which of the two implementations was reached.
    EXPECT_EQ(server->shutdown(), 0);
    EXPECT_EQ(server.get()->state2(), ORB_proxy::kPresent);

    BrokerImplem record(idOf("BrokerImplem", 2));
    auto* described = new TestImplem;
    record.get()->setLocalObject(described);
    EXPECT_EQ(record.get()->state(), ORB_proxy::kNotFetched) << "the record keeps the base state";
    // No broker identifier was set in this TestImplem, so a nil identifier has to come back as a
    // null handle. The object() check below is the same case for a bare identifier.
    EXPECT_TRUE(record->broker().isNull());
    EXPECT_EQ(record->servers().length, 0);
    EXPECT_EQ(record->name(), "part_service");
    EXPECT_EQ(record->fullId(), kRecordFullId);
    EXPECT_EQ(record->implemNumber(), kRecordNumber);
    EXPECT_EQ(record->version(), kRecordVersion);
    EXPECT_EQ(static_cast<int>(record->policy()), kOddPolicy);
    EXPECT_EQ(record->protocol(), "tcp");
    EXPECT_EQ(record->executable(), "/opt/part/bin/part");
    EXPECT_EQ(record->commandLine(), "part -x");
    EXPECT_EQ(record->host(), "parthost");
    EXPECT_TRUE(record->object().isNil());
    EXPECT_EQ(record->method(), kRecordMethod);
    EXPECT_EQ(record->getParameter("b"), "record b");
    EXPECT_EQ(record->changeParameter("b", "c"), 0);
    EXPECT_EQ(record.get()->state2(), ORB_proxy::kPresent);

    BrokerProxy administration(idOf("BrokerProxy", 3));
    auto* administering = new TestBrokerProxy;
    administration.get()->setLocalObject(administering);
    EXPECT_EQ(administration->implementations(0).length, 0);
    // The administration has been given no record, so the null handle is a genuine answer from the
    // implementation.
    EXPECT_TRUE(administration->findImplementation(kRecordFullId).isNull());
    EXPECT_EQ(administration->removeImplementation(1), 0);
    EXPECT_EQ(administration->implementationChanged(1), 0);
    EXPECT_EQ(administration->getParameter("c"), "broker c");
    EXPECT_EQ(administration->changeParameter("c", "d"), 0);
    EXPECT_EQ(administration->shutdown(), kBrokerProxyShutdown);
    BrokerImplemServer_proxy* asServer = administration.get();
    EXPECT_EQ(asServer->shutdown(), kBrokerProxyShutdown) << "the override, through the base stub";
    EXPECT_EQ(asServer->port(), kServerPort);
    EXPECT_EQ(administration->logFile(), PathName(String("/var/log"), String("broker"), String("log")));
    EXPECT_EQ(administration->logFileContentsStub(), "");
    EXPECT_EQ(administration->logRegistrations(4), 4);
    // Differs from the remote case: there the one-way call returns 0 without hearing the
    // implementation, here its own return value comes through.
    EXPECT_EQ(administration->logMessage("m"), kLogMessageAnswer) << "in process the implementation answers";
    EXPECT_EQ(administration.get()->state2(), ORB_proxy::kPresent);

    Broker broker(idOf("Broker", 4));
    auto* brokering = new TestBroker;
    // This one description serves the lookups by id and by name, and is then handed back to
    // implIsReady() and objIsReady() as an argument.
    brokering->known = orbtest::describe(kRemoteImp, "remote", kPolicyShared);
    broker.get()->setLocalObject(brokering);
    EXPECT_EQ(broker.get()->state(), ORB_proxy::kPresent) << "the broker's state asks the implementation";
    EXPECT_TRUE(broker->proxy().isNull());
    ImpDescriptor found;
    EXPECT_EQ(broker->getImpById(kRemoteImp, found), 0);
    EXPECT_EQ(found.name, "remote");
    EXPECT_EQ(broker->getImpByName("remote", found), 0);
    AddrDescriptor address;
    EXPECT_EQ(broker->getAddrFor(OBID::nil(), 1, "tcp", address), 0);
    EXPECT_EQ(broker->implIsReady(found, address), 0);
    EXPECT_EQ(broker->objIsReady(found, OBID::nil(), address), 0);
    broker->reportServerStats(ServerStatistics());
    ExceptionHandler failures;
    broker->reportServerFailure(failures);
    broker->reportServerExit(3);
    EXPECT_EQ(broker->registerServer(OBID::nil(), 1, "tcp", OBID::nil(), 2), 0);
    EXPECT_EQ(broker->unregisterServer(OBID::nil(), 1, "tcp", OBID::nil(), 2), 0);
    EXPECT_EQ(broker->clients().length, 0);
    EXPECT_EQ(broker.get()->state2(), ORB_proxy::kPresent);
    // The implementation records its calls with their arguments, so the last entry shows that the
    // nil server identifier and the implementation number 1 arrived in their places.
    EXPECT_EQ(brokering->calls.back(), "unregisterServer nil 1");

    // The point of the whole test, and valid only as its last step: none of the calls above may
    // have touched the transport or asked for an image.
    EXPECT_EQ(transport.invocations, 0);
    EXPECT_EQ(remote.imageRequests, 0);
    EXPECT_TRUE(numbers().empty());
}

// When no connection can be had, a call returns the value its result started with. For most
// numbers and texts that is 0 or an empty string, for status results -1, for handles null, and
// port() answers -1 because 0 would look like a value.
TEST_F(BrokerStubsTest, UnreachableServicesAnswerEachRowsStartingValue) {
    transport.code = ORB_TransportSeam::kNoConnection;
    BrokerImplemServer server(idOf("BrokerImplemServer", 1));
    BrokerImplem record(idOf("BrokerImplem", 2));
    BrokerProxy administration(idOf("BrokerProxy", 3));
    Broker broker(idOf("Broker", 4));
    // Holds a recognisable name, so that the failed lookups can show they left the caller's
    // description as it was.
    ImpDescriptor descriptor = orbtest::describe(kRemoteImp, "kept", kPolicyUnshared);
    AddrDescriptor address;
    ExceptionHandler failures;
    // Each case makes its call and compares in one go. For logMessage() the expected value is 0
    // and not -1: the caller of a one-way call cannot learn of the failure from the result, only
    // from the error stack.
    const std::pair<const char*, std::function<bool()>> cases[] = {
        {"clients", [&] { return server->clients().length == 0; }},
        {"name", [&] { return server->name() == ""; }},
        {"implemId", [&] { return server->implemId() == 0; }},
        {"port", [&] { return server->port() == -1; }},
        {"upTime", [&] { return server->upTime() == Date(0); }},
        {"idleTime", [&] { return server->idleTime() == Date(0); }},
        {"requests", [&] { return server->requests() == 0; }},
        {"busyness", [&] { return server->busyness() == 0.0; }},
        {"findMe", [&] { return server->findMe().isNull(); }},
        {"findClient", [&] { return server->findClient("h", 1).isNull(); }},
        {"disconnect", [&] { return server->disconnect(OBID::nil()) == -1; }},
        {"server getParameter", [&] { return server->getParameter("p") == ""; }},
        {"server changeParameter", [&] { return server->changeParameter("p", "v") == -1; }},
        {"server shutdown", [&] { return server->shutdown() == -1; }},
        {"broker", [&] { return record->broker().isNull(); }},
        {"servers", [&] { return record->servers().length == 0; }},
        {"record name", [&] { return record->name() == ""; }},
        {"fullId", [&] { return record->fullId() == 0; }},
        {"id", [&] { return record->implemNumber() == 0; }},
        {"version", [&] { return record->version() == 0; }},
        {"policy", [&] { return record->policy() == kPolicyShared; }},
        {"protocol", [&] { return record->protocol() == ""; }},
        {"executable", [&] { return record->executable() == ""; }},
        {"commandLine", [&] { return record->commandLine() == ""; }},
        {"host", [&] { return record->host() == ""; }},
        {"object", [&] { return record->object().isNil(); }},
        {"method", [&] { return record->method() == 0; }},
        {"record getParameter", [&] { return record->getParameter("p") == ""; }},
        {"record changeParameter", [&] { return record->changeParameter("p", "v") == -1; }},
        {"implementations", [&] { return administration->implementations(1).length == 0; }},
        {"findImplementation", [&] { return administration->findImplementation(1).isNull(); }},
        {"removeImplementation", [&] { return administration->removeImplementation(1) == -1; }},
        {"implementationChanged", [&] { return administration->implementationChanged(1) == -1; }},
        {"broker getParameter", [&] { return administration->getParameter("p") == ""; }},
        {"broker changeParameter", [&] { return administration->changeParameter("p", "v") == -1; }},
        {"broker shutdown", [&] { return administration->shutdown() == -1; }},
        {"logFile", [&] { return administration->logFile() == PathName(); }},
        {"logFileContentsStub", [&] { return administration->logFileContentsStub() == ""; }},
        {"logRegistrations", [&] { return administration->logRegistrations(1) == -1; }},
        {"logMessage", [&] { return administration->logMessage("m") == 0; }},
        {"proxy", [&] { return broker->proxy().isNull(); }},
        {"getImpById", [&] { return broker->getImpById(kRemoteImp, descriptor) == -1 && descriptor.name == "kept"; }},
        {"getImpByName", [&] { return broker->getImpByName("x", descriptor) == -1 && descriptor.name == "kept"; }},
        {"getAddrFor", [&] { return broker->getAddrFor(OBID::nil(), 1, "tcp", address) == -1; }},
        {"implIsReady", [&] { return broker->implIsReady(descriptor, address) == -1; }},
        {"objIsReady", [&] { return broker->objIsReady(descriptor, OBID::nil(), address) == -1; }},
        {"reportServerStats", [&] { broker->reportServerStats(ServerStatistics()); return true; }},
        {"reportServerFailure", [&] { broker->reportServerFailure(failures); return true; }},
        {"reportServerExit", [&] { broker->reportServerExit(1); return true; }},
        {"registerServer", [&] { return broker->registerServer(OBID::nil(), 1, "tcp", OBID::nil(), 2) == -1; }},
        {"unregisterServer", [&] { return broker->unregisterServer(OBID::nil(), 1, "tcp", OBID::nil(), 2) == -1; }},
    };
    for (const auto& c : cases) {
        // The stack is not emptied between the cases, so each one is measured against the count
        // just before it. For the three reports, whose cases return true whatever happens, this
        // growth is the real check.
        const int before = errors().count();
        EXPECT_TRUE(c.second()) << c.first;
        EXPECT_GT(errors().count(), before) << c.first << " leaves its failure on the stack";
    }
    // One invocation per case means that no stub tries again after the failure. The 51 cases are
    // the 55 rows of kTables without the four _packObject() rows.
    EXPECT_EQ(transport.invocations, static_cast<int>(std::size(cases)));
    EXPECT_EQ(remote.imageRequests, 0);
}

// A nil identifier in the reply is a proper answer, meaning "no such record". It must become a
// null handle without an error and without a stub being registered for it.
TEST_F(BrokerStubsTest, ANilFindImplementationAnswerGivesANullRecordAndNoStub) {
    // No value is assigned, so the argument writes a nil identifier as the result.
    ORB_ValuedObjArg<BrokerImplem> nilRecord(ORB_AbstractArgument::kOutput, "orb__retval", 0);
    // The argument list ends with a null pointer; ORB_Args is given no count and depends on it.
    ORB_AbstractArgument* list[] = {&nilRecord, nullptr};
    ORB_Args reply(list, 0);
    answer = [&](ORB_istream&) -> ORB_Args* { return &reply; };
    BrokerProxy administration(idOf("BrokerProxy", 1));
    // Taken after the administration's handle was made, so its own stub is already counted and any
    // increase must come from the answer.
    const unsigned stubs = admin()->objects().count();
    EXPECT_TRUE(administration->findImplementation(kRecordFullId).isNull());
    EXPECT_EQ(admin()->objects().count(), stubs);
    EXPECT_EQ(sent(), (std::vector<std::string>{"BrokerProxy 2"}));
    EXPECT_TRUE(numbers().empty());
}

// A handle made from a bare identifier starts as kStale, unlike the kNotFetched seen after
// attaching an implementation. Its first use must send the wanted call itself, with no request for
// the object's image ahead of it.
TEST_F(BrokerStubsTest, ABrokerProxyMadeFromAnIdentifierSendsItsFirstRequestAtOnce) {
    BrokerProxy administration(idOf("BrokerProxy", 1));
    ASSERT_FALSE(administration.isNull());
    EXPECT_EQ(administration.get()->stateWord(), ORB_proxy::kStale);
    administration->implementations(1);
    EXPECT_EQ(transport.invocations, 1);
    EXPECT_EQ(remote.imageRequests, 0) << "the handle's refresh fetches no image";
    EXPECT_EQ(sent(), (std::vector<std::string>{"BrokerProxy 1"}));
}

// Checks that a policy is carried as a plain number and not fitted to the known enumerators. The
// same value 7 goes through the encoder, the decoder and finally a whole stub call.
TEST_F(BrokerStubsTest, APolicyOfSevenTravelsUnchangedAndAShortOneLeavesTheValue) {
    Policy odd = static_cast<Policy>(kOddPolicy);
    ORB_Arg<Policy> out(ORB_AbstractArgument::kInput);
    out.value = &odd;
    orbtest::Encoder encoder;
    out.write(encoder.stream());
    // The value takes four bytes, highest first, so 7 becomes 00000007.
    EXPECT_EQ(encoder.hex(), "00000007");

    // Starts with a value other than 7, so that the comparison after the read can only succeed if
    // the stream supplied it.
    Policy read = kPolicyBroker;
    ORB_Arg<Policy> in(ORB_AbstractArgument::kOutput);
    in.value = &read;
    orbtest::Decoder decoder(encoder.bytes());
    in.read(decoder.stream());
    EXPECT_EQ(static_cast<int>(read), kOddPolicy);

    Policy kept = kPolicyBroker;
    in.value = &kept;
    // Two bytes where four are needed. The read fails, and the variable must keep kPolicyBroker
    // and not take on half a number.
    orbtest::Decoder shortStream(orbtest::fromHex("0000"));
    in.read(shortStream.stream());
    EXPECT_EQ(kept, kPolicyBroker);

    // Unlike ORB_Arg, which points at the caller's variable, this argument holds the value itself
    // and can therefore stand as the reply of the serving side.
    ORB_ValuedArg<Policy> served(ORB_AbstractArgument::kOutput);
    served.value = odd;
    ORB_AbstractArgument* list[] = {&served, nullptr};
    ORB_Args reply(list, 0);
    answer = [&](ORB_istream&) -> ORB_Args* { return &reply; };
    BrokerImplem record(idOf("BrokerImplem", 1));
    EXPECT_EQ(static_cast<int>(record->policy()), kOddPolicy);
}

// Reads three encoded sequences into the same variable: a broken one, which must change nothing, a
// complete one, which replaces the content, and an empty one, which clears it.
TEST_F(BrokerStubsTest, AClientSequenceIsReplacedOnlyWhenEveryElementArrived) {
    ORB_Sequence<ORBClient> clients;
    *clients.at(0, 1) = ORBClient(idOf("ORBClient", 5));
    ORB_Arg<ORB_Sequence<ORBClient>> in(ORB_AbstractArgument::kOutput);
    in.value = &clients;
    const OBID second = idOf("ORBClient", 6);
    // The count says 2 but only one identifier follows. A reader that stored elements as they came
    // would already have overwritten client 5 with client 6 when it ran out of data.
    orbtest::Decoder truncated(orbtest::fromHex(hexOf(2, second)));
    in.read(truncated.stream());
    ASSERT_EQ(clients.length, 1);
    EXPECT_EQ(clients.at(0, 0)->get()->id().compare(idOf("ORBClient", 5)), 0);

    // Now count and content agree, and the old element is replaced, not added to: the length stays
    // 1.
    orbtest::Decoder whole(orbtest::fromHex(hexOf(1, second)));
    in.read(whole.stream());
    ASSERT_EQ(clients.length, 1);
    EXPECT_EQ(clients.at(0, 0)->get()->id().compare(second), 0);

    // A count of 0 is a complete sequence, so here the old content has to go. This separates
    // "empty" from "cut short".
    orbtest::Decoder none(orbtest::fromHex(hexOf(0)));
    in.read(none.stream());
    EXPECT_EQ(clients.length, 0);
}

// Sends a stack of two entries through its marshaller and checks that number and order survive.
// The error numbers differ, so swapped entries would be noticed.
TEST_F(BrokerStubsTest, AnErrorStackTravelsAsItsListAndIsReleasedByItsArgument) {
    ExceptionHandler stack;
    stack.add(ERROR, 120093) << "broker";
    stack.add(WARNING, 120016);
    ORB_Arg<ExceptionHandler> out(ORB_AbstractArgument::kInput);
    out.value = &stack;
    orbtest::Encoder encoder;
    out.write(encoder.stream());

    ORB_Arg<ExceptionHandler> in(ORB_AbstractArgument::kInput);
    // Allocated on the heap because release() below disposes of it through the argument; the
    // address of a local handler must not be put here.
    in.value = new ExceptionHandler;
    orbtest::Decoder decoder(encoder.bytes());
    in.read(decoder.stream());
    ASSERT_EQ(in.value->count(), 2);
    EXPECT_EQ(in.value->at(0).number(), 120093);
    EXPECT_EQ(in.value->at(1).number(), 120016);
    in.release();
    // The pointer is cleared by the release, so the argument does not go on pointing at a stack
    // that is gone.
    EXPECT_EQ(in.value, nullptr);
}

// The handle that client->server() returns must be usable at once, so the test calls port()
// through it and expects that second request to go to the administration's class.
TEST_F(BrokerStubsTest, AClientsServerIsARealAdministrationHandle) {
    const OBID serverId = idOf("BrokerImplemServer", 9);
    ORB_ValuedObjArg<BrokerImplemServer> result(ORB_AbstractArgument::kOutput, "orb__retval", 0);
    // The reply carries the identifier of this handle; the stub makes its own handle from it,
    // which is compared by identifier below.
    result.value = BrokerImplemServer(serverId);
    ORB_IntValuedArg port(ORB_AbstractArgument::kOutput);
    port.value = kServerPort;
    ORB_AbstractArgument* serverList[] = {&result, nullptr};
    ORB_AbstractArgument* portList[] = {&port, nullptr};
    ORB_Args serverReply(serverList, 0);
    ORB_Args portReply(portList, 0);
    // The recorder adds the class before it calls this function, so the last entry is the request
    // being answered. One function can so give the client record and the server their different
    // replies.
    answer = [&](ORB_istream&) -> ORB_Args* { return sentClass.back() == "ORBClient" ? &serverReply : &portReply; };
    ORBClient client(idOf("ORBClient", 8));
    const BrokerImplemServer server = client->server();
    ASSERT_FALSE(server.isNull());
    EXPECT_EQ(server.get()->id().compare(serverId), 0);
    EXPECT_EQ(server->port(), kServerPort);
    EXPECT_EQ(sent(), (std::vector<std::string>{"ORBClient 1", "BrokerImplemServer 4"}));
    result.value = BrokerImplemServer();
}

// An object's image is written from the outermost base down, one record per class. Packing each
// base through its derived classes must not write the shared start again, as four records for a
// broker and not more would show.
TEST_F(BrokerStubsTest, AnImageHoldsOneRecordPerLevelAndTheBasePartOnce) {
    // Each row packs one kind of object and names the expected levels, base first. BrokerImplem
    // stands alone, as it does not share the server's chain of bases.
    const std::pair<std::function<void(PackedObject&)>, std::vector<const char*>> cases[] = {
        {[&](PackedObject& image) { BrokerImplemServer(idOf("BrokerImplemServer", 1, kLocalImp)).get()->packObject(image); },
         {"ORBProcess", "HeartBeatReceiver", "BrokerImplemServer"}},
        {[&](PackedObject& image) { Broker(idOf("Broker", 2, kLocalImp)).get()->packObject(image); },
         {"ORBProcess", "HeartBeatReceiver", "BrokerImplemServer", "Broker"}},
        {[&](PackedObject& image) { BrokerProxy(idOf("BrokerProxy", 3, kLocalImp)).get()->packObject(image); },
         {"ORBProcess", "HeartBeatReceiver", "BrokerImplemServer", "BrokerProxy"}},
        {[&](PackedObject& image) { BrokerImplem(idOf("BrokerImplem", 4, kLocalImp)).get()->packObject(image); },
         {"BrokerImplem"}},
    };
    for (const auto& c : cases) {
        PackedObject image(PackedObject::kEncode);
        c.first(image);
        // The expected image is built by hand with the same primitives: a class name and an end of
        // record for each level, and no fields between them. A level that began to write state of
        // its own would break this comparison.
        PackedObject expected(PackedObject::kEncode);
        for (const char* level : c.second) {
            expected.putClassName(level);
            expected.endOfRecord();
        }
        ASSERT_TRUE(image.good());
        EXPECT_EQ(orbtest::toHex(image.unreadData(), image.unreadCount()),
                  orbtest::toHex(expected.unreadData(), expected.unreadCount()))
            << c.second.back();
    }
}

// Drives the serving side without a stub: row 2 of the served table, getImpById(), is run against
// an object whose implementation is attached in this process.
TEST_F(BrokerStubsTest, TheServedBrokerAnswersTheAttachedImplementationsDescription) {
    const OBID target = idOf("Broker", 5, kLocalImp);
    Broker broker(target);
    auto* brokering = new TestBroker;
    brokering->known = orbtest::describe(kRemoteImp, "remote", kPolicyShared);
    broker.get()->setLocalObject(brokering);
    const servicetest::Served served = serve(Broker_servedMethods, Broker_servedCount, 2, target,
                                             [&](ORB_ostream& out) { out << static_cast<unsigned long>(kRemoteImp); });
    // The reply list must exist before its encoded body can be judged, hence an ASSERT.
    ASSERT_TRUE(served.list);
    EXPECT_TRUE(served.errors.empty());
    EXPECT_EQ(brokering->calls, (std::vector<std::string>{"getImpById " + std::to_string(kRemoteImp)}));
    // The body is hexadecimal text with two characters to a byte, so position 8 with length 8 is
    // bytes 4 to 7, the word that holds the result. The description is written after it.
    EXPECT_EQ(served.body.substr(8, 8), "00000000") << "the result 0 before the description";
}

}  // namespace

}  // namespace broker_stubs_test
