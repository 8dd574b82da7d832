// PeerIdentity: what the kernel vouched for about the peer of one connection, kept for the
// connection's later requests: the user id that owns the peer's socket and that user's login
// name (orb/PeerCredentials.h). A socket's owner is fixed when the socket is made, so the
// answer for a socket holds while the connection lives; asking the kernel and the password
// database on every request would cost a netlink exchange and a read of the user database
// per call.
//
// Only answers the kernel gave are kept, each for the socket it was given for: a question it
// could not answer is asked again next time, and another socket (or none, once the
// connection closed) is asked afresh.
//
// Used on the scheduler's thread only.
#pragma once

#include "orb/PeerCredentials.h"

#include <sys/types.h>

#include <string>

class String;

class PeerIdentity {
public:
    // As PeerCredentials::peerUid for socket, answered from what is kept when it is known.
    int peerUid(int socket, uid_t& uid);
    // As PeerCredentials::verifyUser for socket, with the owner's login name kept too.
    PeerCredentials::Verdict verifyUser(int socket, const String& claimedUser);

private:
    // The socket whose owner is known; -1 while none is.
    int socket_ = -1;
    uid_t uid_ = 0;
    // The owner's login name once looked up (empty while not).
    std::string login_;
};
