// WaitingFiles: rewritten 6.1 files beside their originals, put in place at the end of a run.
#include "convert/app/WaitingFiles.h"

#include "base/ExceptionHandler.h"
#include "base/FileOps.h"
#include "base/Message.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace {

// A waiting file that cannot be put in place of its original.
constexpr int kNotPlaced = 195050;
constexpr int kCannotChangeMode = 11016;
constexpr int kCannotOpenForWriting = 11018;
constexpr int kCannotWrite = 11020;
constexpr int kCannotClose = 11021;

// The system error, then the numbered message naming path: -1.
int systemFailure(int number, const std::string& path) {
    ExceptionHandler::instance().add(Message::systemError());
    ExceptionHandler::instance().add(ERROR, number) << path.c_str();
    return -1;
}

// Writes all of text to descriptor: whether every byte was written.
bool writeAll(int descriptor, const std::string& text) {
    std::size_t written = 0;
    while (written < text.size()) {
        const ssize_t count = ::write(descriptor, text.data() + written, text.size() - written);
        if (count < 0 && errno == EINTR) continue;
        if (count <= 0) return false;
        written += static_cast<std::size_t>(count);
    }
    return true;
}

// text into path (made or emptied, never through a symbolic link) with the permission bits
// mode: 0, or -1 with the messages and no file left.
int writeWithMode(const std::string& path, const std::string& text, int mode) {
    const int descriptor = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (descriptor < 0) return systemFailure(kCannotOpenForWriting, path);
    int failure = 0;
    if (!writeAll(descriptor, text)) failure = kCannotWrite;
    else if (::fchmod(descriptor, static_cast<mode_t>(mode)) != 0) failure = kCannotChangeMode;
    if (failure != 0) {
        systemFailure(failure, path);
        ::close(descriptor);
    } else if (::close(descriptor) != 0) {
        failure = systemFailure(kCannotClose, path);
    }
    if (failure == 0) return 0;
    ::unlink(path.c_str());
    return -1;
}

}  // namespace

WaitingFiles::~WaitingFiles() { discardAll(); }

std::string WaitingFiles::waitingPath(const PathName& original) { return std::string(original.fullName()) + kExtension; }

int WaitingFiles::add(const PathName& original, const std::string& contents) {
    const int mode = fileMode(original);
    if (mode < 0) return -1;
    const std::string waiting = waitingPath(original);
    for (auto entry = files_.begin(); entry != files_.end(); ++entry) {
        if (entry->second != waiting) continue;
        files_.erase(entry);
        break;
    }
    if (writeWithMode(waiting, contents, mode) != 0) return -1;
    files_.emplace_back(original.fullName(), waiting);
    return 0;
}

int WaitingFiles::placeAll() {
    int result = 0;
    for (const auto& entry : files_) {
        const PathName original(entry.first.c_str());
        const PathName waiting(entry.second.c_str());
        if (renameFile(waiting, original) == 0) continue;
        ExceptionHandler::instance().add(ERROR, kNotPlaced) << waiting << original;
        result = -1;
    }
    files_.clear();
    return result;
}

void WaitingFiles::discardAll() {
    for (const auto& entry : files_) ::unlink(entry.second.c_str());
    files_.clear();
}

std::vector<std::string> WaitingFiles::originals() const {
    std::vector<std::string> paths;
    for (const auto& entry : files_) paths.push_back(entry.first);
    return paths;
}

WaitingFiles& waitingFiles() {
    static WaitingFiles files;
    return files;
}
