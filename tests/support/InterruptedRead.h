// A read of standard input that a signal interrupts before its bytes come: for tests that a
// reader makes its read again after EINTR rather than failing or taking the end of the input.
#pragma once

#include "tests/support/ChildProcess.h"

#include <pthread.h>
#include <signal.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <fstream>
#include <functional>
#include <string>
#include <thread>

namespace testsupport {

namespace interruptedread {

// Set by the handler of the signal that interrupts the read.
inline std::atomic<bool> interrupted{false};

inline void noteInterrupted(int) { interrupted = true; }

// Whether the thread tid of this process sleeps in read (its system call's number first in
// /proc/self/task/<tid>/syscall).
inline bool sleepsInRead(pid_t tid) {
    std::ifstream call("/proc/self/task/" + std::to_string(tid) + "/syscall");
    long number = -1;
    return static_cast<bool>(call >> number) && number == SYS_read;
}

}  // namespace interruptedread

// Runs read (the step under test, which reads standard input) in a child process, whose signal
// handling the test then owns, with a pipe on standard input and a SIGUSR1 handler installed
// without SA_RESTART, so that the read fails with EINTR. A helper thread waits, within 30 s,
// until the read sleeps, interrupts it, and writes bytes into the pipe once the handler ran.
// Answers "interrupted, handled, " followed by what read answered, or what went otherwise.
inline std::string readInterruptedBefore(const std::string& bytes, const std::function<std::string()>& read) {
    return runInChild([&] {
        using namespace interruptedread;
        int ends[2];
        if (::pipe(ends) != 0 || ::dup2(ends[0], STDIN_FILENO) != STDIN_FILENO) return std::string("no pipe");
        struct sigaction action {};
        action.sa_handler = &noteInterrupted;
        if (::sigaction(SIGUSR1, &action, nullptr) != 0) return std::string("no handler");
        const pid_t reader = static_cast<pid_t>(::syscall(SYS_gettid));
        const pthread_t readerThread = ::pthread_self();
        std::string helper = "interrupted";
        std::thread interrupter([&] {
            const auto bound = std::chrono::steady_clock::now() + std::chrono::seconds(30);
            while (!sleepsInRead(reader)) {
                if (std::chrono::steady_clock::now() > bound) {
                    helper = "the read never slept";
                    break;
                }
                std::this_thread::yield();
            }
            ::pthread_kill(readerThread, SIGUSR1);
            while (!interrupted && std::chrono::steady_clock::now() < bound) std::this_thread::yield();
            if (::write(ends[1], bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size())) helper = "no write";
        });
        const std::string answer = read();
        interrupter.join();
        return helper + (interrupted ? ", handled, " : ", not handled, ") + answer;
    });
}

}  // namespace testsupport
