// FileForReading: the open that never waits, the status read from the descriptor, and the
// refusal of every file that is no regular file. See base/FileForReading.h.
#include "base/FileForReading.h"

#include "base/ErrorStack.h"
#include "base/Message.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace {

// The flags of every open: reading only, no wait for a peer or a device, nothing inherited.
constexpr int kReadingOpenFlags = O_RDONLY | O_NONBLOCK | O_CLOEXEC;

// The message number of a refusal; 0: none is pushed.
int readingRefusalNumber = 0;

// The test hook between the open and the status (setAfterOpenForTests).
FileForReading::AfterOpen readingAfterOpen = nullptr;

// The kind of a file that is no regular file, as a refusal names it.
const char* refusedKindOf(unsigned mode) {
    if (S_ISDIR(mode)) return "directory";
    if (S_ISFIFO(mode)) return "FIFO";
    if (S_ISSOCK(mode)) return "socket";
    if (S_ISCHR(mode) || S_ISBLK(mode)) return "device";
    return "special file";
}

}  // namespace

FileForReading::FileForReading(const char* path) {
    const int descriptor = ::open(path, kReadingOpenFlags);
    struct stat status;
    if (descriptor < 0) {
        // The system opens no socket (ENXIO), nor a device it cannot serve: the status, read
        // only to name such a file, then says what is there.
        error_ = errno;
        if (::stat(path, &status) == 0 && !S_ISREG(status.st_mode)) refuse(path, status.st_mode);
        errno = error_;
        return;
    }
    if (readingAfterOpen != nullptr) readingAfterOpen(path);
    if (::fstat(descriptor, &status) != 0) {
        error_ = errno;
        ::close(descriptor);
        errno = error_;
        return;
    }
    if (S_ISREG(status.st_mode)) {
        descriptor_ = descriptor;
        size_ = static_cast<std::int64_t>(status.st_size);
        return;
    }
    ::close(descriptor);
    refuse(path, status.st_mode);
    errno = error_;
}

void FileForReading::refuse(const char* path, unsigned mode) {
    refusedKind_ = refusedKindOf(mode);
    error_ = S_ISDIR(mode) ? EISDIR : EINVAL;
    if (readingRefusalNumber != 0) errors().add(ERROR, readingRefusalNumber) << path << refusedKind_;
}

FileForReading::~FileForReading() {
    if (descriptor_ >= 0) ::close(descriptor_);
}

int FileForReading::release() {
    const int descriptor = descriptor_;
    descriptor_ = -1;
    return descriptor;
}

void FileForReading::reportRefusalsWith(int number) { readingRefusalNumber = number; }

int FileForReading::refusalReport() { return readingRefusalNumber; }

void FileForReading::setAfterOpenForTests(AfterOpen hook) { readingAfterOpen = hook; }
