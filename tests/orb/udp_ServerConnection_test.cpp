// Tests of the UDP server connection against a scripted fake server on 127.0.0.1: the request
// datagram in the fixture format, the reply with its offset word and error list, stale
// datagrams, resends and the time-out (with the waiting periods scaled down), one-way
// requests, retries and the size limit of a request.
#include "TransportTestSupport.h"

#include "base/MessageCatalogue.h"
#include "base/ZQHost.h"
#include "orb/SharedImplementation.h"
#include "orb/udp_ServerConnection.h"

#include <sys/resource.h>

// The file's names apart from those of the other files compiled in one unit with it.
namespace udp_server_connection_test {

namespace {

using namespace transporttest;

class UdpTest : public TransportTest {
protected:
    // Runs the 10-second periods in milliseconds (only for servers that never answer: with
    // such short periods an answering server could be overtaken by a resend).
    void scaleWaits() { ServerConnection::setWaiter(&waiter); }

    ScaledWaiter waiter;
};

TEST_F(UdpTest, AnObjectCallTravelsAsOneDatagramAndItsReplyAndErrorListAreRead) {
    std::vector<SeenRequest> seen;
    FakeUdpServer server([&](UdpSession& session) {
        SeenRequest request;
        if (!session.receiveRequest(request)) return;
        seen.push_back(request);
        session.sendReply(withXid(wire::kAcceptedReply, request.xid), wire::kAcceptedErrorList);
    });
    serve("udp", server.port());
    orbtest::Part part(wire::target());
    part.get()->setStateWord(ORB_proxy::kPresent);

    TouchCall call(42);
    ASSERT_EQ(call.invoke(), 0);
    EXPECT_EQ(call.result.value, 5);
    EXPECT_EQ(call.text.value, String("beta"));
    EXPECT_EQ(numbers(), (std::vector<int>{120038, 120065}));
    EXPECT_EQ(part.get()->stateWord(), ORB_proxy::kStale);
    server.finish();
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].version, 101);
    EXPECT_EQ(seen[0].credential.flavor, ClientAuth::kOrbFlavor);
    EXPECT_EQ(seen[0].tail, touchTail());
}

TEST_F(UdpTest, StaleAndUndecodableDatagramsAreSkippedWithoutResending) {
    FakeUdpServer server([&](UdpSession& session) {
        SeenRequest request;
        if (!session.receiveRequest(request)) return;
        session.sendReply(acceptedReply(request.xid - 1, kSevenOk), kNoErrors);  // stale
        session.send(bytesOf("00000000" "0102"));                                // garbage
        session.sendReply(acceptedReply(request.xid, kSevenOk), kNoErrors);
        Bytes more;
        session.receive(more, 100);  // a resend would arrive here
    });
    serve("udp", server.port());

    TouchCall call(42);
    ASSERT_EQ(call.invoke(), 0);
    EXPECT_EQ(call.result.value, 7);
    EXPECT_EQ(errors().count(), 0);
    EXPECT_EQ(messenger.countOf(120040), 1);  // the garbage, printed at once
    server.finish();
    EXPECT_EQ(server.received(), 1);
}

TEST_F(UdpTest, AnInformationalNoticeIsShownAndTheWaitGoesOn) {
    FakeUdpServer server([&](UdpSession& session) {
        SeenRequest request;
        if (!session.receiveRequest(request)) return;
        session.send(bytesOf("00000000" + withXid(wire::kInfoReply, request.xid)));
        session.sendReply(acceptedReply(request.xid, kSevenOk), kNoErrors);
    });
    serve("udp", server.port());

    TouchCall call(42);
    ASSERT_EQ(call.invoke(), 0);
    EXPECT_EQ(messenger.countOf(120037), 1);
}

TEST_F(UdpTest, AServerThatNeverAnswersGetsResendsUntilTheTimeOut) {
    configuration.put("ZQ_orb_timeout", "25000");
    scaleWaits();
    FakeUdpServer server([&](UdpSession& session) {
        Bytes datagram;
        while (session.receive(datagram, 500)) {
        }
    });
    serve("udp", server.port());

    TouchCall call(42);
    EXPECT_EQ(call.invoke(), -1);
    ASSERT_EQ(numbers(), std::vector<int>{120014});
    EXPECT_NE(std::string(errors().at(0).text().chars()).find("25000"), std::string::npos);
    EXPECT_EQ(waiter.waits, 3);
    server.finish();
    // Sent at 0, 10 and 20 seconds; the time-out ends the call at 30.
    EXPECT_EQ(server.received(), 3);
}

TEST_F(UdpTest, ATimeOutBelowOnePeriodStillWaitsOnePeriod) {
    configuration.put("ZQ_orb_timeout", "1500");
    scaleWaits();
    FakeUdpServer server([&](UdpSession& session) {
        Bytes datagram;
        while (session.receive(datagram, 500)) {
        }
    });
    serve("udp", server.port());

    TouchCall call(42);
    EXPECT_EQ(call.invoke(), -1);
    EXPECT_EQ(numbers(), std::vector<int>{120014});
    EXPECT_EQ(waiter.waits, 1);
    server.finish();
    EXPECT_EQ(server.received(), 1);
}

