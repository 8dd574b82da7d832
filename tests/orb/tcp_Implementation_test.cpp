// Tests of the TCP listener and its client connections over real sockets on 127.0.0.1: the
// golden request and reply formats, two requests in one segment, a client stopping in the
// middle of a message and one sending a message in pieces, info notices, a one-way request
// without a reply, a stop after a reply the client does not take, the deferred-reply refusal,
// aborting and orderly peers, the port range, garbage bytes, file requests, probes, name
// requests, the client records of the server administration with a credential's texts in the
// closing line, and the silence time-out's setting.
#include "ServingTestSupport.h"
#include "Watchdog.h"
#include "orb/PeerCredentials.h"
#include "orb/Probe.h"
#include "orb/RequestHeader.h"
#include "orb/SignalTable.h"
#include "orb/tcp_ClientConnection.h"
#include "orb/tcp_Implementation.h"

#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <memory>
#include <vector>

// The file's names apart from those of the other files compiled in one unit with it.
namespace tcp_implementation_test {

namespace {

using namespace servingtest;

// The next reply record and the error-list record after it.
Answer readAnswer(TcpClient& client) {
    const std::string reply = client.readRecord();
    const std::string errorList = client.readRecord();
    return decodeAnswer(reply, errorList);
}

class TcpServingTest : public ServingTest {
protected:
    void SetUp() override {
        ServingTest::SetUp();
        listener.reset(new tcp_Implementation(servedDescriptor("tcp")));
        ASSERT_EQ(listener->open(INET_Addr(0, kLoopback)), 0);
        ASSERT_EQ(BOA::scheduler()->registerHandler(listener.get(), Event_Handler::kReadMask), 0);
        INET_Addr bound;
        ASSERT_EQ(listener->localAddress(bound), 0);
        port = bound.port();
    }
    void TearDown() override {
        listener.reset();
        ServingTest::TearDown();
    }

    // Connects a client and lets the listener accept it.
    std::unique_ptr<TcpClient> connect() {
        auto client = std::make_unique<TcpClient>(port);
        EXPECT_TRUE(client->connected());
        const int before = listener->clientCount();
        serveUntil([&] { return listener->clientCount() > before; });
        return client;
    }
    // Sends one request record and serves until the reply record and its error list are in.
    Answer call(TcpClient& client, const std::string& request, std::string* replyHex = nullptr,
                bool withText = false) {
        EXPECT_TRUE(client.sendHex(recordOf(request)));
        serveUntil([&] { return readable(client.fd(), 0); });
        const std::string reply = client.readRecord();
        const std::string errorList = client.readRecord();
        if (replyHex != nullptr) *replyHex = reply;
        return decodeAnswer(reply, errorList, withText);
    }

