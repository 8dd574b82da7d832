// Tests of the remote-file accept handlers and their transfer listener: a connection from
// another address than the requesting client's is refused while the listener goes on waiting,
// the listener gives up after the time-out and closes the file, a file that cannot be opened
// leaves no listener, and a file request over UDP answers the address it arrived on.
#include "ServingTestSupport.h"
#include "orb/FileAccept.h"
#include "orb/udp_Implementation.h"

#include <memory>

// The file's names apart from those of the other files compiled in one unit with it.
namespace file_accept_test {

namespace {

using namespace servingtest;

// A listener time-out that no test reaches, however loaded the machine: only the time-out
// test waits for one to pass.
constexpr long kUnreachedTimeoutMs = 30000;

class FileAcceptTest : public ServingTest {
protected:
    // A listener for a fetch of the fixture's file by client, waiting at most timeoutMs.
    FileTransferListener* listen(const INET_Addr& client, long timeoutMs, INET_Addr& bound) {
        std::FILE* file = files.open(wire::target(), RemoteFileSeam::kServerWrites);
        auto* listener = new FileTransferListener(wire::target(), file, RemoteFileSeam::kServerWrites, 1);
        EXPECT_EQ(listener->open(INET_Addr(0, kLoopback), client,
                                 TimeValue(timeoutMs / 1000, (timeoutMs % 1000) * 1000)), 0);
        EXPECT_EQ(listener->getLocalAddr(bound), 0);
        return listener;
    }
    bool registered(FileTransferListener* listener) {
        return BOA::scheduler()->findHandler(listener->getHandle(), Event_Handler::kReadMask, nullptr) == 0;
    }
};

TEST_F(FileAcceptTest, AConnectionFromAnotherAddressIsRefusedAndTheClientIsStillServed) {
    INET_Addr bound;
    FileTransferListener* listener = listen(INET_Addr(0, "127.0.0.9"), kUnreachedTimeoutMs, bound);
    EXPECT_EQ(bound.address(), htonl(INADDR_LOOPBACK));
    TcpClient stranger(bound.port());
    ASSERT_TRUE(stranger.connected());
    testing::internal::CaptureStderr();
    serveUntil([&] { return stranger.closedByServer(0); });
    const std::string log = testing::internal::GetCapturedStderr();
    EXPECT_NE(log.find("file transfer: refused a connection from 127.0.0.1"), std::string::npos) << log;
    EXPECT_TRUE(files.transfers.empty());
    EXPECT_TRUE(registered(listener));
    BOA::scheduler()->removeHandler(listener, Event_Handler::kReadMask);
    EXPECT_EQ(files.closes, 1);
}

TEST_F(FileAcceptTest, TheRequestingClientGetsTheTransferAndTheListenerGoes) {
    INET_Addr bound;
    FileTransferListener* listener = listen(INET_Addr(0, kLoopback), kUnreachedTimeoutMs, bound);
    const int handle = listener->getHandle();
    TcpClient client(bound.port());
    ASSERT_TRUE(client.connected());
    serveUntil([&] { return !files.transfers.empty(); });
    ASSERT_EQ(files.transfers.size(), 1u);
    EXPECT_NE(BOA::scheduler()->findHandler(handle, Event_Handler::kReadMask, nullptr), 0);
    // The transfer took the file over: nothing closed it here.
    EXPECT_EQ(files.closes, 0);
}

TEST_F(FileAcceptTest, NoConnectionWithinTheTimeOutClosesTheFileAndTheListener) {
    INET_Addr bound;
    FileTransferListener* listener = listen(INET_Addr(0, kLoopback), 100, bound);
    const int handle = listener->getHandle();
    testing::internal::CaptureStderr();
    serveUntil([&] { return files.closes > 0; });
    const std::string log = testing::internal::GetCapturedStderr();
    EXPECT_EQ(files.closes, 1);
    EXPECT_NE(log.find("no connection within the time-out"), std::string::npos) << log;
    EXPECT_NE(BOA::scheduler()->findHandler(handle, Event_Handler::kReadMask, nullptr), 0);
    // Nobody listens there any more.
    TcpClient late(bound.port());
    EXPECT_FALSE(late.connected());
}

// File requests over UDP: the listener binds the address the request arrived on.
class UdpFileTest : public ServingTest {
protected:
    void SetUp() override {
        ServingTest::SetUp();
        listener.reset(new udp_Implementation(servedDescriptor("udp")));
        ASSERT_EQ(listener->open(INET_Addr()), 0);
        ASSERT_EQ(BOA::scheduler()->registerHandler(listener.get(), Event_Handler::kReadMask), 0);
        INET_Addr bound;
        ASSERT_EQ(listener->localAddress(bound), 0);
        port = bound.port();
    }
    void TearDown() override {
        listener.reset();
        ServingTest::TearDown();
    }
    // The result and address of a file request datagram.
    std::pair<int, INET_Addr> request(const std::string& hex, std::vector<int>* errorNumbers = nullptr) {
        UdpClient client;
        EXPECT_TRUE(client.sendHex(hex, port));
        serveUntil([&] { return readable(client.fd(), 0); });
        const std::string datagram = client.receive();
        const uint32_t offset = static_cast<uint32_t>(std::stoul(datagram.substr(0, 8), nullptr, 16));
        orbtest::Decoder in(datagram.substr(8));
        ReplyHeader header;
        in.stream() >> header;
        MemRecStream block(MemRecStream::kDecode);
        int result = -999;
        AddrDescriptor address;
        if (block.readFrom(in.stream()) == 0 && block.skipRecord() == 0) block >> result >> address;
        if (errorNumbers != nullptr) *errorNumbers = decodeAnswer(datagram.substr(8, offset * 2), datagram.substr(8 + offset * 2)).errors;
        return {result, address.inetAddr()};
    }

    std::unique_ptr<udp_Implementation> listener;
    unsigned short port = 0;
};

TEST_F(UdpFileTest, AFetchAnswersTheArrivalAddressAndAnUnopenableFileAnswersMinusOne) {
    const auto [result, address] = request(wire::kFileRequest);
    EXPECT_EQ(result, 0);
    EXPECT_EQ(address.address(), htonl(INADDR_LOOPBACK));
    EXPECT_NE(address.port(), 0);
    TcpClient transfer(address.port());
    ASSERT_TRUE(transfer.connected());
    serveUntil([&] { return !files.transfers.empty(); });
    EXPECT_EQ(files.transfers.size(), 1u);

    files.failOpen = true;
    std::vector<int> numbers;
    const auto [refused, none] = request(requestWithXid(wire::kFileRequest, 8), &numbers);
    EXPECT_EQ(refused, -1);
    EXPECT_EQ(none.port(), 0);
    EXPECT_EQ(numbers, std::vector<int>{120013});
    EXPECT_EQ(files.opens, 2);
}

}  // namespace

}  // namespace file_accept_test
