// Child processes over posix_spawn and process descriptors (pidfd), see orb/WProcess.h.
#include "orb/WProcess.h"

#include "base/ArgVector.h"
#include "base/ExceptionHandler.h"
#include "base/PathName.h"
#include "base/String.h"
#include "orb/NoDescriptor.h"

#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <string>

extern char** environ;

namespace {

constexpr int kPollNow = 0;

// Spawn attributes for a child that starts with no blocked signals and every signal at its
// default action, whatever this process (or the spawning thread) blocks or ignores.
class CleanSignalAttributes {
public:
    CleanSignalAttributes() {
        ready_ = posix_spawnattr_init(&attributes_) == 0;
        if (!ready_) return;
        sigset_t none;
        sigemptyset(&none);
        sigset_t all;
        sigfillset(&all);
        posix_spawnattr_setsigmask(&attributes_, &none);
        posix_spawnattr_setsigdefault(&attributes_, &all);
        posix_spawnattr_setflags(&attributes_, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
    }
    CleanSignalAttributes(const CleanSignalAttributes&) = delete;
    CleanSignalAttributes& operator=(const CleanSignalAttributes&) = delete;
    ~CleanSignalAttributes() {
        if (ready_) posix_spawnattr_destroy(&attributes_);
    }

    const posix_spawnattr_t* get() const { return ready_ ? &attributes_ : nullptr; }

private:
    posix_spawnattr_t attributes_;
    bool ready_;
};

// A process descriptor for pid (close-on-exec, as every process descriptor is), or -1 with
// errno set. Called through syscall: the C library's declaration lacks C linkage.
int openProcessDescriptor(pid_t pid) {
    return static_cast<int>(syscall(SYS_pidfd_open, pid, 0));
}

// Pushes the pending system error and ERROR 120087 with the program; -1.
int startFailed(const char* program) {
    ExceptionHandler::instance().add(Message::systemError());
    ExceptionHandler::instance().add(ERROR, 120087) << program;
    return -1;
}

// Pushes the pending system error and ERROR 120086 with the pid; -1.
int attachFailed(pid_t pid) {
    ExceptionHandler::instance().add(Message::systemError());
    ExceptionHandler::instance().add(ERROR, 120086) << static_cast<int>(pid);
    return -1;
}

int decodeStatus(int status) {
    if (WIFSIGNALED(status)) return WProcess::kSignalExitBase + WTERMSIG(status);
    return WEXITSTATUS(status);
}

// Whether the process descriptor reports that its process has ended.
bool hasEnded(int handle) {
    if (handle == kNoDescriptor) return false;
    pollfd ended{handle, POLLIN, 0};
    return poll(&ended, 1, kPollNow) == 1 && (ended.revents & POLLIN) != 0;
}

}  // namespace

VbProcess::~VbProcess() = default;

WProcess::~WProcess() {
    if (handle_ != kNoDescriptor) close(handle_);
    if (child_ && !reaped_) reap(WNOHANG);
}

void WProcess::exited(int) {}

int WProcess::start(const PathName& program, const String& arguments) {
    const char* path = program.fullName();
    if (pid_ != 0) {
        errno = EBUSY;
        return startFailed(path);
    }
    ArgVector words;
    splitArgs(arguments.chars(), words);
    std::string programText(path);
    char* onlyProgram[] = {programText.data(), nullptr};
    char* const* argv = words.count() > 0 ? words.argv() : onlyProgram;

    CleanSignalAttributes attributes;
    pid_t child = 0;
    const int spawned = posix_spawn(&child, path, nullptr, attributes.get(), argv, environ);
    if (spawned != 0) {
        errno = spawned;
        return startFailed(path);
    }
    pid_ = child;
    child_ = true;
    // The child cannot be reaped by anyone else before this (nothing here waits for any
    // child), so its pid still names it.
    handle_ = openProcessDescriptor(child);
    if (handle_ == kNoDescriptor) return startFailed(path);
    return 0;
}

int WProcess::attach(pid_t pid) {
    if (pid_ != 0) {
        errno = EBUSY;
        return attachFailed(pid);
    }
    const int handle = openProcessDescriptor(pid);
    if (handle == kNoDescriptor) return attachFailed(pid);
    pid_ = pid;
    handle_ = handle;
    return 0;
}

// waitpid on this child with options: 1 reaped, 0 still running, -1 failed (errno set).
int WProcess::reap(int options) {
    int status = 0;
    pid_t result;
    do {
        result = waitpid(pid_, &status, options);
    } while (result < 0 && errno == EINTR);
    if (result < 0) return -1;
    if (result == 0) return 0;
    reaped_ = true;
    exitCode_ = decodeStatus(status);
    return 1;
}

int WProcess::exitCode() {
    if (reaped_) return exitCode_;
    if (!child_) {
        ExceptionHandler::instance().add(ERROR, 120084);
        return -1;
    }
    // An ended process descriptor means the child is ready to be reaped: wait for it.
    const int reaped = reap(hasEnded(handle_) ? 0 : WNOHANG);
    if (reaped < 0) ExceptionHandler::instance().add(Message::systemError());
    if (reaped <= 0) {
        ExceptionHandler::instance().add(ERROR, 120084);
        return -1;
    }
    return exitCode_;
}