    std::unique_ptr<tcp_Implementation> listener;
    unsigned short port = 0;
};

TEST_F(TcpServingTest, AnObjectCallIsAnsweredInTheFixtureFormat) {
    auto client = connect();
    std::string reply;
    const Answer answer = call(*client, wire::kObjectCallRequest, &reply, true);
    // Verifier 42, the notice {target, changed} and the result 5 and "beta", byte for byte.
    EXPECT_EQ(reply, wire::kAcceptedReply);
    ASSERT_TRUE(answer.good);
    EXPECT_TRUE(answer.errors.empty());
    // The notice was reported: the next reply carries none for the target.
    const Answer again = call(*client, requestWithXid(wire::kPlainRequest, 8));
    EXPECT_EQ(again.header.xid, 8u);
    EXPECT_EQ(again.header.accepted.deltas.length, 0);
    EXPECT_EQ(listener->requestCount(), 2);
}

TEST_F(TcpServingTest, TwoRequestsInOneSegmentAreServedInOnePass) {
    auto client = connect();
    ASSERT_TRUE(client->sendHex(recordOf(requestWithXid(wire::kPlainRequest, 7)) +
                                recordOf(requestWithXid(wire::kPlainRequest, 8))));
    // The one pass must see both requests: wait until they reached the served socket.
    auto* connection = dynamic_cast<tcp_ClientConnection*>(listener->client(0));
    ASSERT_NE(connection, nullptr);
    ASSERT_TRUE(readable(connection->getHandle(), kPatienceMs));
    servePasses(1);
    // Both replies are there after the one pass that saw the data.
    std::vector<uint32_t> xids;
    for (int i = 0; i < 2; ++i) {
        const std::string reply = client->readRecord(kSilenceMs);
        const std::string errorList = client->readRecord(kSilenceMs);
        const Answer answer = decodeAnswer(reply, errorList);
        ASSERT_TRUE(answer.good);
        EXPECT_TRUE(answer.header.isSuccess());
        xids.push_back(answer.header.xid);
    }
    EXPECT_EQ(xids, (std::vector<uint32_t>{7, 8}));
}

TEST_F(TcpServingTest, TheServedConnectionGivesItsContextTheSocketTheKernelVouchesFor) {
    auto client = connect();
    call(*client, wire::kPlainRequest);
    auto* connection = dynamic_cast<tcp_ClientConnection*>(listener->client(0));
    ASSERT_NE(connection, nullptr);
    ASSERT_GE(connection->peerSocket(), 0);
    EXPECT_EQ(connection->peerSocket(), connection->getHandle());
    uid_t uid = 0;
    ASSERT_EQ(PeerCredentials::peerUid(connection->peerSocket(), uid), 0);
    EXPECT_EQ(uid, geteuid());
}

// The number of times line occurs in log.
int occurrences(const std::string& log, const std::string& line) {
    int count = 0;
    for (size_t at = log.find(line); at != std::string::npos; at = log.find(line, at + 1)) ++count;
    return count;
}

TEST_F(TcpServingTest, AClientStoppingMidMessageIsClosedAsAbortedAfterOneTimeOutWithOneLine) {
    constexpr long kTimeOutMs = 300;
    configuration.put("ZQ_orb_timeout", std::to_string(kTimeOutMs).c_str());
    auto client = connect();
    auto* connection = dynamic_cast<tcp_ClientConnection*>(listener->client(0));
    ASSERT_NE(connection, nullptr);
    char line[64];
    std::snprintf(line, sizeof line, "wait timed out on fd %d\n", connection->getHandle());
    // A server that waits for the rest would wait for ever: the watchdog ends the client.
    orbtest::Watchdog watchdog(10 * kTimeOutMs, [&] { ::shutdown(client->fd(), SHUT_RDWR); });
    const TimeValue sent = Timer_Queue::currentTime();
    ASSERT_TRUE(client->sendHex(recordOf(wire::kPlainRequest).substr(0, 40)));
    testing::internal::CaptureStderr();
    serveUntil([&] { return listener->clientCount() == 0; }, 5 * kTimeOutMs);
    const TimeValue ended = Timer_Queue::currentTime();
    const std::string log = testing::internal::GetCapturedStderr();
    EXPECT_FALSE(watchdog.fired());
    EXPECT_EQ(listener->clientCount(), 0);
    EXPECT_GE((ended - sent).milliseconds(), kTimeOutMs);
    EXPECT_EQ(occurrences(log, line), 1) << log;
    EXPECT_TRUE(client->closedByServer(0));
    EXPECT_EQ(FixtureContext::counts()["aborted"], 1);
    EXPECT_EQ(FixtureContext::counts()["closed"], 0);
}

TEST_F(TcpServingTest, AMessageArrivingInPiecesWithinTheTimeOutIsServed) {
    auto client = connect();
    const std::string record = recordOf(wire::kObjectCallRequest);
    const std::vector<std::string> pieces = {record.substr(0, 6), record.substr(6, 40),
                                             record.substr(46)};
    // A server that waited for each piece would wait for ever: the watchdog ends the client.
    orbtest::Watchdog watchdog(3 * kPatienceMs, [&] { ::shutdown(client->fd(), SHUT_RDWR); });
    testing::internal::CaptureStderr();
    for (const std::string& piece : pieces) {
        ASSERT_TRUE(client->sendHex(piece));
        servePasses(2);
    }
    serveUntil([&] { return readable(client->fd(), 0); });
    const std::string log = testing::internal::GetCapturedStderr();
    const Answer answer = readAnswer(*client);
    EXPECT_TRUE(answer.header.isSuccess());
    EXPECT_EQ(answer.header.xid, wire::kXid);
    EXPECT_EQ(log.find("wait timed out"), std::string::npos) << log;
    EXPECT_EQ(listener->clientCount(), 1);
}

TEST_F(TcpServingTest, ARequestInSeveralFragmentsIsServedOnceItsLastFragmentArrives) {
    auto client = connect();
    // The object call in three fragments (whole 4-byte words each); only the last is marked.
    const std::string& body = wire::kObjectCallRequest;
    const size_t cut = (body.size() / 3) / 8 * 8;
    const std::string first = wordHex(static_cast<uint32_t>(cut / 2)) + body.substr(0, cut);
    const std::string second = wordHex(static_cast<uint32_t>(cut / 2)) + body.substr(cut, cut);
    const std::string last = recordOf(body.substr(2 * cut));
    ASSERT_TRUE(client->sendHex(first + second));
    servePasses(2);
    EXPECT_FALSE(readable(client->fd(), 0));
    ASSERT_TRUE(client->sendHex(last));
    serveUntil([&] { return readable(client->fd(), 0); });
    const Answer answer = readAnswer(*client);
    ASSERT_TRUE(answer.good);
    EXPECT_EQ(answer.header.xid, wire::kXid);
    EXPECT_EQ(answer.result, 5);
}

// The fixture's object call touch(n) behind `notices` notices {target, released}: a request of
// about 32 bytes a notice. Its answer is n - 37.
std::string touchBehindNotices(int notices, uint32_t xid, uint32_t n = 42) {
    std::string request = requestWithXid(wire::kMessageStart, xid) + wordHex(static_cast<uint32_t>(notices));
    for (int i = 0; i < notices; ++i) request += wire::kTarget + "00000000";
    const std::string call = requestWithXid(wire::kObjectCallRequest, xid);
    // The call's own part after its one notice, its last word the argument n.
    const std::string own = call.substr(wire::kMessageStart.size() + 8 + wire::kTarget.size() + 8);
    return request + own.substr(0, own.size() - 8) + wordHex(n);
}

// A request several times the size of one read, sent in pieces that each take a read of their
// own: the received bytes grow to hold it, it is served whole, and the room goes with it.
TEST_F(TcpServingTest, ARequestLargerThanTheReceiveBufferArrivingOverSeveralReadsIsServed) {
    constexpr size_t kPiece = 10000;
    const Bytes bytes = bytesOf(recordOf(touchBehindNotices(10000, 31, 50)));
    ASSERT_GT(bytes.size(), 8 * tcp_ClientConnection::kReceiveChunk);
    auto client = connect();
    auto* connection = dynamic_cast<tcp_ClientConnection*>(listener->client(0));
    ASSERT_NE(connection, nullptr);
    size_t mostHeld = 0;
    for (size_t at = 0; at < bytes.size(); at += kPiece) {
        const size_t end = std::min(bytes.size(), at + kPiece);
        ASSERT_TRUE(client->sendHex(hexOf(Bytes(bytes.begin() + static_cast<long>(at), bytes.begin() + static_cast<long>(end)))));
        if (end == bytes.size()) break;
        ASSERT_TRUE(readable(connection->getHandle(), kPatienceMs));
        servePasses(1);
        ASSERT_EQ(listener->clientCount(), 1) << "closed after " << end << " bytes";
        mostHeld = std::max(mostHeld, connection->heldBytes());
    }
    serveUntil([&] { return readable(client->fd(), 0); });
    const Answer answer = readAnswer(*client);
    ASSERT_TRUE(answer.good);
    EXPECT_EQ(answer.header.xid, 31u);
    EXPECT_EQ(answer.result, 13);
    EXPECT_GE(mostHeld, bytes.size() - kPiece);
    ASSERT_EQ(listener->clientCount(), 1);
    EXPECT_LT(connection->heldBytes(), tcp_ClientConnection::kReceiveChunk);
    // And the connection serves the next request from the start of its buffer.
    EXPECT_EQ(call(*client, requestWithXid(wire::kObjectCallRequest, 32)).header.xid, 32u);
}

// Small requests of several sizes sent together, more than one read takes: those that straddle
// two reads are joined, and each is served once, in order, with its own argument.
TEST_F(TcpServingTest, ManySmallRequestsSentTogetherAreEachServedInOrder) {
    constexpr int kRequests = 1000;
    constexpr int kMostNotices = 4;
    std::string requests;
    for (int i = 0; i < kRequests; ++i) {
        requests += recordOf(touchBehindNotices(i % (kMostNotices + 1), 1000 + i, 100 + i));
    }
    ASSERT_GT(requests.size() / 2, 4 * tcp_ClientConnection::kReceiveChunk);
    auto client = connect();
    const int before = listener->requestCount();
    ASSERT_TRUE(client->sendHex(requests));
    std::vector<uint32_t> xids;
    std::vector<int> results;
    serveUntil([&] {
        while (readable(client->fd(), 0) && static_cast<int>(xids.size()) < kRequests) {
            const Answer answer = readAnswer(*client);
            xids.push_back(answer.header.xid);
            results.push_back(answer.result);
        }
        return static_cast<int>(xids.size()) == kRequests || listener->clientCount() == 0;
    });
    EXPECT_EQ(listener->requestCount() - before, kRequests);
    ASSERT_EQ(xids.size(), static_cast<size_t>(kRequests));
    for (int i = 0; i < kRequests; ++i) {
        EXPECT_EQ(xids[i], static_cast<uint32_t>(1000 + i));
        EXPECT_EQ(results[i], 100 + i - 37);
    }
}

TEST_F(TcpServingTest, AnInfoNoticeIsOneRecordAndTheReplyFollowsWithItsErrorList) {
    auto client = connect();
    ASSERT_TRUE(client->sendHex(recordOf(callOf(3))));
    serveUntil([&] { return readable(client->fd(), 0); });
    EXPECT_EQ(client->readRecord(), wire::kInfoReply);
    // No error list after the notice: the next record is the reply itself.
    const Answer answer = readAnswer(*client);
    ASSERT_TRUE(answer.good);
    EXPECT_TRUE(answer.header.isSuccess());
    EXPECT_EQ(answer.result, 3);
}

// The bytes waiting on a socket.
int waitingBytes(int fd) {
    int count = -1;
    return ::ioctl(fd, FIONREAD, &count) == 0 ? count : -1;
}

TEST_F(TcpServingTest, AOneWayRequestBringsNoBytesBackAndTheNextCallsReplyComesFirst) {
    auto client = connect();
    testing::internal::CaptureStderr();
    ASSERT_TRUE(client->sendHex(recordOf(callOf(6, 30))));
    serveUntil([&] { return Service::notes() == 1; });
    EXPECT_EQ(Service::noted(), 42);
    ASSERT_TRUE(client->sendHex(recordOf(requestWithXid(wire::kPlainRequest, 31))));
    serveUntil([&] { return readable(client->fd(), 0); });
    const std::string log = testing::internal::GetCapturedStderr();
    // Whatever the one-way request had sent would have come before this reply.
    const Answer answer = readAnswer(*client);
    ASSERT_TRUE(answer.good);
    EXPECT_EQ(answer.header.xid, 31u);
    EXPECT_TRUE(answer.errors.empty()) << "the one-way request's message went with no reply";
    EXPECT_EQ(waitingBytes(client->fd()), 0);
    EXPECT_NE(log.find("Message from noted: 42"), std::string::npos) << log;
    EXPECT_EQ(listener->requestCount(), 2);
}

TEST_F(TcpServingTest, AStopAfterAReplyTheClientDoesNotTakeWaitsTheLingerNotTheCallTimeOut) {
    configuration.put("ZQ_orb_timeout", "60000");
    listener->setLinger(1);
    auto client = connect();
    // Small socket buffers at both ends: most of the reply stays queued in the server.
    const int small = 4096;
    ASSERT_EQ(::setsockopt(client->fd(), SOL_SOCKET, SO_RCVBUF, &small, sizeof small), 0);
    auto* connection = dynamic_cast<tcp_ClientConnection*>(listener->client(0));
    ASSERT_NE(connection, nullptr);
    ASSERT_EQ(::setsockopt(connection->getHandle(), SOL_SOCKET, SO_SNDBUF, &small, sizeof small), 0);
    ASSERT_TRUE(client->sendHex(recordOf(callOf(7, 40))));
    testing::internal::CaptureStderr();
    const auto start = std::chrono::steady_clock::now();
    const int ran = BOA::run(TimeValue(30, 0));
    const auto elapsed = std::chrono::steady_clock::now() - start;
    const std::string log = testing::internal::GetCapturedStderr();
    // What the event loop left: its process control and signal handlers.
    BOA::closeProcessControl();
    for (int signalNumber : {SIGINT, SIGTERM}) SignalTable::remove(signalNumber);
    EXPECT_EQ(ran, 0);
    EXPECT_LT(elapsed, std::chrono::seconds(20)) << "the loop ended with the connection, after the linger";
    EXPECT_EQ(listener->clientCount(), 0);
    EXPECT_NE(log.find("write failed"), std::string::npos) << log;
    EXPECT_EQ(FixtureContext::counts()["aborted"], 1);
}

TEST_F(TcpServingTest, ASecondRequestWhileAReplyIsDeferredIsRefusedWithoutAReply) {
    auto client = connect();
    ASSERT_TRUE(client->sendHex(recordOf(callOf(2, 20))));
    serveUntil([&] { return Service::held() != nullptr; });
    ASSERT_NE(Service::held(), nullptr);
    // The same xid again is a repetition: nothing is logged, nothing answered.
    testing::internal::CaptureStderr();
    ASSERT_TRUE(client->sendHex(recordOf(callOf(2, 20))));
    servePasses(2);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    // Another xid is refused with the three messages, logged and cleared.
    testing::internal::CaptureStderr();
    ASSERT_TRUE(client->sendHex(recordOf(callOf(1, 21))));
    servePasses(2);
    const std::string log = testing::internal::GetCapturedStderr();
    EXPECT_EQ(errors().count(), 0);
    EXPECT_FALSE(readable(client->fd(), kSilenceMs));
    EXPECT_NE(log.find("INTERNAL [120076]: Transaction 20 is still pending; request 21"), std::string::npos) << log;
    EXPECT_NE(log.find("kind 0 to an earlier request"), std::string::npos) << log;
    const std::string description = "(obj " + std::string(wire::target().asString().chars()) +
                                    " meth 1 class \"Part\")";
    EXPECT_NE(log.find("Refused a request of kind 1 from process 4242 of user ann at host hosta " +
                       description), std::string::npos) << log;
    // The deferred reply is sent when the service is done: it answers xid 20 only.
    Service::held()->sendReply(nullptr);
    const Answer answer = readAnswer(*client);
    EXPECT_EQ(answer.header.xid, 20u);
    EXPECT_FALSE(readable(client->fd(), kSilenceMs));
}

TEST_F(TcpServingTest, AnAbortingPeerIsLoggedAndItsContextToldOfTheAbort) {
    auto client = connect();
    ASSERT_TRUE(client->sendHex(recordOf(wire::kPlainRequest).substr(0, 24)));
    client->abort();
    testing::internal::CaptureStderr();
    serveUntil([&] { return listener->clientCount() == 0; });
    const std::string log = testing::internal::GetCapturedStderr();
    EXPECT_EQ(listener->clientCount(), 0);
    EXPECT_NE(log.find("closing tcp connection with aborting client\n"), std::string::npos) << log;
    // Exactly one end hook runs: the one for an aborted client.
    EXPECT_EQ(FixtureContext::counts()["aborted"], 1);
    EXPECT_EQ(FixtureContext::counts()["closed"], 0);
}

TEST_F(TcpServingTest, AnOrderlyCloseLogsThePeersPortAndClosesTheContext) {
    auto client = connect();
    call(*client, wire::kPlainRequest);
    const unsigned short peerPort = client->localPort();
    client->close();
    testing::internal::CaptureStderr();
    serveUntil([&] { return listener->clientCount() == 0; });
    const std::string log = testing::internal::GetCapturedStderr();
    EXPECT_NE(log.find("closing tcp connection on port " + std::to_string(peerPort) + "\n"),
              std::string::npos) << log;
    // Exactly one end hook runs: the one for a connection that ended in order.
    EXPECT_EQ(FixtureContext::counts()["closed"], 1);
    EXPECT_EQ(FixtureContext::counts()["aborted"], 0);
}

TEST_F(TcpServingTest, GarbageClosesThatConnectionAndTheNextClientIsServed) {
    const struct {
        std::string bytes;
        const char* logged;
    } garbage[] = {
        // "this is not an ORB message": its first word announces a record of 1.9 GB.
        {"74686973206973206e6f7420616e204f5242206d657373616765", "[120094]"},
        {recordOf("ffffffffffffffffffffffffffffffff"), "[120036]"},
        {recordOf(wire::kPlainRequest.substr(0, 40)), "[120036]"},
    };
    for (const auto& g : garbage) {
        auto bad = connect();
        ASSERT_TRUE(bad->sendHex(g.bytes));
        testing::internal::CaptureStderr();
        serveUntil([&] { return listener->clientCount() == 0; });
        const std::string log = testing::internal::GetCapturedStderr();
        EXPECT_TRUE(bad->closedByServer()) << g.bytes;
        EXPECT_NE(log.find(g.logged), std::string::npos) << log;
        EXPECT_EQ(errors().count(), 0);
    }
    auto good = connect();
    const Answer answer = call(*good, wire::kObjectCallRequest, nullptr, true);
    EXPECT_EQ(answer.result, 5);
}

TEST_F(TcpServingTest, FileRequestsAnswerResultAndAddressOrTheirErrors) {
    auto client = connect();
    // Transfer mode 1, fetch: result 0 and the address of a listener on 127.0.0.1.
    std::string reply;
    call(*client, wire::kFileRequest, &reply);
    orbtest::Decoder in(reply);
    ReplyHeader header;
    in.stream() >> header;
    MemRecStream block(MemRecStream::kDecode);
    ASSERT_EQ(block.readFrom(in.stream()), 0);
    ASSERT_EQ(block.skipRecord(), 0);
    int result = -1;
    AddrDescriptor address;
    block >> result >> address;
    ASSERT_EQ(result, 0);
    const INET_Addr& at = address.inetAddr();
    EXPECT_EQ(at.address(), htonl(INADDR_LOOPBACK));
    ASSERT_NE(at.port(), 0);
    TcpClient transfer(at.port());
    ASSERT_TRUE(transfer.connected());
    serveUntil([&] { return !files.transfers.empty(); });
    ASSERT_EQ(files.transfers.size(), 1u);
    EXPECT_EQ(files.transfers[0], std::make_pair(RemoteFileSeam::kServerWrites, 1));
    char text[64] = {};
    ASSERT_TRUE(readable(transfer.fd(), kPatienceMs));
    ::recv(transfer.fd(), text, sizeof text - 1, MSG_WAITALL);
    EXPECT_STREQ(text, "file contents");

    // Transfer mode 2 is refused: result -1, 120017 with the source name, 120036.
    const std::string badMode = wire::kFileRequest.substr(0, wire::kFileRequest.size() - 8) + "00000002";
    const Answer refused = call(*client, badMode);
    EXPECT_EQ(refused.result, -1);
    EXPECT_EQ(refused.errors, (std::vector<int>{120017, 120036}));
    EXPECT_NE(refused.errorTexts.at(0).find("rfaccepter"), std::string::npos);
    EXPECT_EQ(files.opens, 1);

    // Method 3 is no file request; another object is no remote file.
    std::string method3 = wire::kFileRequest;
    method3.replace(method3.rfind(wire::kTarget + "00000002"), wire::kTarget.size() + 8,
                    wire::kTarget + "00000003");
    EXPECT_EQ(call(*client, method3).errors, (std::vector<int>{120011, 120035}));
}

TEST_F(TcpServingTest, AProbeIsAnsweredWithTheAnalysersJudgement) {
    auto client = connect();
    const Answer answer = call(*client, wire::kProbeRequest);
    ASSERT_TRUE(answer.good);
    EXPECT_EQ(answer.result, 0);
    // The server's session holds one sample of the client's time against its own.
    ClientConnection* connection = listener->client(0);
    ASSERT_NE(connection->probes(), nullptr);
    EXPECT_EQ(connection->probes()->collector().count(), 1);
}

TEST_F(TcpServingTest, ANameRequestWithoutAHandlerAnswersMinusOneAnd120065) {
    auto client = connect();
    const Answer answer = call(*client, wire::kNameRequest);
    EXPECT_EQ(answer.result, -1);
    EXPECT_EQ(answer.errors, std::vector<int>{120065});
}

TEST_F(TcpServingTest, ClientRecordsAreMadeReportedAndLetGo) {
    listener->setAdministration(ORB_object::create(kServedImp, 0));
    auto client = connect();
    call(*client, wire::kPlainRequest);
    EXPECT_EQ(admin.clientRequests, 1);
    ASSERT_FALSE(listener->client(0)->client().isNull());
    ASSERT_FALSE(admin.reports.empty());
    ServerStatistics last = admin.reports.back();
    EXPECT_EQ(last.protocol, String("tcp"));
    EXPECT_EQ(last.implemId, kServedImp);
    ASSERT_EQ(last.clients.length, 1);
    EXPECT_EQ(*last.clients.at(0, 0), ORBProcessInfo(4242, String("hosta"), String("ann")));
    EXPECT_EQ(last.tcpRequests, 1);
    // A second request makes no second record.
    call(*client, requestWithXid(wire::kPlainRequest, 8));
    EXPECT_EQ(admin.clientRequests, 1);
    client->close();
    testing::internal::CaptureStderr();
    serveUntil([&] { return listener->clientCount() == 0; });
    const std::string log = testing::internal::GetCapturedStderr();
    EXPECT_NE(log.find(" with client process 4242 of user 'ann' at host 'hosta'\n"), std::string::npos) << log;
    ASSERT_EQ(admin.gone.size(), 1u);
    EXPECT_EQ(admin.gone[0].pid, 4242);
}

// A plain request (kind 0) with the credential of who.
std::string plainRequestOf(const AuthORB_parms& who) {
    RequestHeader header;
    header.xid = 9;
    ClientAuth::encode(who, header.credential);
    header.kind = AbstractRequest::kPlain;
    orbtest::Encoder message;
    message.stream() << header;
    return message.hex();
}

TEST_F(TcpServingTest, ACredentialsLineBreaksDoNotReachTheClosingLine) {
    listener->setAdministration(ORB_object::create(kServedImp, 0));
    AuthORB_parms forger = wire::credentialFields();
    forger.pid = 4343;
    forger.host = "evil\nhost";
    // A principal keeps no white space in the user; other control characters stay.
    forger.user = "ann\x1b[0m";
    auto client = connect();
    const Answer answer = call(*client, plainRequestOf(forger));
    ASSERT_TRUE(answer.header.isSuccess());
    ASSERT_FALSE(listener->client(0)->client().isNull());
    client->close();
    testing::internal::CaptureStderr();
    serveUntil([&] { return listener->clientCount() == 0; });
    const std::string log = testing::internal::GetCapturedStderr();
    EXPECT_EQ(occurrences(log, "\n"), 1) << log;
    EXPECT_NE(log.find(" with client process 4343 of user 'ann?[0m' at host 'evil?host'\n"), std::string::npos)
        << log;
}

TEST_F(TcpServingTest, TheSilenceTimeOutIsItsSettingOrTheCallTimeOut) {
    // The fixture's call time-out is 2000 ms.
    EXPECT_EQ(tcp_ClientConnection::silenceTimeout(*listener).milliseconds(), 2000);
    configuration.put(tcp_ClientConnection::kSilenceSetting, "250");
    EXPECT_EQ(tcp_ClientConnection::silenceTimeout(*listener).milliseconds(), 250);
    configuration.put(tcp_ClientConnection::kSilenceSetting, "0");
    EXPECT_EQ(tcp_ClientConnection::silenceTimeout(*listener).milliseconds(), 2000);
}

TEST_F(TcpServingTest, AServerMarkedForShutdownRefusesUnregisteredClients) {
    listener->setAdministration(ORB_object::create(kServedImp, 0));
    admin.shuttingDown = true;
    auto client = connect();
    ASSERT_TRUE(client->sendHex(recordOf(wire::kPlainRequest)));
    testing::internal::CaptureStderr();
    serveUntil([&] { return listener->clientCount() == 0; });
    const std::string log = testing::internal::GetCapturedStderr();
    EXPECT_NE(log.find("ERROR [122007]: The server part_service"), std::string::npos) << log;
    EXPECT_TRUE(client->closedByServer());
    EXPECT_EQ(listener->requestCount(), 0);
}

TEST_F(TcpServingTest, ClosingTheListenerClosesEveryConnection) {
    auto first = connect();
    auto second = connect();
    ASSERT_EQ(listener->clientCount(), 2);
    testing::internal::CaptureStderr();
    BOA::scheduler()->removeHandler(listener.get(), Event_Handler::kReadMask);
    const std::string log = testing::internal::GetCapturedStderr();
    EXPECT_EQ(listener->clientCount(), 0);
    EXPECT_NE(log.find("tcp connection: closing listener on port " + std::to_string(port)), std::string::npos);
    EXPECT_TRUE(first->closedByServer());
    EXPECT_TRUE(second->closedByServer());
    EXPECT_EQ(listener->getHandle(), -1);
}

// The port range.
class TcpPortRangeTest : public ServingTest {
protected:
    // Probed ports lie above the system's ephemeral range (32768-60999 by default), so that
    // no connection or port-0 listener of a test running alongside takes one between the
    // probe and its use.
    static constexpr unsigned short kFirstProbedPort = 61001;
    static constexpr unsigned short kLastProbedPort = 65000;
    static constexpr unsigned short kProbeStep = 7;

