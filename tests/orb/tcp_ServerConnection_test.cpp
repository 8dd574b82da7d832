// Tests of the TCP server connection against a scripted fake server on 127.0.0.1 that reads
// the client's records and answers with the golden fixtures: the request format, replies,
// notices, stale transaction ids, silent periods, retries, lost connections, one-way
// requests, the command-line registration (none after a call that stops the server), change
// notices and probes.
#include "TransportTestSupport.h"

#include "orb/ORB_open.h"
#include "orb/tcp_ServerConnection.h"

#include <poll.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <functional>
#include <thread>
#include <vector>

// The file's names apart from those of the other files compiled in one unit with it.
namespace tcp_server_connection_test {

namespace {

using namespace transporttest;

class TcpTest : public TransportTest {
protected:
    // A present proxy of the fixture's target, so that notices for it need no fetch.
    orbtest::Part presentPart(const OBID& id = wire::target()) {
        orbtest::Part part(id);
        part.get()->setStateWord(ORB_proxy::kPresent);
        return part;
    }
};

// Answers every request of the session with result 7 and "ok", up to count requests.
void answerSevenOk(TcpSession& session, int count, std::vector<SeenRequest>* seen = nullptr) {
    for (int i = 0; i < count; ++i) {
        SeenRequest request;
        if (!session.readRequest(request)) return;
        if (seen != nullptr) seen->push_back(request);
        session.sendReply(acceptedReply(request.xid, kSevenOk), kNoErrors);
    }
}

TEST_F(TcpTest, AnObjectCallTravelsInTheFixtureFormatAndItsReplyIsReadBack) {
    orbtest::Part part = presentPart();
    std::vector<SeenRequest> seen;
    FakeTcpServer server(1, [&](TcpSession& session, int) {
        SeenRequest request;
        if (!session.readRequest(request)) return;
        seen.push_back(request);
        session.sendReply(withXid(wire::kAcceptedReply, request.xid), wire::kAcceptedErrorList);
        answerSevenOk(session, 1, &seen);
    });
    serve("tcp", server.port());

    TouchCall first(42);
    ASSERT_EQ(first.invoke(), 0);
    EXPECT_EQ(first.result.value, 5);
    EXPECT_EQ(first.text.value, String("beta"));
    // The server's error list lands on the stack; the text with '%' is kept as sent.
    ASSERT_EQ(numbers(), (std::vector<int>{120038, 120065}));
    EXPECT_EQ(std::string(errors().at(0).text().chars()), "100% done");
    // The reply's notice {target, changed} made the proxy stale.
    EXPECT_EQ(part.get()->stateWord(), ORB_proxy::kStale);
    errors().clear();

    TouchCall second(42);
    ASSERT_EQ(second.invoke(), 0);
    EXPECT_EQ(second.result.value, 7);
    EXPECT_EQ(errors().count(), 0);
    server.finish();

    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[0].version, 101);
    EXPECT_EQ(seen[0].credential.flavor, ClientAuth::kOrbFlavor);
    EXPECT_EQ(seen[0].verifier.flavor, opaque_auth::kNullFlavor);
    EXPECT_EQ(seen[0].tail, touchTail());
    EXPECT_EQ(seen[1].xid, seen[0].xid + 1);
    // The short credential the first reply handed out is this process's credential now.
    EXPECT_EQ(seen[1].credential, opaque_auth(opaque_auth::kShortFlavor, "\0\0\0\x2a", 4));
    EXPECT_EQ(seen[1].tail, touchTail());
}

TEST_F(TcpTest, AnInformationalNoticeBeforeTheReplyIsPrintedOnce) {
    FakeTcpServer server(1, [&](TcpSession& session, int) {
        SeenRequest request;
        if (!session.readRequest(request)) return;
        session.sendRecordHex(withXid(wire::kInfoReply, request.xid));
        session.sendReply(acceptedReply(request.xid, kSevenOk), kNoErrors);
    });
    serve("tcp", server.port());

    TouchCall call(42);
    ASSERT_EQ(call.invoke(), 0);
    EXPECT_EQ(call.result.value, 7);
    EXPECT_EQ(errors().count(), 0);
    ASSERT_EQ(messenger.countOf(120037), 1);
    EXPECT_NE(messenger.texts[0].find("Copying 3 of 5"), std::string::npos) << messenger.texts[0];
    EXPECT_NE(messenger.texts[0].find("part_service"), std::string::npos) << messenger.texts[0];
}

TEST_F(TcpTest, AReplyOfAnAbandonedExchangeIsSkippedWithItsErrorList) {
    orbtest::Part part = presentPart();
    FakeTcpServer server(1, [&](TcpSession& session, int) {
        SeenRequest request;
        if (!session.readRequest(request)) return;
        // The reply of an earlier exchange, with its error list, before the call's own.
        session.sendReply(withXid(wire::kAcceptedReply, request.xid - 1), wire::kAcceptedErrorList);
        session.sendReply(acceptedReply(request.xid, kSevenOk), kNoErrors);
    });
    serve("tcp", server.port());
    errors().add(WARNING, 120016);  // a message from before the call

    TouchCall call(42);
    testing::internal::CaptureStderr();
    ASSERT_EQ(call.invoke(), 0);
    const std::string log = testing::internal::GetCapturedStderr();
    EXPECT_EQ(call.result.value, 7);
    // Only the message from before the call is left: the stale reply's messages are gone.
    EXPECT_EQ(numbers(), std::vector<int>{120016});
    // Its error list was not taken for a reply that does not decode.
    EXPECT_EQ(log.find("120040"), std::string::npos) << log;
    // The stale reply's notice was not applied.
    EXPECT_EQ(part.get()->stateWord(), ORB_proxy::kPresent);
}

TEST_F(TcpTest, ARecordThatIsNoReplyIsDroppedWithWarning120040) {
    FakeTcpServer server(1, [&](TcpSession& session, int) {
        SeenRequest request;
        if (!session.readRequest(request)) return;
        session.sendReply(kNoErrors, kNoErrors);
        session.sendReply(acceptedReply(request.xid, kSevenOk), kNoErrors);
    });
    serve("tcp", server.port());

    TouchCall call(42);
    testing::internal::CaptureStderr();
    ASSERT_EQ(call.invoke(), 0);
    const std::string log = testing::internal::GetCapturedStderr();
    EXPECT_EQ(call.result.value, 7);
    EXPECT_EQ(errors().count(), 0);
    EXPECT_NE(log.find("WARNING [120040]"), std::string::npos) << log;
}

TEST_F(TcpTest, LengthsInAReplyAreBoundedByTheBytesOfItsRecord) {
    FakeTcpServer server(1, [&](TcpSession& session, int) {
        SeenRequest request;
        if (!session.readRequest(request)) return;
        // An informational reply whose text claims a million bytes in a 16-byte record.
        session.sendRecordHex(wordHex(request.xid) + "00000002" + "000f4240" + "41424344");
        session.sendReply(acceptedReply(request.xid, kSevenOk), kNoErrors);
    });
    serve("tcp", server.port());

    TouchCall call(42);
    ASSERT_EQ(call.invoke(), 0);
    EXPECT_EQ(call.result.value, 7);
    EXPECT_EQ(errors().count(), 0);
    EXPECT_EQ(messenger.countOf(120037), 0);
}

TEST_F(TcpTest, ARecordBeyondTheLargestReplyFailsTheWaitAndTheNextCallReconnects) {
    FakeTcpServer server(2, [&](TcpSession& session, int index) {
        SeenRequest request;
        if (!session.readRequest(request)) return;
        if (index == 0) {
            session.sendRaw(bytesOf("7fffffff"));  // a fragment of 2 GiB, never the last
            Bytes more;
            session.readRecord(more, 500);  // until the client closes
            return;
        }
        session.sendReply(acceptedReply(request.xid, kSevenOk), kNoErrors);
    });
    serve("tcp", server.port());

    TouchCall first(42);
    EXPECT_EQ(first.invoke(), -1);
    EXPECT_EQ(numbers(), (std::vector<int>{120036, 120057}));
    errors().clear();
    TouchCall second(42);
    ASSERT_EQ(second.invoke(), 0);
    EXPECT_EQ(second.result.value, 7);
    server.finish();
    EXPECT_EQ(server.accepted(), 2);
}

// The bound is the record's: fragments of 1 MiB, each far under it, until the header of the
// one that takes the record beyond it; then the server stops sending and closes a little later.
TEST_F(TcpTest, FragmentsUnderTheBoundThatTogetherPassItFailTheWaitAndTheNextCallReconnects) {
    constexpr uint32_t kFragment = 1u << 20;
    constexpr uint32_t kWithin = tcp_ServerConnection::kMaxRecord / kFragment;
    Bytes fragment = bytesOf(wordHex(kFragment));
    fragment.resize(sizeof(uint32_t) + kFragment);
    FakeTcpServer server(2, [&](TcpSession& session, int index) {
        SeenRequest request;
        if (!session.readRequest(request)) return;
        if (index == 0) {
            for (uint32_t i = 0; i < kWithin; ++i) session.sendRaw(fragment);
            session.sendRaw(Bytes(fragment.begin(), fragment.begin() + sizeof(uint32_t)));
            Bytes more;
            session.readRecord(more, 500);  // until the client closes
            return;
        }
        session.sendReply(acceptedReply(request.xid, kSevenOk), kNoErrors);
    });
    serve("tcp", server.port());

    TouchCall first(42);
    EXPECT_EQ(first.invoke(), -1);
    EXPECT_EQ(numbers(), (std::vector<int>{120036, 120057}));
    errors().clear();
    TouchCall second(42);
    ASSERT_EQ(second.invoke(), 0);
    EXPECT_EQ(second.result.value, 7);
    server.finish();
    EXPECT_EQ(server.accepted(), 2);
}

TEST_F(TcpTest, AReplyWhoseErrorListIsLostStaysAnsweredAndTheNextCallReconnects) {
    FakeTcpServer server(2, [&](TcpSession& session, int index) {
        SeenRequest request;
        if (!session.readRequest(request)) return;
        if (index == 0) {
            session.sendRecordHex(acceptedReply(request.xid, kSevenOk));  // then it closes
            return;
        }
        session.sendReply(acceptedReply(request.xid, kSevenOk), kNoErrors);
    });
    serve("tcp", server.port());

    TouchCall first(42);
    ASSERT_EQ(first.invoke(), 0);  // not sent again on a new connection
    EXPECT_EQ(first.result.value, 7);
    ASSERT_EQ(errors().count(), 1);  // the lost error list
    EXPECT_EQ(errors().at(0).number(), ECONNRESET);
    errors().clear();
    TouchCall second(42);
    ASSERT_EQ(second.invoke(), 0);
    EXPECT_EQ(errors().count(), 0);
    server.finish();
    EXPECT_EQ(server.accepted(), 2);
}

// The client reads what the socket holds at once: bytes that arrive beyond the current
// exchange are the next exchange's, and no record may be lost or cut between calls.
TEST_F(TcpTest, ANoticeSentWithTheFirstReplyIsShownInTheSecondCall) {
    FakeTcpServer server(1, [&](TcpSession& session, int) {
        SeenRequest request;
        if (!session.readRequest(request)) return;
        session.sendRaw(framedRecords({acceptedReply(request.xid, kSevenOk), kNoErrors,
                                       withXid(wire::kInfoReply, request.xid + 1)}));
        if (!session.readRequest(request)) return;
        session.sendReply(acceptedReply(request.xid, kSevenOk), kNoErrors);
    });
    serve("tcp", server.port());

    TouchCall first(42);
    ASSERT_EQ(first.invoke(), 0);
    EXPECT_EQ(first.result.value, 7);
    EXPECT_EQ(messenger.countOf(120037), 0);
    TouchCall second(42);
    ASSERT_EQ(second.invoke(), 0);
    EXPECT_EQ(second.result.value, 7);
    EXPECT_EQ(messenger.countOf(120037), 1);
    EXPECT_EQ(errors().count(), 0);
    server.finish();
    EXPECT_EQ(server.accepted(), 1);
}

// A reply whose text is longer than one read of the client, sent a few bytes at a time and
// then in one piece: either way the client joins it.
TEST_F(TcpTest, AReplySplitAcrossSegmentsOrLongerThanOneReadIsJoined) {
    constexpr size_t kTrickle = 3;
    const std::string longText(tcp_ServerConnection::kInboxSize * 2 + 5, 'x');
    std::string textHex;
    for (char c : longText) textHex += wordHex(static_cast<unsigned char>(c)).substr(6);
    const std::string longPayload = "00000009" + wordHex(static_cast<uint32_t>(longText.size())) +
                                    textHex + std::string(2 * ((4 - longText.size() % 4) % 4), '0');
    FakeTcpServer server(1, [&](TcpSession& session, int) {
        SeenRequest request;
        if (!session.readRequest(request)) return;
        const Bytes reply = framedRecords({acceptedReply(request.xid, kSevenOk), kNoErrors});
        for (size_t at = 0; at < reply.size(); at += kTrickle) {
            const size_t end = std::min(reply.size(), at + kTrickle);
            session.sendRaw(Bytes(reply.begin() + static_cast<long>(at), reply.begin() + static_cast<long>(end)));
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        if (!session.readRequest(request)) return;
        session.sendReply(acceptedReply(request.xid, longPayload), kNoErrors);
    });
    serve("tcp", server.port());

    TouchCall trickled(42);
    ASSERT_EQ(trickled.invoke(), 0);
    EXPECT_EQ(trickled.result.value, 7);
    EXPECT_EQ(trickled.text.value, String("ok"));
    TouchCall long_(42);
    ASSERT_EQ(long_.invoke(), 0);
    EXPECT_EQ(long_.result.value, 9);
    EXPECT_EQ(std::string(long_.text.value.chars()), longText);
    EXPECT_EQ(errors().count(), 0);
}

TEST_F(TcpTest, ASilentServerIsReportedPerPeriodUntilItAnswers) {
    constexpr int kSilentPeriods = 3;
    configuration.put("ZQ_orb_timeout", "600");
    FakeTcpServer server(1, [&](TcpSession& session, int) {
        SeenRequest request;
        if (!session.readRequest(request)) return;
        const auto giveUp = std::chrono::steady_clock::now() + std::chrono::milliseconds(kPatienceMs);
        while (messenger.stillWaiting < kSilentPeriods && std::chrono::steady_clock::now() < giveUp) {
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        session.sendReply(acceptedReply(request.xid, kSevenOk), kNoErrors);
    });
    serve("tcp", server.port());

    TouchCall call(42);
    ASSERT_EQ(call.invoke(), 0);
    EXPECT_EQ(call.result.value, 7);
    EXPECT_EQ(messenger.countOf(120060), kSilentPeriods);
    EXPECT_EQ(messenger.countOf(120061), 1);
    EXPECT_EQ(errors().count(), 0);
}

// Waits as the built-in waiter does (a poll of the socket for the period), noting the period
// of every wait; runs beforeFirst just before its first wait.
class NotingWaiter : public ServerConnection::Waiter {
public:
    int waitForInput(int socket, const TimeValue& period) override {
        if (periods.empty() && beforeFirst) beforeFirst();
        periods.push_back(period.milliseconds());
        ++waits;
        pollfd waiting{socket, POLLIN, 0};
        const int ready = ::poll(&waiting, 1, static_cast<int>(period.milliseconds()));
        return ready > 0 ? 1 : ready;
    }
    std::function<void()> beforeFirst;
    std::vector<long> periods;  // the calling thread's
    std::atomic<int> waits{0};  // read by the server's thread
};

// The call time-out is looked up when a call starts: a setting changed while the call waits for
// its reply gives the period of the next call's waits, not of the waits left in this one.
TEST_F(TcpTest, EveryWaitOfACallTakesTheTimeOutSetWhenTheCallStarted) {
    configuration.put("ZQ_orb_timeout", "4000");
    NotingWaiter waiter;
    waiter.beforeFirst = [&] { configuration.put("ZQ_orb_timeout", "5000"); };
    ServerConnection::setWaiter(&waiter);
    FakeTcpServer server(1, [&](TcpSession& session, int) {
        SeenRequest request;
        if (!session.readRequest(request)) return;
        // The reply in two pieces, the second once the client waits for it.
        const Bytes reply = framedRecords({acceptedReply(request.xid, kSevenOk), kNoErrors});
        const auto half = static_cast<long>(reply.size() / 2);
        session.sendRaw(Bytes(reply.begin(), reply.begin() + half));
        const auto giveUp = std::chrono::steady_clock::now() + std::chrono::milliseconds(kPatienceMs);
        while (waiter.waits < 2 && std::chrono::steady_clock::now() < giveUp) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        session.sendRaw(Bytes(reply.begin() + half, reply.end()));
        answerSevenOk(session, 1);
    });
    serve("tcp", server.port());

    TouchCall first(42);
    ASSERT_EQ(first.invoke(), 0);
    const std::vector<long> firstWaits = waiter.periods;
    ASSERT_GE(firstWaits.size(), 2u);
    EXPECT_EQ(firstWaits, std::vector<long>(firstWaits.size(), 4000));
    TouchCall second(42);
    ASSERT_EQ(second.invoke(), 0);
    ASSERT_GT(waiter.periods.size(), firstWaits.size());
    EXPECT_EQ(waiter.periods.back(), 5000);
    EXPECT_EQ(second.result.value, 7);
    server.finish();
}

TEST_F(TcpTest, ARejectedReplyIsRetriedWithAFreshCredentialAndTheSameTransactionId) {
    std::vector<SeenRequest> seen;
    FakeTcpServer server(1, [&](TcpSession& session, int) {
        SeenRequest request;
        if (!session.readRequest(request)) return;
        seen.push_back(request);
        session.sendReply(acceptedReply(request.xid, kSevenOk, wire::kShortCredential), kNoErrors);
        if (!session.readRequest(request)) return;
        seen.push_back(request);
        session.sendReply(withXid(wire::kRejectedReply, request.xid), wire::kRejectedErrorList);
        answerSevenOk(session, 1, &seen);
    });
    serve("tcp", server.port());

    TouchCall first(42);
    ASSERT_EQ(first.invoke(), 0);
    TouchCall second(42);
    ASSERT_EQ(second.invoke(), 0);
    EXPECT_EQ(second.result.value, 7);
    // The rejected attempt leaves nothing behind.
    EXPECT_EQ(errors().count(), 0);
    server.finish();

    ASSERT_EQ(seen.size(), 3u);
    EXPECT_EQ(seen[1].credential.flavor, opaque_auth::kShortFlavor);
    EXPECT_EQ(seen[2].xid, seen[1].xid);
    EXPECT_EQ(seen[2].credential.flavor, ClientAuth::kOrbFlavor);
    EXPECT_EQ(seen[2].tail, seen[1].tail);
}

TEST_F(TcpTest, ARequestRejectedOnEverySendIsSentFiveTimesThenTheRejectionIsRaised) {
    constexpr int kSends = 5;
    std::vector<SeenRequest> seen;
    bool sixth = false;
    FakeTcpServer server(1, [&](TcpSession& session, int) {
        SeenRequest request;
        for (int i = 0; i < kSends; ++i) {
            if (!session.readRequest(request)) return;
            seen.push_back(request);
            session.sendReply(withXid(wire::kRejectedReply, request.xid), wire::kRejectedErrorList);
        }
        sixth = session.readRequest(request, 300);
    });
    serve("tcp", server.port());

    TouchCall call(42);
    EXPECT_EQ(call.invoke(), 0);  // answered: the reply's messages tell what happened
    // The rejection (reason 3: bad verifier) and the error list of the last reply.
    EXPECT_EQ(numbers(), (std::vector<int>{120004, 120009}));
    server.finish();
    ASSERT_EQ(seen.size(), static_cast<size_t>(kSends));
    for (const SeenRequest& request : seen) EXPECT_EQ(request.xid, seen[0].xid);
    EXPECT_FALSE(sixth);
}

TEST_F(TcpTest, AServerDroppingEveryConnectionGivesThreeAttemptsAndOnlyTheLastOnesMessages) {
    constexpr int kAttempts = 3;
    FakeTcpServer server(kAttempts, [&](TcpSession& session, int) {
        SeenRequest request;
        session.readRequest(request);  // then the session closes the connection
    });
    serve("tcp", server.port());

    TouchCall call(42);
    EXPECT_EQ(call.invoke(), -1);
    ASSERT_EQ(errors().count(), 2);
    EXPECT_EQ(errors().at(0).severity(), SYSERR);
    EXPECT_EQ(errors().at(0).number(), ECONNRESET);
    EXPECT_EQ(errors().at(1).number(), 120063);
    EXPECT_NE(std::string(errors().at(1).text().chars()).find("part_service"), std::string::npos);
    server.finish();
    EXPECT_EQ(server.accepted(), kAttempts);
}

TEST_F(TcpTest, AOneWayRequestIsSentOnceAndDoneWithoutAReply) {
    int requests = 0;
    FakeTcpServer server(1, [&](TcpSession& session, int) {
        SeenRequest request;
        while (session.readRequest(request, 300)) ++requests;
    });
    serve("tcp", server.port());

    TouchCall call(42);
    EXPECT_EQ(call.invoke(ORB_TransportSeam::kOneWay), 0);
    EXPECT_EQ(errors().count(), 0);
    server.finish();
    EXPECT_EQ(requests, 1);
}

TEST_F(TcpTest, TheCommandLineIsRegisteredOnceWithThePasswordsMasked) {
    configuration.put(ORB_admin::kBrokerIdKey, "Broker:UfwAAAQAAAAAAAAABAAEAAQAAAAAA");
    char* argv[] = {const_cast<char*>("stratmig"), const_cast<char*>("-p"),
                    const_cast<char*>("secret"), const_cast<char*>("-Pother"),
                    const_cast<char*>("corp db"), const_cast<char*>("repo"), nullptr};
    int argc = 6;
    ASSERT_EQ(ORB_open(argc, argv), 0);
    services.record = numberedId(100);
    services.serverList = {numberedId(10), OBID::nil(), numberedId(11)};
    services.clients[11] = numberedId(200);
    FakeTcpServer server(1, [&](TcpSession& session, int) { answerSevenOk(session, 2); });
    serve("tcp", server.port());

    TouchCall first(42);
    ASSERT_EQ(first.invoke(), 0);
    TouchCall second(42);
    ASSERT_EQ(second.invoke(), 0);
    ORB_close();

    ASSERT_EQ(services.commandLines.size(), 1u);
    EXPECT_EQ(services.commandLines[0], "stratmig -p *** -P*** \"corp db\" repo");
    EXPECT_EQ(services.commandLineClients[0], numberedId(200));
    EXPECT_EQ(services.implementationQuestions, std::vector<implemId_t>{orbtest::kRemoteImp});
    // The nil server was skipped; the first server did not know this process.
    EXPECT_EQ(services.asked, (std::vector<OBID>{numberedId(10), numberedId(11)}));
    EXPECT_EQ(services.commandLines[0].find("secret"), std::string::npos);
}

TEST_F(TcpTest, ACallThatStopsTheServerIsFollowedByNoRegistration) {
    configuration.put(ORB_admin::kBrokerIdKey, "Broker:UfwAAAQAAAAAAAAABAAEAAQAAAAAA");
    char* argv[] = {const_cast<char*>("stratmig"), nullptr};
    int argc = 1;
    ASSERT_EQ(ORB_open(argc, argv), 0);
    services.record = numberedId(100);
    services.serverList = {numberedId(11)};
    services.clients[11] = numberedId(200);
    FakeTcpServer server(1, [&](TcpSession& session, int) { answerSevenOk(session, 2); });
    serve("tcp", server.port());

    TouchCall shutdown(42);
    ASSERT_EQ(shutdown.invoke(ORB_TransportSeam::kStopsServer), 0);
    EXPECT_EQ(shutdown.result.value, 7);
    EXPECT_TRUE(services.implementationQuestions.empty()) << "the server that stopped is asked nothing";
    EXPECT_TRUE(services.commandLines.empty());
    // A server that is still there (its shutdown was refused) gets the registration with the
    // next call.
    TouchCall next(42);
    ASSERT_EQ(next.invoke(), 0);
    ORB_close();
    EXPECT_EQ(services.commandLines, std::vector<std::string>{"stratmig"});
}

TEST(TcpCommandLineTest, ArgumentsAreJoinedQuotedAndTheirPasswordsMasked) {
    struct Case {
        std::vector<const char*> arguments;
        const char* registered;
    };
    const Case cases[] = {
        {{"prog", "a", "b c"}, "prog a \"b c\""},
        {{"prog", "-p", "pw", "x"}, "prog -p *** x"},
        {{"prog", "-Psecret", "x"}, "prog -P*** x"},
        {{"prog", "-p", "my pass"}, "prog -p ***"},
        {{"prog", "-p"}, "prog -p"},
        {{"-p", "x"}, "-p x"},  // the program name is not an option
        {{"prog", "-d", "dir"}, "prog -d dir"},
        {{}, ""},
    };
    for (const Case& c : cases) {
        std::vector<char*> argv;
        for (const char* a : c.arguments) argv.push_back(const_cast<char*>(a));
        argv.push_back(nullptr);
        EXPECT_EQ(std::string(tcp_ServerConnection::commandLineText(
                      static_cast<int>(c.arguments.size()), argv.data()).chars()),
                  c.registered);
    }
}

TEST_F(TcpTest, AReleasedProxyIsAnnouncedWithTheNextRequestOnly) {
    std::vector<SeenRequest> seen;
    FakeTcpServer server(1, [&](TcpSession& session, int) { answerSevenOk(session, 3, &seen); });
    serve("tcp", server.port());
    TouchCall first(42);
    ASSERT_EQ(first.invoke(), 0);
    {
        orbtest::Part arrived = presentPart(numberedId(5));
        implementation()->subscribe(arrived.get());  // as when its image came over the connection
    }
    TouchCall second(42);
    ASSERT_EQ(second.invoke(), 0);
    TouchCall third(42);
    ASSERT_EQ(third.invoke(), 0);
    server.finish();

    ASSERT_EQ(seen.size(), 3u);
    std::string released = wire::kTarget;
    released.replace(0, 8, "00000005");
    const std::string withNotice = "00000001" + released + "00000000" + touchTail().substr(8);
    EXPECT_EQ(seen[1].tail, withNotice);
    EXPECT_EQ(seen[2].tail, touchTail());
}

TEST_F(TcpTest, AnAllStaleReplyMakesEveryProxyOfTheProcessStale) {
    orbtest::Part part = presentPart();
    orbtest::Part other = presentPart(numberedId(9));
    FakeTcpServer server(1, [&](TcpSession& session, int) {
        SeenRequest request;
        if (!session.readRequest(request)) return;
        session.sendReply(acceptedReply(request.xid, kSevenOk, wire::kNullAuth, 1), kNoErrors);
    });
    serve("tcp", server.port());

    TouchCall call(42);
    ASSERT_EQ(call.invoke(), 0);
    EXPECT_EQ(call.result.value, 7);
    EXPECT_EQ(part.get()->stateWord(), ORB_proxy::kStale);
    EXPECT_EQ(other.get()->stateWord(), ORB_proxy::kStale);
}

TEST_F(TcpTest, AProbePrecedesARequestOnceTheProbeIntervalPassedUnlessTheImplementationIsPinned) {
    configuration.put("ZQ_probe_timeout", "1");
    std::vector<SeenRequest> seen;
    FakeTcpServer server(1, [&](TcpSession& session, int) {
        for (int i = 0; i < 4; ++i) {
            SeenRequest request;
            if (!session.readRequest(request)) return;
            seen.push_back(request);
            const bool probe = request.tail.substr(8, 8) == "00000005";
            session.sendReply(acceptedReply(request.xid, probe ? "00000000" : kSevenOk), kNoErrors);
        }
    });
    serve("tcp", server.port());
    TouchCall first(42);
    ASSERT_EQ(first.invoke(), 0);
    implementation()->pin();
    std::this_thread::sleep_for(std::chrono::milliseconds(1100));
    TouchCall pinned(42);
    ASSERT_EQ(pinned.invoke(), 0);
    implementation()->unpin();
    TouchCall probed(42);
    ASSERT_EQ(probed.invoke(), 0);
    EXPECT_EQ(probed.result.value, 7);
    EXPECT_EQ(errors().count(), 0);
    server.finish();

    ASSERT_EQ(seen.size(), 4u);
    EXPECT_EQ(seen[1].tail, touchTail());  // pinned: no probe
    // The probe: no notices, kind 5, the client time, the empty body record.
    const std::string& probe = seen[2].tail;
    ASSERT_EQ(probe.size(), wire::kNoDeltas.size() + 8 + 8 + 16);
    EXPECT_EQ(probe.substr(0, 16), wire::kNoDeltas + "00000005");
    EXPECT_EQ(probe.substr(24), "0000000480000000");
    EXPECT_EQ(seen[3].tail, touchTail());
    EXPECT_EQ(seen[3].xid, seen[2].xid + 1);
}

}  // namespace

}  // namespace tcp_server_connection_test
