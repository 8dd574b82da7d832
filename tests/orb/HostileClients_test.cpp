// Loopback probes of the server against clients that would stop a single-threaded server or
// make it hold memory or fill its log: a client that stalls in the middle of a message beside
// other TCP and UDP clients, a client that pipelines requests and never reads its replies (and
// the memory it makes the server hold), a record mark beyond the bound, silent connections, a
// burst of connections, a burst of garbage datagrams, messages left on the stack outside any
// request, the descriptor limit in a serving child process (with setrlimit), where the newest
// client is refused, and a shutdown signal while a client holds half a record.
//
// Every probe is bounded: a server that would wait for ever is rescued by a watchdog (which
// ends the stalled client) or, in a child process, killed after the probe's limit, so that
// the probe fails instead of hanging.
#include "ServingTestSupport.h"
#include "Watchdog.h"
#include "orb/MessageDrain.h"
#include "orb/RefusalSummary.h"
#include "orb/tcp_ClientConnection.h"
#include "orb/tcp_Implementation.h"
#include "orb/udp_Implementation.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/wait.h>

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <sstream>

// The file's names apart from those of the other files compiled in one unit with it.
namespace hostile_clients_test {

namespace {

using namespace servingtest;

// The number of times line occurs in log.
int occurrences(const std::string& log, const std::string& line) {
    int count = 0;
    for (size_t at = log.find(line); at != std::string::npos; at = log.find(line, at + 1)) ++count;
    return count;
}

// Resets the connection of fd from the watchdog's thread: the socket behind the descriptor
// is replaced by a fresh one (so that the descriptor stays the client's) and closed with a
// reset, which fails a server's send that waits for the client to read.
void resetUnderneath(int fd) {
    linger hard{1, 0};
    ::setsockopt(fd, SOL_SOCKET, SO_LINGER, &hard, sizeof hard);
    const int fresh = ::socket(AF_INET, SOCK_STREAM, 0);
    ::dup2(fresh, fd);
    ::close(fresh);
}

long millisecondsSince(const TimeValue& start) {
    return (Timer_Queue::currentTime() - start).milliseconds();
}

// A server with a TCP and a UDP listener of the test service on 127.0.0.1.
class HostileClientsTest : public ServingTest {
protected:
    void SetUp() override {
        ServingTest::SetUp();
        tcp.reset(new tcp_Implementation(servedDescriptor("tcp")));
        udp.reset(new udp_Implementation(servedDescriptor("udp")));
        INET_Addr bound;
        ASSERT_EQ(tcp->open(INET_Addr(0, kLoopback)), 0);
        ASSERT_EQ(tcp->localAddress(bound), 0);
        tcpPort = bound.port();
        ASSERT_EQ(udp->open(INET_Addr(0, kLoopback)), 0);
        ASSERT_EQ(udp->localAddress(bound), 0);
        udpPort = bound.port();
        ASSERT_EQ(BOA::scheduler()->registerHandler(tcp.get(), Event_Handler::kReadMask), 0);
        ASSERT_EQ(BOA::scheduler()->registerHandler(udp.get(), Event_Handler::kReadMask), 0);
    }
    void TearDown() override {
        tcp.reset();
        udp.reset();
        ServingTest::TearDown();
    }

    void setTimeOut(long milliseconds) {
        configuration.put("ZQ_orb_timeout", std::to_string(milliseconds).c_str());
    }
    std::unique_ptr<TcpClient> connect() {
        auto client = std::make_unique<TcpClient>(tcpPort);
        EXPECT_TRUE(client->connected());
        const int before = tcp->clientCount();
        serveUntil([&] { return tcp->clientCount() > before; });
        return client;
    }
    // The newest connection's server side.
    tcp_ClientConnection* newestConnection() {
        return dynamic_cast<tcp_ClientConnection*>(tcp->client(0));
    }
    // One object call over TCP: the decoded answer (not good when none came).
    Answer tcpCall(TcpClient& client, uint32_t xid) {
        EXPECT_TRUE(client.sendHex(recordOf(requestWithXid(wire::kObjectCallRequest, xid))));
        serveUntil([&] { return readable(client.fd(), 0); });
        const std::string reply = client.readRecord(kSilenceMs);
        const std::string errorList = client.readRecord(kSilenceMs);
        return decodeAnswer(reply, errorList, true);
    }
    // One object call over UDP: the decoded answer (not good when none came).
    Answer udpCall(UdpClient& client, uint32_t xid) {
        EXPECT_TRUE(client.sendHex(requestWithXid(wire::kObjectCallRequest, xid), udpPort));
        serveUntil([&] { return readable(client.fd(), 0); });
        const std::string datagram = client.receive(kSilenceMs);
        if (datagram.size() < 8) return Answer();
        const uint32_t offset = static_cast<uint32_t>(std::stoul(datagram.substr(0, 8), nullptr, 16));
        return decodeAnswer(datagram.substr(8, offset * 2), datagram.substr(8 + offset * 2), true);
    }

