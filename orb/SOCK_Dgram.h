// SOCK_Dgram: a bound, unconnected UDP socket that sends to and receives from any peer.
//
// open binds to the local address, or, given Addr::anyAddress, for AF_INET to a port from
// bindPort (another family stays unbound). A failing bind leaves the socket open.
#pragma once

#include "orb/SOCK.h"

#include <netinet/in.h>

class SOCK_Dgram : public SOCK {
public:
    // No socket (handle -1).
    SOCK_Dgram() = default;
    // open; a failure prints "SOCK_Dgram" and the system error on standard error.
    explicit SOCK_Dgram(const Addr& local, int family = AF_INET, int protocol = 0);

    // Opens a datagram socket and binds it as above. 0 or -1.
    int open(const Addr& local, int family = AF_INET, int protocol = 0);

    // One datagram to the peer: the bytes sent, or -1.
    int send(const void* buffer, int length, const Addr& peer, int flags = 0) const;
    // One datagram of at most length bytes, its sender stored into peer (whose size becomes
    // the sender address's length): its length, or -1 (EMSGSIZE for a longer one).
    int recv(void* buffer, int length, Addr& peer, int flags = 0) const;
};
