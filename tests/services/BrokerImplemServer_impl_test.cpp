// Tests of the administration object in this process: its binding to the local implementation
// of its identifier (and state 3 without one), the statistics it answers (idle time, busyness,
// port, requests), the client records that raw TCP clients of the test's own listener get, the
// search and disconnection of clients, the parameters and the permission to change them,
// shutdown with and without connections (also as a connection's first request, and the stop
// when the last connection closes, with a client record or without), and the log lines that
// name a caller's texts.
#include "AdminTestSupport.h"
#include "base/ZQHost.h"
#include "orb/ORB_Scheduler.h"
#include "orb/tcp_ClientConnection.h"
#include "services/ORBClient_proxy.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

// The file's names apart from those of the other files compiled in one unit with it.
namespace broker_implem_server_impl_test {

namespace {

using admintest::CallerScope;
using servingtest::kServedImp;
using servingtest::TcpClient;

// An implementation of which this process serves nothing.
constexpr implemId_t kStrayImp = (9u << 16) | 1;
// The unprivileged user whose socket a test makes when it runs as root.
constexpr uid_t kNobody = 65534;

// Installed as the maker of client records in place of the usual one. Its null answer is how a
// test brings clientFor to the case where no record can be made.
ORB_proxy* makeNothing(const OBID&) {
    return nullptr;
}

std::string textOf(const Message& message) {
    return message.text().chars();
}

// A timer that calls shutdown() on the administration object while BOA::run runs.
class ShutdownCall : public Event_Handler {
public:
    // Holds a reference of its own to the administration object, so the timer's call does not
    // depend on the handle it was built from.
    explicit ShutdownCall(const BrokerImplemServer& administration) : administration_(administration) {}
    // Runs inside the event loop, where the test cannot see the answer, so the answer of
    // shutdown() and the number of firings are kept in the members and checked once BOA::run has
    // returned.
    int timeOut(const TimeValue&, const void*) override {
        result = administration_->shutdown();
        ++calls;
        return -1;
    }
    // Starts at a value that is neither 0 (stopped at once) nor -1 (refused or postponed), so a
    // timer that did not fire cannot pass for an answer of shutdown().
    int result = -99;
    int calls = 0;

private:
    BrokerImplemServer administration_;
};

using BrokerImplemServerImplTest = admintest::AdministrationTest;

TEST_F(BrokerImplemServerImplTest, AnObjectWithoutItsLocalImplementationStaysInStateThree) {
    // Implementation (9 << 16) | 1 is the "9.1" of the expected text. The listener serves 8.1, so
    // this process has nothing to bind the object to; sequence 2 also keeps the identifier apart
    // from the one bind() uses.
    const OBID stray = admintest::adminId(kStrayImp, 2);
    const BrokerImplemServer object(stray);
    ASSERT_FALSE(object.isNull());
    // The failed fetch itself leaves the first message on the error stack. The count of 1 below
    // depends on this line being the object's first use.
    EXPECT_EQ(object.get()->fetched(), 3);
    const std::string expected =
        "BrokerImplemServer " + std::string(stray.asString().chars()) + ": no local implementation for 9.1.";
    ASSERT_EQ(errors().count(), 1);
    EXPECT_EQ(errors().at(0).severity(), ERROR);
    EXPECT_EQ(textOf(errors().at(0)), expected);

    // Every operation answers what a failed call answers and says why again.
    EXPECT_EQ(object->name(), "");
    EXPECT_EQ(object->port(), -1);
    EXPECT_EQ(object->clients().length, 0);
    EXPECT_EQ(object->shutdown(), -1);
    EXPECT_EQ(object->changeParameter("orb_linger", "5"), -1);
    EXPECT_EQ(object->disconnect(OBID::nil()), -1);
    // One message from the fetch and one from each of the six calls above, 1 + 6 = 7. An operation
    // added to the list raises this number by one.
    ASSERT_EQ(errors().count(), 7);
    for (int i = 0; i < errors().count(); ++i) EXPECT_EQ(textOf(errors().at(i)), expected) << i;
    EXPECT_TRUE(listener->administration().isNull()) << "nothing was bound";
}

TEST_F(BrokerImplemServerImplTest, TheObjectAdministersItsOwnImplementation) {
    // bind() fetches the object, which ties it to the listener. Until then the listener has no
    // administration object to compare with below.
    BrokerImplemServer_impl* object = bind();
    ASSERT_NE(object, nullptr);
    EXPECT_EQ(administration.get()->stateWord(), 2);
    // Both sides must be the same proxy, not merely equal identifiers; the cast brings the typed
    // pointer to the base type that the listener hands out.
    EXPECT_EQ(listener->administration().get(), static_cast<ORB_proxy*>(administration.get()));
    EXPECT_EQ(administration->name(), "part_service");
    EXPECT_EQ(administration->implemId(), kServedImp);
    EXPECT_EQ(administration->requests(), 0);
    EXPECT_LE(administration->upTime().seconds(), 1);
    EXPECT_EQ(administration->pid(), static_cast<int>(::getpid()));
    EXPECT_EQ(BrokerImplemServer_impl::hash(administration), admintest::adminId().hash());
    // A null handle has no identifier to hash, yet it must not fail: it hashes like the nil
    // identifier.
    EXPECT_EQ(BrokerImplemServer_impl::hash(BrokerImplemServer()), OBID::nil().hash());
    EXPECT_EQ(errors().count(), 0);
}

TEST_F(BrokerImplemServerImplTest, BeforeAnyRequestTheServerIsIdleLongAndFullyBusy) {
    ASSERT_NE(bind(), nullptr);
    // With no request counted there is no last request to measure from, so the answer is the fixed
    // 10000 seconds and busyness stays at 1.0. A reader of these statistics needs requests() to
    // tell a new server from a loaded one.
    EXPECT_EQ(administration->idleTime().seconds(), 10000);
    EXPECT_EQ(administration->busyness(), 1.0);
}

TEST_F(BrokerImplemServerImplTest, BusynessFallsWithTheSecondsSinceTheLastRequest) {
    ASSERT_NE(bind(), nullptr);
    // The pair that brackets a served request, called by hand: the first raises the count, the
    // second sets the end time from which idleTime and busyness are reckoned. No socket or event
    // loop is needed.
    listener->countRequest();
    listener->requestDone();
    // Within the second of the last request (or the next one, should the clock tick).
    EXPECT_EQ(administration->busyness(), 1.0);
    EXPECT_LE(administration->idleTime().seconds(), 1);
    EXPECT_EQ(administration->requests(), 1);

    // The last request ended 30 seconds ago: the implementation's member is written through
    // the reference it answers (it is not const itself).
    const_cast<TimeValue&>(listener->lastRequestEnd()) = Timer_Queue::currentTime() - TimeValue(30, 0);
    // The tolerance covers one tick of the clock between the write and the call: 1/30 is 0.0333
    // and 1/31 is 0.0323, a difference of 0.0011. At 32 seconds the difference would be 0.0021 and
    // the test would fail.
    EXPECT_NEAR(administration->busyness(), 1.0 / 30, 0.0012);
    EXPECT_GE(administration->idleTime().seconds(), 30);
    EXPECT_LE(administration->idleTime().seconds(), 31);
}

TEST_F(BrokerImplemServerImplTest, PortIsMinusOneUntilTheListenerHasAnAddress) {
    ASSERT_NE(bind(), nullptr);
    // The implementation exists and is bound, but it has not been opened, so there is no address
    // to read a port from. This is an ordinary answer and leaves no error, as the count at the end
    // confirms.
    EXPECT_EQ(administration->port(), -1);
    const unsigned short port = listen();
    EXPECT_EQ(administration->port(), static_cast<int>(port));
    EXPECT_EQ(errors().count(), 0);
}

TEST_F(BrokerImplemServerImplTest, DisconnectingACallerWhoIsNoClientAnswersMinusOneSilently) {
    ASSERT_NE(bind(), nullptr);
    // A nil identifier means the caller's own connection. Here no request is being served, so
    // there is no such connection; the second call has a principal but still no connection, and
    // gets the same answer.
    EXPECT_EQ(administration->disconnect(OBID::nil()), -1) << "in process";
    CallerScope caller(4242, "hosta", "ann");
    EXPECT_EQ(administration->disconnect(OBID::nil()), -1) << "with a principal";
    EXPECT_EQ(errors().count(), 0);
}

TEST_F(BrokerImplemServerImplTest, ParametersAreReadByAnyoneAndChangedOnlyWithTheRight) {
    ASSERT_NE(bind(), nullptr);
    // A call without a request context comes from the process itself and needs no permission. It
    // also plants the value 42, against which each refused change to 7 is compared.
    ASSERT_EQ(administration->changeParameter("orb_linger", "42"), 0) << "in process";
    ASSERT_EQ(administration->getParameter("orb_linger"), "42");
    ASSERT_EQ(errors().count(), 0);

    // Without a connection nothing confirms a claim: the owner's name and the administrator's
    // are refused as any other, and an empty name never matches.
    const std::string owner = ZQ_Host::userName();
    // Each pass has its own CallerScope, popped at the end of the body, so the principals do not
    // pile up. The errors are cleared at the end as well, because every pass expects exactly two
    // numbers on the stack.
    for (const std::string& user : {std::string("mallory"), owner, std::string("administrator"), std::string()}) {
        SCOPED_TRACE(user);
        CallerScope caller(4242, "hosta", user.c_str());
        EXPECT_EQ(administration->getParameter("orb_linger"), "42");
        EXPECT_EQ(errors().count(), 0) << "reading needs no permission";
        EXPECT_EQ(administration->changeParameter("orb_linger", "7"), -1);
        ASSERT_EQ(numbers(), (std::vector<int>{122001, 120016}));
        EXPECT_EQ(textOf(errors().at(0)), "Only " + owner +
                                              " (the owner of the server) or administrator may call "
                                              "changeParameter on the server part_service.");
        EXPECT_EQ(administration->getParameter("orb_linger"), "42") << "nothing changed";
        errors().clear();
    }

    // The last CallerScope has gone, so these calls are made in process again. What fails is the
    // unknown name and not the permission, hence 120066 alone, for reading and changing alike.
    EXPECT_EQ(administration->getParameter("orb_nonsense"), "");
    EXPECT_EQ(numbers(), (std::vector<int>{120066}));
    errors().clear();
    EXPECT_EQ(administration->changeParameter("orb_nonsense", "1"), -1);
    EXPECT_EQ(numbers(), (std::vector<int>{120066}));
}

TEST_F(BrokerImplemServerImplTest, AnInProcessShutdownWithoutConnectionsStopsTheLoop) {
    ASSERT_NE(bind(), nullptr);
    // The scheduler gets a pointer to this local object, so it has to outlive the run of the loop
    // below.
    ShutdownCall call(administration);
    ASSERT_EQ(BOA::scheduler()->scheduleTimer(&call, nullptr, TimeValue(0, 20000), TimeValue()), 0);
    const auto start = std::chrono::steady_clock::now();
    // The stop has to come from within the running loop, which is why shutdown() is called by a
    // timer. The limit of 30 seconds keeps a failed stop from hanging the test, and the check
    // against 20 seconds tells a real stop from a loop that merely ran out its time.
    EXPECT_EQ(BOA::run(TimeValue(30, 0)), 0);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(20)) << "the loop stopped";
    EXPECT_EQ(call.calls, 1);
    EXPECT_EQ(call.result, 0);
    EXPECT_EQ(errors().count(), 0);
    // Without connections the server stops directly. The mark is kept for a stop that has to wait
    // for clients, so it must still be 0.
    EXPECT_EQ(BrokerImplemServer_impl::localImpl(administration.get())->markedForShutdown(), 0);
}

TEST_F(BrokerImplemServerImplTest, AShutdownAsAConnectionsFirstRequestStopsTheLoopAfterItsReply) {
    BrokerImplemServer_impl* object = bind();
    ASSERT_NE(object, nullptr);
    const unsigned short port = listen();
    TcpClient client(port);
    // Sent before the loop runs: the system completes the connection and holds the bytes, so
    // BOA::run accepts the client and finds shutdown as its first request. The claim names this
    // process's own user, which the socket can confirm, unlike the claims made through
    // CallerScope.
    ASSERT_TRUE(admintest::sendRequest(
        client, admintest::requestHex(admintest::adminId(), admintest::kShutdown,
                                      admintest::claim(static_cast<uint32_t>(::getpid()), "hosta",
                                                       ZQ_Host::userName()))));
    testing::internal::CaptureStderr();
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(BOA::run(TimeValue(30, 0)), 0);
    const auto elapsed = std::chrono::steady_clock::now() - start;
    const std::string log = testing::internal::GetCapturedStderr();
    EXPECT_LT(elapsed, std::chrono::seconds(20)) << "the loop stopped";
    // The caller has its answer, then its connection went, and with it the server.
    const servingtest::Answer answer = admintest::readTcpAnswer(client);
    EXPECT_TRUE(answer.header.isSuccess());
    // The caller's own connection counts as a remaining client, so the answer is the postponed -1
    // with its two messages, although the server stops right after the reply. The mark therefore
    // stays at 1, unlike after a stop without connections.
    EXPECT_EQ(answer.result, -1);
    EXPECT_EQ(answer.errors, (std::vector<int>{122011, 122010}));
    EXPECT_TRUE(client.closedByServer());
    EXPECT_EQ(listener->clientCount(), 0);
    EXPECT_EQ(object->markedForShutdown(), 1);
    EXPECT_EQ(log.find("122007"), std::string::npos) << "closed by the shutdown, not refused: " << log;
}

TEST_F(BrokerImplemServerImplTest, AMarkedServerStopsWhenItsLastConnectionClosesRecordOrNot) {
    BrokerImplemServer_impl* object = bind();
    ASSERT_NE(object, nullptr);
    // The connection without a record stays until the test closes it.
    configuration.put(tcp_ClientConnection::kSilenceSetting, "60000");
    const unsigned short port = listen();
    // Held by pointer so that the test can close the two connections one at a time and in a chosen
    // order.
    auto silent = std::make_unique<TcpClient>(port);
    auto recorded = std::make_unique<TcpClient>(port);
    registerClient(*recorded, 1111, "hosta", "zed");
    // The silent client sends nothing, so no answer shows that it was accepted. The loop must be
    // served until both are counted, or shutdown() would find fewer connections than the test
    // means it to.
    servingtest::serveUntil([&] { return listener->clientCount() == 2; });
    ASSERT_EQ(listener->clientCount(), 2);
    EXPECT_EQ(administration->shutdown(), -1);
    errors().clear();
    // The recorded client leaves first, then the one without a record.
    recorded.reset();
    servingtest::serveUntil([&] { return listener->clientCount() == 1; });
    ASSERT_EQ(listener->clientCount(), 1);
    // Closed before the loop runs again: BOA::run then discovers the end of this last connection
    // itself and must stop because of it, though no client record goes with it.
    silent.reset();
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(BOA::run(TimeValue(30, 0)), 0);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(20)) << "the loop stopped";
    EXPECT_EQ(listener->clientCount(), 0);
}

