// WaitingFiles: rewritten 6.1 files beside their originals, put in place at the end of a run.
#include "convert/app/WaitingFiles.h"

#include "convert/app/DescriptorText.h"
#include "convert/app/RepositoryTree.h"
#include "base/ExceptionHandler.h"
#include "base/FileOps.h"
#include "base/TreeDoor.h"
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

// The door of path's entry in its folder, reached from the repository directory: false after
// the messages of the reach (a folder that is missing pushes nothing).
bool waitingDoor(const PathName& path, TreeFolder& folder) {
    return RepositoryTree::reach(dirOrDot(path.dir()), folder) == RepositoryTree::Reach::kReached;
}

// text into a new file at door (path names it in messages; a file left there removed, a link
// refused) with the permission bits mode, to replace the entry original of its folder (whose
// owner it gets when the tree's owner is kept, and its mode then masked as the door masks
// it): 0, or -1 with the messages and no file left.
int writeWithMode(const TreeDoor& door, const String& original, const std::string& path, const std::string& text,
                  int mode) {
    const TreeDoor::Made made = door.make(0600, TreeDoor::Replacing::kLeftover, original);
    if (door.folder().givesOwner()) mode &= static_cast<int>(TreeDoor::kGivenModeMask);
    if (made.failure == TreeDoor::Made::kRefused) return -1;
    if (made.descriptor < 0) return pushFileSystemError(kMessageCannotOpenForWriting, path);
    const int failure = writeTextAndClose(made.descriptor, path, text, mode);
    if (failure == 0) return 0;
    door.discard();
    return -1;
}

}  // namespace

WaitingFiles::~WaitingFiles() { discardAll(); }

std::string WaitingFiles::waitingPath(const PathName& original) { return std::string(original.fullName()) + kExtension; }

int WaitingFiles::add(const PathName& original, const std::string& contents) {
    TreeFolder folder;
    const RepositoryTree::Reach reached = RepositoryTree::reach(dirOrDot(original.dir()), folder);
    if (reached == RepositoryTree::Reach::kRefused) return -1;
    const int mode = fileMode(original);
    if (mode < 0) return -1;
    const std::string waiting = waitingPath(original);
    // The original's folder was missing when it was reached, though its mode could be read
    // (moved meanwhile): nothing to write beside it.
    if (reached != RepositoryTree::Reach::kReached) return pushFileSystemError(kMessageCannotOpenForWriting, waiting);
    for (auto entry = files_.begin(); entry != files_.end(); ++entry) {
        if (entry->second != waiting) continue;
        files_.erase(entry);
        break;
    }
    const TreeDoor door = folder.entry(original.nameAndExtension() + kExtension);
    if (writeWithMode(door, original.nameAndExtension(), waiting, contents, mode) != 0) return -1;
    files_.emplace_back(original.fullName(), waiting);
    return 0;
}

int WaitingFiles::placeAll() {
    int result = 0;
    std::set<std::string> directories;
    for (const auto& entry : files_) {
        const PathName original(entry.first.c_str());
        const PathName waiting(entry.second.c_str());
        TreeFolder folder;
        if (waitingDoor(original, folder) &&
            folder.entry(waiting.nameAndExtension()).renameTo(folder.entry(original.nameAndExtension())) == 0) {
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
    ExceptionHandler& errors = ExceptionHandler::instance();
    for (const auto& entry : files_) {
        const PathName waiting(entry.second.c_str());
        const int mark = errors.count();
        TreeFolder folder;
        if (waitingDoor(waiting, folder)) folder.entry(waiting.nameAndExtension()).discard();
        errors.removeFrom(mark);
    }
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
