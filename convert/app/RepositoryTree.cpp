// The repository directory and the guard of what a conversion writes. See
// convert/app/RepositoryTree.h.
#include "convert/app/RepositoryTree.h"

#include "base/ErrorStack.h"
#include "base/ExceptionHandler.h"
#include "base/Message.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <deque>
#include <map>
#include <string>
#include <vector>

namespace {

constexpr int kLeadsOutside = 195080;
constexpr int kSymbolicLink = 195081;
constexpr int kNotSynced = 195082;
constexpr int kDirectoryNotSynced = 195083;
constexpr int kNoRealPath = 195085;
// How many accepted folders are kept (Tree::accepted).
constexpr std::size_t kAcceptedKept = 256;

// A file system written to: a descriptor opened on it before the run wrote there, and the
// folder it was opened on, for the messages.
struct FileSystem {
    int descriptor;
    std::string folder;
};

struct Tree {
    std::string given;     // the repository directory as given
    std::string root;      // its real path, once resolved
    bool hasRoot = false;
    std::map<std::string, bool> judged;        // folder text -> accepted
    std::deque<std::string> accepted;          // the folders accepted in judged, oldest first
    std::map<dev_t, FileSystem> fileSystems;   // by device
};

Tree& tree() {
    static Tree state;
    return state;
}

int failedWithSystemError(int number, const std::string& path) {
    errors().add(Message::systemError());
    errors().add(ERROR, number) << path.c_str();
    return -1;
}

// The real path of path, or false with errno.
bool realPathOf(const std::string& path, std::string& real) {
    char* resolved = ::realpath(path.empty() ? "." : path.c_str(), nullptr);
    if (resolved == nullptr) return false;
    real = resolved;
    std::free(resolved);
    return true;
}

// path without its last component, and that component: "a/b" gives "a" and "b", "/a" gives
// "/" and "a", "a" gives "" (the current directory) and "a". false for "/" and "".
bool splitLast(std::string path, std::string& head, std::string& last) {
    const std::size_t end = path.find_last_not_of('/');
    if (end == std::string::npos) return false;
    const std::size_t slash = path.rfind('/', end);
    const std::size_t start = slash == std::string::npos ? 0 : slash + 1;
    last = path.substr(start, end + 1 - start);
    if (slash == std::string::npos) {
        head.clear();
    } else {
        const std::size_t headEnd = path.find_last_not_of('/', slash);
        head = headEnd == std::string::npos ? "/" : path.substr(0, headEnd + 1);
    }
    return true;
}

// How far folder resolves.
enum class Resolution {
    kResolved,  // real holds the real path of the longest part that exists
    kDangling,  // a symbolic link on the way leads nowhere: real holds the link's text
    kFailed,    // realpath failed for another reason than a missing component (errno)
};

// The text of the symbolic link at path, or false when none is there.
bool linkText(const std::string& path, std::string& text) {
    struct stat status;
    if (path.empty() || ::lstat(path.c_str(), &status) != 0 || !S_ISLNK(status.st_mode)) return false;
    text.assign(PATH_MAX, '\0');
    const ssize_t length = ::readlink(path.c_str(), &text[0], text.size());
    text.resize(length < 0 ? 0 : static_cast<std::size_t>(length));
    return true;
}

// Where folder leads: the real path of the longest part of it that exists, and the missing
// components after it. A missing part that is a symbolic link (whose target does not exist)
// is no missing folder: the run would write where the link leads.
Resolution resolveExisting(const std::string& folder, std::string& real, std::vector<std::string>& missing) {
    std::string head = folder;
    missing.clear();
    for (;;) {
        if (realPathOf(head, real)) return Resolution::kResolved;
        if (errno != ENOENT && errno != ENOTDIR) return Resolution::kFailed;
        const int error = errno;
        if (linkText(head, real)) return Resolution::kDangling;
        std::string last;
        if (!splitLast(head, head, last)) {
            errno = error;
            return Resolution::kFailed;
        }
        missing.insert(missing.begin(), last);
    }
}

bool isInside(const std::string& real, const std::string& root) {
    if (real == root || root == "/") return true;
    return real.size() > root.size() && real.compare(0, root.size(), root) == 0 && real[root.size()] == '/';
}

// real joined with the missing components, and whether they stay below real: none of them is
// "." or "..".
bool joinMissing(std::string& real, const std::vector<std::string>& missing) {
    bool below = true;
    for (const std::string& component : missing) {
        if (component == "." || component == "..") below = false;
        real += (real == "/" ? "" : "/") + component;
    }
    return below;
}

// Whether folder lies inside the root; where it leads in real. false with errno when it cannot
// be resolved (resolved false then).
bool leadsInside(const std::string& folder, std::string& real, bool& resolved) {
    std::vector<std::string> missing;
    const Resolution resolution = resolveExisting(folder, real, missing);
    resolved = resolution != Resolution::kFailed;
    if (resolution != Resolution::kResolved) return false;
    const bool below = joinMissing(real, missing);
    return below && isInside(real, tree().root);
}

// The folder on the way that leads out: the first prefix of folder, after one that lies
// inside the root, whose real path lies outside; folder itself when no prefix lies inside.
std::string wayOut(const std::string& folder, std::string& leadsTo) {
    bool wasInside = false;
    for (std::size_t at = folder.find('/', 1);; at = folder.find('/', at + 1)) {
        const std::string prefix = folder.substr(0, at);
        std::string real;
        bool resolved = false;
        const bool inside = leadsInside(prefix, real, resolved);
        if (resolved && !inside && wasInside) {
            leadsTo = real;
            return prefix;
        }
        wasInside = wasInside || inside;
        if (at == std::string::npos) break;
    }
    bool resolved = false;
    leadsInside(folder, leadsTo, resolved);
    return folder;
}

// Opens a descriptor on the file system of the existing directory real, once per file system:
// 0, or -1 after the messages.
int noteFileSystem(const std::string& real) {
    struct stat status;
    if (::stat(real.c_str(), &status) != 0) return failedWithSystemError(kNoRealPath, real);
    Tree& state = tree();
    if (state.fileSystems.count(status.st_dev) != 0) return 0;
    const int descriptor = ::open(real.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (descriptor < 0) return failedWithSystemError(kNoRealPath, real);
    state.fileSystems[status.st_dev] = FileSystem{descriptor, real};
    return 0;
}

// Resolves the repository directory once and opens its file system's descriptor: 0, or -1
// after the messages.
int resolveRoot() {
    Tree& state = tree();
    if (!state.hasRoot || !state.root.empty()) return 0;
    if (!realPathOf(state.given, state.root)) {
        state.root.clear();
        return failedWithSystemError(kNoRealPath, state.given);
    }
    return noteFileSystem(state.root);
}

// The nearest directory of real (itself, or one above it) that exists.
std::string existingDirectory(const std::string& real) {
    std::string directory = real;
    struct stat status;
    while (::stat(directory.c_str(), &status) != 0 || !S_ISDIR(status.st_mode)) {
        std::string head, last;
        if (!splitLast(directory, head, last)) return "/";
        directory = head.empty() ? "." : head;
    }
    return directory;
}

// Whether folder is a plain entry of a folder accepted before: no link, on a file system
// noted already, or not there yet (the run makes it in the accepted folder). Such a folder
// needs no judging of its own, and is not kept, since a run meets one per history.
bool plainBelowAccepted(const std::string& folder) {
    std::string head, last;
    if (!splitLast(folder, head, last) || last == "." || last == "..") return false;
    const auto parent = tree().judged.find(head.empty() ? "." : head);
    if (parent == tree().judged.end() || !parent->second) return false;
    struct stat status;
    if (::lstat(folder.c_str(), &status) != 0) return errno == ENOENT;
    return !S_ISLNK(status.st_mode) && tree().fileSystems.count(status.st_dev) != 0;
}

int judge(const std::string& folder) {
    Tree& state = tree();
    if (resolveRoot() != 0) return -1;
    std::string real;
    bool resolved = false;
    const bool inside = leadsInside(folder, real, resolved);
    if (!resolved) return failedWithSystemError(kNoRealPath, folder);
    if (state.hasRoot && !inside) {
        std::string leadsTo;
        const std::string way = wayOut(folder, leadsTo);
        errors().add(ERROR, kLeadsOutside) << way.c_str() << state.given.c_str() << leadsTo.c_str();
        return -1;
    }
    return noteFileSystem(existingDirectory(real));
}

// The text a folder is kept under: "." for the empty text.
std::string folderText(const String& folder) { return folder.isEmpty() ? "." : folder.chars(); }

int judgeAndKeep(const std::string& folder) {
    const int result = judge(folder);
    Tree& state = tree();
    const auto kept = state.judged.insert_or_assign(folder, result == 0);
    if (result != 0 || !kept.second) return result;
    // Only the folders accepted last are kept: a run meets its histories one after another,
    // and one folder kept for each would grow with them. A folder forgotten is judged again.
    state.accepted.push_back(folder);
    if (state.accepted.size() > kAcceptedKept) {
        const auto oldest = state.judged.find(state.accepted.front());
        if (oldest != state.judged.end() && oldest->second) state.judged.erase(oldest);
        state.accepted.pop_front();
    }
    return result;
}

}  // namespace

void RepositoryTree::setRoot(const String& directory) {
    reset();
    tree().given = directory.chars();
    tree().hasRoot = true;
}

void RepositoryTree::reset() {
    Tree& state = tree();
    for (const auto& entry : state.fileSystems) ::close(entry.second.descriptor);
    state = Tree();
}

int RepositoryTree::checkFolder(const String& folder) {
    const std::string text = folderText(folder);
    const auto known = tree().judged.find(text);
    if (known != tree().judged.end()) return known->second ? 0 : -1;
    if (plainBelowAccepted(text)) return 0;
    return judgeAndKeep(text);
}

int RepositoryTree::checkFolderAgain(const String& folder) { return judgeAndKeep(folderText(folder)); }

int RepositoryTree::refuseLink(const PathName& path) {
    std::string target;
    if (!linkText(path.fullName(), target)) return 0;
    errors().add(ERROR, kSymbolicLink) << path << target.c_str();
    return -1;
}

int RepositoryTree::syncWritten() {
    Tree& state = tree();
    if (resolveRoot() != 0) return -1;
    int result = 0;
    for (const auto& entry : state.fileSystems) {
        if (::syncfs(entry.second.descriptor) == 0) continue;
        result = failedWithSystemError(kNotSynced, entry.second.folder);
    }
    return result;
}

int RepositoryTree::syncDirectory(const String& directory) {
    const int descriptor = ::open(directory.chars(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (descriptor < 0) return failedWithSystemError(kDirectoryNotSynced, directory.chars());
    const int synced = ::fsync(descriptor);
    const int error = errno;
    ::close(descriptor);
    if (synced == 0) return 0;
    errno = error;
    return failedWithSystemError(kDirectoryNotSynced, directory.chars());
}