    // The first of count consecutive ports that are free on 127.0.0.1.
    static unsigned short freeRange(int count) {
        for (unsigned short base = kFirstProbedPort; base < kLastProbedPort; base += kProbeStep) {
            bool all = true;
            for (int i = 0; i < count && all; ++i) {
                SOCK_Listener probe;
                all = probe.open(INET_Addr(base + i, kLoopback)) == 0;
                probe.close();
            }
            if (all) return base;
        }
        return 0;
    }
    void setRange(int min, int max) {
        configuration.put("ZQ_orb_minport", std::to_string(min).c_str());
        configuration.put("ZQ_orb_maxport", std::to_string(max).c_str());
        tcp_Implementation::readPortRange();
    }
};

TEST_F(TcpPortRangeTest, EqualBoundsMeanNoRangeAndASystemPortOnAnyInterface) {
    const unsigned short base = freeRange(1);
    ASSERT_NE(base, 0);
    setRange(base, base);
    EXPECT_EQ(tcp_Implementation::minPort(), 0);
    EXPECT_EQ(tcp_Implementation::maxPort(), 0);
    tcp_Implementation listener(servedDescriptor("tcp"));
    ASSERT_EQ(listener.open(INET_Addr()), 0);
    INET_Addr bound;
    ASSERT_EQ(listener.localAddress(bound), 0);
    EXPECT_EQ(bound.address(), 0u);
    EXPECT_NE(bound.port(), 0);
    EXPECT_NE(bound.port(), base);
}

TEST_F(TcpPortRangeTest, TheFirstFreePortOfTheRangeIsTakenOnLoopback) {
    const unsigned short base = freeRange(3);
    ASSERT_NE(base, 0);
    setRange(base, base + 2);
    SOCK_Listener busy;
    ASSERT_EQ(busy.open(INET_Addr(base, kLoopback)), 0);
    tcp_Implementation listener(servedDescriptor("tcp"));
    ASSERT_EQ(listener.open(INET_Addr()), 0);
    INET_Addr bound;
    ASSERT_EQ(listener.localAddress(bound), 0);
    EXPECT_EQ(bound.port(), base + 1);
    EXPECT_EQ(bound.address(), htonl(INADDR_LOOPBACK));
    busy.close();
}

TEST_F(TcpPortRangeTest, ABusyRangeFailsWithBothBounds) {
    const unsigned short base = freeRange(2);
    ASSERT_NE(base, 0);
    setRange(base, base + 1);
    SOCK_Listener busy[2];
    for (int i = 0; i < 2; ++i) ASSERT_EQ(busy[i].open(INET_Addr(base + i, kLoopback)), 0);
    tcp_Implementation listener(servedDescriptor("tcp"));
    EXPECT_NE(listener.open(INET_Addr()), 0);
    ASSERT_EQ(numbersOf(errors()).size(), 3u);
    EXPECT_EQ(errors().at(0).severity(), SYSERR);
    EXPECT_EQ(errors().at(1).number(), 122014);
    EXPECT_EQ(errors().at(1).severity(), FATAL);
    EXPECT_NE(std::string(errors().at(1).text().chars()).find(std::to_string(base + 1)), std::string::npos);
    EXPECT_EQ(errors().at(2).number(), 120013);
    for (auto& listenerInUse : busy) listenerInUse.close();
}

TEST_F(TcpPortRangeTest, AGivenAddressThatCannotOpenNamesItsPort) {
    SOCK_Listener busy;
    ASSERT_EQ(busy.open(INET_Addr(0, kLoopback)), 0);
    INET_Addr taken;
    ASSERT_EQ(busy.getLocalAddr(taken), 0);
    tcp_Implementation listener(servedDescriptor("tcp"));
    EXPECT_NE(listener.open(INET_Addr(taken.port(), kLoopback)), 0);
    ASSERT_EQ(errors().count(), 3);
    EXPECT_EQ(errors().at(0).severity(), SYSERR);
    EXPECT_EQ(errors().at(1).number(), 120058);
    EXPECT_EQ(errors().at(2).number(), 120013);
    EXPECT_NE(std::string(errors().at(1).text().chars()).find(std::to_string(taken.port())), std::string::npos);
    busy.close();
}

}  // namespace

}  // namespace tcp_implementation_test
