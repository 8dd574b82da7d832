// TreeDoor: the entries of a folder reached by descriptor, made, renamed and deleted relative
// to it. See base/TreeDoor.h.
#include "base/TreeDoor.h"

#include "base/ErrorStack.h"
#include "base/ExceptionHandler.h"
#include "base/PushSystemError.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <string>

namespace {

// The mode of a folder a door makes, as makeDirectory of base/FileOps.h makes one.
constexpr mode_t kTreeDoorFolderMode = 0755;
// How a made file is opened: new, never through a link, for writing.
constexpr int kTreeDoorMakeFlags = O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC;

// The reference lets setBeforeChange and the callers share one variable for the whole process;
// null means that no hook is called.
TreeDoor::Hook& treeDoorHook() {
    static TreeDoor::Hook hook = nullptr;
    return hook;
}

// Called right before each attempt to create, unlink or rename, so a hook sees the tree in the
// state the system call is about to meet.
void beforeTreeDoorChange(const TreeDoor& door) {
    if (treeDoorHook() != nullptr) treeDoorHook()(door);
}

TreeDoor::Hook& ownerGivenHook() {
    static TreeDoor::Hook hook = nullptr;
    return hook;
}

void beforeOwnerGiven(const TreeDoor& door) {
    if (ownerGivenHook() != nullptr) ownerGivenHook()(door);
}

// Whether a failed removal with error is no failure: FileOps' rule.
bool treeDoorFailureIgnored(int error, int ignoreMissing, int quiet) {
    return quiet != 0 || (ignoreMissing != 0 && error == ENOENT);
}

}  // namespace

TreeGuard::~TreeGuard() = default;

bool TreeGuard::givesOwner() const { return false; }

void TreeGuard::ownerNotGiven(const TreeDoor& /*door*/) const {}

// Closes the descriptor once, when the last TreeFolder sharing it goes; copying is forbidden
// because a second owner would close the same number again.
struct TreeFolder::Descriptor {
    explicit Descriptor(int descriptor) : value(descriptor) {}
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    ~Descriptor() { ::close(value); }
    int value;
};

TreeFolder::TreeFolder() : path_(currentDirString()) {}

TreeFolder TreeFolder::byPath(const String& path, const TreeGuard* guard) {
    TreeFolder folder;
    folder.path_ = dirOrDot(path);
    folder.guard_ = guard;
    return folder;
}

// Takes over the descriptor, so the caller must not close it and must have checked that it is
// valid. The path is kept for messages and full names.
TreeFolder TreeFolder::adopt(int descriptor, const String& path, const TreeGuard* guard) {
    TreeFolder folder;
    folder.descriptor_ = std::make_shared<Descriptor>(descriptor);
    folder.path_ = dirOrDot(path);
    folder.guard_ = guard;
    return folder;
}

// AT_FDCWD stands in when there is no descriptor, so the same *at calls serve both kinds of
// folder; atName() then supplies the full path.
int TreeFolder::descriptor() const { return descriptor_ != nullptr ? descriptor_->value : AT_FDCWD; }

TreeDoor TreeFolder::entry(const String& name) const { return TreeDoor(*this, name); }

int TreeFolder::openForReading() const {
    const int flags = O_RDONLY | O_DIRECTORY | O_CLOEXEC;
    // Opens "." anew because enter() holds folders with O_PATH, which cannot be read from. The
    // result is a separate descriptor that the caller closes, or -1.
    return reached() ? ::openat(descriptor(), ".", flags) : ::open(path_.chars(), flags);
}

TreeDoor::TreeDoor(const TreeFolder& folder, const String& name) : folder_(folder), name_(name) {
    // Stored as a member because atName() hands out a pointer into it.
    if (!folder_.reached()) atPath_ = path().fullName();
}

PathName TreeDoor::path() const { return PathName(folder_.path(), name_, String()); }

const char* TreeDoor::atName() const { return folder_.reached() ? name_.chars() : atPath_.chars(); }

