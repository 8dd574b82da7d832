// SOCK_Listener: a listening TCP socket that accepts connections, waiting at most its
// time-out for one.
//
// The time-out is in microseconds; -1 (the default) waits without limit. When none is
// waiting at the end of the time-out, accept fails with errno EWOULDBLOCK for a time-out of
// 0 and ETIMEDOUT otherwise. The listening socket allows its port to be bound again while
// connections of an earlier listener on it are still winding down (SO_REUSEADDR), as the
// ORB's fixed listener ports need; it never shares the port with another active listener.
#pragma once

#include "orb/SOCK.h"

#include <netinet/in.h>

class SOCK_Listener : public SOCK {
public:
    static constexpr int kWaitForever = -1;
    static constexpr int kDefaultBacklog = 5;

    // No socket (handle -1), time-out kWaitForever.
    SOCK_Listener() = default;
    // As open; a socket that does not open prints "SOCK::SOCK", a failing bind or listen
    // "SOCK_Listener::SOCK_Listener", each with the system error, on standard error.
    SOCK_Listener(const Addr& local, int reuse = 0, int timeout = kWaitForever,
                  int family = AF_INET, int backlog = kDefaultBacklog, int protocol = 0);

    // Stores the time-out, opens a stream socket, binds it to local and listens with the
    // backlog; when bind or listen fails the socket is closed. reuse is not used. 0 or -1.
    int open(const Addr& local, int reuse = 0, int timeout = kWaitForever,
             int family = AF_INET, int backlog = kDefaultBacklog, int protocol = 0);

    // Waits up to the time-out for a connection: 0 when one is waiting, else -1 (errno as
    // described above, or the wait's own error).
    int waitForConnection() const;
    // Accepts a connection (after waitForConnection when the time-out is 0 or more), storing
    // the peer into *peer when peer is not null (its size set to the length reported). The
    // new socket's handle, close-on-exec, or -1. restart is not used.
    int accept(Addr* peer = nullptr, int restart = 0) const;

    int timeout() const { return timeout_; }
    void setTimeout(int timeout) { timeout_ = timeout; }

private:
    // Binds and listens; closes the socket on failure. 0 or -1.
    int bindAndListen(const Addr& local, int backlog);

    int timeout_ = kWaitForever;
};
