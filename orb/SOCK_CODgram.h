// SOCK_CODgram: a UDP socket, optionally connected to one peer and optionally bound.
//
// open's address rule ("given" means another object than Addr::anyAddress): neither given:
// for AF_INET the socket is bound to a port from bindPort, for another family left unbound;
// only the remote given: connected to it; only the local given: bound to it; both: bound to
// the local, then connected to the remote. A failing bind or connect leaves the socket open.
#pragma once

#include "orb/SOCK.h"

#include <netinet/in.h>

class SOCK_CODgram : public SOCK_Connect {
public:
    // No socket (handle -1).
    SOCK_CODgram() = default;
    // open; a failure prints "SOCK_CODgram" and the system error on standard error.
    SOCK_CODgram(const Addr& remote, const Addr& local, int family = AF_INET,
                 int protocol = 0);

    // Opens a datagram socket and applies the address rule. 0 or -1.
    int open(const Addr& remote, const Addr& local, int family = AF_INET, int protocol = 0);

    // One datagram to the connected peer: the bytes sent, or -1.
    int send(const void* buffer, int length, int flags = 0) const;
    // One datagram of at most length bytes: its length, or -1 (EMSGSIZE for a longer one).
    int recv(void* buffer, int length, int flags = 0) const;
};
