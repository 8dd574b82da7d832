// RepositoryTree: the repository directory a conversion works in, and the guard of what the run
// writes there: nothing outside that directory, nothing through a symbolic link or another
// name of a file, and all of it on disk before the first 6.1 file is deleted.
//
// The tree may be hostile or damaged, and others may change it while the run works: whoever
// can write it may put a symbolic link where the conversion writes, or swap a folder for one
// at any moment. So the run opens the repository directory once, at its start (openRoot: its
// real path, then a descriptor on it), and reaches every folder it writes in from that
// descriptor (reach), handing it out as a folder of base/TreeDoor.h, through whose doors the
// writers make, rename and delete its entries relative to the folder reached. The real path
// serves the descriptor only: every path the run prints or stores keeps the text it was given.
//
// A folder is reached beneath the repository directory's descriptor, from the folder's text
// relative to the repository directory (the text the run was given, or the real path): in one
// openat2 call that resolves beneath the descriptor (RESOLVE_BENEATH) where the kernel offers
// it, else, and for whatever that call refuses (a link given with an absolute target, a link
// or a ".." that climbs out, a missing folder), by a walk, folder by folder: openat with
// O_DIRECTORY|O_NOFOLLOW relative to the folder reached, a symbolic link on the way read with
// readlinkat and followed when it stays beneath the repository directory (relative or
// absolute, as before), a ".." taken back up the folders walked. A folder whose way leads
// outside (a link to elsewhere, a link that leads nowhere, a ".." above the repository
// directory, a missing part holding ".." or reached through a link) is refused with ERROR
// 195080: the folder on the way that leads out (the first one, from the repository directory
// down, whose real path lies outside), the repository directory, and where the folder leads.
// A folder that cannot be reached for another reason (a loop of links, a folder that cannot
// be searched): the system error, then ERROR 195085 (the folder).
//
//   reach, before a writer makes, renames or deletes an entry of a folder: the folder, or
//     kMissing (errno set, nothing pushed) when it or one above it does not exist (or is no
//     folder), or kRefused after the messages above.
//   checkFolder, for a step that refuses a folder before it writes anything there: 0, or -1
//     after the messages. A folder that does not exist yet is accepted when its missing part
//     is plain names. Each folder text is judged once while it is kept: a refused folder for
//     the whole run, an accepted one among the 256 accepted last, so that what is kept does not
//     grow with the histories (a folder forgotten is judged again). A verdict is no door: the
//     writes go through reach, whatever was judged before.
//   refuseLink, for a name where the run would have written a file: a symbolic link there is
//     refused, neither followed nor removed: ERROR 195081 (the link, its target).
// The doors handed out refuse a symbolic link at the name of a file they make with ERROR
// 195081 too (base/TreeDoor.h), and replace any other file there by a new one.
//
// The tree's owner kept: when the repository directory's owner (read when it is opened) is
// not the run's account, the doors give each file and folder they make the owner and group of
// the file it replaces, or else of its folder (base/TreeDoor.h). When the system refuses (an
// account that is not root), WARNING 195147 (the repository directory, the run's account, the
// tree's owner) is printed once a run, kept off the stack that judges the steps, and no owner
// is tried again: the run goes on, and what it makes stays its account's.
//
// syncWritten puts on disk what the run wrote: one syncfs per file system that the repository
// directory or a folder reached lies on. Each file system's descriptor is opened when its first
// folder is reached, before the run writes there, since syncfs reports only the write-back errors
// that came after its descriptor was opened. A failure: the system error, then ERROR 195082 (a
// folder on that file system). syncDirectory puts on disk the entries of one directory (fsync):
// -1 after the system error and ERROR 195083 (the directory), or after the messages of reach.
//
// Without a repository directory (setRoot not called: the library used outside a conversion)
// every folder is accepted and reached by its path as the system resolves it; the doors still
// refuse links at the names of files they make, and the file systems reached are still synced.
//
// Process-wide, main thread only. The descriptors stay open until reset or the end of the process.
#pragma once

#include "base/PathName.h"
#include "base/String.h"

#include <sys/types.h>

#include <string>
#include "base/TreeDoor.h"

class RepositoryTree {
public:
    RepositoryTree() = delete;

    // What reach found.
    enum class Reach { kReached, kMissing, kRefused };

    // The repository directory, opened by openRoot or when the first folder is reached.
    static void setRoot(const String& directory);
    // Opens the repository directory now: 0, or -1 after the system error and ERROR 195085 (a
    // later call tries again).
    static int openRoot();
    // Forgets the repository directory, the folders judged and the file systems, closing their
    // descriptors.
    static void reset();

    // See above.
    static Reach reach(const String& folder, TreeFolder& reached);
    // 0, or -1 after the messages (see above).
    static int checkFolder(const String& folder);
    // The same, judged anew whatever was judged before: for a step that comes long after the
    // writes, as the deletions at the end of a run.
    static int checkFolderAgain(const String& folder);
    // 0 when no symbolic link is at path (nothing, or another kind of entry); else -1 after
    // ERROR 195081.
    static int refuseLink(const PathName& path);
    // 0, or -1 after the messages of every file system that failed (see above).
    static int syncWritten();
    static int syncDirectory(const String& directory);

    // An account as the messages name it: its login name, else "uid <id>".
    static std::string accountName(uid_t id);

    // For tests: the tree then acts as on a kernel without openat2, every folder reached by the
    // tree's own walk, until reset.
    static void setBeneathCallMissingForTests();
    // For tests: each file system is put on disk by sync (as syncfs: 0, or -1 with errno) instead
    // of syncfs, until reset.
    using FileSystemSync = int (*)(int descriptor);
    static void setFileSystemSyncForTests(FileSystemSync sync);
};