TEST_F(BrokerImplemServerImplTest, APostponedShutdownMarksTheServerOnceAndRefusesNewClients) {
    BrokerImplemServer_impl* object = bind();
    ASSERT_NE(object, nullptr);
    const unsigned short port = listen();
    TcpClient client(port);
    ASSERT_TRUE(client.connected());
    // A client's connect succeeds before the server has accepted it. Without this wait shutdown()
    // could find no connection and stop at once instead of postponing.
    servingtest::serveUntil([&] { return listener->clientCount() == 1; });
    ASSERT_EQ(listener->clientCount(), 1);

    testing::internal::CaptureStderr();
    const int first = administration->shutdown();
    // The numbers are copied and the stack cleared between the two calls, so that each call is
    // seen to report both messages by itself.
    const std::vector<int> firstNumbers = numbers();
    errors().clear();
    const int second = administration->shutdown();
    const std::string log = testing::internal::GetCapturedStderr();
    EXPECT_EQ(first, -1);
    EXPECT_EQ(second, -1);
    EXPECT_EQ(firstNumbers, (std::vector<int>{122011, 122010}));
    EXPECT_EQ(numbers(), (std::vector<int>{122011, 122010}));
    EXPECT_EQ(textOf(errors().at(1)),
              "The server part_service still has 1 clients; it stops when the last of them has left.");
    EXPECT_EQ(object->markedForShutdown(), 1);
    size_t marks = 0;
    // Counts the line in the log of both calls together. The second shutdown() repeats its answer
    // and its messages, but the server is marked, and the mark logged, once.
    for (size_t at = log.find("marked for shutdown.\n"); at != std::string::npos;
         at = log.find("marked for shutdown.\n", at + 1)) {
        ++marks;
    }
    EXPECT_EQ(marks, 1u) << log;
    errors().clear();
    // Asks for a record directly, without a connection, to see the refusal's number; the raw
    // client below shows what the same refusal means for a real connection.
    const Principal newcomer(6161, 0, "hostf", "fay");
    EXPECT_TRUE(object->clientFor(nullptr, newcomer).isNull());
    EXPECT_EQ(numbers(), (std::vector<int>{122007}));

    // While marked, a new connection gets no record: it is closed at its first request.
    TcpClient late(port);
    ASSERT_TRUE(late.connected());
    ASSERT_TRUE(admintest::sendRequest(
        late, admintest::requestHex(admintest::adminId(), admintest::kName, admintest::claim(7, "hostz", "zoe"))));
    servingtest::serveUntil([&] { return servingtest::readable(late.fd(), 0); });
    EXPECT_TRUE(late.closedByServer());
}

