// Tests of the UDP listener and its client connections over real datagrams on 127.0.0.1: the
// golden reply datagram with its offset word, info notices, a one-way request without a reply
// datagram, the least-recently-heard table and
// its limit, a repeated request while a reply is deferred, a reply too large for a datagram,
// garbage datagrams (counted, not logged one by one), the connection limit's setting and the
// closing log line.
#include "ServingTestSupport.h"
#include "orb/udp_ClientConnection.h"
#include "orb/udp_Implementation.h"

#include <algorithm>
#include <memory>

// The file's names apart from those of the other files compiled in one unit with it.
namespace udp_implementation_test {

namespace {

using namespace servingtest;

class UdpServingTest : public ServingTest {
protected:
    void SetUp() override {
        ServingTest::SetUp();
        listener.reset(new udp_Implementation(servedDescriptor("udp")));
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

    // Sends the request and serves until a reply datagram arrives (or a quiet pass ends).
    std::string exchange(UdpClient& client, const std::string& request, int waitMs = kPatienceMs) {
        EXPECT_TRUE(client.sendHex(request, port));
        serveUntil([&] { return readable(client.fd(), 0); }, waitMs);
        return client.receive(kSilenceMs);
    }
    // Splits a reply datagram into the reply header's hex and the error list's hex.
    static Answer split(const std::string& datagram, std::string* headerHex = nullptr) {
        const uint32_t offset = static_cast<uint32_t>(std::stoul(datagram.substr(0, 8), nullptr, 16));
        const std::string header = datagram.substr(8, offset * 2);
        if (headerHex != nullptr) *headerHex = header;
        return decodeAnswer(header, datagram.substr(8 + offset * 2), true);
    }
    bool hasConnectionFor(const INET_Addr& address) {
        for (int i = 0; i < listener->clientCount(); ++i) {
            if (static_cast<udp_ClientConnection*>(listener->client(i))->peer() == address) return true;
        }
        return false;
    }

    std::unique_ptr<udp_Implementation> listener;
    unsigned short port = 0;
};

TEST_F(UdpServingTest, AnObjectCallIsAnsweredWithTheOffsetWordAndTheFixtureReply) {
    UdpClient client;
    const std::string datagram = exchange(client, wire::kObjectCallRequest);
    ASSERT_FALSE(datagram.empty());
    // The offset word is the byte length of the reply header, in network order.
    EXPECT_EQ(datagram.substr(0, 8), wordHex(static_cast<uint32_t>(wire::kAcceptedReply.size() / 2)));
    std::string header;
    const Answer answer = split(datagram, &header);
    EXPECT_EQ(header, wire::kAcceptedReply);
    EXPECT_TRUE(answer.good);
    EXPECT_TRUE(answer.errors.empty());
    EXPECT_EQ(listener->clientCount(), 1);
}

TEST_F(UdpServingTest, AOneWayRequestGetsNoDatagramAndTheNextCallsReplyComesFirst) {
    UdpClient client;
    testing::internal::CaptureStderr();
    ASSERT_TRUE(client.sendHex(callOf(6, 30), port));
    serveUntil([&] { return Service::notes() == 1; });
    EXPECT_EQ(Service::noted(), 42);
    // Whatever the one-way request had sent would have come before this reply.
    const std::string datagram = exchange(client, requestWithXid(wire::kPlainRequest, 31));
    const std::string log = testing::internal::GetCapturedStderr();
    ASSERT_FALSE(datagram.empty());
    const Answer answer = split(datagram);
    EXPECT_EQ(answer.header.xid, 31u);
    EXPECT_TRUE(answer.errors.empty()) << "the one-way request's message went with no reply";
    EXPECT_FALSE(readable(client.fd(), 0)) << "no second datagram";
    EXPECT_NE(log.find("Message from noted: 42"), std::string::npos) << log;
}

TEST_F(UdpServingTest, AnInfoNoticeStartsWithFourZeroBytesAndCarriesNoErrorList) {
    UdpClient client;
    const std::string notice = exchange(client, callOf(3));
    EXPECT_EQ(notice, "00000000" + wire::kInfoReply);
    const std::string reply = client.receive();
    const Answer answer = split(reply);
    EXPECT_TRUE(answer.header.isSuccess());
    EXPECT_EQ(answer.result, 3);
}

TEST_F(UdpServingTest, TheSeventeenthSenderDropsTheLeastRecentlyHeard) {
    ASSERT_EQ(udp_Implementation::connectionLimit(), 16);
    std::vector<std::unique_ptr<UdpClient>> clients;
    for (int i = 0; i < 16; ++i) {
        clients.push_back(std::make_unique<UdpClient>());
        ASSERT_FALSE(exchange(*clients.back(), wire::kPlainRequest).empty());
    }
    ASSERT_EQ(listener->clientCount(), 16);
    // The first sender is heard again: now the second is the least recently heard.
    ASSERT_FALSE(exchange(*clients[0], requestWithXid(wire::kPlainRequest, 8)).empty());
    EXPECT_EQ(static_cast<udp_ClientConnection*>(listener->client(0))->peer(), clients[0]->address());
    UdpClient seventeenth;
    ASSERT_FALSE(exchange(seventeenth, wire::kPlainRequest).empty());
    EXPECT_EQ(listener->clientCount(), 16);
    EXPECT_TRUE(hasConnectionFor(clients[0]->address()));
    EXPECT_FALSE(hasConnectionFor(clients[1]->address()));
    EXPECT_TRUE(hasConnectionFor(seventeenth.address()));
    // The dropped sender's connection is gone with its context; it gets a fresh one.
    EXPECT_EQ(FixtureContext::counts()["closed"], 1);
    EXPECT_FALSE(exchange(*clients[1], wire::kPlainRequest).empty());
    EXPECT_TRUE(hasConnectionFor(clients[1]->address()));
}

TEST_F(UdpServingTest, ADeferredReplyIsRepeatedNeitherForItsXidNorForAnother) {
    UdpClient client;
    EXPECT_EQ(exchange(client, callOf(2, 30), kSilenceMs), "");
    ASSERT_NE(Service::held(), nullptr);
    testing::internal::CaptureStderr();
    EXPECT_EQ(exchange(client, callOf(2, 30), kSilenceMs), "");
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    testing::internal::CaptureStderr();
    EXPECT_EQ(exchange(client, callOf(1, 31), kSilenceMs), "");
    const std::string log = testing::internal::GetCapturedStderr();
    EXPECT_NE(log.find("INTERNAL [120076]: Transaction 30 is still pending; request 31"), std::string::npos) << log;
    Service::held()->sendReply(nullptr);
    const Answer answer = split(client.receive());
    EXPECT_EQ(answer.header.xid, 30u);
}

TEST_F(UdpServingTest, AReplyThatDoesNotFitIsReplacedByAnAcceptedReplyWithoutResult) {
    UdpClient client;
    const std::string datagram = exchange(client, callOf(4));
    ASSERT_FALSE(datagram.empty());
    EXPECT_LE(datagram.size() / 2, 4096u);
    const Answer answer = split(datagram);
    ASSERT_TRUE(answer.good);
    EXPECT_TRUE(answer.header.isSuccess());
    EXPECT_EQ(answer.header.accepted.resultLength, 0u);
    EXPECT_EQ(answer.result, -999);
    EXPECT_EQ(answer.errors, std::vector<int>{120018});
}

TEST_F(UdpServingTest, GarbageDatagramsGetNoReplyAreCountedAndTheNextRequestIsServed) {
    UdpClient client;
    const std::vector<std::string> garbage = {
        "74686973206973206e6f7420616e204f5242206d657373616765",
        wire::kPlainRequest.substr(0, 40),
        "ffffffffffffffffffffffffffffffff",
        "",
    };
    testing::internal::CaptureStderr();
    for (const std::string& bytes : garbage) {
        EXPECT_EQ(exchange(client, bytes, kSilenceMs), "") << bytes;
        EXPECT_EQ(errors().count(), 0);
    }
    const Answer answer = split(exchange(client, wire::kObjectCallRequest));
    const std::string burst = testing::internal::GetCapturedStderr();
    EXPECT_EQ(answer.result, 5);
    EXPECT_EQ(answer.text, String("beta"));
    // The first refusal is logged at once, in one line with all it pushed (the first bytes
    // read as a header of another version); the others are counted for the next line, which
    // closing the listener writes.
    const std::string reason = "ERROR [120018]: " + std::string(Message(ERROR, 120018).text().chars());
    EXPECT_EQ(burst.find("udp implementation 8.1: datagrams refused: 1 (1 for " + reason + " / WARNING [120038]"),
              0u)
        << burst;
    EXPECT_EQ(std::count(burst.begin(), burst.end(), '\n'), 1) << burst;
    testing::internal::CaptureStderr();
    BOA::scheduler()->removeHandler(listener.get(), Event_Handler::kReadMask);
    const std::string closing = testing::internal::GetCapturedStderr();
    EXPECT_NE(closing.find("udp implementation 8.1: datagrams refused: 3 ("), std::string::npos) << closing;
    EXPECT_NE(closing.find("2 for " + reason + ";"), std::string::npos) << closing;
}

TEST_F(UdpServingTest, ABadCredentialIsRejectedWithAReply) {
    UdpClient client;
    // The fixture's full credential with a body that does not decode (its host length 255).
    std::string request = wire::kPlainRequest;
    request.replace(request.find("00000005686f737461"), 8, "000000ff");
    const Answer answer = split(exchange(client, request));
    EXPECT_EQ(answer.header.kind, ReplyHeader::kRejected);
    EXPECT_EQ(answer.header.reason, static_cast<uint32_t>(ReplyContext::kAuthBadCredential));
    // The decoding failure travels with the rejection.
    EXPECT_EQ(answer.errors, (std::vector<int>{120030, 120009}));
}

TEST_F(UdpServingTest, ClosingLogsThePortAndDeletesEveryConnection) {
    UdpClient client;
    ASSERT_FALSE(exchange(client, wire::kPlainRequest).empty());
    testing::internal::CaptureStderr();
    BOA::scheduler()->removeHandler(listener.get(), Event_Handler::kReadMask);
    const std::string log = testing::internal::GetCapturedStderr();
    EXPECT_NE(log.find("udp implementation 8.1: closing port " + std::to_string(port) + "\n"),
              std::string::npos) << log;
    EXPECT_EQ(listener->clientCount(), 0);
    EXPECT_EQ(FixtureContext::counts()["closed"], 1);
    EXPECT_EQ(FixtureContext::counts()["aborted"], 0);
    EXPECT_EQ(listener->getHandle(), -1);
}

TEST_F(UdpServingTest, ReportsCarryTheProtocolAndNoClients) {
    listener->setAdministration(ORB_object::create(kServedImp, 0));
    UdpClient client;
    ASSERT_FALSE(exchange(client, wire::kPlainRequest).empty());
    ASSERT_EQ(admin.reports.size(), 1u);
    ServerStatistics report = admin.reports[0];
    EXPECT_EQ(report.protocol, String("udp"));
    EXPECT_EQ(report.clients.length, 0);
    EXPECT_EQ(admin.clientRequests, 0);
}

TEST(UdpConnectionLimit, TheSettingGivesTheLimitAndValuesBelowOneGiveSixteen) {
    const struct {
        const char* value;
        int limit;
    } cases[] = {{nullptr, 16}, {"0", 16}, {"-3", 16}, {"abc", 16}, {"1", 1}, {"40", 40}};
    for (const auto& c : cases) {
        EXPECT_EQ(udp_Implementation::connectionLimitFrom(c.value), c.limit) << (c.value ? c.value : "unset");
    }
}

}  // namespace

}  // namespace udp_implementation_test
