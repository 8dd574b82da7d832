// Tests of the UDP socket classes over 127.0.0.1: binding by the free-port search or to a
// given address, connected and unconnected datagrams, and oversized datagrams failing
// instead of being cut short.
#include "orb/SOCK_CODgram.h"
#include "orb/SOCK_Dgram.h"

#include "orb/INET_Addr.h"

#include <gtest/gtest.h>
#include <sys/un.h>

#include <cerrno>
#include <cstring>
#include <string>

// The file's names apart from those of the other files compiled in one unit with it.
namespace sock_dgram_test {

namespace {

constexpr const char* kLoopback = "127.0.0.1";
constexpr unsigned short kAnyPort = 0;

// The sockets are mostly opened with port 0, so the real port is known only by asking the bound
// socket. A failed lookup is not reported here and would show up as a mismatch in the caller's
// comparison.
INET_Addr localOf(const SOCK& socket) {
    INET_Addr local;
    socket.getLocalAddr(local);
    return local;
}

// A bound datagram socket on 127.0.0.1, closed at the end.
class DatagramTest : public testing::Test {
protected:
    // The address can be read only after the bind, when the system has chosen a port. The tests
    // send to it and also use it as an address known to be busy.
    void SetUp() override {
        ASSERT_EQ(0, server.open(INET_Addr(kAnyPort, kLoopback)));
        serverAddress = localOf(server);
    }
    void TearDown() override {
        server.close();
        // Many tests leave one or both of these unopened, and an unopened socket has a negative
        // handle.
        if (other.getHandle() >= 0) other.close();
        if (connected.getHandle() >= 0) connected.close();
    }

