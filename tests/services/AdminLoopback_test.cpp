// The server administration between two processes over 127.0.0.1: a forked child serves the
// administration object of its TCP implementation (8.1) and runs its event loop until the
// object stops it or this process closes their pipe; a UDP implementation (8.2) of the child
// receives datagrams for the same object. The child's ORB log goes to a file that the test
// reads, and the child reports over a pipe how its loop ended.
//
// The privileged calls are sent by raw clients with credentials of the test's choice, so that
// the kernel's view of the peer (orb/PeerCredentials.h) decides: a claim of this process's own
// user is confirmed, a claim of the administrator is not (mismatch), neither is one over a
// socket closed right after sending, nor one in a datagram. For the closed socket the child
// holds its loop (a byte on a third pipe) until the client has sent and closed. A shutdown as
// a fresh connection's first request ends the child's loop once the reply has gone.
#include "../orb/ForkedServer.h"
#include "../orb/TransportTestSupport.h"
#include "AdminTestSupport.h"
#include "base/ZQHost.h"
#include "orb/BOA.h"
#include "orb/Principal.h"
#include "orb/tcp_Implementation.h"
#include "orb/udp_Implementation.h"
#include "services/BrokerImplemServer_impl.h"
#include "services/BrokerImplemServer_proxy.h"
#include "services/ORBClient_impl.h"
#include "services/ORBClient_proxy.h"
#include "services/Registration.h"
#include "services/StubServiceSeam.h"

#include <unistd.h>

#include <cstdio>
#include <memory>
#include <string>