    std::unique_ptr<tcp_Implementation> tcp;
    std::unique_ptr<udp_Implementation> udp;
    unsigned short tcpPort = 0;
    unsigned short udpPort = 0;
};

TEST_F(HostileClientsTest, AStalledPartialMessageLeavesOtherTcpAndUdpClientsServed) {
    constexpr long kTimeOutMs = 1000;
    setTimeOut(kTimeOutMs);
    auto stalled = connect();
    char line[64];
    std::snprintf(line, sizeof line, "wait timed out on fd %d\n", newestConnection()->getHandle());
    orbtest::Watchdog watchdog(4 * kTimeOutMs, [&] { ::shutdown(stalled->fd(), SHUT_RDWR); });
    testing::internal::CaptureStderr();
    const TimeValue start = Timer_Queue::currentTime();
    // Half a record: the fragment header and part of the request, then nothing.
    const std::string record = recordOf(wire::kObjectCallRequest);
    ASSERT_TRUE(stalled->sendHex(record.substr(0, record.size() / 2)));
    servePasses(1);

    auto other = connect();
    const Answer overTcp = tcpCall(*other, 31);
    const long tcpMs = millisecondsSince(start);
    UdpClient datagrams;
    const Answer overUdp = udpCall(datagrams, 32);
    const long udpMs = millisecondsSince(start);
    // The stalled client is closed as aborted once its message is a time-out late.
    serveUntil([&] { return tcp->clientCount() == 1; }, 3 * kTimeOutMs);
    const std::string log = testing::internal::GetCapturedStderr();

    EXPECT_FALSE(watchdog.fired());
    ASSERT_TRUE(overTcp.good);
    EXPECT_EQ(overTcp.header.xid, 31u);
    EXPECT_EQ(overTcp.result, 5);
    ASSERT_TRUE(overUdp.good);
    EXPECT_EQ(overUdp.header.xid, 32u);
    EXPECT_EQ(overUdp.result, 5);
    EXPECT_LT(tcpMs, 2 * kTimeOutMs);
    EXPECT_LT(udpMs, 2 * kTimeOutMs);
    EXPECT_EQ(tcp->clientCount(), 1);
    EXPECT_EQ(occurrences(log, line), 1) << log;
    EXPECT_TRUE(stalled->closedByServer(0));
    EXPECT_EQ(FixtureContext::counts()["aborted"], 1);
}

TEST_F(HostileClientsTest, AClientThatNeverReadsItsRepliesLeavesOthersServed) {
    constexpr long kTimeOutMs = 1000;
    constexpr int kPipelined = 200;
    constexpr int kSmallBuffer = 4096;
    setTimeOut(kTimeOutMs);
    auto greedy = connect();
    // Small buffers on both ends fill after a few replies of the big method.
    ::setsockopt(greedy->fd(), SOL_SOCKET, SO_RCVBUF, &kSmallBuffer, sizeof kSmallBuffer);
    tcp_ClientConnection* greedyConnection = newestConnection();
    const int greedyHandle = greedyConnection->getHandle();
    ::setsockopt(greedyHandle, SOL_SOCKET, SO_SNDBUF, &kSmallBuffer, sizeof kSmallBuffer);
    auto served = connect();
    orbtest::Watchdog watchdog(4 * kTimeOutMs, [&] { resetUnderneath(greedy->fd()); });
    std::string requests;
    for (int i = 0; i < kPipelined; ++i) requests += recordOf(callOf(4, 100 + i));
    testing::internal::CaptureStderr();
    const TimeValue start = Timer_Queue::currentTime();
    ASSERT_TRUE(greedy->sendHex(requests));
    servePasses(2);

    const Answer answer = tcpCall(*served, 41);
    const long servedMs = millisecondsSince(start);
    serveUntil([&] { return tcp->clientCount() == 1; }, 3 * kTimeOutMs);
    const std::string log = testing::internal::GetCapturedStderr();

    EXPECT_FALSE(watchdog.fired());
    ASSERT_TRUE(answer.good);
    EXPECT_EQ(answer.header.xid, 41u);
    EXPECT_EQ(answer.result, 5);
    EXPECT_LT(servedMs, 2 * kTimeOutMs);
    // The greedy client is closed as aborted: its replies were not taken within a time-out.
    EXPECT_EQ(tcp->clientCount(), 1);
    EXPECT_EQ(occurrences(log, "fd " + std::to_string(greedyHandle) + ": write failed"), 1) << log;
    EXPECT_EQ(FixtureContext::counts()["aborted"], 1);
    // Reading stopped while its replies waited: most of its requests were never served.
    EXPECT_LT(tcp->requestCount(), kPipelined);
}

TEST_F(HostileClientsTest, APipeliningClientThatNeverReadsMakesTheServerHoldLittle) {
    constexpr long kTimeOutMs = 5000;
    constexpr int kRequests = 30000;  // some 4 MiB of small requests
    setTimeOut(kTimeOutMs);
    auto greedy = connect();
    tcp_ClientConnection* greedyConnection = newestConnection();
    auto served = connect();
    // Its first call makes it a client that may idle between requests.
    ASSERT_TRUE(tcpCall(*served, 40).good);
    ::fcntl(greedy->fd(), F_SETFL, O_NONBLOCK);
    std::string requests;
    for (int i = 0; i < kRequests; ++i) requests += recordOf(callOf(1, 1000 + i));
    const Bytes bytes = bytesOf(requests);
    size_t sent = 0;
    size_t mostHeld = 0;
    // Sends as far as the server takes it; the server stops reading once its replies wait.
    for (int stalled = 0; stalled < 20 && sent < bytes.size() && tcp->clientCount() == 2;) {
        const ssize_t put = ::send(greedy->fd(), bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
        stalled = put > 0 ? 0 : stalled + 1;
        if (put > 0) sent += static_cast<size_t>(put);
        servePasses(1);
        if (tcp->clientCount() == 2) mostHeld = std::max(mostHeld, greedyConnection->heldBytes());
    }
    const Answer answer = tcpCall(*served, 41);

    ASSERT_TRUE(answer.good);
    EXPECT_EQ(answer.result, 5);
    EXPECT_GT(sent, 4 * tcp_ClientConnection::kReceiveChunk);
    // Small requests: one chunk and the rest of a request, and the replies of one request.
    EXPECT_LE(mostHeld, 4 * tcp_ClientConnection::kReceiveChunk) << "sent " << sent;
}

TEST_F(HostileClientsTest, ARecordMarkBeyondTheBoundClosesTheConnectionAtOnce) {
    setTimeOut(10000);  // far beyond the test's patience: the refusal cannot wait for it
    const uint32_t bound = static_cast<uint32_t>(tcp_ClientConnection::kMaxRecordBytes);
    const struct {
        uint32_t mark;
        bool refused;
    } cases[] = {
        {0xFFFFFF00u, true},                      // last fragment, 2 GB less 256 bytes
        {0x7FFFFF00u, true},                      // a first fragment as large
        {0x80000000u | (bound - 3), true},        // one byte beyond the bound with its header
        {0x80000000u | (bound - 4), false},       // the largest record: it may come
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mark);
        auto good = connect();
        auto hostile = connect();
        testing::internal::CaptureStderr();
        // A header that decodes, so that only the size can make the record refused.
        ASSERT_TRUE(hostile->sendHex(wordHex(c.mark) + wire::kPlainRequest));
        servePasses(2);
        const int afterTwoPasses = tcp->clientCount();
        const Answer answer = tcpCall(*good, 71);
        const std::string log = testing::internal::GetCapturedStderr();
        ASSERT_TRUE(answer.good);
        EXPECT_EQ(answer.result, 5);
        EXPECT_EQ(afterTwoPasses, c.refused ? 1 : 2);
        EXPECT_EQ(log.find("[120094]") != std::string::npos, c.refused) << log;
        EXPECT_EQ(hostile->closedByServer(c.refused ? kPatienceMs : kSilenceMs), c.refused);
        hostile->close();
        good->close();
        serveUntil([&] { return tcp->clientCount() == 0; });
    }
}

// The bound is the record's, not a fragment's: fragments of 1 MiB, none the last, the first
// with a request header that decodes. The one whose header takes the record beyond the bound
// closes the connection, and the server never holds more than the bound and one chunk of it.
TEST_F(HostileClientsTest, FragmentsUnderTheBoundThatTogetherPassItCloseTheConnection) {
    constexpr size_t kFragment = 1u << 20;
    constexpr size_t kHeader = 4;
    constexpr int kStalledPasses = 20;
    // Up to the fragment that passes the bound, and one more.
    constexpr size_t kFragments = tcp_ClientConnection::kMaxRecordBytes / (kHeader + kFragment) + 2;
    setTimeOut(10000);  // far beyond the test's patience: the refusal cannot wait for it
    auto good = connect();
    auto hostile = connect();
    tcp_ClientConnection* hostileConnection = newestConnection();
    Bytes bytes = bytesOf(wordHex(kFragment) + wire::kPlainRequest);
    bytes.resize(kFragments * (kHeader + kFragment));
    for (size_t i = 1; i < kFragments; ++i) {
        const Bytes header = bytesOf(wordHex(kFragment));
        std::copy(header.begin(), header.end(), bytes.begin() + static_cast<long>(i * (kHeader + kFragment)));
    }
    ::fcntl(hostile->fd(), F_SETFL, O_NONBLOCK);
    testing::internal::CaptureStderr();
    size_t sent = 0;
    size_t mostHeld = 0;
    for (int stalled = 0; stalled < kStalledPasses && sent < bytes.size() && tcp->clientCount() == 2;) {
        const ssize_t put = ::send(hostile->fd(), bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
        stalled = put > 0 ? 0 : stalled + 1;
        if (put > 0) sent += static_cast<size_t>(put);
        servePasses(1);
        if (tcp->clientCount() == 2) mostHeld = std::max(mostHeld, hostileConnection->heldBytes());
    }
    serveUntil([&] { return tcp->clientCount() == 1; });
    const Answer answer = tcpCall(*good, 73);
    const std::string log = testing::internal::GetCapturedStderr();

    EXPECT_EQ(tcp->clientCount(), 1) << "sent " << sent << ", held " << mostHeld;
    EXPECT_NE(log.find("[120094]"), std::string::npos) << log;
    EXPECT_TRUE(hostile->closedByServer(kSilenceMs));
    EXPECT_LE(mostHeld, tcp_ClientConnection::kMaxRecordBytes + tcp_ClientConnection::kReceiveChunk);
    ASSERT_TRUE(answer.good);
    EXPECT_EQ(answer.result, 5);
}

TEST_F(HostileClientsTest, SilentConnectionsAreClosedAfterTheWaitAndAnIdleClientIsKept) {
    constexpr long kSilenceWaitMs = 300;
    constexpr int kSilent = 5;
    setTimeOut(5000);
    configuration.put(tcp_ClientConnection::kSilenceSetting, std::to_string(kSilenceWaitMs).c_str());
    auto active = connect();
    ASSERT_TRUE(tcpCall(*active, 61).good);
    testing::internal::CaptureStderr();
    const TimeValue start = Timer_Queue::currentTime();
    std::vector<std::unique_ptr<TcpClient>> silent;
    for (int i = 0; i < kSilent; ++i) silent.push_back(std::make_unique<TcpClient>(tcpPort));
    const auto allClosed = [&] {
        for (auto& client : silent) {
            if (!readable(client->fd(), 0)) return false;
        }
        return true;
    };
    serveUntil(allClosed, kPatienceMs);
    const long waited = millisecondsSince(start);
    const std::string log = testing::internal::GetCapturedStderr();

    ASSERT_TRUE(allClosed());
    for (auto& client : silent) EXPECT_TRUE(client->closedByServer(0));
    // Each was accepted after start and closed once its wait had passed.
    EXPECT_GE(waited, kSilenceWaitMs);
    EXPECT_EQ(occurrences(log, "wait timed out on fd"), kSilent) << log;
    EXPECT_EQ(occurrences(log, "accepted tcp connection"), kSilent) << log;
    EXPECT_EQ(tcp->clientCount(), 1);
    // The client that sent a request and then nothing for longer is still served.
    const Answer again = tcpCall(*active, 62);
    ASSERT_TRUE(again.good);
    EXPECT_EQ(again.result, 5);
}

TEST_F(HostileClientsTest, ABurstOfGarbageDatagramsLeavesOneLineAnIntervalAtMost) {
    constexpr int kRounds = 20;
    constexpr int kPerRound = 50;
    UdpClient flood;
    testing::internal::CaptureStderr();
    const TimeValue start = Timer_Queue::currentTime();
    // In rounds that the socket's buffer holds: the listener takes one datagram a pass.
    for (int round = 0; round < kRounds; ++round) {
        for (int i = 0; i < kPerRound; ++i) EXPECT_TRUE(flood.sendHex("deadbeefdeadbeefdeadbeef", udpPort));
        serveUntil([&] { return !readable(udp->getHandle(), 0); });
    }
    // Datagrams of one socket arrive in order: once this is answered, the flood has been read.
    const Answer answer = udpCall(flood, 81);
    const long elapsedMs = millisecondsSince(start);
    udp.reset();  // closing writes the count not yet written
    const std::string log = testing::internal::GetCapturedStderr();

    ASSERT_TRUE(answer.good);
    EXPECT_EQ(answer.result, 5);
    const std::string line = "udp implementation 8.1: datagrams refused: ";
    const int lines = occurrences(log, line);
    const long intervalMs = RefusalSummary::kInterval.milliseconds();
    // At most one line per interval while the flood lasted, and the closing line.
    EXPECT_LE(lines, 2 + elapsedMs / intervalMs) << log;
    int counted = 0;
    for (size_t at = log.find(line); at != std::string::npos; at = log.find(line, at + 1)) {
        counted += std::atoi(log.c_str() + at + line.size());
    }
    EXPECT_EQ(counted, kRounds * kPerRound) << log;
    EXPECT_EQ(occurrences(log, "[120018]"), lines) << log;
}

TEST_F(HostileClientsTest, OneReadinessAcceptsEveryWaitingConnectionAndNoneWaitsForRoom) {
    constexpr int kClients = 32;
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(tcpPort);
    to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    std::vector<pollfd> pending;
    for (int i = 0; i < kClients; ++i) {
        const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0);
        ASSERT_GE(fd, 0);
        const int started = ::connect(fd, reinterpret_cast<sockaddr*>(&to), sizeof to);
        ASSERT_TRUE(started == 0 || errno == EINPROGRESS);
        pending.push_back(pollfd{fd, POLLOUT, 0});
    }
    // Nobody accepts yet: every connection must still be established by the system.
    int established = 0;
    const TimeValue start = Timer_Queue::currentTime();
    while (established < kClients && millisecondsSince(start) < kPatienceMs) {
        ::poll(pending.data(), pending.size(), 50);
        established = 0;
        for (const pollfd& p : pending) established += (p.revents & POLLOUT) ? 1 : 0;
    }
    EXPECT_EQ(established, kClients);
    // One pass of the scheduler, one readiness of the listener: every one is accepted.
    servePasses(1);
    EXPECT_EQ(tcp->clientCount(), kClients);
    for (const pollfd& p : pending) ::close(p.fd);
}

TEST_F(HostileClientsTest, AReplyCarriesOnlyTheMessagesOfItsOwnRequest) {
    auto client = connect();
    // Left by work outside any request (a report, a client gone, a timer).
    errors().add(ERROR, 120013);
    testing::internal::CaptureStderr();
    const Answer answer = tcpCall(*client, 51);
    const std::string log = testing::internal::GetCapturedStderr();
    ASSERT_TRUE(answer.good);
    EXPECT_EQ(answer.result, 5);
    EXPECT_TRUE(answer.errors.empty());
    // Logged, not lost.
    EXPECT_NE(log.find("ERROR [120013]"), std::string::npos) << log;
    EXPECT_EQ(errors().count(), 0);
}

// A server administration whose broker report fails.
class FailingReports : public FakeAdmin {
public:
    int reportServerStats(const ServerStatistics&) override {
        ExceptionHandler::instance().add(ERROR, 120035);
        return -1;
    }
};

TEST_F(HostileClientsTest, AFailedReportIsLoggedAndLeavesNothingOnTheStack) {
    FailingReports failing;
    ServerAdminSeam* previous = ServerAdminSeam::install(&failing);
    tcp->setAdministration(ORB_object::create(kServedImp, 0));
    testing::internal::CaptureStderr();
    tcp->report();
    const std::string log = testing::internal::GetCapturedStderr();
    ServerAdminSeam::install(previous);
    EXPECT_NE(log.find("ERROR [120035]"), std::string::npos) << log;
    EXPECT_EQ(errors().count(), 0);
}

// Serving child processes.

constexpr long kChildServeSeconds = 20;

// A pipe whose read end does not block.
struct Pipe {
    int read = -1;
    int write = -1;
    bool open() {
        int ends[2];
        if (::pipe(ends) != 0) return false;
        read = ends[0];
        write = ends[1];
        return true;
    }
    void closeRead() {
        if (read >= 0) ::close(read);
        read = -1;
    }
    void closeWrite() {
        if (write >= 0) ::close(write);
        write = -1;
    }
};

// The highest descriptor this process has open.
int highestOpenDescriptor() {
    int highest = 2;
    DIR* listing = ::opendir("/proc/self/fd");
    if (listing == nullptr) return -1;
    const int own = ::dirfd(listing);
    while (dirent* entry = ::readdir(listing)) {
        const int fd = std::atoi(entry->d_name);
        if (fd != own && fd > highest) highest = fd;
    }
    ::closedir(listing);
    return highest;
}

// The child's side: a fresh ORB serving the test service over TCP on 127.0.0.1, its log on
// logPipe, its port sent on the first byte pair of toParent.
std::unique_ptr<tcp_Implementation> startChildServer(int toParent, int logPipe) {
    ::dup2(logPipe, STDERR_FILENO);
    ORB_admin::destroy();
    ORB_clearClassList();
    ORB_registerTable(kServedRegistrations, 1);
    ORB_admin::instance()->fillRegistry();
    std::unique_ptr<tcp_Implementation> listener(new tcp_Implementation(servedDescriptor("tcp")));
    INET_Addr bound;
    if (listener->open(INET_Addr(0, kLoopback)) != 0 || listener->localAddress(bound) != 0 ||
        BOA::scheduler()->registerHandler(listener.get(), Event_Handler::kReadMask) != 0) {
        _exit(1);
    }
    const unsigned short port = bound.port();
    if (::write(toParent, &port, sizeof port) != sizeof port) _exit(1);
    return listener;
}

// The exhaustion child: serves, and on the command 'e' fills every descriptor the limit
// allows (answering 'e' when done), on 'r' frees them again (answering 'r'); ends when the
// parent closes the command pipe. Exit status 0 when the listener is still listening at the
// end, 2 otherwise.
[[noreturn]] void exhaustionChild(int toParent, int commands, int logPipe) {
    std::unique_ptr<tcp_Implementation> listener = startChildServer(toParent, logPipe);
    // A running server has read the catalogue of its messages and logged some long before
    // descriptors run out: so does this one, while it still can. (It also spares the
    // sanitizers' first checks of these types, which need descriptors of their own.)
    {
        MessageDrain warmUp;
        errno = 0;
        ExceptionHandler::instance().add(Message::systemError());
        ExceptionHandler::instance().add(ERROR, 120035);
    }
    rlimit original{};
    ::getrlimit(RLIMIT_NOFILE, &original);
    std::vector<int> fillers;
    const TimeValue deadline = Timer_Queue::currentTime() + TimeValue(kChildServeSeconds, 0);
    while (Timer_Queue::currentTime() < deadline) {
        TimeValue step(0, 20000);
        BOA::scheduler()->handleEvents(step);
        if (!readable(commands, 0)) continue;
        char command = 0;
        if (::read(commands, &command, 1) != 1) break;
        if (command == 'e') {
            rlimit lowered = original;
            lowered.rlim_cur = static_cast<rlim_t>(highestOpenDescriptor() + 1);
            ::setrlimit(RLIMIT_NOFILE, &lowered);
            for (int fd = ::dup(commands); fd >= 0; fd = ::dup(commands)) fillers.push_back(fd);
        } else if (command == 'r') {
            for (int fd : fillers) ::close(fd);
            fillers.clear();
            ::setrlimit(RLIMIT_NOFILE, &original);
        }
        if (::write(toParent, &command, 1) != 1) break;
    }
    const bool listening =
        BOA::scheduler()->findHandler(listener->getHandle(), Event_Handler::kReadMask, nullptr) == 0;
    _exit(listening ? 0 : 2);
}

// The signal child: serves with the object adapter's event loop, which ends on SIGTERM.
[[noreturn]] void signalChild(int toParent, int logPipe) {
    std::unique_ptr<tcp_Implementation> listener = startChildServer(toParent, logPipe);
    ::alarm(kChildServeSeconds);  // ends a child that the parent could not end
    BOA::run();
    _exit(0);
}

class ServingChildTest : public ServingTest {
protected:
    void TearDown() override {
        collect(0);
        toChild.closeWrite();
        fromChild.closeRead();
        childLog.closeRead();
        ServingTest::TearDown();
    }