    SOCK_Dgram server;
    INET_Addr serverAddress;
    SOCK_Dgram other;
    SOCK_CODgram connected;
};

// Opening with no particular address still binds, to a port above 1024.
TEST_F(DatagramTest, AnyLocalAddressBindsAPortFromTheSearch) {
    ASSERT_EQ(0, other.open(Addr::anyAddress));
    EXPECT_GT(localOf(other).port(), 1024);
}

TEST_F(DatagramTest, DatagramCarriesItsBytesAndItsSender) {
    ASSERT_EQ(0, other.open(INET_Addr(kAnyPort, kLoopback)));
    const std::string message = "request";
    ASSERT_EQ(7, other.send(message.data(), message.size(), serverAddress));
    char buffer[64];
    INET_Addr sender;
    ASSERT_EQ(7, server.recv(buffer, sizeof buffer, sender));
    EXPECT_EQ(message, std::string(buffer, 7));
    EXPECT_TRUE(sender == localOf(other));
}

// The 100-byte datagram does not fit the 50-byte buffer, so the receive fails with EMSGSIZE
// instead of returning the first 50 bytes. The next receive gives "small", which proves that the
// large one was removed from the queue and does not block it.
TEST_F(DatagramTest, OversizedDatagramFailsAndIsConsumed) {
    ASSERT_EQ(0, other.open(INET_Addr(kAnyPort, kLoopback)));
    const char big[100] = "too long for the buffer";
    ASSERT_EQ(100, other.send(big, sizeof big, serverAddress));
    ASSERT_EQ(5, other.send("small", 5, serverAddress));
    char buffer[50];
    INET_Addr sender;
    EXPECT_EQ(-1, server.recv(buffer, sizeof buffer, sender));
    EXPECT_EQ(EMSGSIZE, errno);
    EXPECT_EQ(5, server.recv(buffer, sizeof buffer, sender));
    EXPECT_EQ(0, std::memcmp("small", buffer, 5));
}

// The remote address is given once, at open, and send and recv then need none. The server learns
// where to reply from the sender of the first datagram.
TEST_F(DatagramTest, ConnectedDatagramTalksToItsPeer) {
    ASSERT_EQ(0, connected.open(serverAddress, Addr::anyAddress));
    ASSERT_EQ(4, connected.send("ping", 4));
    char buffer[16];
    INET_Addr sender;
    ASSERT_EQ(4, server.recv(buffer, sizeof buffer, sender));
    ASSERT_EQ(4, server.send("pong", 4, sender));
    ASSERT_EQ(4, connected.recv(buffer, sizeof buffer));
    EXPECT_EQ(0, std::memcmp("pong", buffer, 4));
    // MSG_DONTWAIT keeps the call from blocking on the empty queue. The result must be -1, because
    // 0 would mean that an empty datagram had arrived.
    EXPECT_EQ(-1, connected.recv(buffer, 0, MSG_DONTWAIT));  // nothing more is waiting
}

// The size rule holds on the connected class as well: a 32-byte reply against a 16-byte buffer
// fails whole.
TEST_F(DatagramTest, ConnectedDatagramRefusesAnOversizedReply) {
    ASSERT_EQ(0, connected.open(serverAddress, Addr::anyAddress));
    ASSERT_EQ(1, connected.send("?", 1));
    char buffer[16];
    INET_Addr sender;
    ASSERT_EQ(1, server.recv(buffer, sizeof buffer, sender));
    const char reply[32] = {};
    ASSERT_EQ(32, server.send(reply, sizeof reply, sender));
    EXPECT_EQ(-1, connected.recv(buffer, sizeof buffer));
    EXPECT_EQ(EMSGSIZE, errno);
}

// The local port is bound, but getpeername fails with ENOTCONN, so the remote side was left unset.
TEST_F(DatagramTest, BothAddressesAnyBindsAPortAndConnectsNowhere) {
    ASSERT_EQ(0, connected.open(Addr::anyAddress, Addr::anyAddress));
    EXPECT_GT(localOf(connected).port(), 1024);
    sockaddr_in peer{};
    socklen_t length = sizeof peer;
    EXPECT_NE(0, getpeername(connected.getHandle(), reinterpret_cast<sockaddr*>(&peer), &length));
    EXPECT_EQ(ENOTCONN, errno);
}

TEST_F(DatagramTest, BothAddressesGivenBindsThenConnects) {
    // A throwaway socket lets the system pick a port, which is then released and passed on as the
    // local address. The server must see exactly that address as the sender.
    SOCK_Dgram probe;
    ASSERT_EQ(0, probe.open(INET_Addr(kAnyPort, kLoopback)));
    const INET_Addr local = localOf(probe);
    probe.close();  // a port known to be free
    ASSERT_EQ(0, connected.open(serverAddress, local));
    EXPECT_TRUE(localOf(connected) == local);
    ASSERT_EQ(2, connected.send("hi", 2));
    char buffer[8];
    INET_Addr sender;
    ASSERT_EQ(2, server.recv(buffer, sizeof buffer, sender));
    EXPECT_TRUE(sender == local);
}

// The remote address is left open and the local one is the server's, so it is the bind that fails.
// The handle stays valid afterwards, so the owner still has to close it, as the fixture does.
TEST_F(DatagramTest, FailingBindLeavesTheSocketOpen) {
    EXPECT_EQ(-1, connected.open(Addr::anyAddress, serverAddress));  // port in use
    EXPECT_EQ(EADDRINUSE, errno);
    EXPECT_GE(connected.getHandle(), 0);
    EXPECT_EQ(-1, other.open(serverAddress));
    EXPECT_GE(other.getHandle(), 0);
}

TEST_F(DatagramTest, OtherFamilyWithBothAddressesAnyStaysUnbound) {
    // The port search makes sense only for internet addresses, so with AF_UNIX the open succeeds
    // without binding anything.
    ASSERT_EQ(0, connected.open(Addr::anyAddress, Addr::anyAddress, AF_UNIX));
    sockaddr_un local{};
    socklen_t length = sizeof local;
    // For an unnamed Unix socket the system returns the family field alone, so the length equals
    // the size of sa_family_t.
    ASSERT_EQ(0, getsockname(connected.getHandle(), reinterpret_cast<sockaddr*>(&local), &length));
    EXPECT_EQ(sizeof(sa_family_t), length);  // no name bound
}

}  // namespace

}  // namespace sock_dgram_test
