// ForkedServer: a child process that serves ORB requests for a test, on a port it reports back.
//
// The child gets two pipe ends: it writes its listener's port (an unsigned short) to the
// first and serves until the second reads end of file, which is the parent's signal to end;
// then it leaves with _exit. The parent waits a bounded time for the port.
#pragma once

#include "ServingTestSupport.h"

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

namespace servingtest {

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