    // Forks the child that body runs (it gets the write end of fromChild, the read end of
    // toChild and the write end of childLog) and reads the port it serves on.
    template <class Body>
    void startChild(Body body) {
        ASSERT_TRUE(toChild.open() && fromChild.open() && childLog.open());
        child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            ::close(toChild.write);
            ::close(fromChild.read);
            ::close(childLog.read);
            body(fromChild.write, toChild.read, childLog.write);
        }
        toChild.closeRead();
        fromChild.closeWrite();
        childLog.closeWrite();
        ::fcntl(childLog.read, F_SETFL, O_NONBLOCK);
        ASSERT_TRUE(readable(fromChild.read, kPatienceMs));
        ASSERT_EQ(::read(fromChild.read, &port, sizeof port), static_cast<ssize_t>(sizeof port));
    }
    // Sends a command and waits for the child's echo.
    bool command(char c) {
        if (::write(toChild.write, &c, 1) != 1) return false;
        char echo = 0;
        return readable(fromChild.read, kPatienceMs) && ::read(fromChild.read, &echo, 1) == 1 &&
               echo == c;
    }
    // Everything the child logged so far.
    const std::string& log() {
        char bytes[4096];
        ssize_t got;
        while ((got = ::read(childLog.read, bytes, sizeof bytes)) > 0) logged.append(bytes, got);
        return logged;
    }
    // Waits at most ms for the child to log more (taking what it logged).
    void awaitLog(int ms) {
        log();
        readable(childLog.read, ms);
    }
    // Waits at most ms for the log to hold text.
    bool logShows(const std::string& text, long ms = kPatienceMs) {
        const TimeValue start = Timer_Queue::currentTime();
        while (log().find(text) == std::string::npos) {
            if (millisecondsSince(start) >= ms) return false;
            awaitLog(20);
        }
        return true;
    }
    // Waits at most ms for the child to end: its exit status, or -1 when it had to be killed.
    int collect(long ms) {
        if (child <= 0) return -1;
        const TimeValue start = Timer_Queue::currentTime();
        int status = 0;
        pid_t ended = 0;
        while ((ended = ::waitpid(child, &status, WNOHANG)) == 0 && millisecondsSince(start) < ms) {
            awaitLog(10);
        }
        if (ended == 0) {
            ::kill(child, SIGKILL);
            ::waitpid(child, &status, 0);
        }
        child = -1;
        return ended != 0 && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    // One object call to the child: the answer (not good when none came).
    static Answer callChild(TcpClient& client, uint32_t xid) {
        EXPECT_TRUE(client.sendHex(recordOf(requestWithXid(wire::kObjectCallRequest, xid))));
        const std::string reply = client.readRecord();
        const std::string errorList = client.readRecord();
        return decodeAnswer(reply, errorList, true);
    }

    pid_t child = -1;
    unsigned short port = 0;
    Pipe toChild, fromChild, childLog;
    std::string logged;
};

TEST_F(ServingChildTest, AtTheDescriptorLimitTheNewestClientIsRefusedAndTheOthersServed) {
    startChild([](int toParent, int commands, int logPipe) {
        exhaustionChild(toParent, commands, logPipe);
    });
    TcpClient before(port);
    ASSERT_TRUE(before.connected());
    // Two calls: the second one releases what the first one held, as the third one will.
    ASSERT_TRUE(callChild(before, 60).good);
    ASSERT_TRUE(callChild(before, 61).good);

    ASSERT_TRUE(command('e'));
    TcpClient during(port);
    ASSERT_TRUE(during.connected());  // the system completes it; the child has no descriptor
    // The child answers it at once: accepted on its reserve and closed, not left waiting.
    const bool refused = during.closedByServer();
    const bool refusalLogged = logShows("[120095]") && logShows("Too many open files");
    // The refusal's messages reach no other client's reply.
    const Answer meanwhile = callChild(before, 62);

    ASSERT_TRUE(command('r'));
    // Still listening: a new client is accepted and served.
    TcpClient after(port);
    ASSERT_TRUE(after.connected());
    const Answer served = callChild(after, 63);
    toChild.closeWrite();
    const int status = collect(kPatienceMs);

    EXPECT_TRUE(refused);
    EXPECT_TRUE(refusalLogged) << log();
    EXPECT_EQ(occurrences(log(), "connections refused"), 1) << log();
    ASSERT_TRUE(meanwhile.good);
    EXPECT_EQ(meanwhile.result, 5);
    EXPECT_TRUE(meanwhile.errors.empty()) << meanwhile.errorTexts.size();
    ASSERT_TRUE(served.good);
    EXPECT_EQ(served.header.xid, 63u);
    EXPECT_TRUE(served.errors.empty());
    EXPECT_EQ(status, 0) << log();
}

// The receive queue of the socket of 127.0.0.1:local connected to 127.0.0.1:remote: the
// bytes that arrived and were not read yet, -1 when there is no such socket.
long receiveQueue(unsigned short local, unsigned short remote) {
    std::ifstream table("/proc/net/tcp");
    std::string row;
    std::getline(table, row);
    while (std::getline(table, row)) {
        unsigned localPort = 0, remotePort = 0, transmit = 0, receive = 0;
        if (std::sscanf(row.c_str(), " %*d: %*8x:%4x %*8x:%4x %*2x %8x:%8x", &localPort,
                        &remotePort, &transmit, &receive) != 4) {
            continue;
        }
        if (localPort == local && remotePort == remote) return static_cast<long>(receive);
    }
    return -1;
}

TEST_F(ServingChildTest, AShutdownSignalEndsTheServerWhileAClientHoldsHalfARecord) {
    constexpr long kTimeOutMs = 2000;
    configuration.put("ZQ_orb_timeout", std::to_string(kTimeOutMs).c_str());
    startChild([](int toParent, int, int logPipe) { signalChild(toParent, logPipe); });
    TcpClient holder(port);
    ASSERT_TRUE(holder.connected());
    const std::string record = recordOf(wire::kObjectCallRequest);
    ASSERT_TRUE(holder.sendHex(record.substr(0, record.size() / 2)));
    // Wait until the child has taken the half record off its socket.
    const TimeValue start = Timer_Queue::currentTime();
    while (receiveQueue(port, holder.localPort()) != 0 && millisecondsSince(start) < kPatienceMs) {
        awaitLog(10);
    }
    ASSERT_EQ(receiveQueue(port, holder.localPort()), 0) << log();
    ASSERT_EQ(::kill(child, SIGTERM), 0);
    EXPECT_EQ(collect(kTimeOutMs), 0) << log();
}

}  // namespace

}  // namespace hostile_clients_test