TEST_F(UdpTest, AOneWayRequestIsSentOnceWithoutWaitingAndCarriesTheNoticesAway) {
    std::vector<SeenRequest> seen;
    FakeUdpServer server([&](UdpSession& session) {
        SeenRequest request;
        while (session.receiveRequest(request, 300)) seen.push_back(request);
    });
    serve("udp", server.port());
    scaleWaits();

    TouchCall first(42);
    EXPECT_EQ(first.invoke(ORB_TransportSeam::kOneWay), 0);
    auto* shared = static_cast<SharedImplementation*>(implementation());
    ASSERT_NE(shared->held(), nullptr);
    {
        orbtest::Part arrived(numberedId(5));
        shared->subscribe(arrived.get());
    }
    EXPECT_EQ(shared->held()->deltas().length, 1);
    TouchCall second(42);
    EXPECT_EQ(second.invoke(ORB_TransportSeam::kOneWay), 0);
    EXPECT_EQ(shared->held()->deltas().length, 0);
    EXPECT_EQ(waiter.waits, 0);
    EXPECT_EQ(errors().count(), 0);
    server.finish();
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[0].tail, touchTail());
    EXPECT_EQ(seen[1].tail.substr(0, 8), "00000001");  // the released proxy's notice
}

TEST_F(UdpTest, ASocketThatCannotBeOpenedFailsTheConnection) {
#ifdef STRATMIG_TYPE_CHECKS
    // The check needs a descriptor when the order of the tests has not shown it the types on
    // this path yet, and takes the object for none without it: the plain build runs this test.
    GTEST_SKIP() << "the sanitizer's type check cannot run without descriptors";
#endif
    serve("udp", 9);
    RemoteImp* remote = implementation();
    ASSERT_NE(remote, nullptr);
    // What the process reads once, the catalogues of the messages to come and its user's name
    // for the request's credential, is read while files can still be opened, as an earlier
    // test may or may not have done.
    for (int module : {1, 11, 120}) MessageModule::getModule(module);
    ASSERT_STRNE(ZQ_Host::userName(), "");
    rlimit saved{};
    ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &saved), 0);
    rlimit none = saved;
    none.rlim_cur = 0;  // no descriptor can be opened
    ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &none), 0);
    ServerConnection* made = remote->connect(wire::target(), 1, String());
    setrlimit(RLIMIT_NOFILE, &saved);
    EXPECT_EQ(made, nullptr);
    ASSERT_EQ(errors().count(), 3);
    EXPECT_EQ(errors().at(0).severity(), SYSERR);
    EXPECT_EQ(errors().at(0).number(), EMFILE);
    EXPECT_EQ(errors().at(1).number(), 120059);
    EXPECT_EQ(errors().at(1).severity(), FATAL);
    EXPECT_NE(std::string(errors().at(1).text().chars()).find("9"), std::string::npos);
    EXPECT_EQ(errors().at(2).number(), 120013);
}

TEST_F(UdpTest, ARejectedReplyIsRetriedWithTheSameTransactionId) {
    std::vector<SeenRequest> seen;
    FakeUdpServer server([&](UdpSession& session) {
        SeenRequest request;
        if (!session.receiveRequest(request)) return;
        seen.push_back(request);
        session.sendReply(withXid(wire::kRejectedReply, request.xid), wire::kRejectedErrorList);
        if (!session.receiveRequest(request)) return;
        seen.push_back(request);
        session.sendReply(acceptedReply(request.xid, kSevenOk), kNoErrors);
    });
    serve("udp", server.port());

    TouchCall call(42);
    ASSERT_EQ(call.invoke(), 0);
    EXPECT_EQ(call.result.value, 7);
    EXPECT_EQ(errors().count(), 0);  // the rejected datagram's error list is not read
    server.finish();
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[1].xid, seen[0].xid);
    EXPECT_EQ(seen[1].credential.flavor, ClientAuth::kOrbFlavor);
}

TEST_F(UdpTest, ARequestLargerThanAServerReceivesIsRefusedWithoutBeingSent) {
    FakeUdpServer server([&](UdpSession& session) {
        Bytes datagram;
        session.receive(datagram, 300);
    });
    serve("udp", server.port());

    scaleWaits();  // should the request go out after all, the test still ends soon
    // An argument text that takes the request past the 4092 bytes of a server's buffer.
    ORB_ValuedArg<String> big(ORB_AbstractArgument::kInput);
    big.value = String(std::string(4000, 'x').c_str());
    ORB_AbstractArgument* list[] = {&big, nullptr};
    ORB_Args args(list, 0);
    ORB_Request request(wire::target(), wire::kPartClass, 1, &args);
    EXPECT_EQ(request.invoke(0), -1);
    ASSERT_FALSE(numbers().empty());
    EXPECT_EQ(numbers()[0], 120092);
    server.finish();
    EXPECT_EQ(server.received(), 0);
}

TEST_F(UdpTest, AServerWithoutASocketFailsTheWait) {
    // Nothing listens on the port: the system refuses the datagram and the wait ends with a
    // receive failure, not a time-out.
    unsigned short closedPort = 0;
    {
        FakeUdpServer gone([](UdpSession&) {});
        closedPort = gone.port();
    }
    serve("udp", closedPort);
    TouchCall call(42);
    EXPECT_EQ(call.invoke(), -1);
    const std::vector<int> found = numbers();
    ASSERT_EQ(found.size(), 3u);
    EXPECT_EQ(found[0], ECONNREFUSED);
    EXPECT_EQ(found[1], 120013);
    EXPECT_EQ(found[2], 120057);
}

}  // namespace

}  // namespace udp_server_connection_test
