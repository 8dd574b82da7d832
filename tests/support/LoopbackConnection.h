// Loopback connections of a test's own: a descriptor closed when the test ends, a TCP
// connection over a loopback address made by this process (the client end and the accepted
// end), and the lower-cased login name of a user, as principals carry it.
#pragma once

#include <arpa/inet.h>
#include <cctype>
#include <netinet/in.h>
#include <poll.h>
#include <pwd.h>
#include <string>
#include <sys/socket.h>
#include <unistd.h>

namespace testsupport {

// A descriptor closed when the test ends.
class Fd {
public:
    explicit Fd(int fd = -1) : fd_(fd) {}
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    ~Fd() {
        if (fd_ >= 0) close(fd_);
    }
    int get() const { return fd_; }
    void reset(int fd) {
        if (fd_ >= 0) close(fd_);
        fd_ = fd;
    }

private:
    int fd_;
};

// A TCP connection over a loopback address: the client end and the server's accepted end.
struct LoopbackConnection {
    Fd listener;
    Fd client;
    Fd server;
    bool ok = false;

    // Connects a client socket made by makeClient (socket(family, SOCK_STREAM, 0) when null).
    LoopbackConnection(int family, int (*makeClient)(int) = nullptr) {
        sockaddr_storage address{};
        socklen_t length = 0;
        if (family == AF_INET) {
            auto& v4 = reinterpret_cast<sockaddr_in&>(address);
            v4.sin_family = AF_INET;
            v4.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
            length = sizeof v4;
        } else {
            auto& v6 = reinterpret_cast<sockaddr_in6&>(address);
            v6.sin6_family = AF_INET6;
            v6.sin6_addr = in6addr_loopback;
            length = sizeof v6;
        }
        listener.reset(socket(family, SOCK_STREAM | SOCK_CLOEXEC, 0));
        if (listener.get() < 0 ||
            bind(listener.get(), reinterpret_cast<sockaddr*>(&address), length) != 0 ||
            listen(listener.get(), 1) != 0 ||
            getsockname(listener.get(), reinterpret_cast<sockaddr*>(&address), &length) != 0) {
            return;
        }
        client.reset(makeClient != nullptr ? makeClient(family)
                                           : socket(family, SOCK_STREAM | SOCK_CLOEXEC, 0));
        if (client.get() < 0 ||
            connect(client.get(), reinterpret_cast<sockaddr*>(&address), length) != 0) {
            return;
        }
        server.reset(accept4(listener.get(), nullptr, nullptr, SOCK_CLOEXEC));
        ok = server.get() >= 0;
    }
};

// Reads from fd until the peer's end of stream: true when it arrived within waitMs of each read.
inline bool readToEndOfStream(int fd, int waitMs) {
    char buffer[64];
    for (;;) {
        pollfd ready{fd, POLLIN, 0};
        if (poll(&ready, 1, waitMs) != 1) return false;
        const ssize_t n = recv(fd, buffer, sizeof buffer, 0);
        if (n == 0) return true;
        if (n < 0) return false;
    }
}

inline std::string loginNameOf(uid_t uid) {
    passwd* entry = getpwuid(uid);
    if (entry == nullptr) return std::string();
    std::string name(entry->pw_name);
    for (char& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return name;
}

}  // namespace testsupport