TEST_F(BrokerImplemServerImplTest, NoRecordIsMadeWithoutTheClientSideOrWhileMarked) {
    BrokerImplemServer_impl* object = bind();
    ASSERT_NE(object, nullptr);
    const Principal client(5151, 0, "hoste", "eve");
    const ORBClient record = object->clientFor(nullptr, client);
    ASSERT_FALSE(record.isNull());
    EXPECT_EQ(record->owner(), "eve");
    EXPECT_EQ(record->server().get(), administration.get());
    // The record is taken back by hand, as no connection exists whose closing would do it. The
    // handle held here outlives that and shows the deleted object in state 4.
    EXPECT_EQ(object->clientGone(record), 0);
    EXPECT_EQ(record.get()->stateWord(), 4) << "the gone client's object is deleted";

    // Replaces the maker for the rest of this test. Nothing restores it here, because SetUp
    // installs the usual one again for each test.
    ASSERT_EQ(ORBClient_impl::install(&makeNothing), 0);
    EXPECT_TRUE(object->clientFor(nullptr, client).isNull());
    // Only the last error is checked, so messages that a lower layer may have left before it do
    // not matter.
    EXPECT_EQ(numbers().back(), 122008);
    EXPECT_EQ(textOf(errors().at(errors().count() - 1)),
              "No client record can be made for a client of the server part_service.");
    errors().clear();

    // The record made above had no connection behind it, and the listener was not opened. Shutdown
    // goes by connections, so it finds none to wait for.
    ASSERT_EQ(object->shutdown(), 0) << "no connection: stopped at once, not marked";
    EXPECT_EQ(object->markedForShutdown(), 0);
}