// Tries an exclusive create, and only if the name is taken removes the entry and tries once more.
// O_EXCL holds both times, so an existing file is never opened or truncated. On failure errno
// keeps the reason.
TreeDoor::Made TreeDoor::make(mode_t mode, Replacing replacing, const String& replaces) const {
    Made made;
    made.folder = folder_.descriptor();
    beforeTreeDoorChange(*this);
    made.descriptor = ::openat(made.folder, atName(), kTreeDoorMakeFlags, mode);
    if (made.descriptor >= 0) {
        giveOwner(made.descriptor, replaces);
        return made;
    }
    made.failure = Made::kNotCreated;
    if (errno != EEXIST) return made;
    struct stat taken;
    if (status(taken) != 0) return made;
    // A guard is asked first and refuses a link whatever replacing says.
    if (S_ISLNK(taken.st_mode) && folder_.guard() != nullptr) {
        folder_.guard()->refuseLink(*this);
        made.failure = Made::kRefused;
        return made;
    }
    if (S_ISLNK(taken.st_mode) && replacing == Replacing::kFile) {
        // The status call in between may have changed errno, so the reason for the failure is put
        // back.
        errno = EEXIST;
        return made;
    }
    beforeTreeDoorChange(*this);
    // ENOENT means the entry went away by itself, which suits the second attempt. A folder is not
    // removed with flags 0 and ends as kNotRemoved.
    if (::unlinkat(made.folder, atName(), 0) != 0 && errno != ENOENT) {
        made.failure = Made::kNotRemoved;
        return made;
    }
    beforeTreeDoorChange(*this);
    made.descriptor = ::openat(made.folder, atName(), kTreeDoorMakeFlags, mode);
    if (made.descriptor < 0) return made;
    // Undoes the kNotCreated set before the retry.
    made.failure = Made::kNone;
    giveOwner(made.descriptor, replaces);
    return made;
}

bool TreeDoor::ownerSource(const String& replaces, struct stat& source) const {
    // The entry replaced, unless it is missing or a link (whose owner says nothing of the tree).
    if (!replaces.isEmpty()) {
        const TreeDoor replaced(folder_, replaces);
        if (replaced.status(source) == 0 && !S_ISLNK(source.st_mode)) return true;
    }
    // The empty name with AT_EMPTY_PATH asks for the folder behind the descriptor itself, so a
    // renamed path does not matter.
    if (folder_.reached()) return ::fstatat(folder_.descriptor(), "", &source, AT_EMPTY_PATH) == 0;
    return ::stat(folder_.path().chars(), &source) == 0;
}

// Works on the open descriptor, not the name, so it changes the file that was made even if the
// name now leads elsewhere. A failure is only told to the guard; the file stays.
void TreeDoor::giveOwner(int descriptor, const String& replaces) const {
    if (!folder_.givesOwner()) return;
    struct stat source;
    struct stat made;
    if (!ownerSource(replaces, source) || ::fstat(descriptor, &made) != 0) {
        folder_.guard()->ownerNotGiven(*this);
        return;
    }
    // Nothing to give when user and group already match, and the mode stays untouched.
    if (made.st_uid == source.st_uid && made.st_gid == source.st_gid) return;
    beforeOwnerGiven(*this);
    // The owner first: giving it clears a file's set-id bits, and the mode is then set anew.
    if (::fchown(descriptor, source.st_uid, source.st_gid) != 0 ||
        ::fchmod(descriptor, made.st_mode & kGivenModeMask) != 0) {
        folder_.guard()->ownerNotGiven(*this);
    }
}

// Describes a link itself instead of what it points to, which the S_ISLNK tests of the callers
// depend on.
int TreeDoor::status(struct stat& status) const {
    return ::fstatat(folder_.descriptor(), atName(), &status, AT_SYMLINK_NOFOLLOW);
}

String TreeDoor::linkText() const {
    std::string text(PATH_MAX, '\0');
    const ssize_t length = ::readlinkat(folder_.descriptor(), atName(), &text[0], text.size());
    // readlinkat writes no terminator, so its length decides the text; a failure gives an empty
    // one.
    text.resize(length < 0 ? 0 : static_cast<std::size_t>(length));
    return String(text.c_str());
}

