// Listening TCP sockets (see orb/SOCK_Listener.h).
#include "orb/SOCK_Listener.h"

#include "base/TimeUnits.h"
#include "orb/Addr.h"

#include <poll.h>

#include <cstdio>
#include <ctime>

SOCK_Listener::SOCK_Listener(const Addr& local, int /*reuse*/, int timeout, int family,
                             int backlog, int protocol)
    : SOCK(SOCK_STREAM, family, protocol), timeout_(timeout) {
    // The base constructor has already printed the failure to open; going on would print a second
    // message for it.
    if (handle_ < 0) return;
    if (bindAndListen(local, backlog) != 0) std::perror("SOCK_Listener::SOCK_Listener");
}

int SOCK_Listener::open(const Addr& local, int /*reuse*/, int timeout, int family, int backlog,
                        int protocol) {
    timeout_ = timeout;
    if (SOCK::open(SOCK_STREAM, family, protocol) != 0) return -1;
    return bindAndListen(local, backlog);
}

int SOCK_Listener::waitForConnection() const {
    pollfd listener{handle_, POLLIN, 0};
    timespec wait{};
    // The time-out is split into whole seconds and a rest in nanoseconds: 2500000 microseconds
    // become 2 s and 500000000 ns.
    wait.tv_sec = timeout_ / kMicrosecondsPerSecond;
    wait.tv_nsec = (timeout_ % kMicrosecondsPerSecond) * kNanosecondsPerMicrosecond;
    // A negative time-out passes a null pointer, which makes ppoll wait without limit; the values
    // computed in wait are then ignored.
    const int answered = ppoll(&listener, 1, timeout_ < 0 ? nullptr : &wait, nullptr);
    if (answered < 0) return -1;
    if (answered == 0) {
        errno = timeout_ == 0 ? kSocketWouldBlock : kSocketTimedOut;
        return -1;
    }
    // ppoll counts an invalid handle as an answer and flags it in revents instead of failing, so
    // it is turned into an error here.
    if (listener.revents & POLLNVAL) {
        errno = EBADF;
        return -1;
    }
    return 0;
}

int SOCK_Listener::accept(Addr* peer, int /*restart*/) const {
    sockaddr* storage = peer != nullptr ? peer->getAddr() : nullptr;
    socklen_t length = storage != nullptr ? static_cast<socklen_t>(peer->size()) : 0;
    // With a negative time-out the wait is skipped, as accept4 itself blocks until a connection
    // comes.
    if (timeout_ >= 0 && waitForConnection() != 0) return -1;
    const int handle =
        ::accept4(handle_, storage, storage != nullptr ? &length : nullptr, SOCK_CLOEXEC);
    if (handle >= 0 && storage != nullptr) peer->setSize(static_cast<int>(length));
    return handle;
}

int SOCK_Listener::bindAndListen(const Addr& local, int backlog) {
    const int reuse = 1;
    // SO_REUSEADDR has to be set before bind, which is where the system checks it. The chain stops
    // at the first failure, so errno belongs to the step that failed.
    if (setOption(SOL_SOCKET, SO_REUSEADDR, &reuse, sizeof reuse) == 0 && bindTo(local) == 0 &&
        ::listen(handle_, backlog) == 0) {
        return 0;
    }
    // close may change errno, so the cause is saved and put back for the caller.
    const int failure = errno;
    close();
    errno = failure;
    return -1;
}
