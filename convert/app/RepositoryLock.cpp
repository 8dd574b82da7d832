// The lock that keeps a second conversion off a repository directory. See
// convert/app/RepositoryLock.h.
#include "convert/app/RepositoryLock.h"

#include "base/ExceptionHandler.h"
#include "base/Message.h"
#include "base/Messenger.h"
#include "message/Messages195.h"

#include <sys/file.h>

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace {

// The directory cannot be locked for reason (an errno): told at once, the run goes on.
void warnNotLockable(const String& directory, int reason) {
    Messenger::report(Message::warning(kMessageNotLockable) << directory << std::strerror(reason));
}

}  // namespace

RepositoryLock::~RepositoryLock() {
    release();
}

int RepositoryLock::acquire(const String& directory) {
    release();
    const int descriptor = open(directory.chars(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (descriptor < 0) {
        warnNotLockable(directory, errno);
        return 0;
    }
    int locked = 0;
    do {
        locked = flock(descriptor, LOCK_EX | LOCK_NB);
    } while (locked != 0 && errno == EINTR);
    if (locked == 0) {
        descriptor_ = descriptor;
        return 0;
    }
    const int reason = errno;
    close(descriptor);
    if (reason == EWOULDBLOCK) {
        ExceptionHandler::instance().add(ERROR, kMessageHeldElsewhere) << directory;
        return -1;
    }
    warnNotLockable(directory, reason);
    return 0;
}

void RepositoryLock::release() {
    if (descriptor_ < 0) return;
    close(descriptor_);
    descriptor_ = -1;
}
