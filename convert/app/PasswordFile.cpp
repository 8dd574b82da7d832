// PasswordFile: the first line of a password file, or of standard input.
#include "convert/app/PasswordFile.h"

#include "base/ErrorStack.h"
#include "base/ExceptionHandler.h"
#include "base/Message.h"
#include "message/Messages110.h"
#include "message/Messages195.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace {

// The bytes read at most: the longest line, its CR LF, and one more, which tells a line that
// is longer.
constexpr size_t kReadLimit = PasswordFile::kLongest + 3;
// The permission bits that let others than the owner read or write the file.
constexpr mode_t kOthersAccess = S_IRGRP | S_IWGRP | S_IROTH | S_IWOTH;
constexpr mode_t kPermissionBits = 07777;
// "0644": four octal digits and the zero byte.
constexpr size_t kModeTextSize = 8;
constexpr char kLineFeed = '\n';
// The characters a password may hold: those the scrambled form carries (base/Scrambler.h).
constexpr unsigned char kFirstCharacter = ' ';
constexpr unsigned char kLastCharacter = '~';
constexpr char kCarriageReturn = '\r';

// Overwrites size bytes (through a volatile pointer, so that the stores are kept).
void wipe(char* bytes, size_t size) {
    volatile char* c = bytes;
    for (size_t i = 0; i < size; ++i) c[i] = '\0';
}

String modeText(mode_t mode) {
    char text[kModeTextSize];
    std::snprintf(text, sizeof text, "%04o", static_cast<unsigned>(mode & kPermissionBits));
    return String(text);
}

int refuse(int number, const String& name) {
    errors().add(ERROR, number) << name;
    return -1;
}

// ERROR 195131 with the system's reason (errno).
int unreadable(const String& name) {
    const String reason(std::strerror(errno));  // before the stack's work moves errno
    errors().add(ERROR, kMessagePasswordFileUnreadable) << name << reason;
    return -1;
}

// The descriptor read from, closed at the end when it was opened here.
class Source {
public:
    Source(int fd, bool owned) : fd_(fd), owned_(owned) {}
    Source(const Source&) = delete;
    Source& operator=(const Source&) = delete;
    ~Source() {
        if (owned_) ::close(fd_);
    }
    int fd() const { return fd_; }

private:
    int fd_;
    bool owned_;
};

// Reads into buffer until a line feed came, the input ended or the buffer is full: the count
// of bytes read, or -1 (errno set).
ssize_t readFirstLine(int fd, char* buffer, size_t size) {
    size_t held = 0;
    while (held < size) {
        const ssize_t got = ::read(fd, buffer + held, size - held);
        if (got < 0) {
            if (errno == EINTR) continue;
            return -1;
        }
        if (got == 0) break;
        const bool lineEnds = std::memchr(buffer + held, kLineFeed, static_cast<size_t>(got)) != nullptr;
        held += static_cast<size_t>(got);
        if (lineEnds) break;
    }
    return static_cast<ssize_t>(held);
}

// The first line of the count bytes read, checked as the password: 0, or -1 with the reason.
int takeFirstLine(const String& name, const char* bytes, size_t count, std::string& password) {
    const char* end = static_cast<const char*>(std::memchr(bytes, kLineFeed, count));
    size_t length = end != nullptr ? static_cast<size_t>(end - bytes) : count;
    if (end != nullptr && length > 0 && bytes[length - 1] == kCarriageReturn) --length;
    if (length > static_cast<size_t>(PasswordFile::kLongest)) {
        errors().add(ERROR, kMessagePasswordTooLong) << name << PasswordFile::kLongest;
        return -1;
    }
    for (size_t i = 0; i < length; ++i) {
        const unsigned char c = static_cast<unsigned char>(bytes[i]);
        if (c < kFirstCharacter || c > kLastCharacter) return refuse(kMessagePasswordCharacter, name);
    }
    if (length == 0) {
        errors().add(ERROR, kMessageEmptyPassword);
        return -1;
    }
    password.assign(bytes, length);
    return 0;
}

// The open file of name checked: a regular file that only its owner may read or write. 0, or
// -1 with the reason.
int checkFile(const String& name, int fd) {
    struct stat status;
    if (::fstat(fd, &status) != 0) return unreadable(name);
    if (!S_ISREG(status.st_mode)) return refuse(kMessagePasswordFileIrregular, name);
    if ((status.st_mode & kOthersAccess) != 0) {
        errors().add(ERROR, kMessagePasswordFileOpenToOthers) << name << modeText(status.st_mode);
        return -1;
    }
    return 0;
}

PasswordFile::AfterOpen& afterOpen() {
    static PasswordFile::AfterOpen hook = nullptr;
    return hook;
}

}  // namespace

int PasswordFile::read(const String& name, std::string& password) {
    password.clear();
    const bool standardInput = name == kStandardInput;
    if (standardInput && ::isatty(STDIN_FILENO) != 0) return refuse(kMessagePasswordOnTerminal, name);
    const int fd = standardInput ? STDIN_FILENO : ::open(name.chars(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) return unreadable(name);
    const Source source(fd, !standardInput);
    if (!standardInput && afterOpen() != nullptr) afterOpen()(fd);
    if (!standardInput && checkFile(name, fd) != 0) return -1;
    char buffer[kReadLimit];
    const ssize_t count = readFirstLine(fd, buffer, sizeof buffer);
    const int result = count < 0 ? unreadable(name) : takeFirstLine(name, buffer, static_cast<size_t>(count), password);
    wipe(buffer, sizeof buffer);
    return result;
}

void PasswordFile::setAfterOpenForTests(AfterOpen hook) { afterOpen() = hook; }
