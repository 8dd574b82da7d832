// StoreBatch: the stored versions that the file converter gathers while a table is converted,
// stored one history at a time with one save of the history's map.
//
// The readers of file versions and custom-file versions meet the versions of one history one
// row after another. Each converted version's bytes wait here, in memory, until a version of
// another history comes (prepare), the table ends (convert/TableEnd.h), or the bytes gathered
// pass kBatchBytes; then the versions gathered are stored together (OldFSDir::storeTexts),
// byte for byte as one store per version would leave the history. After a successful store,
// the files left at the versions' working names by an earlier run are deleted (a failure only
// writes "WARNING: could not delete file <path>" on standard error) and the 6.1 edit histories
// the versions came from are queued on the obsolete-file list (convert/app/OldFiles.h), while
// the edit-history reader still holds the history's files (convert/ModuleReader.h), which the
// store then releases. A store that fails deletes those leftovers quietly, queues nothing and
// gives -1 with the store's messages; so does a table that ends on a failure. Main thread only.
#pragma once

#include "base/PathName.h"
#include "base/String.h"
#include "convert/app/OldFSDir.h"

#include <cstddef>
#include <string>
#include <vector>

class StoreBatch {
public:
    StoreBatch() = delete;

    // The bytes a batch gathers before it is stored, so that the versions of a long history
    // of large files do not all wait in memory: beyond them, the history's versions are
    // stored in more than one batch (the same bytes on disk, a save of its map for each).
    static constexpr std::size_t kBatchBytes = 8u << 20;

    // Before a version of the history name in directory's history directory is read: the
    // versions of another history gathered before are stored. 0, or -1 when that store failed.
    static int prepare(const OldFSDir& directory, const String& name);
    // Gathers text as version of the history name; shown is the file the text stands for in
    // messages, leftovers the files at the version's working names to delete once it is
    // stored, fromEditHistory whether the version was read from a 6.1 edit history. A version
    // met again is gathered once. 0, or -1 when a store that this gathering made failed.
    static int add(const OldFSDir& directory, const String& name, const String& version, std::string text,
                   const PathName& shown, const std::vector<PathName>& leftovers, bool fromEditHistory);
    // Whether the versions gathered are of the history name in directory's history directory.
    static bool gathers(const OldFSDir& directory, const String& name);
    // Stores the versions gathered: 0 or -1 (see above).
    static int store();
    // Forgets the versions gathered, storing nothing, and deletes their leftovers quietly.
    static void discard();
    // Deletes the files an earlier run left at the working names of versions now stored,
    // each through its folder reached from the repository directory (convert/app/
    // RepositoryTree.h); a failure only writes "WARNING: could not delete file <path>" on
    // standard error.
    static void removeLeftovers(const std::vector<PathName>& leftovers);
    // The same quietly, for versions that were not stored.
    static void discardLeftovers(const std::vector<PathName>& leftovers);
    // The number of versions gathered.
    static int count();
};
