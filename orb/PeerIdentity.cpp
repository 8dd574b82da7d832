// The peer's identity of a connection, asked once and kept.
#include "orb/PeerIdentity.h"

#include "base/String.h"

// Answers who owns a peer's socket from the last successful kernel answer, asking again when the
// descriptor differs; verifyUser calls peerUid first, which drops a login name kept for the
// previous socket.
int PeerIdentity::peerUid(int socket, uid_t& uid) {
    // A negative socket is never answered from the kept values, even though it may equal the
    // initial -1.
    if (socket < 0 || socket != socket_) {
        uid_t asked = 0;
        if (PeerCredentials::peerUid(socket, asked) != 0) return -1;
        socket_ = socket;
        uid_ = asked;
        login_.clear();
    }
    uid = uid_;
    return 0;
}

PeerCredentials::Verdict PeerIdentity::verifyUser(int socket, const String& claimedUser) {
    uid_t uid = 0;
    if (peerUid(socket, uid) != 0) return PeerCredentials::kUnverifiable;
    if (login_.empty()) login_ = PeerCredentials::loginName(uid);
    if (login_.empty()) return PeerCredentials::kUnverifiable;
    return login_ == claimedUser.chars() ? PeerCredentials::kVerified : PeerCredentials::kMismatch;
}
