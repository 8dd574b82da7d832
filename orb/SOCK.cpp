// The socket handle and the free-port search (see orb/SOCK.h).
#include "orb/SOCK.h"

#include "orb/Addr.h"
#include "orb/PortNumbers.h"

#include <netinet/in.h>
#include <poll.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>

namespace {

// Ports at or below this one are never tried.
constexpr unsigned short kLowestReservedPort = 1024;

// The address and port are put in network byte order, as sockaddr_in requires. The result and
// errno are bind's own, since bindPort reads errno to tell a busy port from other failures.
int bindToPort(int handle, unsigned short port) {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_ANY);
    address.sin_port = htons(port);
    return ::bind(handle, reinterpret_cast<const sockaddr*>(&address), sizeof address);
}

// A connect interrupted by a signal goes on in the background: wait until it has ended and
// answer its outcome (0, or -1 with errno).
int finishInterruptedConnect(int handle) {
    pollfd pending{handle, POLLOUT, 0};
    int answered = 0;
    do {
        // A socket whose connect has ended, well or badly, polls as ready for POLLOUT. The wait
        // has no limit and is itself restarted when a signal interrupts it.
        answered = poll(&pending, 1, -1);
    } while (answered < 0 && errno == kSocketInterrupted);
    if (answered < 0) return -1;
    int error = 0;
    socklen_t length = sizeof error;
    // Readiness alone does not tell success from failure; SO_ERROR holds the outcome of the
    // background connect, 0 when it succeeded.
    if (getsockopt(handle, SOL_SOCKET, SO_ERROR, &error, &length) != 0) return -1;
    if (error == 0) return 0;
    // SO_ERROR delivers the code as a value, so it is copied to errno and the caller of connectTo
    // sees it like a direct connect failure.
    errno = error;
    return -1;
}

// The socket address of an address object, or null with errno EINVAL.
const sockaddr* socketAddressOf(const Addr& address) {
    const sockaddr* result = address.getAddr();
    if (result == nullptr) errno = EINVAL;
    return result;
}

// Counts down within 1025 to kHighestPort: 1026 gives 1025, and 1025 gives 1024, which is
// reserved, so the search goes on at kHighestPort.
unsigned short nextPortDown(unsigned short port) {
    const unsigned short next = port - 1;
    return next <= kLowestReservedPort ? kHighestPort : next;
}

}  // namespace

SOCK::SOCK(int type, int family, int protocol) {
    if (open(type, family, protocol) != 0) std::perror("SOCK::SOCK");
}

int SOCK::open(int type, int family, int protocol) {
    // Close-on-exec is set in the same call that makes the socket, so no fork and exec in between
    // can inherit it. A handle held before is overwritten, not closed: close comes first when an
    // object is reopened.
    handle_ = ::socket(family, type | SOCK_CLOEXEC, protocol);
    return handle_ < 0 ? -1 : 0;
}

int SOCK::close() {
    const int handle = handle_;
    // The handle is forgotten before the system call, so even a failing close leaves no number
    // behind that the system may give to another socket.
    handle_ = -1;
    return ::close(handle) == 0 ? 0 : -1;
}

int SOCK::setOption(int level, int option, const void* value, int length) const {
    return ::setsockopt(handle_, level, option, value, static_cast<socklen_t>(length)) == 0 ? 0
                                                                                          : -1;
}

int SOCK::getOption(int level, int option, void* value, int* length) const {
    socklen_t size = static_cast<socklen_t>(*length);
    // size goes in as the capacity of value and comes back as the bytes stored; on failure *length
    // keeps the caller's number.
    if (::getsockopt(handle_, level, option, value, &size) != 0) return -1;
    *length = static_cast<int>(size);
    return 0;
}

int SOCK::getLocalAddr(Addr& address) const {
    sockaddr* storage = address.getAddr();
    if (storage == nullptr) {
        errno = EINVAL;
        return -1;
    }
    socklen_t size = static_cast<socklen_t>(address.size());
    return ::getsockname(handle_, storage, &size) == 0 ? 0 : -1;
}

int SOCK::bindTo(const Addr& local) const {
    const sockaddr* address = socketAddressOf(local);
    if (address == nullptr) return -1;
    return ::bind(handle_, address, static_cast<socklen_t>(local.size())) == 0 ? 0 : -1;
}

int SOCK::connectTo(const Addr& remote) const {
    const sockaddr* address = socketAddressOf(remote);
    if (address == nullptr) return -1;
    if (::connect(handle_, address, static_cast<socklen_t>(remote.size())) == 0) return 0;
    // Calling connect again would not resume the attempt but fail because one is already under
    // way, so the running one is waited for.
    if (errno != kSocketInterrupted) return -1;
    return finishInterruptedConnect(handle_);
}

int recvDatagram(int handle, void* buffer, int length, int flags, Addr* from) {
    sockaddr* source = from != nullptr ? from->getAddr() : nullptr;
    socklen_t sourceLength = source != nullptr ? static_cast<socklen_t>(from->size()) : 0;
    // MSG_TRUNC makes recvfrom answer the datagram's real length even when the buffer is shorter:
    // 1500 bytes arriving for a buffer of 1000 answer 1500, which the test below turns into
    // EMSGSIZE. A negative length is passed as 0, because as an unsigned size it would be huge.
    const ssize_t got = ::recvfrom(handle, buffer, length < 0 ? 0 : length, flags | MSG_TRUNC,
                                   source, source != nullptr ? &sourceLength : nullptr);
    if (got < 0) return -1;
    if (got > length) {
        errno = kSocketMessageSize;
        return -1;
    }
    if (source != nullptr) from->setSize(static_cast<int>(sourceLength));
    return static_cast<int>(got);
}

int sendDatagram(int handle, const void* buffer, int length, int flags, const Addr* to) {
    const sockaddr* target = to != nullptr ? to->getAddr() : nullptr;
    const auto targetLength = target != nullptr ? static_cast<socklen_t>(to->size()) : 0;
    // Without a target the address is null with length 0, and sendto then uses the connected peer.
    const ssize_t sent = ::sendto(handle, buffer, length < 0 ? 0 : length,
                                  flags | MSG_NOSIGNAL, target, targetLength);
    return sent < 0 ? -1 : static_cast<int>(sent);
}

int bindPort(int handle) {
    // Shared by the calls of this overload and left at the port last bound, so the next call tries
    // that port first and moves down only while it is busy.
    static unsigned short counter = kHighestPort;
    return bindPort(handle, counter);
}

int bindPort(int handle, unsigned short& counter) {
    // The start must be a port that nextPortDown can reach. From a start of 80 the search would
    // never come back to it, and with every port busy the loop would not end.
    if (counter <= kLowestReservedPort) counter = kHighestPort;
    const unsigned short start = counter;
    for (;;) {
        if (bindToPort(handle, counter) == 0) return 0;
        if (errno != kSocketAddressInUse) return -1;
        counter = nextPortDown(counter);
        // Back at the start, every port of the range was tried once; from 1026 the order is 1026,
        // 1025, kHighestPort and down to 1027. errno is still the last bind's EADDRINUSE.
        if (counter == start) return -1;
    }
}
