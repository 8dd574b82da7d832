// RepositoryTree: the repository directory a conversion works in, and the guard of what the run
// writes there: nothing outside that directory, nothing through a symbolic link, and all of it
// on disk before the first 6.1 file is deleted.
//
// The tree may be hostile or damaged: whoever can write it may have put a symbolic link where
// the conversion writes. So every writer of the conversion asks here first:
//   checkFolder, before it first writes into a folder (an object's directory, its history
//     directory, a compressed history). A folder whose real path (realpath) lies outside the
//     real path of the repository directory is refused with ERROR 195080: the folder on the
//     way that leads out (the first one, from the repository directory down, whose real path
//     lies outside), the repository directory, and where the folder leads. A folder that does
//     not exist yet is judged by the nearest one above it that does; a missing part holding
//     "." or ".." is refused as leading out. A folder whose real path cannot be had: the
//     system error, then ERROR 195085 (the folder). Each folder text is judged once while it
//     is kept: a refused folder for the whole run, an accepted one among the 256 accepted
//     last, so that what is kept does not grow with the histories (a folder forgotten is
//     judged again). An entry of a folder accepted and kept that is no link (or not there
//     yet) is accepted without more, and not kept, so that the many histories of a run cost
//     one lstat each.
//   refuseLink, before it creates or truncates a file under a name of the 6.1 tree. A
//     symbolic link there is refused, neither followed nor removed: ERROR 195081 (the link,
//     its target).
// Reading goes on through links as before: only writing is guarded.
//
// syncWritten puts on disk what the run wrote: one syncfs per file system that the repository
// directory or a checked folder lies on. Each file system's descriptor is opened when its first
// folder is judged, before the run writes there, since syncfs reports only the write-back errors
// that came after its descriptor was opened. A failure: the system error, then ERROR 195082 (a
// folder on that file system). syncDirectory puts on disk the entries of one directory (fsync):
// -1 after the system error and ERROR 195083 (the directory).
//
// Without a repository directory (setRoot not called: the library used outside a conversion)
// every folder is accepted, and the file systems of those judged are still synced.
//
// Process-wide, main thread only. The descriptors stay open until reset or the end of the process.
#pragma once

#include "base/PathName.h"
#include "base/String.h"

class RepositoryTree {
public:
    RepositoryTree() = delete;

    // The repository directory, resolved when the first folder is judged.
    static void setRoot(const String& directory);
    // Forgets the repository directory, the folders judged and the file systems, closing their
    // descriptors.
    static void reset();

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
};