TEST_F(BrokerImplemServerImplTest, ClientsAreRecordedFoundAndDisconnected) {
    ASSERT_NE(bind(), nullptr);
    const unsigned short port = listen();
    TcpClient zed(port);
    TcpClient amy(port);
    registerClient(zed, 1111, "hosta", "zed");
    registerClient(amy, 2222, "hostb", "amy");
    ASSERT_EQ(errors().count(), 0);

    // In connection order: the newest connection first.
    ORB_Sequence<ORBClient> records = administration->clients();
    ASSERT_EQ(records.length, 2);
    EXPECT_EQ(records[0]->pid(), 2222);
    EXPECT_EQ(records[0]->host(), "hostb");
    EXPECT_EQ(records[0]->owner(), "amy");
    EXPECT_EQ(records[1]->pid(), 1111);
    EXPECT_TRUE(records[1]->server() == administration);
    // A copy of the identifier, needed after the records themselves have been let go.
    const OBID zedsRecord = records[1].get()->id();

    EXPECT_EQ(administration->findClient("hostb", 2222).get(), records[0].get());
    // Host and pid must both match: pid 2222 exists, but at hostb. A pid alone does not identify a
    // client, since two hosts may use the same one.
    EXPECT_TRUE(administration->findClient("hosta", 2222).isNull());
    EXPECT_TRUE(administration->findMe().isNull()) << "in process";
    {
        // findMe goes by the principal of the current request, so a context with zed's pid and
        // host finds zed's record even though the call does not come over zed's connection.
        CallerScope caller(1111, "hosta", "zed");
        EXPECT_EQ(administration->findMe().get(), records[1].get());
    }
    // Lets go of the references to the records before a client is disconnected, so that the test
    // does not hold on to a record whose connection goes.
    records = ORB_Sequence<ORBClient>();

    // Differs from a connected client's identifier in the sequence alone, so the search has to
    // compare that too. The caller is in process, so the failure is the missing client and not a
    // missing right.
    OBID unknown = zedsRecord;
    unknown.sequence += 1000;
    EXPECT_EQ(administration->disconnect(unknown), -1);
    ASSERT_EQ(numbers(), (std::vector<int>{122009}));
    EXPECT_EQ(textOf(errors().at(0)), "The client " + std::string(unknown.asString().chars()) +
                                          " is not connected to the server object " +
                                          admintest::adminId().asString().chars() + ".");
    errors().clear();
    {
        CallerScope caller(3333, "hostc", "mallory");
        EXPECT_EQ(administration->disconnect(zedsRecord), -1);
        EXPECT_EQ(numbers(), (std::vector<int>{122001, 120016}));
        errors().clear();
    }
    // The same call that was just refused to a caller with a principal succeeds without one. It
    // comes after the refusal because it ends zed's connection.
    EXPECT_EQ(administration->disconnect(zedsRecord), 0) << "in process";
    EXPECT_TRUE(zed.closedByServer());
    EXPECT_EQ(administration->clients().length, 1);
    EXPECT_EQ(errors().count(), 0);
}

