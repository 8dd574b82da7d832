// Connected TCP sockets and the whole-buffer loops (see orb/SOCK_Stream.h).
#include "orb/SOCK_Stream.h"

#include <sys/types.h>

#include <cstdio>

SOCK_Stream::SOCK_Stream(const Addr& remote, int family, int protocol) {
    if (connect(remote, family, protocol) != 0) std::perror("SOCK_Stream::SOCK_Stream");
}

int SOCK_Stream::connect(const Addr& remote, int family, int protocol) {
    if (open(SOCK_STREAM, family, protocol) != 0) return -1;
    if (connectTo(remote) == 0) return 0;
    // Saved because close may overwrite the reason the connection failed, which callers read from
    // errno.
    const int connectErrno = errno;
    close();
    errno = connectErrno;
    return -1;
}

int SOCK_Stream::recvN(void* buffer, int length, int flags) const {
    // The leading :: picks the free function; inside the class the plain name would find this
    // member.
    return ::recvN(handle_, buffer, length, flags);
}

int SOCK_Stream::sendN(const void* buffer, int length, int flags) const {
    return ::sendN(handle_, buffer, length, flags);
}

int recvN(int handle, void* buffer, int length, int flags) {
    char* bytes = static_cast<char*>(buffer);
    int received = 0;
    while (received < length) {
        // A stream keeps no message boundaries, so one recv may bring only part: for a length of
        // 10, a first 4 bytes leave the next call asking for 6 at offset 4.
        const ssize_t got = ::recv(handle, bytes + received, length - received, flags);
        // 0 means that the peer closed its side; the short count lets the caller tell this from a
        // failure.
        if (got == 0) return received;
        if (got < 0) {
            if (errno == kSocketInterrupted) continue;
            return -1;
        }
        received += static_cast<int>(got);
    }
    return received;
}

int sendN(int handle, const void* buffer, int length, int flags) {
    const char* bytes = static_cast<const char*>(buffer);
    int sent = 0;
    while (sent < length) {
        const ssize_t put = ::send(handle, bytes + sent, length - sent, flags | MSG_NOSIGNAL);
        if (put < 0) {
            if (errno == kSocketInterrupted) continue;
            // How much had already gone out is not reported, so after -1 the caller cannot know
            // where in the buffer the peer's data ends.
            return -1;
        }
        sent += static_cast<int>(put);
    }
    return sent;
}