// The file's names apart from those of the other files compiled in one unit with it.
namespace admin_loopback_test {

namespace {

using servingtest::kPatienceMs;
using servingtest::kServedImp;

// The child's datagram implementation.
constexpr implemId_t kDatagramImp = (8u << 16) | 2;
constexpr char kEndOfLine = '\n';
constexpr char kHold = 'h';
constexpr char kGo = 'g';
// Ways the child's loop ends, as it reports them.
const char* const kEndedByShutdown = "ended shutdown";
const char* const kEndedByParent = "ended parent";
// How often the test looks at the child's log while it waits for a line.
constexpr int kLogPollMs = 20;

void report(int fd, const std::string& line) {
    const std::string text = line + kEndOfLine;
    if (::write(fd, text.data(), text.size()) != static_cast<ssize_t>(text.size())) _exit(3);
}

// The parent closed its end of the pipe: the loop ends.
class ParentGone : public Event_Handler {
public:
    explicit ParentGone(int fd) : fd_(fd) {}
    int getHandle() override { return fd_; }
    int inputReady(int) override {
        gone = true;
        BOA::shutdown();
        return -1;
    }
    bool gone = false;

private:
    int fd_;
};

// A hold byte stops the child's loop until the go byte arrives; "held" tells the parent.
class Hold : public Event_Handler {
public:
    Hold(int fd, int reportFd) : fd_(fd), reportFd_(reportFd) {}
    int getHandle() override { return fd_; }
    int inputReady(int) override {
        char byte = 0;
        if (::read(fd_, &byte, 1) != 1) return -1;
        if (byte != kHold) return 0;
        report(reportFd_, "held");
        return ::read(fd_, &byte, 1) == 1 ? 0 : -1;
    }

private:
    int fd_;
    int reportFd_;
};

// The child's datagram listener on a loopback port.
std::unique_ptr<LocalImp> datagramListener(INET_Addr& bound) {
    ImpDescriptor descriptor = servingtest::servedDescriptor("udp");
    descriptor.implemId = kDatagramImp;
    descriptor.name = "part_datagrams";
    std::unique_ptr<LocalImp> listener(new udp_Implementation(descriptor));
    if (listener->open(INET_Addr(0, servingtest::kLoopback)) != 0 || listener->localAddress(bound) != 0 ||
        BOA::scheduler()->registerHandler(listener.get(), Event_Handler::kReadMask) != 0) {
        _exit(1);
    }
    return listener;
}

[[noreturn]] void serveInChild(int toParent, int fromParent, int reportFd, int holdFd, int logFd) {
    if (::dup2(logFd, STDERR_FILENO) < 0) _exit(2);
    ORB_admin::destroy();
    ORB_clearClassList();
    services_setUp();
    if (ORBClient_impl::install() != 0 || BrokerImplemServer_impl::installServerSide() != 0) _exit(2);
    ORB_admin::instance()->fillRegistry();
    INET_Addr bound;
    ORB_admin::instance()->enterLocalImplementation(servingtest::listenOnLoopback(bound).release());
    INET_Addr datagrams;
    ORB_admin::instance()->enterLocalImplementation(datagramListener(datagrams).release());
    ParentGone parent(fromParent);
    Hold hold(holdFd, reportFd);
    if (BOA::scheduler()->registerHandler(&parent, Event_Handler::kReadMask) != 0 ||
        BOA::scheduler()->registerHandler(&hold, Event_Handler::kReadMask) != 0) {
        _exit(4);
    }
    const unsigned short port = bound.port();
    if (::write(toParent, &port, sizeof port) != sizeof port) _exit(1);
    ::close(toParent);
    report(reportFd, "udp " + std::to_string(datagrams.port()));
    BOA::run();
    report(reportFd, parent.gone ? kEndedByParent : kEndedByShutdown);
    _exit(0);
}

class AdminLoopbackTest : public transporttest::TransportTest {
protected:
    void SetUp() override {
        TransportTest::SetUp();
        ORB_admin::destroy();
        ORB_clearClassList();
        services_registerClasses();
        admin()->setRemoteSeam(&RemoteImp::remoteSeam());
        admin()->setTransportSeam(&RequestQueue::standard());
        admin()->fillRegistry();
        configuration.put("ZQ_orb_timeout", "3000");
        log_ = std::tmpfile();
        ASSERT_NE(log_, nullptr);
        ASSERT_EQ(::pipe(reports_), 0);
        ASSERT_EQ(::pipe(hold_), 0);
        const int reportEnd = reports_[1];
        const int holdEnd = hold_[0];
        const int logEnd = ::fileno(log_);
        port = server_.start([=](int toParent, int fromParent) {
            serveInChild(toParent, fromParent, reportEnd, holdEnd, logEnd);
        });
        ::close(reports_[1]);
        reports_[1] = -1;
        ::close(hold_[0]);
        hold_[0] = -1;
        ASSERT_NE(port, 0);
        std::string udp;
        ASSERT_TRUE(nextReport(udp, kPatienceMs));
        ASSERT_EQ(udp.rfind("udp ", 0), 0u) << udp;
        udpPort = static_cast<unsigned short>(std::stoi(udp.substr(4)));
        serve("tcp", port);
    }
    void TearDown() override {
        EXPECT_EQ(server_.stop(), 0);
        for (int fd : {reports_[0], hold_[1]}) {
            if (fd >= 0) ::close(fd);
        }
        if (log_ != nullptr) std::fclose(log_);
        services_destroyDispatchStatics();
        TransportTest::TearDown();
    }

    // The next line the child reported, waiting at most ms for each piece: false when none
    // came.
    bool nextReport(std::string& line, int ms) {
        for (;;) {
            const size_t end = pending_.find(kEndOfLine);
            if (end != std::string::npos) {
                line = pending_.substr(0, end);
                pending_.erase(0, end + 1);
                return true;
            }
            if (!servingtest::readable(reports_[0], ms)) return false;
            char buffer[256];
            const ssize_t n = ::read(reports_[0], buffer, sizeof buffer);
            if (n <= 0) return false;
            pending_.append(buffer, static_cast<size_t>(n));
        }
    }
    // Everything the child has logged so far.
    std::string childLog() {
        std::string text;
        char buffer[4096];
        for (off_t at = 0;;) {
            const ssize_t n = ::pread(::fileno(log_), buffer, sizeof buffer, at);
            if (n <= 0) return text;
            text.append(buffer, static_cast<size_t>(n));
            at += n;
        }
    }
    // Waits at most the patience for the child to log text: true when it did.
    bool childLogs(const std::string& text) {
        for (int waited = 0; waited < kPatienceMs; waited += kLogPollMs) {
            if (childLog().find(text) != std::string::npos) return true;
            ::usleep(kLogPollMs * 1000);
        }
        return childLog().find(text) != std::string::npos;
    }
    size_t countInLog(const std::string& text) {
        const std::string log = childLog();
        size_t found = 0;
        for (size_t at = log.find(text); at != std::string::npos; at = log.find(text, at + 1)) ++found;
        return found;
    }
    // Stops the child's loop until release.
    void holdChild() {
        ASSERT_EQ(::write(hold_[1], &kHold, 1), 1);
        std::string line;
        ASSERT_TRUE(nextReport(line, kPatienceMs));
        ASSERT_EQ(line, "held");
    }
    void releaseChild() { ASSERT_EQ(::write(hold_[1], &kGo, 1), 1); }

