// WaitingFiles: new contents of 6.1 files that wait beside their originals until the whole
// repository is converted.
//
// A run that fails must leave the 6.1 tree as it was, so a file that the conversion rewrites
// in place (the working versions of "phases" custom files) is not changed while the tables
// are converted: its new contents go to a waiting file beside it, the original's path with
// the extension ".new", with the original's permission bits. Once every pass has succeeded,
// the driver puts the waiting files in place (placeAll), before it deletes the obsolete files.
//
// The waiting file is written only into a folder inside the repository directory, reached
// from it (convert/app/RepositoryTree.h), and made afresh, never through a symbolic link at its
// name nor through another name of a file left there (a killed run's waiting file, a hard link
// to a file elsewhere): a link is refused (ERROR 195080, 195081), a file removed first. It is
// put in place and deleted through its folder reached anew. Once placed, the directories of
// the placed files are synced, so that the renames are on disk before the driver deletes
// anything.
//
// A waiting file that cannot be put in place stays beside its original, with the system error,
// 11028 and ERROR 195050 (the waiting file, the original) on the error stack, and is no longer
// listed; the run ends with status 1 and a new run rewrites the original again. A directory
// that cannot be synced leaves the system error and ERROR 195083 (the directory), and the run
// ends with status 1 as well. Every other
// waiting file of a run that ends before placeAll is deleted when the list is destroyed, at
// process exit (a killed run leaves them; a new run writes them again over the same names).
//
// The process-wide list is made on first use. Main thread only.
#pragma once

#include "base/PathName.h"

#include <string>
#include <utility>
#include <vector>

class WaitingFiles {
public:
    // The extension of a waiting file, added to its original's name.
    static constexpr char kExtension[] = ".new";

    WaitingFiles() = default;
    WaitingFiles(const WaitingFiles&) = delete;
    WaitingFiles& operator=(const WaitingFiles&) = delete;
    // Deletes the waiting files that were not put in place.
    ~WaitingFiles();

    // Writes contents into the waiting file of original, replacing one that an earlier run left,
    // and lists it (once, however often original is given). 0, or -1 with the system error and
    // 11016, 11018, 11020 or 11021 (the waiting file), or with 195080 or 195081, nothing listed
    // and no waiting file left.
    int add(const PathName& original, const std::string& contents);
    // Renames every listed waiting file over its original, in the order they were added, then
    // syncs their directories: 0, or -1 after trying them all when any of them stays or a
    // directory cannot be synced (see above). The list is empty after it.
    int placeAll();
    // Deletes the listed waiting files quietly and empties the list.
    void discardAll();

    // The waiting file of original.
    static std::string waitingPath(const PathName& original);
    // The listed originals, in the order they were added.
    std::vector<std::string> originals() const;

private:
    // Original path, waiting path.
    std::vector<std::pair<std::string, std::string>> files_;
};

// The process-wide list.
WaitingFiles& waitingFiles();
