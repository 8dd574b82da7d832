// StoreBatch: the stored versions that the file converter gathers while a table is converted,
// stored one history at a time with one save of the history's map.
//
// The readers of file versions and custom-file versions meet the versions of one history one
// row after another. Each converted version's working file waits here until a version of
// another history comes, or the table ends (convert/TableEnd.h); then the versions gathered are
// stored together (OldFSDir::storeVersions), byte for byte as one store per version would
// leave the history. After a successful store each working file is deleted (a failure only
// writes "WARNING: could not delete file <path>" on standard error) and the 6.1 edit histories
// the versions came from are queued on the obsolete-file list (convert/app/OldFiles.h). A store
// that fails deletes the working files gathered, queues nothing and gives -1 with the store's
// messages; so does a table that ends on a failure. Main thread only.
#pragma once

#include "base/PathName.h"
#include "base/String.h"
#include "convert/app/OldFSDir.h"

class StoreBatch {
public:
    StoreBatch() = delete;

    // Gathers file as version of the history name in directory's history directory;
    // fromEditHistory when the version was retrieved from a 6.1 edit history. The versions of
    // another history gathered before are stored first: 0, or -1 when that store failed.
    static int add(const OldFSDir& directory, const String& name, const String& version, const PathName& file,
                   bool fromEditHistory);
    // Stores the versions gathered: 0 or -1 (see above).
    static int store();
    // Deletes the working files gathered, storing nothing.
    static void discard();
    // The number of versions gathered.
    static int count();
};