TEST_F(BrokerImplemServerImplTest, AClientMayDisconnectItselfAndThoseOfItsOwnUser) {
    ASSERT_NE(bind(), nullptr);
    const unsigned short port = listen();
    TcpClient zed(port);
    TcpClient amy(port);
    TcpClient bob(port);
    registerClient(zed, 1111, "hosta", "zed");
    registerClient(amy, 2222, "hostb", "amy");
    registerClient(bob, 3333, "hostc", "bob");
    // Fetched in process beforehand: a client that wants to disconnect another has to name it by
    // its record's identifier.
    const OBID zedsRecord = administration->findClient("hosta", 1111).get()->id();

    // Its own connection: closed after the reply.
    const servingtest::Answer itself = call(
        bob, admintest::requestHex(admintest::adminId(), admintest::kDisconnect, admintest::claim(3333, "hostc", "bob"),
                                   [](ORB_ostream& out) { out << OBID::nil(); }));
    // The answer is read before the connection is seen to close. Closing at once, within the call,
    // would cost the caller its reply.
    EXPECT_EQ(itself.result, 0);
    EXPECT_TRUE(itself.errors.empty());
    EXPECT_TRUE(bob.closedByServer());

    // Claiming no right, over a socket of the same user as the client's.
    const servingtest::Answer other = call(
        amy, admintest::requestHex(admintest::adminId(), admintest::kDisconnect, admintest::claim(2222, "hostb", "amy"),
                                   [&](ORB_ostream& out) { out << zedsRecord; }));
    // The names claimed, amy and zed, differ, so the claim is not what allows this. Both sockets
    // were made by this test process and so belong to one user.
    EXPECT_EQ(other.result, 0);
    EXPECT_TRUE(other.errors.empty());
    // Three clients less bob and zed leaves amy, whose connection must survive the request that
    // closed another.
    servingtest::serveUntil([&] { return listener->clientCount() == 1; });
    EXPECT_TRUE(zed.closedByServer());
}

