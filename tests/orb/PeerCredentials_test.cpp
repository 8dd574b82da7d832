// Tests of the peer-credential helper over loopback connections of the test's own: the owner
// of the peer's socket (this process's user, and another user's socket when the test may make
// one), the claimed user's verdicts, IPv6 loopback, and the sockets it cannot vouch for (a
// peer that has closed its socket among them).
#include "base/String.h"
#include "orb/PeerCredentials.h"
#include "tests/support/LoopbackConnection.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <cctype>
#include <netinet/in.h>
#include <pwd.h>
#include <string>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

// The file's names apart from those of the other files compiled in one unit with it.
namespace peer_credentials_test {

namespace {

using testsupport::Fd;
using testsupport::LoopbackConnection;
using testsupport::loginNameOf;

TEST(PeerCredentialsTest, PeerOfALoopbackConnectionIsThisProcessesUser) {
    LoopbackConnection connection(AF_INET);
    ASSERT_TRUE(connection.ok);
    uid_t uid = 12345;
    ASSERT_EQ(PeerCredentials::peerUid(connection.server.get(), uid), 0);
    EXPECT_EQ(uid, geteuid());
}

TEST(PeerCredentialsTest, ClaimedUserIsVerifiedOrFoundWrong) {
    LoopbackConnection connection(AF_INET);
    ASSERT_TRUE(connection.ok);
    const std::string own = loginNameOf(geteuid());
    ASSERT_FALSE(own.empty());
    EXPECT_EQ(PeerCredentials::verifyUser(connection.server.get(), String(own.c_str())),
              PeerCredentials::kVerified);
    EXPECT_EQ(PeerCredentials::verifyUser(connection.server.get(), String((own + "x").c_str())),
              PeerCredentials::kMismatch);
    EXPECT_EQ(PeerCredentials::verifyUser(connection.server.get(), String("")),
              PeerCredentials::kMismatch);
}

TEST(PeerCredentialsTest, BothEndsOfTheConnectionCanBeAsked) {
    LoopbackConnection connection(AF_INET);
    ASSERT_TRUE(connection.ok);
    uid_t uid = 12345;
    ASSERT_EQ(PeerCredentials::peerUid(connection.client.get(), uid), 0);
    EXPECT_EQ(uid, geteuid());
}

TEST(PeerCredentialsTest, PeerOverIpv6LoopbackIsVerified) {
    LoopbackConnection connection(AF_INET6);
    if (!connection.ok) GTEST_SKIP() << "no IPv6 loopback here";
    uid_t uid = 12345;
    ASSERT_EQ(PeerCredentials::peerUid(connection.server.get(), uid), 0);
    EXPECT_EQ(uid, geteuid());
}

TEST(PeerCredentialsTest, IPv4PeerOfADualStackListenerIsVerified) {
    Fd listener(socket(AF_INET6, SOCK_STREAM | SOCK_CLOEXEC, 0));
    ASSERT_GE(listener.get(), 0);
    int v6only = 0;
    ASSERT_EQ(setsockopt(listener.get(), IPPROTO_IPV6, IPV6_V6ONLY, &v6only, sizeof v6only), 0);
    sockaddr_in6 mapped{};
    mapped.sin6_family = AF_INET6;
    ASSERT_EQ(inet_pton(AF_INET6, "::ffff:127.0.0.1", &mapped.sin6_addr), 1);
    socklen_t length = sizeof mapped;
    if (bind(listener.get(), reinterpret_cast<sockaddr*>(&mapped), length) != 0) {
        GTEST_SKIP() << "no dual-stack loopback here";
    }
    ASSERT_EQ(listen(listener.get(), 1), 0);
    ASSERT_EQ(getsockname(listener.get(), reinterpret_cast<sockaddr*>(&mapped), &length), 0);
    sockaddr_in target{};
    target.sin_family = AF_INET;
    target.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    target.sin_port = mapped.sin6_port;
    Fd client(socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
    ASSERT_EQ(connect(client.get(), reinterpret_cast<sockaddr*>(&target), sizeof target), 0);
    Fd server(accept4(listener.get(), nullptr, nullptr, SOCK_CLOEXEC));
    ASSERT_GE(server.get(), 0);
    uid_t uid = 12345;
    ASSERT_EQ(PeerCredentials::peerUid(server.get(), uid), 0);
    EXPECT_EQ(uid, geteuid());
}

// The unprivileged user whose socket the next test makes.
constexpr uid_t kNobody = 65534;

// A socket owned by kNobody: made while the effective user is kNobody.
int nobodysSocket(int family) {
    if (seteuid(kNobody) != 0) return -1;
    const int fd = socket(family, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (seteuid(0) != 0) std::abort();
    return fd;
}

TEST(PeerCredentialsTest, PeerSocketOfAnotherUserIsReportedAsThatUser) {
    if (geteuid() != 0) GTEST_SKIP() << "making another user's socket needs root";
    LoopbackConnection connection(AF_INET, &nobodysSocket);
    ASSERT_TRUE(connection.ok);
    uid_t uid = 12345;
    ASSERT_EQ(PeerCredentials::peerUid(connection.server.get(), uid), 0);
    EXPECT_EQ(uid, kNobody);
    const std::string own = loginNameOf(geteuid());
    EXPECT_EQ(PeerCredentials::verifyUser(connection.server.get(), String(own.c_str())),
              PeerCredentials::kMismatch);
    const std::string nobody = loginNameOf(kNobody);
    if (!nobody.empty()) {
        EXPECT_EQ(PeerCredentials::verifyUser(connection.server.get(), String(nobody.c_str())),
                  PeerCredentials::kVerified);
    }
}

// How long the server end waits for the closed peer's bytes and end of stream.
constexpr int kEndOfStreamWaitMs = 5000;


TEST(PeerCredentialsTest, APeerThatClosedItsSocketCannotBeVerified) {
    LoopbackConnection connection(AF_INET);
    ASSERT_TRUE(connection.ok);
    const std::string own = loginNameOf(geteuid());
    ASSERT_FALSE(own.empty());
    ASSERT_EQ(PeerCredentials::verifyUser(connection.server.get(), String(own.c_str())),
              PeerCredentials::kVerified);

    const char request[] = "request";
    ASSERT_EQ(send(connection.client.get(), request, sizeof request, 0),
              static_cast<ssize_t>(sizeof request));
    connection.client.reset(-1);
    ASSERT_TRUE(testsupport::readToEndOfStream(connection.server.get(), kEndOfStreamWaitMs));

    // The kernel still knows the peer's end (orphaned or in time-wait), but no process owns it.
    uid_t uid = 12345;
    EXPECT_EQ(PeerCredentials::peerUid(connection.server.get(), uid), -1);
    EXPECT_EQ(uid, 12345u);
    EXPECT_EQ(PeerCredentials::verifyUser(connection.server.get(), String(own.c_str())),
              PeerCredentials::kUnverifiable);
    EXPECT_EQ(PeerCredentials::verifyUser(connection.server.get(), String("root")),
              PeerCredentials::kUnverifiable);
}

TEST(PeerCredentialsTest, SocketsThatAreNotLoopbackTcpCannotBeVerified) {
    uid_t uid = 12345;
    Fd udp(socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0));
    EXPECT_EQ(PeerCredentials::peerUid(udp.get(), uid), -1);
    Fd unconnected(socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
    EXPECT_EQ(PeerCredentials::peerUid(unconnected.get(), uid), -1);
    int pair[2];
    ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, pair), 0);
    Fd first(pair[0]);
    Fd second(pair[1]);
    EXPECT_EQ(PeerCredentials::peerUid(first.get(), uid), -1);
    EXPECT_EQ(PeerCredentials::peerUid(-1, uid), -1);
    EXPECT_EQ(uid, 12345u);
    EXPECT_EQ(PeerCredentials::verifyUser(first.get(), String("root")),
              PeerCredentials::kUnverifiable);
}

}  // namespace

}  // namespace peer_credentials_test
