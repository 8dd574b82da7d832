// Tests of the kept identity of a connection's peer over loopback connections of the test's
// own: the kernel's answer outlives the peer's socket once given, a socket the kernel cannot
// vouch for is never answered from what was kept, and a failed question is asked again.
#include "base/String.h"
#include "orb/PeerIdentity.h"
#include "tests/support/LoopbackConnection.h"

#include <gtest/gtest.h>

#include <string>
#include <sys/socket.h>
#include <unistd.h>

// The file's names apart from those of the other files compiled in one unit with it.
namespace peer_identity_test {

namespace {

using testsupport::Fd;
using testsupport::LoopbackConnection;
using testsupport::loginNameOf;

constexpr uid_t kUnset = 12345;
constexpr int kEndOfStreamWaitMs = 5000;

// Closes the client end and waits until the server end has read its end of stream: from then
// on the kernel no longer names an owner of the peer's socket.
bool closePeer(LoopbackConnection& connection) {
    connection.client.reset(-1);
    return testsupport::readToEndOfStream(connection.server.get(), kEndOfStreamWaitMs);
}

// Both ends of a Unix-domain stream pair: sockets the kernel names no TCP peer for.
struct UnixPair {
    Fd first;
    Fd second;
    UnixPair() {
        int ends[2] = {-1, -1};
        if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends) != 0) return;
        first.reset(ends[0]);
        second.reset(ends[1]);
    }
};

TEST(PeerIdentityTest, TheOwnerTheKernelNamedIsKeptAfterThePeerClosed) {
    LoopbackConnection connection(AF_INET);
    ASSERT_TRUE(connection.ok);
    const std::string own = loginNameOf(geteuid());
    ASSERT_FALSE(own.empty());
    PeerIdentity identity;
    ASSERT_EQ(identity.verifyUser(connection.server.get(), String(own.c_str())), PeerCredentials::kVerified);

    ASSERT_TRUE(closePeer(connection));
    uid_t uid = kUnset;
    ASSERT_EQ(PeerCredentials::peerUid(connection.server.get(), uid), -1);

    ASSERT_EQ(identity.peerUid(connection.server.get(), uid), 0);
    EXPECT_EQ(uid, geteuid());
    EXPECT_EQ(identity.verifyUser(connection.server.get(), String(own.c_str())), PeerCredentials::kVerified);
    EXPECT_EQ(identity.verifyUser(connection.server.get(), String((own + "x").c_str())),
              PeerCredentials::kMismatch);
    EXPECT_EQ(identity.verifyUser(connection.server.get(), String("")), PeerCredentials::kMismatch);
}

TEST(PeerIdentityTest, ASocketOtherThanTheKnownOneIsNotAnsweredFromWhatWasKept) {
    LoopbackConnection connection(AF_INET);
    ASSERT_TRUE(connection.ok);
    const std::string own = loginNameOf(geteuid());
    UnixPair pair;
    ASSERT_GE(pair.first.get(), 0);
    PeerIdentity identity;
    uid_t uid = kUnset;
    ASSERT_EQ(identity.peerUid(connection.server.get(), uid), 0);

    // A closed connection's transport asks with -1; a Unix socket is no loopback TCP peer.
    for (const int other : {-1, pair.first.get()}) {
        uid = kUnset;
        EXPECT_EQ(identity.peerUid(other, uid), -1) << other;
        EXPECT_EQ(uid, kUnset) << other;
        EXPECT_EQ(identity.verifyUser(other, String(own.c_str())), PeerCredentials::kUnverifiable) << other;
    }
}

TEST(PeerIdentityTest, AQuestionTheKernelCouldNotAnswerIsAskedAgain) {
    LoopbackConnection connection(AF_INET);
    ASSERT_TRUE(connection.ok);
    UnixPair pair;
    ASSERT_GE(pair.first.get(), 0);
    PeerIdentity identity;
    uid_t uid = kUnset;
    ASSERT_EQ(identity.peerUid(pair.first.get(), uid), -1);
    // The failure was not kept: the loopback connection asked next is answered by the kernel.
    ASSERT_EQ(identity.peerUid(connection.server.get(), uid), 0);
    EXPECT_EQ(uid, geteuid());
}

}  // namespace

}  // namespace peer_identity_test