    // A credential of this process claiming user.
    static AuthORB_parms claiming(const std::string& user) {
        return admintest::claim(static_cast<uint32_t>(::getpid()), "hosta", user);
    }
    static std::string ownUser() { return ZQ_Host::userName(); }
    // The client's record is made with its first request, as a client of the ORB makes it.
    static void registerClient(servingtest::TcpClient& client, const std::string& user) {
        ASSERT_TRUE(admintest::sendRequest(
            client, admintest::requestHex(admintest::adminId(), admintest::kName, claiming(user))));
        EXPECT_TRUE(admintest::readTcpAnswer(client).header.isSuccess());
    }
    std::string shutdownBy(const std::string& user) {
        return admintest::requestHex(admintest::adminId(), admintest::kShutdown, claiming(user));
    }

    unsigned short port = 0;
    unsigned short udpPort = 0;

private:
    servingtest::ForkedServer server_;
    int reports_[2] = {-1, -1};
    int hold_[2] = {-1, -1};
    std::FILE* log_ = nullptr;
    std::string pending_;
};

TEST_F(AdminLoopbackTest, AClaimOfTheOwnUserIsConfirmedAndItsShutdownPostponed) {
    servingtest::TcpClient client(port);
    registerClient(client, ownUser());
    ASSERT_TRUE(admintest::sendRequest(client, shutdownBy(ownUser())));
    const servingtest::Answer answer = admintest::readTcpAnswer(client);
    EXPECT_TRUE(answer.header.isSuccess());
    EXPECT_EQ(answer.result, -1);
    EXPECT_EQ(answer.errors, (std::vector<int>{122011, 122010}));
    EXPECT_TRUE(client.closedByServer()) << "the caller's own connection goes after the reply";
    std::string ended;
    ASSERT_TRUE(nextReport(ended, kPatienceMs));
    EXPECT_EQ(ended, kEndedByShutdown) << "the last client left";
    const std::string request = "shutdown requested by process " + std::to_string(::getpid()) + " of user '" +
                                ownUser() + "' at host 'hosta'.\n";
    EXPECT_NE(childLog().find(request), std::string::npos) << childLog();
    EXPECT_EQ(countInLog("marked for shutdown.\n"), 1u);
}

TEST_F(AdminLoopbackTest, AShutdownAsTheFirstRequestOfAFreshConnectionEndsTheServerAfterItsReply) {
    servingtest::TcpClient client(port);
    ASSERT_TRUE(admintest::sendRequest(client, shutdownBy(ownUser())));
    const servingtest::Answer answer = admintest::readTcpAnswer(client);
    EXPECT_TRUE(answer.header.isSuccess());
    EXPECT_EQ(answer.result, -1);
    EXPECT_EQ(answer.errors, (std::vector<int>{122011, 122010}));
    EXPECT_TRUE(client.closedByServer()) << "the caller's connection goes after the reply";
    std::string ended;
    ASSERT_TRUE(nextReport(ended, kPatienceMs)) << childLog();
    EXPECT_EQ(ended, kEndedByShutdown) << "the last connection left";
    EXPECT_EQ(countInLog("marked for shutdown.\n"), 1u);
    EXPECT_EQ(childLog().find("122007"), std::string::npos) << childLog();
    // The child's exit status 0 is collected by the fixture.
}

TEST_F(AdminLoopbackTest, AClaimOfTheAdministratorOverASocketOfAnotherUserIsRefused) {
    if (ownUser() == "administrator") GTEST_SKIP() << "this user is the administrator";
    servingtest::TcpClient client(port);
    ASSERT_TRUE(admintest::sendRequest(client, shutdownBy("administrator")));
    const servingtest::Answer refused = admintest::readTcpAnswer(client);
    EXPECT_EQ(refused.result, -1);
    EXPECT_EQ(refused.errors, (std::vector<int>{122001, 120016}));
    EXPECT_TRUE(childLogs("shutdown refused to process " + std::to_string(::getpid()) +
                          " of user 'administrator' at host 'hosta': the peer's socket belongs to another user.\n"));

    // The child goes on serving, and a confirmed claim may change a parameter.
    servingtest::TcpClient next(port);
    ASSERT_TRUE(admintest::sendRequest(
        next, admintest::requestHex(admintest::adminId(), admintest::kChangeParameter, claiming(ownUser()),
                                      [](ORB_ostream& out) { out << String("orb_linger") << String("9"); })));
    const servingtest::Answer changed = admintest::readTcpAnswer(next);
    EXPECT_EQ(changed.result, 0);
    EXPECT_TRUE(changed.errors.empty());
    EXPECT_EQ(countInLog("marked for shutdown."), 0u);
}

TEST_F(AdminLoopbackTest, AClaimOverASocketClosedRightAfterSendingCannotBeConfirmed) {
    holdChild();
    {
        servingtest::TcpClient client(port);
        ASSERT_TRUE(client.connected());
        ASSERT_TRUE(admintest::sendRequest(client, shutdownBy(ownUser())));
    }
    releaseChild();
    EXPECT_TRUE(childLogs("shutdown refused to process " + std::to_string(::getpid()) + " of user '" + ownUser() +
                          "' at host 'hosta': the peer's user cannot be verified on this connection.\n"))
        << childLog();
    EXPECT_EQ(countInLog("marked for shutdown."), 0u);

    // The child still serves, unmarked: a confirmed claim now postpones the shutdown.
    servingtest::TcpClient next(port);
    registerClient(next, ownUser());
    ASSERT_TRUE(admintest::sendRequest(next, shutdownBy(ownUser())));
    const servingtest::Answer answer = admintest::readTcpAnswer(next);
    EXPECT_EQ(answer.errors, (std::vector<int>{122011, 122010}));
    std::string ended;
    ASSERT_TRUE(nextReport(ended, kPatienceMs));
    EXPECT_EQ(ended, kEndedByShutdown);
}

TEST_F(AdminLoopbackTest, TheSameClaimInADatagramIsRefused) {
    servingtest::UdpClient client;
    ASSERT_TRUE(client.sendHex(shutdownBy(ownUser()), udpPort));
    const servingtest::Answer refused = admintest::datagramAnswer(client.receive());
    EXPECT_TRUE(refused.header.isSuccess());
    EXPECT_EQ(refused.result, -1);
    EXPECT_EQ(refused.errors, (std::vector<int>{122001, 120016}));
    EXPECT_TRUE(childLogs("the peer's user cannot be verified on this connection.\n"));
    EXPECT_EQ(countInLog("marked for shutdown."), 0u);
}

TEST_F(AdminLoopbackTest, AClientOfTheServerIsListedAndItsShutdownEndsTheLoopWhenItLeaves) {
    const BrokerImplemServer administration(admintest::adminId());
    ASSERT_FALSE(administration.isNull());
    EXPECT_EQ(administration->name(), "part_service") << "the first request makes the record";
    const ORB_Sequence<ORBClient> records = administration->clients();
    ASSERT_EQ(records.length, 1);
    const Principal* self = Principal::self();
    EXPECT_EQ(records[0]->pid(), static_cast<int>(::getpid()));
    EXPECT_EQ(records[0]->host(), self->host());
    EXPECT_EQ(records[0]->owner(), self->user());
    EXPECT_EQ(errors().count(), 0);

    EXPECT_EQ(administration->shutdown(), -1);
    EXPECT_EQ(numbers(), (std::vector<int>{122011, 122010}));
    std::string ended;
    ASSERT_TRUE(nextReport(ended, kPatienceMs));
    EXPECT_EQ(ended, kEndedByShutdown) << "the loop ended when this process's connection closed";
    EXPECT_EQ(countInLog("marked for shutdown.\n"), 1u);
}

}  // namespace

}  // namespace admin_loopback_test
