// FreedStandardInput: descriptor 0 closed for the span of a test, as in a program started with
// its standard input closed, so that the next descriptor the code under test opens is 0; put
// back as it was when the object goes. Code that takes 0 for no descriptor, or leaves it open,
// shows there.
#pragma once

#include <fcntl.h>
#include <unistd.h>

namespace testsupport {

class FreedStandardInput {
public:
    // The lowest number a copy of standard input is kept at, clear of 0, 1 and 2.
    static constexpr int kKeptAtLeast = 3;

    FreedStandardInput() : kept_(::fcntl(0, F_DUPFD_CLOEXEC, kKeptAtLeast)) { ::close(0); }
    ~FreedStandardInput() {
        if (kept_ < 0) {
            ::close(0);
            return;
        }
        ::dup2(kept_, 0);
        ::close(kept_);
    }
    FreedStandardInput(const FreedStandardInput&) = delete;
    FreedStandardInput& operator=(const FreedStandardInput&) = delete;

    // Whether descriptor 0 is open now.
    static bool zeroOpen() { return ::fcntl(0, F_GETFD) != -1; }

private:
    int kept_;  // standard input as the test found it; -1 when it was closed
};

}  // namespace testsupport
