// The sync of the directory that holds a database file, which puts the file's name on disk:
// the last sync a connection's release makes, after the log's and the file's. Tests put a
// syncer of their own in the built-in one's place, to see when it runs or to make it fail.
#pragma once

#include <string>

namespace esql {

// Syncs directory (fsync): 0, or the errno of the failure.
using DirectorySyncer = int (*)(const std::string& directory);

// Syncs the directory that holds the file at path ("." for a bare name) through the installed
// syncer: 0, or the errno of the failure.
int syncDirectoryOf(const std::string& path);

// Installs syncer (null: the built-in one) and answers the one installed before.
DirectorySyncer setDirectorySyncer(DirectorySyncer syncer);

}  // namespace esql
