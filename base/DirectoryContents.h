// LocationContents: a snapshot of the names in one directory ("." and ".." left out), as a
// keyed set for look-ups and as a list in the order the directory delivered them.
//
// Names compare exactly (byte by byte), as the file system stores them. A directory that
// cannot be read pushes the system error and leaves the contents empty. The snapshot does
// not follow later changes of the directory (base/DirCache.h keeps snapshots for a run).
#pragma once

#include "base/Dictionary.h"
#include "base/QZList.h"
#include "base/String.h"

class PathName;

// One directory entry: its name.
struct DirEntry {
    String name;
};

inline bool operator==(const DirEntry& a, const DirEntry& b) { return a.name == b.name; }

class LocationContents {
public:
    // Reads the directory.
    explicit LocationContents(const String& directory);
    LocationContents(const LocationContents&) = delete;
    LocationContents& operator=(const LocationContents&) = delete;
    // Deletes the entries.
    ~LocationContents();

    // The directory text given to the constructor.
    const String& directory() const { return directory_; }

    // Whether the file part of path (fileOf) is an entry.
    bool containsPath(const String& path) const;
    // Whether the name and extension of path (nameAndExtension) is an entry.
    bool contains(const PathName& path) const;
    // Whether name is an entry.
    bool containsName(const String& name) const;

    // Sorts the list by the byte order of the names.
    void sort();

    // The entries, in the directory's order (or sorted by sort).
    const QZList<DirEntry>& list() const { return list_; }
    int count() const { return list_.count(); }

private:
    void read();

    String directory_;
    Dictionary<DirEntry, DirEntry> entries_;  // key and value are the entry of list_
    QZList<DirEntry> list_;                   // owns the entries
};
