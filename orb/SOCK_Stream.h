// SOCK_Stream: a connected TCP socket, with loops that send and receive a whole buffer.
//
// recvN and sendN (also as free functions on a handle) repeat recv and send until the whole
// length has moved; a call interrupted by a signal is repeated. recvN tells the end of the
// peer's data (the count received so far) from a failure (-1).
#pragma once

#include "orb/SOCK.h"

#include <netinet/in.h>

class SOCK_Stream : public SOCK_Connect {
public:
    // No socket (handle -1).
    SOCK_Stream() = default;
    // connect; a failure prints "SOCK_Stream::SOCK_Stream" and the system error on standard
    // error.
    SOCK_Stream(const Addr& remote, int family = AF_INET, int protocol = 0);

    // Opens a stream socket and connects it to remote. -1 when no socket opens; when the
    // connection fails the socket is closed (handle -1) and -1 answered; else 0.
    int connect(const Addr& remote, int family = AF_INET, int protocol = 0);

    // Receives exactly length bytes: length, the number received when the peer closes
    // first, or -1 when a recv fails. A length of 0 or less answers 0.
    int recvN(void* buffer, int length, int flags = 0) const;
    // Sends exactly length bytes: length, or -1 when a send fails. A length of 0 or less
    // answers 0.
    int sendN(const void* buffer, int length, int flags = 0) const;
};

int recvN(int handle, void* buffer, int length, int flags = 0);
int sendN(int handle, const void* buffer, int length, int flags = 0);
