// WorkingNames: the names of the entries of an object directory, read once, so that the file
// converter looks at a version's working names (convert/app/FileConverter.h) only where the
// directory holds them: the versions of a run, nearly all of which left no working file, then
// cost no look each at a name that is not there.
//
// A directory is listed when a name of it is first asked for, through its folder reached from
// the repository directory (convert/app/RepositoryTree.h), and its names are kept while the
// directories asked for after it are among the kDirectoriesKept asked for last. A directory
// that cannot be listed, or holds more than kMostNames entries, is not kept: every name of it
// may be there. The names kept are those of when the directory was listed: the run adds none
// that is asked for (a working name is a version's name, and the run makes no file under it),
// and one that went since is looked at in vain. Main thread only.
#pragma once

#include "base/String.h"

class WorkingNames {
public:
    WorkingNames() = delete;

    // The directories whose names are kept.
    static constexpr unsigned kDirectoriesKept = 8;
    // The most entries a directory kept may hold, so that what is kept stays small (some
    // hundred kilobytes at most); a larger directory's names are looked at one by one.
    static constexpr unsigned kMostNames = 4096;

    // Whether directory may hold an entry name: false only when its listing holds no such name.
    static bool mayHold(const String& directory, const String& name);
};
