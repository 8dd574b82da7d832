// PeerCredentials: what the kernel can vouch for about the client at the other end of a
// server's connection, so that a server need not take a credential's claimed user on trust.
//
// For a TCP connection whose peer is on a loopback address (127.0.0.0/8, ::1, or an
// IPv4-mapped loopback address) both sockets live in this machine's kernel, which reports the
// user id that owns the peer's socket through its socket-diagnostics interface (netlink
// NETLINK_SOCK_DIAG with inet_diag). SO_PEERCRED would answer only for Unix-domain sockets.
// A peer on any other address, a UDP socket, a peer that has closed its socket (the kernel
// then reports a socket without inode, owned by nobody in particular), or a kernel that
// refuses the question cannot be verified.
//
// The privileged operations of the server administration (shutdown, parameter changes,
// disconnecting other clients) refuse peers that this helper cannot verify.
//
// Socket-level helper: it pushes nothing on the error stack. Thread-safe (one netlink socket
// per question).
#pragma once

#include <sys/types.h>

#include <string>

class String;

class PeerCredentials {
public:
    enum Verdict {
        kVerified = 0,      // the claimed user owns the peer's socket
        kMismatch = 1,      // the peer's socket belongs to another user
        kUnverifiable = 2,  // the kernel cannot tell (not TCP, not loopback, closed, no answer)
    };

    // The user id that owns the peer's socket of the connected TCP socket: 0 with uid set,
    // or -1 (uid unchanged) when the peer cannot be verified.
    static int peerUid(int socket, uid_t& uid);
    // Whether the login name of that user id (lower-cased, as credentials carry it) is
    // claimedUser.
    static Verdict verifyUser(int socket, const String& claimedUser);
    // The login name of user id uid, lower-cased; empty when the user database has none.
    static std::string loginName(uid_t uid);
};