int TreeDoor::enter(TreeFolder& folder) const {
    const String path = this->path().fullName();
    if (!folder_.reached()) {
        // By path, as the system resolves it: a link on the way is followed.
        struct stat status;
        if (::stat(atName(), &status) != 0) return -1;
        if (!S_ISDIR(status.st_mode)) {
            // stat succeeded, so errno is set by hand to give the caller a reason.
            errno = ENOTDIR;
            return -1;
        }
        folder = TreeFolder::byPath(path, folder_.guard());
        return 0;
    }
    // O_PATH needs no read permission on the folder and is enough for the *at calls. With
    // O_NOFOLLOW a link fails here, and folder is left unchanged.
    const int descriptor = ::openat(folder_.descriptor(), atName(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (descriptor < 0) return -1;
    folder = TreeFolder::adopt(descriptor, path, folder_.guard());
    return 0;
}

int TreeDoor::makeDirectory() const {
    beforeTreeDoorChange(*this);
    if (::mkdirat(folder_.descriptor(), atName(), kTreeDoorFolderMode) == 0) {
        if (folder_.givesOwner()) giveFolderOwner();
        return 0;
    }
    pushSystemError(errno);
    errors().add(ERROR, 11022) << path();
    return -1;
}

void TreeDoor::giveFolderOwner() const {
    beforeOwnerGiven(*this);
    // mkdirat returns no descriptor, so the new folder has to be opened by name, without following
    // a link.
    const int descriptor = ::openat(folder_.descriptor(), atName(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    struct stat made;
    // Only the folder this run made: one put in its place since is left as it is.
    if (descriptor < 0 || ::fstat(descriptor, &made) != 0) {
        folder_.guard()->ownerNotGiven(*this);
    } else if (made.st_uid == ::geteuid()) {
        giveOwner(descriptor, String());
    }
    if (descriptor >= 0) ::close(descriptor);
}

int TreeDoor::setFolderMode(mode_t mode) const {
    const int descriptor = ::openat(folder_.descriptor(), atName(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    const bool changed = descriptor >= 0 && ::fchmod(descriptor, mode) == 0;
    // Saved before close(), which may overwrite errno.
    const int error = errno;
    if (descriptor >= 0) ::close(descriptor);
    if (changed) return 0;
    pushSystemError(error);
    return -1;
}

// Answers 0 or the errno value, not -1, so that the callers can build their own messages.
int TreeDoor::unlinkEntry(int flags, int ignoreMissing, int quiet) const {
    // A read-only entry is refused, as removeFile without force refuses it.
    struct stat before;
    int error = 0;
    // If the status fails, the unlink is still tried and supplies the error. Links are exempt
    // because their mode bits do not protect them.
    if (status(before) == 0 && !S_ISLNK(before.st_mode) && (before.st_mode & S_IWUSR) == 0) {
        error = EACCES;
    } else {
        beforeTreeDoorChange(*this);
        if (::unlinkat(folder_.descriptor(), atName(), flags) == 0) return 0;
        error = errno;
    }
    // With quiet even a refused read-only entry answers 0, though it is still there.
    return treeDoorFailureIgnored(error, ignoreMissing, quiet) ? 0 : error;
}

int TreeDoor::removeFile(int ignoreMissing, int quiet) const {
    const int error = unlinkEntry(0, ignoreMissing, quiet);
    if (error == 0) return 0;
    pushSystemError(error);
    errors().add(ERROR, 11027) << path();
    return -1;
}

// Drops the entry without the read-only test of removeFile and reports nothing.
void TreeDoor::discard() const {
    beforeTreeDoorChange(*this);
    ::unlinkat(folder_.descriptor(), atName(), 0);
}

int TreeDoor::removeDirectory(int ignoreMissing, int quiet) const {
    // AT_REMOVEDIR removes only an empty folder.
    const int error = unlinkEntry(AT_REMOVEDIR, ignoreMissing, quiet);
    if (error == 0) return 0;
    pushSystemError(error);
    errors().add(ERROR, 11024) << path().fullName();
    return -1;
}

int TreeDoor::renameTo(const TreeDoor& to) const {
    beforeTreeDoorChange(*this);
    // Each name is resolved against its own folder, so the doors may lie in different ones. An
    // existing file at the target is replaced.
    if (::renameat(folder_.descriptor(), atName(), to.folder_.descriptor(), to.atName()) == 0) return 0;
    pushSystemError(errno);
    errors().add(ERROR, 11028) << path() << to.path();
    return -1;
}

void TreeDoor::setBeforeChange(Hook hook) { treeDoorHook() = hook; }

void TreeDoor::setBeforeOwnerGiven(Hook hook) { ownerGivenHook() = hook; }
