// TreeDoor: an entry of a folder reached by the folder's descriptor, the way a writer of a
// guarded tree (the repository tree of a conversion, convert/app/RepositoryTree.h) creates,
// renames and deletes what lies there. Every change is made relative to the folder's
// descriptor (mkdirat, openat, renameat, unlinkat), so that no folder on the way swapped for
// a symbolic link, at whatever moment, makes a write land elsewhere: the folder written in is
// the one that was reached.
//
// A TreeFolder is a folder reached: its descriptor (opened O_PATH, shared by the folder's
// doors and closed with the last of them), the folder's path as the caller names it (for the
// messages only), and the guard of its tree. A folder taken by its path (byPath) has no
// descriptor: its doors work on the entries' paths as the system resolves them, as a writer
// outside a guarded tree always did. The writers below the conversion take their folders from
// their callers; one that is given none makes one by path, and so works as it did.
//
// A file is made exclusively (make): openat with O_CREAT|O_EXCL|O_NOFOLLOW, so that nothing
// is ever written through a symbolic link or through another name of an existing file (a hard
// link). When the name is taken, the entry is looked at without following it (fstatat with
// AT_SYMLINK_NOFOLLOW): in a guarded folder a symbolic link is refused by the guard (its
// message pushed) and stays; anything else but a folder, or a link outside a guarded tree, is
// a leftover that unlinkat removes (that name only: another name of the same file keeps its
// bytes), and the file is then made afresh. A file that may replace no link (kFile) fails on
// a link at its name outside a guarded tree too, with EEXIST, and leaves it.
//
// The owner kept: when the guard says so (givesOwner: a conversion run by an account that is
// not the tree's owner), each file made and each folder made gets, before anything renames it
// into place, the owner and group of the entry it replaces (a file made under another name to
// be renamed over it, named by the caller), or else of the folder it is made in: fchown on
// the new file's descriptor, or on a descriptor of the new folder opened relative to its
// folder without following a link; then its mode again, masked by kGivenModeMask (an owner
// given never brings a set-id, sticky or world-writable bit). When the system refuses (an
// account that is not root), the guard is told (ownerNotGiven) and the entry stays the run's.
//
// The other operations mirror those of base/FileOps.h and push their messages: the system
// error, then 11022 (makeDirectory), 11024 (removeDirectory), 11027 (removeFile) or 11028
// (renameTo), with the paths. removeFile refuses a read-only file (owner write bit clear) as
// removeFile without force does. Without the guard's refusal, make and the folder openings
// push nothing: the caller names its own failure (the errno is kept).
//
// Main thread only: the test hooks below are process-wide.
#pragma once

#include "base/PathName.h"
#include "base/String.h"

#include <sys/stat.h>
#include <sys/types.h>

#include <memory>

class TreeDoor;

// The policy of a guarded tree that its doors apply.
class TreeGuard {
public:
    virtual ~TreeGuard();
    // A symbolic link is at door's name where a file was to be made: pushes the refusal.
    virtual void refuseLink(const TreeDoor& door) const = 0;
    // Whether the entries made are to get the owner of what they replace or of their folder.
    virtual bool givesOwner() const;
    // The owner could not be given to door's new entry (errno as the system left it).
    virtual void ownerNotGiven(const TreeDoor& door) const;
};

class TreeFolder {
public:
    // The current directory, by its path.
    TreeFolder();
    // The folder at path, by its path; guard, when given, refuses the links at made files' names.
    static TreeFolder byPath(const String& path, const TreeGuard* guard = nullptr);
    // The folder open as descriptor, which the folder owns from now on; path names it in
    // messages.
    static TreeFolder adopt(int descriptor, const String& path, const TreeGuard* guard);

