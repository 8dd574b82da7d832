// Standard input closed for as long as one of these lives, so that the next file a test opens
// gets descriptor 0, as in a program started without standard input; put back as it was after
// (closed again when it was closed). A reader that takes descriptor 0 for no descriptor (tests
// `> 0` where it means `>= 0`), or leaves it open, then fails.
#pragma once

#include <fcntl.h>
#include <unistd.h>

namespace testsupport {

class StandardInputClosed {
public:
    StandardInputClosed() : saved_(::fcntl(STDIN_FILENO, F_DUPFD_CLOEXEC, STDERR_FILENO + 1)) {
        ::close(STDIN_FILENO);
    }
    StandardInputClosed(const StandardInputClosed&) = delete;
    StandardInputClosed& operator=(const StandardInputClosed&) = delete;
    ~StandardInputClosed() {
        if (saved_ < 0) {
            ::close(STDIN_FILENO);
            return;
        }
        ::dup2(saved_, STDIN_FILENO);
        ::close(saved_);
    }

    // Whether descriptor 0 is open now.
    static bool zeroOpen() { return ::fcntl(STDIN_FILENO, F_GETFD) != -1; }

private:
    int saved_;  // standard input as the test found it; -1 when it was closed
};

}  // namespace testsupport