TEST_F(BrokerImplemServerImplTest, AClientOfAnotherUserIsDisconnectedOnlyWithTheRight) {
    if (::geteuid() != 0) GTEST_SKIP() << "making another user's socket needs root";
    ASSERT_NE(bind(), nullptr);
    const unsigned short port = listen();
    TcpClient zed(port);
    registerClient(zed, 1111, "hosta", "zed");
    const OBID zedsRecord = administration->findClient("hosta", 1111).get()->id();

    // A socket belongs to the effective user at the time it is made, so the switch surrounds just
    // the making of the stranger's client. Zed's socket was made before it and stays root's.
    ASSERT_EQ(::seteuid(kNobody), 0);
    TcpClient stranger(port);
    // Going on as the unprivileged user would falsify the rest of this test and every later one in
    // the process, so a failed return ends the process instead of failing one check.
    if (::seteuid(0) != 0) std::abort();
    ASSERT_TRUE(stranger.connected());
    const servingtest::Answer refused = call(
        stranger, admintest::requestHex(admintest::adminId(), admintest::kDisconnect,
                                        admintest::claim(4444, "hostd", "nobody"),
                                        [&](ORB_ostream& out) { out << zedsRecord; }));
    EXPECT_EQ(refused.result, -1);
    EXPECT_EQ(refused.errors, (std::vector<int>{122001, 120016}));
    // Waits a while for a close that must not come; looking just once could miss one still on its
    // way.
    EXPECT_FALSE(zed.closedByServer(servingtest::kSilenceMs));
    EXPECT_FALSE(administration->findClient("hosta", 1111).isNull());
}

