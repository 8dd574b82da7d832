// Tests of the TCP socket classes over 127.0.0.1: connect, whole-buffer sends and
// receives, the listener's timed accept, writes to a closed peer without SIGPIPE, the
// free-port search, the listener served by the reactor, and the socket-layer start-up.
#include "orb/SOCK.h"

#include "orb/Event_Handler.h"
#include "orb/INET_Addr.h"
#include "orb/Reactor.h"
#include "orb/SOCK_Listener.h"
#include "orb/SOCK_Stream.h"
#include "orb/WSA.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <deque>
#include <cstring>
#include <numeric>
#include <string>
#include <thread>
#include <vector>

// The file's names apart from those of the other files compiled in one unit with it.
namespace sock_test {

namespace {

using Clock = std::chrono::steady_clock;

constexpr const char* kLoopback = "127.0.0.1";
constexpr unsigned short kAnyPort = 0;
constexpr unsigned short kHighestPort = 65535;

// The port a socket is bound to, or 0.
unsigned short localPort(const SOCK& socket) {
    // Zero can stand for failure because no bound socket has port 0.
    INET_Addr local;
    return socket.getLocalAddr(local) == 0 ? local.port() : 0;
}

// A listener on 127.0.0.1 with a port of the system's choice; closed at the end.
class LoopbackTest : public testing::Test {
protected:
    // The listener opens with port 0, so the address that clients connect to is built afterwards
    // from the port the system assigned.
    void SetUp() override {
        ASSERT_EQ(0, listener.open(INET_Addr(kAnyPort, kLoopback)));
        address = INET_Addr(localPort(listener), kLoopback);
    }
    void TearDown() override {
        // Some tests have closed the listener already; a second close merely answers -1, which is
        // ignored here.
        listener.close();
        for (SOCK* socket : {static_cast<SOCK*>(&client), static_cast<SOCK*>(&server)}) {
            if (socket->getHandle() >= 0) socket->close();
        }
    }
    // Connects client and accepts its connection into server.
    void connectPair() {
        // One thread is enough: the system completes the connection in the listener's backlog, so
        // connect returns before accept is called.
        ASSERT_EQ(0, client.connect(address));
        const int handle = listener.accept();
        ASSERT_GE(handle, 0);
        // From here on the server stream holds the accepted handle, and TearDown closes it through
        // that stream.
        server.setHandle(handle);
    }