    // Whether the folder is held by a descriptor.
    bool reached() const { return descriptor_ != nullptr; }
    // The descriptor to work relative to: the folder's, or AT_FDCWD by path.
    int descriptor() const;
    const String& path() const { return path_; }
    const TreeGuard* guard() const { return guard_; }
    // Whether the entries made here get an owner given (the guard's givesOwner).
    bool givesOwner() const { return guard_ != nullptr && guard_->givesOwner(); }
    // The door of the entry name (no separator in it).
    TreeDoor entry(const String& name) const;
    // A new descriptor of the folder open for reading (for fsync and syncfs), or -1 with errno.
    int openForReading() const;

private:
    struct Descriptor;
    std::shared_ptr<Descriptor> descriptor_;
    String path_;
    const TreeGuard* guard_ = nullptr;
};

class TreeDoor {
public:
    // What a file made may replace at its name: anything but a folder, or no link.
    enum class Replacing { kLeftover, kFile };
    // The outcome of make. The folder's descriptor lives as long as the door.
    struct Made {
        enum Failure { kNone, kRefused, kNotRemoved, kNotCreated };
        int descriptor = -1;  // the new file, open for writing: the caller closes it
        int folder = -1;      // the folder it was made in (AT_FDCWD by path)
        Failure failure = kNone;  // kRefused: the guard's message pushed; else errno is kept
    };

    // The permission bits kept on an entry given an owner.
    static constexpr mode_t kGivenModeMask = 07777 & ~(S_ISUID | S_ISGID | S_ISVTX | S_IWOTH);

    TreeDoor(const TreeFolder& folder, const String& name);

    const TreeFolder& folder() const { return folder_; }
    const String& name() const { return name_; }
    // The entry's path, for messages.
    PathName path() const;
    // The name to give the calls relative to folder().descriptor(): the name, or by path the
    // whole path.
    const char* atName() const;

    // Makes a new file with mode (the umask applies), open for writing (see above); replaces
    // names the entry of the folder that the file is to be renamed over, whose owner it gets
    // when an owner is given (empty: the file stays at its name, and gets the folder's).
    Made make(mode_t mode, Replacing replacing = Replacing::kLeftover, const String& replaces = String()) const;
    // The entry's status, not following a link: 0, or -1 with errno.
    int status(struct stat& status) const;
    // The text of the symbolic link at the entry; empty when there is none.
    String linkText() const;
    // The entry opened as a folder, never through a link at its name: 0, or -1 with errno
    // (ENOTDIR for a link or a file, as openat with O_DIRECTORY|O_NOFOLLOW answers).
    int enter(TreeFolder& folder) const;
    // Makes the entry a folder of mode 0755 (the umask applies), given the owner of the folder
    // it is made in when an owner is given.
    int makeDirectory() const;
    // Gives the folder at the entry mode, through a descriptor opened without following a link:
    // 0, or -1 after the system error.
    int setFolderMode(mode_t mode) const;
    int removeFile(int ignoreMissing = 0, int quiet = 0) const;
    // Removes a file the caller made and could not finish, whatever its mode; nothing pushed.
    void discard() const;
    int removeDirectory(int ignoreMissing = 0, int quiet = 0) const;
    int renameTo(const TreeDoor& to) const;

    // For tests: called with the door just before each change through a door (the mkdirat,
    // the openat that makes a file, the renameat, the unlinkat), after its folder was reached;
    // null for none.
    using Hook = void (*)(const TreeDoor& door);
    static void setBeforeChange(Hook hook);
    // For tests: called with the door when an owner is to be given to its new entry, just before
    // the new folder is opened to give it and just before the fchown; null for none.
    static void setBeforeOwnerGiven(Hook hook);

private:
    // Gives the new entry open as descriptor the owner of replaces (or of the folder), as above.
    void giveOwner(int descriptor, const String& replaces) const;
    // The status of the entry whose owner a new entry gets: true, or false with errno.
    bool ownerSource(const String& replaces, struct stat& source) const;
    // The same for the folder just made at the entry.
    void giveFolderOwner() const;
    // Removes the entry (unlinkat with flags), refusing a read-only one as removeFile does: 0
    // when it went or the options ignore the failure, else the error (errno's value).
    int unlinkEntry(int flags, int ignoreMissing, int quiet) const;

    TreeFolder folder_;
    String name_;
    // By path: the whole path, made once.
    String atPath_;
};