TEST_F(BrokerImplemServerImplTest, ACallersHostAndUserReachTheLogWithoutTheirLineBreaks) {
    ASSERT_NE(bind(), nullptr);
    const unsigned short port = listen();
    TcpClient zed(port);
    registerClient(zed, 1111, "hosta", "zed");
    const OBID zedsRecord = administration->findClient("hosta", 1111).get()->id();
    const std::string owner = ZQ_Host::userName();

    testing::internal::CaptureStderr();
    {
        // A principal keeps no white space in the user; other control characters stay.
        CallerScope caller(3333, "evil\nhost", "bad\x1buser");
        // Both calls are logged as requested before they are refused, so one caller gives two
        // lines to examine, each with the host's line break and the user's escape character in it.
        EXPECT_EQ(administration->disconnect(zedsRecord), -1);
        EXPECT_EQ(administration->shutdown(), -1);
    }
    {
        // A claim of the owner's name is refused, unverified, in a line that names the host.
        CallerScope caller(4444, "evil\nhost", owner.c_str());
        EXPECT_EQ(administration->shutdown(), -1);
    }
    const std::string log = testing::internal::GetCapturedStderr();
    // Each control character appears as one question mark: "evil\nhost" becomes 'evil?host'.
    // Otherwise the text after the break would begin a line of its own and could pass for a
    // separate log entry.
    EXPECT_NE(log.find("disconnect requested by process 3333 of user 'bad?user' at host 'evil?host'.\n"),
              std::string::npos) << log;
    EXPECT_NE(log.find("shutdown requested by process 3333 of user 'bad?user' at host 'evil?host'.\n"),
              std::string::npos) << log;
    EXPECT_NE(log.find("shutdown refused to process 4444 of user '" + owner +
                       "' at host 'evil?host': the peer's user cannot be verified on this connection.\n"),
              std::string::npos) << log;
    // The expected lines above could be present beside an unaltered copy, so the raw forms are
    // searched for in the whole log as well.
    EXPECT_EQ(log.find("evil\n"), std::string::npos) << log;
    EXPECT_EQ(log.find("bad\x1b"), std::string::npos) << log;
    EXPECT_FALSE(administration->findClient("hosta", 1111).isNull());
}

}  // namespace

}  // namespace broker_implem_server_impl_test