    SOCK_Listener listener;
    INET_Addr address;
    SOCK_Stream client;
    SOCK_Stream server;
};

TEST_F(LoopbackTest, SendNAndRecvNMoveTheWholeBuffer) {
    connectPair();
    std::vector<char> sent(200000);
    // The values wrap round when stored as char, which gives a pattern repeating every 256 bytes,
    // so missing or shifted data shows up in the comparison.
    std::iota(sent.begin(), sent.end(), 0);
    std::vector<char> received(sent.size());
    const int length = static_cast<int>(sent.size());
    // The sender needs its own thread: 200000 bytes may exceed what the socket buffers hold, and a
    // single thread would then block in sendN before it ever reached recvN.
    std::thread writer([&] { EXPECT_EQ(length, client.sendN(sent.data(), length)); });
    EXPECT_EQ(length, server.recvN(received.data(), length));
    writer.join();
    EXPECT_EQ(sent, received);
}

// A peer that closes early is not an error for recvN: of the 100 bytes asked for it returns the 40
// that came before the end of the stream.
TEST_F(LoopbackTest, RecvNAnswersTheCountWhenThePeerCloses) {
    connectPair();
    const char forty[40] = "forty bytes, then the peer closes";
    ASSERT_EQ(40, client.sendN(forty, sizeof forty));
    client.close();
    char buffer[100];
    EXPECT_EQ(40, server.recvN(buffer, sizeof buffer));
    EXPECT_EQ(0, std::memcmp(forty, buffer, sizeof forty));
}

// Lengths of 0 and -1 give 0 on a good socket. A length of 1 on handle -1 does reach the system
// and fails with EBADF.
TEST_F(LoopbackTest, NonPositiveLengthsMoveNothing) {
    connectPair();
    char byte = 0;
    EXPECT_EQ(0, client.sendN(&byte, 0));
    EXPECT_EQ(0, server.recvN(&byte, -1));
    EXPECT_EQ(-1, recvN(-1, &byte, 1));
    EXPECT_EQ(EBADF, errno);
}

TEST_F(LoopbackTest, WritingToAClosedPeerFailsWithoutSigpipe) {
    // The default action is installed because an inherited "ignore" would let the test pass even
    // if the signal were raised.
    struct sigaction deflt {};
    deflt.sa_handler = SIG_DFL;
    struct sigaction saved {};
    sigaction(SIGPIPE, &deflt, &saved);  // a SIGPIPE would end the test process
    connectPair();
    server.close();
    const char block[4096] = {};
    int result = 0;
    // The first writes after the close can still succeed, since the system only buffers them. The
    // failure appears once the peer's reset has arrived, hence up to 100 tries with a millisecond
    // between them.
    for (int i = 0; i < 100 && result != -1; ++i) {
        result = client.sendN(block, sizeof block);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    // Saved at once, because the sigaction call that restores the old handler may change errno.
    const int error = errno;
    sigaction(SIGPIPE, &saved, nullptr);
    EXPECT_EQ(-1, result);
    EXPECT_TRUE(error == EPIPE || error == ECONNRESET) << error;
}

// A refused connect leaves the stream without a handle, and errno still holds the reason after the
// socket has been closed.
TEST_F(LoopbackTest, FailedConnectClosesTheSocket) {
    listener.close();  // nobody listens on the port any more
    SOCK_Stream stream;
    EXPECT_EQ(-1, stream.connect(address));
    EXPECT_EQ(ECONNREFUSED, errno);
    EXPECT_EQ(-1, stream.getHandle());
}

// A time-out of 0 means no waiting at all: the error is "would block", not "timed out" as after a
// real wait.
TEST_F(LoopbackTest, AcceptWithTimeOutZeroAndNoConnectionFailsAtOnce) {
    listener.setTimeout(0);
    const auto start = Clock::now();
    EXPECT_EQ(-1, listener.accept());
    EXPECT_EQ(kSocketWouldBlock, errno);
    EXPECT_LT(Clock::now() - start, std::chrono::seconds(1));
}

TEST_F(LoopbackTest, AcceptTimesOutAfterItsTimeOut) {
    // Taken as microseconds this is 30 ms, so the lower bound of 25 ms below leaves 5 ms for timer
    // inaccuracy.
    listener.setTimeout(30000);
    const auto start = Clock::now();
    EXPECT_EQ(-1, listener.accept());
    EXPECT_EQ(kSocketTimedOut, errno);
    EXPECT_GE(Clock::now() - start, std::chrono::milliseconds(25));
}

// With a connection already in the backlog, a time-out of 0 still succeeds. The peer address is
// filled in with its full size, 16 bytes for an IPv4 socket address, and matches the client's own
// port.
TEST_F(LoopbackTest, AcceptWithTimeOutZeroTakesAWaitingConnectionAndItsPeer) {
    ASSERT_EQ(0, client.connect(address));
    listener.setTimeout(0);
    INET_Addr peer;
    const int handle = listener.accept(&peer);
    ASSERT_GE(handle, 0);
    server.setHandle(handle);
    EXPECT_EQ(16, peer.size());
    EXPECT_TRUE(peer == INET_Addr(localPort(client), kLoopback));
}

// A listener that cannot bind gives its handle up, unlike the datagram sockets, which stay open
// after a failed bind.
TEST_F(LoopbackTest, SecondListenerOnABusyPortFailsClosed) {
    SOCK_Listener second;
    EXPECT_EQ(-1, second.open(address));
    EXPECT_EQ(kSocketAddressInUse, errno);
    EXPECT_EQ(-1, second.getHandle());
}

// A constructor has no result to return, so the failure is printed to stderr and shows in the
// handle, which is -1. The printed text must begin with the constructor's name.
TEST_F(LoopbackTest, ListenerConstructorReportsABusyPort) {
    testing::internal::CaptureStderr();
    SOCK_Listener second(address);
    const std::string printed = testing::internal::GetCapturedStderr();
    EXPECT_EQ(0u, printed.find("SOCK_Listener::SOCK_Listener: "));
    EXPECT_EQ(-1, second.getHandle());
}

TEST_F(LoopbackTest, UrgentDataIsAnExceptionalConditionForTheReactor) {
    // Counts exceptional conditions and reads the urgent byte.
    class UrgentReader : public Event_Handler {
    public:
        int exceptionReady(int handle) override {
            ++exceptions;
            char byte = 0;
            // MSG_OOB is needed because the urgent byte is kept apart from the normal stream,
            // where an ordinary read would not return it.
            if (recv(handle, &byte, 1, MSG_OOB) == 1) urgent = byte;
            return 0;
        }
        int exceptions = 0;
        char urgent = 0;
    } reader;
    connectPair();
    Reactor reactor;
    ASSERT_EQ(0, reactor.attachHandler(server.getHandle(), &reader, Event_Handler::kExceptMask));
    ASSERT_EQ(1, send(client.getHandle(), "U", 1, MSG_OOB));
    // The limit only keeps a failing test from hanging; the event is normally there at once.
    TimeValue limit(5, 0);
    EXPECT_EQ(0, reactor.handleEvents(limit));
    EXPECT_EQ(1, reader.exceptions);
    EXPECT_EQ('U', reader.urgent);
    reactor.detachHandler(server.getHandle(), Event_Handler::kExceptMask);
}

// The accepted socket shares the listener's port, and closing it first leaves that port in
// TIME_WAIT. Opening the same address again must succeed nevertheless.
TEST_F(LoopbackTest, ListenerPortCanBeReopenedWhileOldConnectionsWindDown) {
    connectPair();
    server.close();  // the side that closes first keeps the port in TIME_WAIT
    char byte;
    // Zero bytes means the end of the stream, so the server's close has reached the client before
    // the client closes its own side.
    EXPECT_EQ(0, client.recvN(&byte, 1));
    client.close();
    listener.close();
    EXPECT_EQ(0, listener.open(address));
}

TEST_F(LoopbackTest, ListenerServedByTheReactorAcceptsItsConnection) {
    // Accepts one connection per readable event.
    class Accepter : public Event_Handler {
    public:
        explicit Accepter(SOCK_Listener* listener) : listener_(listener) {}
        // registerHandler is given no handle, so the reactor has to obtain the listener's from
        // here.
        int getHandle() override { return listener_->getHandle(); }
        // The reactor calls this when the listener is readable, which for a listening socket means
        // that a connection is waiting.
        int inputReady(int) override {
            accepted = listener_->accept();
            return 0;
        }
        int accepted = -1;

    private:
        SOCK_Listener* listener_;
    } accepter(&listener);
    Reactor reactor;
    ASSERT_EQ(0, reactor.registerHandler(&accepter, Event_Handler::kReadMask));
    ASSERT_EQ(0, client.connect(address));
    TimeValue limit(5, 0);
    EXPECT_EQ(0, reactor.handleEvents(limit));
    ASSERT_GE(accepter.accepted, 0);
    // Handing the accepted socket to the fixture's stream lets TearDown close it.
    server.setHandle(accepter.accepted);
    EXPECT_EQ(1, client.sendN("!", 1));
    char byte = 0;
    EXPECT_EQ(1, server.recvN(&byte, 1));
    EXPECT_EQ('!', byte);
    reactor.removeHandler(&accepter, Event_Handler::kReadMask);
}

// Datagram sockets to bind ports with, closed at the end.
class BindPortTest : public testing::Test {
protected:
    // Each socket is opened but left unbound, ready for bindPort. Datagram sockets have no
    // TIME_WAIT, so the ports are free again as soon as the test ends.
    SOCK& fresh() {
        sockets.emplace_back();
        sockets.back().open(SOCK_DGRAM, AF_INET, 0);
        return sockets.back();
    }
    void TearDown() override {
        for (SOCK& socket : sockets) socket.close();
    }
    std::deque<SOCK> sockets;  // references stay valid as it grows
};

// Without a counter argument the search remembers its place between calls, so the second socket
// gets a lower port than the first.
TEST_F(BindPortTest, SuccessiveCallsBindDescendingPorts) {
    SOCK& first = fresh();
    SOCK& second = fresh();
    ASSERT_EQ(0, bindPort(first.getHandle()));
    ASSERT_EQ(0, bindPort(second.getHandle()));
    const unsigned short firstPort = localPort(first);
    const unsigned short secondPort = localPort(second);
    EXPECT_GT(firstPort, 1024);
    EXPECT_LT(secondPort, firstPort);
}

TEST_F(BindPortTest, BusyLowestPortWrapsToTheHighest) {
    SOCK& blocker = fresh();
    const INET_Addr lowest(1025, static_cast<std::uint32_t>(0));
    // Only a refused permission skips the test. If the port is already taken by someone else the
    // bind fails too, but 1025 is then just as busy, which is all the test needs.
    if (::bind(blocker.getHandle(), lowest.getAddr(), lowest.size()) != 0 && errno == EACCES) {
        GTEST_SKIP() << "port 1025 cannot be bound here";
    }
    SOCK& socket = fresh();
    // The counter is both start and result. The search finds 1025 busy, has nothing lower to try
    // and goes on from the top, and the counter ends as the port really bound, somewhere above
    // 1025 and at most 65535.
    unsigned short counter = 1025;
    ASSERT_EQ(0, bindPort(socket.getHandle(), counter));
    EXPECT_GT(counter, 1025);
    EXPECT_EQ(counter, localPort(socket));
    EXPECT_LE(counter, kHighestPort);
}

// Only a busy port makes the search move on. Binding a socket that is already bound fails with
// EINVAL on any port, so the search stops and leaves the counter where it was.
TEST_F(BindPortTest, OtherFailuresEndTheSearchAtOnce) {
    SOCK& socket = fresh();
    unsigned short counter = 60000;
    ASSERT_EQ(0, bindPort(socket.getHandle(), counter));
    const unsigned short bound = counter;
    EXPECT_EQ(-1, bindPort(socket.getHandle(), counter));  // already bound: EINVAL
    EXPECT_EQ(EINVAL, errno);
    EXPECT_EQ(bound, counter);
}

// Closing twice is allowed: the second call reports -1 and the handle stays -1.
TEST(SOCKTest, CloseAlwaysLeavesNoHandle) {
    SOCK socket(SOCK_STREAM, AF_INET, 0);
    ASSERT_GE(socket.getHandle(), 0);
    EXPECT_EQ(0, socket.close());
    EXPECT_EQ(-1, socket.getHandle());
    EXPECT_EQ(-1, socket.close());
}

TEST(SOCKTest, OptionsAreSetAndRead) {
    SOCK socket(SOCK_STREAM, AF_INET, 0);
    const int on = 1;
    EXPECT_EQ(0, socket.setOption(SOL_SOCKET, SO_KEEPALIVE, &on, sizeof on));
    int value = 0;
    int length = sizeof value;
    EXPECT_EQ(0, socket.getOption(SOL_SOCKET, SO_KEEPALIVE, &value, &length));
    // Compared with zero, not one, because a system may report an enabled option as some other
    // non-zero value.
    EXPECT_NE(0, value);
    socket.close();
}

// Start-up succeeds on its own and is remembered: started() goes from 0 to 1.
TEST(WSATest, StartSucceedsWithoutASocketLibrary) {
    WSA wsa;
    EXPECT_EQ(0, wsa.started());
    EXPECT_EQ(0, wsa.start());
    EXPECT_EQ(1, wsa.started());
}

}  // namespace

}  // namespace sock_test
