// The repository directory and the guard of what a conversion writes. See
// convert/app/RepositoryTree.h.
#include "convert/app/RepositoryTree.h"

#include "base/ErrorStack.h"
#include "base/ExceptionHandler.h"
#include "base/Message.h"
#include "message/Messages195.h"

#include <fcntl.h>
#include <linux/openat2.h>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/syscall.h>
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
// The symbolic links one walk follows before it gives up, as the kernel's own resolution does
// (ELOOP).
constexpr int kMostLinksFollowed = 40;
// How a folder on the way is opened: a handle for the calls relative to it (it needs no read
// permission, as a path through it needs none), never through a link at its name.
constexpr int kStepFlags = O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;

// A file system written to: a descriptor opened on it before the run wrote there, and the
// folder it was opened on, for the messages.
struct FileSystem {
    int descriptor;
    std::string folder;
};

struct Tree {
    std::string given;                       // the repository directory as given
    std::string root;                        // its real path, once opened
    std::string rootParent;                  // the real path of the folder above it
    std::vector<std::string> givenParts;     // the given text made absolute, as components
    std::vector<std::string> rootParts;      // the real path's components
    std::string currentDirectory;            // for the relative texts, read once
    int rootDescriptor = -1;
    bool hasRoot = false;
    bool beneathCallMissing = false;         // the kernel has no openat2
    std::map<std::string, bool> judged;      // folder text -> accepted
    std::deque<std::string> accepted;        // the folders accepted in judged, oldest first
    std::map<dev_t, FileSystem> fileSystems; // by device
    uid_t owner = 0;                         // the repository directory's owner, once opened
    bool givesOwner = false;                 // the run's account is not that owner
    bool ownerRefused = false;               // the system refused an owner: said once, not tried again
    RepositoryTree::FileSystemSync sync = &::syncfs;  // how a file system is put on disk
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

// The doors' policy: a symbolic link at the name of a file a door makes is refused; what the
// run makes gets the tree's owners while the system lets the run give them.
class RunGuard : public TreeGuard {
public:
    void refuseLink(const TreeDoor& door) const override {
        errors().add(ERROR, kSymbolicLink) << door.path() << door.linkText();
    }
    bool givesOwner() const override { return tree().givesOwner && !tree().ownerRefused; }
    // One warning a run, printed when it comes and kept off the run's stack, which judges the
    // steps: the run goes on, and the entries stay the run's account's.
    void ownerNotGiven(const TreeDoor& /*door*/) const override {
        Tree& state = tree();
        if (state.ownerRefused) return;
        state.ownerRefused = true;
        ExceptionHandler warning;
        warning.add(WARNING, kMessageOwnerNotGiven)
            << state.given.c_str() << RepositoryTree::accountName(::geteuid()).c_str() << RepositoryTree::accountName(state.owner).c_str();
        warning.print();
    }
};

const RunGuard& runGuard() {
    static const RunGuard guard;
    return guard;
}

// ---- texts -----------------------------------------------------------------------------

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

// The components of path as it reads: no empty ones, no "." (a ".." stays).
std::vector<std::string> componentsOf(const std::string& path) {
    std::vector<std::string> parts;
    std::size_t start = 0;
    while (start <= path.size()) {
        std::size_t end = path.find('/', start);
        if (end == std::string::npos) end = path.size();
        const std::string part = path.substr(start, end - start);
        if (!part.empty() && part != ".") parts.push_back(part);
        start = end + 1;
    }
    return parts;
}

bool startsWith(const std::vector<std::string>& parts, const std::vector<std::string>& prefix) {
    if (parts.size() < prefix.size()) return false;
    for (std::size_t i = 0; i < prefix.size(); ++i) {
        if (parts[i] != prefix[i]) return false;
    }
    return true;
}

// The first count parts joined by '/', "." for none.
std::string joinedParts(const std::vector<std::string>& parts, std::size_t count) {
    std::string text;
    for (std::size_t i = 0; i < count; ++i) text += (i == 0 ? "" : "/") + parts[i];
    return text.empty() ? "." : text;
}

std::string absoluteText(const std::string& path) {
    return !path.empty() && path[0] == '/' ? path : tree().currentDirectory + "/" + path;
}

// How far folder resolves by its path.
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

// Where folder leads by its path: the real path of the longest part of it that exists, and the
// missing components after it. A missing part that is a symbolic link (whose target does not
// exist) is no missing folder: the run would write where the link leads.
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

// ---- the messages of a folder that leads out, from the folder's path ---------------------

// Whether folder lies inside the root by its path; where it leads in real. resolved false when
// it cannot be resolved.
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

void refuseOutside(const std::string& folder) {
    std::string leadsTo;
    const std::string way = wayOut(folder, leadsTo);
    errors().add(ERROR, kLeadsOutside) << way.c_str() << tree().given.c_str() << leadsTo.c_str();
}

// ---- reaching a folder beneath the root's descriptor -------------------------------------

// The components that lead from the root to path (a text given, or an absolute link's
// target): the part after the root's text as given or its real path; for a text that reaches
// the tree another way (through a link outside it), after the real path of its existing part.
// false when path lies elsewhere.
bool stepsBeneathRoot(const std::string& path, std::vector<std::string>& steps) {
    const Tree& state = tree();
    const std::vector<std::string> parts = componentsOf(absoluteText(path));
    for (const std::vector<std::string>* root : {&state.givenParts, &state.rootParts}) {
        if (!startsWith(parts, *root)) continue;
        steps.assign(parts.begin() + static_cast<long>(root->size()), parts.end());
        return true;
    }
    std::string real;
    std::vector<std::string> missing;
    if (resolveExisting(path, real, missing) != Resolution::kResolved) return false;
    const std::vector<std::string> realParts = componentsOf(real);
    if (!startsWith(realParts, state.rootParts)) return false;
    steps.assign(realParts.begin() + static_cast<long>(state.rootParts.size()), realParts.end());
    steps.insert(steps.end(), missing.begin(), missing.end());
    return true;
}

// The folder at relative, resolved by the kernel beneath the root's descriptor, links followed
// while they stay beneath it: the descriptor, or -1 with errno (EXDEV for a way out or an
// absolute link, ENOSYS without the call).
int openBeneath(const std::string& relative) {
    Tree& state = tree();
    if (state.beneathCallMissing) {
        errno = ENOSYS;
        return -1;
    }
    struct open_how how {};
    how.flags = O_PATH | O_DIRECTORY | O_CLOEXEC;
    how.resolve = RESOLVE_BENEATH | RESOLVE_NO_MAGICLINKS;
    const long descriptor = ::syscall(SYS_openat2, state.rootDescriptor, relative.c_str(), &how, sizeof how);
    if (descriptor < 0 && errno == ENOSYS) state.beneathCallMissing = true;
    return static_cast<int>(descriptor);
}

// Whether a folder openBeneath found missing misses only its last part, a plain name that is
// not even a link: then it needs no walk to be judged.
bool missingLastOnly(const std::vector<std::string>& steps) {
    if (steps.empty() || steps.back() == "..") return false;
    const int parent = openBeneath(joinedParts(steps, steps.size() - 1));
    if (parent < 0) return false;
    const int entry = ::openat(parent, steps.back().c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC);
    const int error = errno;
    ::close(parent);
    if (entry >= 0) {
        ::close(entry);
        return false;
    }
    return error == ENOENT;
}

// How a folder was reached.
enum class Walked { kReached, kMissing, kOutside, kFailed };

struct Walk {
    Walked how = Walked::kFailed;
    int descriptor = -1;  // kReached: the folder's, the caller's to close
    int error = 0;        // kMissing, kFailed: the errno
};

// One component to walk, and whether it came from a link's text.
struct WalkStep {
    std::string name;
    bool fromLink;
};

// The folders walked from the root down: their descriptors, the root's first (not owned).
class WalkedFolders {
public:
    WalkedFolders() : descriptors_{tree().rootDescriptor} {}
    WalkedFolders(const WalkedFolders&) = delete;
    WalkedFolders& operator=(const WalkedFolders&) = delete;
    ~WalkedFolders() {
        while (leave()) {
        }
    }
    int current() const { return descriptors_.back(); }
    void enter(int descriptor) { descriptors_.push_back(descriptor); }
    // Back to the folder above: false at the root.
    bool leave() {
        if (descriptors_.size() == 1) return false;
        ::close(descriptors_.back());
        descriptors_.pop_back();
        return true;
    }
    // The descriptor of the folder reached, the caller's from now on.
    int take() {
        if (descriptors_.size() == 1) return ::openat(current(), ".", O_PATH | O_DIRECTORY | O_CLOEXEC);
        const int descriptor = descriptors_.back();
        descriptors_.pop_back();
        return descriptor;
    }

private:
    std::vector<int> descriptors_;
};

// The text of the link name in folder, or false when it is none.
bool linkTextAt(int folder, const std::string& name, std::string& text) {
    text.assign(PATH_MAX, '\0');
    const ssize_t length = ::readlinkat(folder, name.c_str(), &text[0], text.size());
    if (length < 0) return false;
    text.resize(static_cast<std::size_t>(length));
    return true;
}

// Where a walk ends that met a missing folder at the first of todo: outside when the missing
// part climbs up or was named by a link (a link that leads nowhere), else missing.
Walk missingAt(const std::deque<WalkStep>& todo) {
    for (const WalkStep& step : todo) {
        if (step.fromLink || step.name == "..") return Walk{Walked::kOutside};
    }
    return Walk{Walked::kMissing, -1, ENOENT};
}

// A ".." above the root: the steps after it read from the root's parent again, when they lead
// back beneath the root. false when they lead elsewhere. The steps named after the last one a
// link named are still the folder's own.
bool climbBackBeneath(std::deque<WalkStep>& todo) {
    std::string rest;
    std::size_t own = 0;
    for (const WalkStep& step : todo) {
        rest += "/" + step.name;
        own = step.fromLink ? 0 : own + 1;
    }
    const bool fromLink = own < todo.size();
    std::vector<std::string> steps;
    if (!stepsBeneathRoot(tree().rootParent + rest, steps)) return false;
    todo.clear();
    for (std::size_t i = 0; i < steps.size(); ++i) todo.push_back(WalkStep{steps[i], fromLink && i + own < steps.size()});
    return true;
}

// Walks steps from the root, folder by folder, following the links that stay beneath it.
Walk walkBeneathRoot(const std::vector<std::string>& steps) {
    WalkedFolders folders;
    std::deque<WalkStep> todo;
    for (const std::string& step : steps) todo.push_back(WalkStep{step, false});
    int links = 0;
    while (!todo.empty()) {
        const WalkStep step = todo.front();
        if (step.name == ".") {
            todo.pop_front();
            continue;
        }
        if (step.name == "..") {
            todo.pop_front();
            if (folders.leave()) continue;
            if (!climbBackBeneath(todo)) return Walk{Walked::kOutside};
            continue;
        }
        const int descriptor = ::openat(folders.current(), step.name.c_str(), kStepFlags);
        if (descriptor >= 0) {
            folders.enter(descriptor);
            todo.pop_front();
            continue;
        }
        const int error = errno;
        if (error == ENOENT) return missingAt(todo);
        if (error != ENOTDIR && error != ELOOP) return Walk{Walked::kFailed, -1, error};
        std::string target;
        // Not a link: a file where a folder was to be.
        if (!linkTextAt(folders.current(), step.name, target)) return Walk{Walked::kMissing, -1, ENOTDIR};
        if (++links > kMostLinksFollowed) return Walk{Walked::kFailed, -1, ELOOP};
        todo.pop_front();
        std::vector<std::string> expanded;
        if (!target.empty() && target[0] == '/') {
            if (!stepsBeneathRoot(target, expanded)) return Walk{Walked::kOutside};
            while (folders.leave()) {
            }
        } else {
            expanded = componentsOf(target);
        }
        for (auto at = expanded.rbegin(); at != expanded.rend(); ++at) todo.push_front(WalkStep{*at, true});
    }
    const int descriptor = folders.take();
    if (descriptor < 0) return Walk{Walked::kFailed, -1, errno};
    return Walk{Walked::kReached, descriptor};
}

// Reaches folder beneath the root's descriptor (opened).
Walk reachBeneath(const std::string& folder) {
    std::vector<std::string> steps;
    if (!stepsBeneathRoot(folder, steps)) return Walk{Walked::kOutside};
    const int descriptor = openBeneath(joinedParts(steps, steps.size()));
    if (descriptor >= 0) return Walk{Walked::kReached, descriptor};
    if (errno == ENOENT && missingLastOnly(steps)) return Walk{Walked::kMissing, -1, ENOENT};
    return walkBeneathRoot(steps);
}

// Opens a descriptor on the file system of the folder open as descriptor, once per file
// system: 0, or -1 after the messages (folder names it).
int noteFileSystem(int descriptor, const std::string& folder) {
    struct stat status;
    if (::fstat(descriptor, &status) != 0) return failedWithSystemError(kNoRealPath, folder);
    Tree& state = tree();
    if (state.fileSystems.count(status.st_dev) != 0) return 0;
    const int reading = ::openat(descriptor, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (reading < 0) return failedWithSystemError(kNoRealPath, folder);
    state.fileSystems[status.st_dev] = FileSystem{reading, folder};
    return 0;
}

// The text a folder is kept under: "." for the empty text.
std::string folderText(const String& folder) { return folder.isEmpty() ? "." : folder.chars(); }

// Without a root: the folder by its path, as the system resolves it.
RepositoryTree::Reach reachByPath(const String& folder, TreeFolder& reached) {
    const std::string text = folderText(folder);
    const int descriptor = ::open(text.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    if (descriptor < 0 && (errno == ENOENT || errno == ENOTDIR)) return RepositoryTree::Reach::kMissing;
    if (descriptor < 0) {
        failedWithSystemError(kNoRealPath, text);
        return RepositoryTree::Reach::kRefused;
    }
    const int noted = noteFileSystem(descriptor, text);
    ::close(descriptor);
    if (noted != 0) return RepositoryTree::Reach::kRefused;
    reached = TreeFolder::byPath(folder, &runGuard());
    return RepositoryTree::Reach::kReached;
}

// Judges folder for checkFolder: 0, or -1 after the messages.
int judge(const std::string& folder) {
    Tree& state = tree();
    if (!state.hasRoot) return 0;
    if (RepositoryTree::openRoot() != 0) return -1;
    const Walk walk = reachBeneath(folder);
    switch (walk.how) {
        case Walked::kReached: {
            const int noted = noteFileSystem(walk.descriptor, folder);
            ::close(walk.descriptor);
            return noted;
        }
        case Walked::kMissing:
            return 0;
        case Walked::kOutside:
            refuseOutside(folder);
            return -1;
        case Walked::kFailed:
            break;
    }
    errno = walk.error;
    return failedWithSystemError(kNoRealPath, folder);
}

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

int RepositoryTree::openRoot() {
    Tree& state = tree();
    if (!state.hasRoot || state.rootDescriptor >= 0) return 0;
    std::string real;
    if (!realPathOf(state.given, real)) return failedWithSystemError(kNoRealPath, state.given);
    const int descriptor = ::open(real.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    if (descriptor < 0) return failedWithSystemError(kNoRealPath, state.given);
    if (noteFileSystem(descriptor, state.given) != 0) {
        ::close(descriptor);
        return -1;
    }
    char current[PATH_MAX];
    state.currentDirectory = ::getcwd(current, sizeof current) != nullptr ? current : real;
    struct stat rootStatus;
    if (::fstat(descriptor, &rootStatus) == 0) {
        state.owner = rootStatus.st_uid;
        state.givesOwner = rootStatus.st_uid != ::geteuid();
    }
    state.rootDescriptor = descriptor;
    state.root = real;
    state.rootParts = componentsOf(real);
    state.givenParts = componentsOf(absoluteText(state.given));
    std::string last;
    if (!splitLast(real, state.rootParent, last)) state.rootParent = "/";
    return 0;
}

void RepositoryTree::reset() {
    Tree& state = tree();
    for (const auto& entry : state.fileSystems) ::close(entry.second.descriptor);
    if (state.rootDescriptor >= 0) ::close(state.rootDescriptor);
    state = Tree();
}

RepositoryTree::Reach RepositoryTree::reach(const String& folder, TreeFolder& reached) {
    if (!tree().hasRoot) return reachByPath(folder, reached);
    if (openRoot() != 0) return Reach::kRefused;
    const std::string text = folderText(folder);
    const Walk walk = reachBeneath(text);
    switch (walk.how) {
        case Walked::kReached:
            if (noteFileSystem(walk.descriptor, text) != 0) {
                ::close(walk.descriptor);
                return Reach::kRefused;
            }
            reached = TreeFolder::adopt(walk.descriptor, folder, &runGuard());
            return Reach::kReached;
        case Walked::kMissing:
            errno = walk.error;
            return Reach::kMissing;
        case Walked::kOutside:
            refuseOutside(text);
            return Reach::kRefused;
        case Walked::kFailed:
            break;
    }
    errno = walk.error;
    failedWithSystemError(kNoRealPath, text);
    return Reach::kRefused;
}

int RepositoryTree::checkFolder(const String& folder) {
    const std::string text = folderText(folder);
    const auto known = tree().judged.find(text);
    if (known != tree().judged.end()) return known->second ? 0 : -1;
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
    if (openRoot() != 0) return -1;
    int result = 0;
    for (const auto& entry : state.fileSystems) {
        if (state.sync(entry.second.descriptor) == 0) continue;
        result = failedWithSystemError(kNotSynced, entry.second.folder);
    }
    return result;
}

int RepositoryTree::syncDirectory(const String& directory) {
    TreeFolder folder;
    const Reach reached = reach(directory, folder);
    if (reached == Reach::kRefused) return -1;
    if (reached == Reach::kMissing) return failedWithSystemError(kDirectoryNotSynced, directory.chars());
    const int descriptor = folder.openForReading();
    if (descriptor < 0) return failedWithSystemError(kDirectoryNotSynced, directory.chars());
    const int synced = ::fsync(descriptor);
    const int error = errno;
    ::close(descriptor);
    if (synced == 0) return 0;
    errno = error;
    return failedWithSystemError(kDirectoryNotSynced, directory.chars());
}

std::string RepositoryTree::accountName(uid_t id) {
    const passwd* entry = ::getpwuid(id);
    if (entry != nullptr && entry->pw_name != nullptr) return entry->pw_name;
    return "uid " + std::to_string(id);
}

void RepositoryTree::setBeneathCallMissingForTests() { tree().beneathCallMissing = true; }

void RepositoryTree::setFileSystemSyncForTests(FileSystemSync sync) { tree().sync = sync; }
