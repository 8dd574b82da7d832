// Bound UDP sockets (see orb/SOCK_Dgram.h).
#include "orb/SOCK_Dgram.h"

#include "orb/Addr.h"

#include <cstdio>

SOCK_Dgram::SOCK_Dgram(const Addr& local, int family, int protocol) {
    if (open(local, family, protocol) != 0) std::perror("SOCK_Dgram");
}

int SOCK_Dgram::open(const Addr& local, int family, int protocol) {
    if (SOCK::open(SOCK_DGRAM, family, protocol) != 0) return -1;
    // bindPort builds an AF_INET address, so the port search is kept to that family.
    if (local.isAny()) return family == AF_INET ? bindPort(handle_) : 0;
    return bindTo(local);
}

int SOCK_Dgram::send(const void* buffer, int length, const Addr& peer, int flags) const {
    return sendDatagram(handle_, buffer, length, flags, &peer);
}

int SOCK_Dgram::recv(void* buffer, int length, Addr& peer, int flags) const {
    // The size peer has on entry is the room offered for the sender's address, and on success it
    // becomes the length reported.
    return recvDatagram(handle_, buffer, length, flags, &peer);
}
