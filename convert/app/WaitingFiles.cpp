// WaitingFiles: rewritten 6.1 files beside their originals, put in place at the end of a run.
#include "convert/app/WaitingFiles.h"

#include "convert/app/DescriptorText.h"
#include "convert/app/RepositoryTree.h"
#include "base/ExceptionHandler.h"
#include "base/FileOps.h"
#include "base/Message.h"
#include "message/Messages11.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <set>

namespace {

// A waiting file that cannot be put in place of its original.
constexpr int kNotPlaced = 195050;

// text into path (made or emptied, never through a symbolic link) with the permission bits
// mode: 0, or -1 with the messages and no file left.
int writeWithMode(const std::string& path, const std::string& text, int mode) {
    const int descriptor = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (descriptor < 0) return pushFileSystemError(kMessageCannotOpenForWriting, path);
    const int failure = writeTextAndClose(descriptor, path, text, mode);
    if (failure == 0) return 0;
    ::unlink(path.c_str());
    return -1;
}

}  // namespace

WaitingFiles::~WaitingFiles() { discardAll(); }

std::string WaitingFiles::waitingPath(const PathName& original) { return std::string(original.fullName()) + kExtension; }

int WaitingFiles::add(const PathName& original, const std::string& contents) {
    if (RepositoryTree::checkFolder(dirOrDot(original.dir())) != 0) return -1;
    const int mode = fileMode(original);
    if (mode < 0) return -1;
    const std::string waiting = waitingPath(original);
    for (auto entry = files_.begin(); entry != files_.end(); ++entry) {
        if (entry->second != waiting) continue;
        files_.erase(entry);
        break;
    }
    if (RepositoryTree::refuseLink(PathName(waiting.c_str())) != 0) return -1;
    if (writeWithMode(waiting, contents, mode) != 0) return -1;
    files_.emplace_back(original.fullName(), waiting);
    return 0;
}

int WaitingFiles::placeAll() {
    int result = 0;
    std::set<std::string> directories;
    for (const auto& entry : files_) {
        const PathName original(entry.first.c_str());
        const PathName waiting(entry.second.c_str());
        if (renameFile(waiting, original) == 0) {
            directories.insert(dirOrDot(original.dir()).chars());
            continue;
        }
        ExceptionHandler::instance().add(ERROR, kNotPlaced) << waiting << original;
        result = -1;
    }
    files_.clear();
    // The renames on disk before the caller deletes anything the placed files replace.
    for (const std::string& directory : directories) {
        if (RepositoryTree::syncDirectory(String(directory.c_str())) != 0) result = -1;
    }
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
