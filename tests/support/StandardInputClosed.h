// Standard input closed for as long as one of these lives, so that the next file a test opens
// gets descriptor 0, as in a program started without standard input; put back after. A reader
// that takes descriptor 0 for no descriptor (tests `> 0` where it means `>= 0`) then fails.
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
        if (saved_ < 0) return;
        ::dup2(saved_, STDIN_FILENO);
        ::close(saved_);
    }

private:
    int saved_;
};

}  // namespace testsupport
