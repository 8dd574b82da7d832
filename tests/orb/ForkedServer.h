// ForkedServer: a child process that serves ORB requests for a test, on a port it reports back.
//
// The child gets two pipe ends: it writes its listener's port (an unsigned short) to the
// first and serves until the second reads end of file, which is the parent's signal to end;
// then it leaves with _exit. The parent waits a bounded time for the port.
#pragma once

#include "ServingTestSupport.h"
#include "orb/tcp_Implementation.h"
#include "orb/udp_Implementation.h"

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <memory>
#include <string>

namespace servingtest {

// In the child: a listener of the test service ("tcp" or "udp") on a free loopback port,
// registered with the scheduler; bound receives its address. The child exits with status 1
// when it cannot listen.
inline std::unique_ptr<LocalImp> listenOnLoopback(INET_Addr& bound, const char* protocol = "tcp") {
    const ImpDescriptor descriptor = servedDescriptor(protocol);
    std::unique_ptr<LocalImp> listener;
    if (std::string(protocol) == "tcp") {
        listener.reset(new tcp_Implementation(descriptor));
    } else {
        listener.reset(new udp_Implementation(descriptor));
    }
    if (listener->open(INET_Addr(0, kLoopback)) != 0 || listener->localAddress(bound) != 0 ||
        BOA::scheduler()->registerHandler(listener.get(), Event_Handler::kReadMask) != 0) {
        _exit(1);
    }
    return listener;
}

// In the child: reports bound's port to the parent, then serves until the parent closes its
// end of the pipe or seconds have passed. The child exits with status 1 when it cannot report.
inline void reportAndServe(int toParent, int fromParent, const INET_Addr& bound, long seconds) {
    const unsigned short port = bound.port();
    if (::write(toParent, &port, sizeof port) != sizeof port) _exit(1);
    ::close(toParent);
    const TimeValue deadline = Timer_Queue::currentTime() + TimeValue(seconds, 0);
    while (Timer_Queue::currentTime() < deadline && !readable(fromParent, 0)) {
        TimeValue step(0, 20000);
        BOA::scheduler()->handleEvents(step);
    }
}

class ForkedServer {
public:
    ForkedServer() = default;
    ForkedServer(const ForkedServer&) = delete;
    ForkedServer& operator=(const ForkedServer&) = delete;
    ~ForkedServer() { stop(); }

    // Forks a child running serveInChild(portOut, stopIn), which must not return. Answers the
    // port the child reported, 0 after a recorded test failure.
    template <class Serve>
    unsigned short start(Serve serveInChild) {
        int up[2], down[2];
        if (::pipe(up) != 0 || ::pipe(down) != 0) {
            ADD_FAILURE() << "no pipe for the serving child";
            return 0;
        }
        child_ = ::fork();
        if (child_ < 0) {
            ADD_FAILURE() << "no serving child";
            return 0;
        }
        if (child_ == 0) {
            ::close(up[0]);
            ::close(down[1]);
            serveInChild(up[1], down[0]);
            ::_exit(1);
        }
        ::close(up[1]);
        ::close(down[0]);
        toChild_ = down[1];
        unsigned short port = 0;
        const bool reported = readable(up[0], kPatienceMs) &&
                              ::read(up[0], &port, sizeof port) == static_cast<ssize_t>(sizeof port);
        ::close(up[0]);
        if (!reported) ADD_FAILURE() << "the serving child reported no port";
        return reported ? port : 0;
    }

    // Closes the pipe (the child's signal to end) and collects the child: its exit status,
    // -1 when no child runs or it did not exit normally.
    int stop() {
        if (child_ <= 0) return -1;
        ::close(toChild_);
        int status = -1;
        ::waitpid(child_, &status, 0);
        child_ = -1;
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

    pid_t pid() const { return child_; }

private:
    pid_t child_ = -1;
    int toChild_ = -1;
};

}  // namespace servingtest
