// Optionally connected UDP sockets (see orb/SOCK_CODgram.h).
#include "orb/SOCK_CODgram.h"

#include "orb/Addr.h"

#include <cstdio>

SOCK_CODgram::SOCK_CODgram(const Addr& remote, const Addr& local, int family, int protocol) {
    // A constructor has no result, and the socket stays open after a failed bind or connect, so a
    // valid handle alone does not prove success.
    if (open(remote, local, family, protocol) != 0) std::perror("SOCK_CODgram");
}

int SOCK_CODgram::open(const Addr& remote, const Addr& local, int family, int protocol) {
    if (SOCK::open(SOCK_DGRAM, family, protocol) != 0) return -1;
    if (remote.isAny() && local.isAny()) {
        return family == AF_INET ? bindPort(handle_) : 0;
    }
    if (!local.isAny() && bindTo(local) != 0) return -1;
    // Connecting comes after binding, because connect gives an unbound socket a local port of its
    // own and a later bind would fail.
    if (!remote.isAny() && connectTo(remote) != 0) return -1;
    return 0;
}

int SOCK_CODgram::send(const void* buffer, int length, int flags) const {
    return sendDatagram(handle_, buffer, length, flags, nullptr);
}

int SOCK_CODgram::recv(void* buffer, int length, int flags) const {
    return recvDatagram(handle_, buffer, length, flags, nullptr);
}
