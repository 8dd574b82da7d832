// DirCache: answers whether a directory holds a file of a given name, listing each
// directory at most once for the life of the cache.
//
// Listings are never refreshed: a file created after its directory was first listed is not
// seen, and a directory that could not be read stays empty. Reading a directory leaves no
// message on the error stack. Directory texts and names compare exactly.
#pragma once

#include "base/HashTable.h"
#include "base/String.h"

class LocationContents;
class PathName;

class DirCache : private HashTable {
public:
    DirCache();
    DirCache(const DirCache&) = delete;
    DirCache& operator=(const DirCache&) = delete;
    // Deletes every listing.
    ~DirCache() override;

    // The process-wide cache used to resolve ZQ_PathName, made on first use.
    static DirCache& instance();

    // The listing of directory, read on the first request.
    const LocationContents& contentsOf(const String& directory);
    // Whether the listing of the path's directory holds its name and extension.
    bool contains(const PathName& path);
    // Whether the listing of directoryOf(path) holds fileOf(path).
    bool containsPath(const String& path);

    // The number of directories listed so far.
    unsigned listings() const { return count(); }

private:
    uint32_t hash(const void* key) const override;
    const void* keyOf(const void* entry) const override;
    int equal(const void* a, const void* b) const override;
    void* copy(void* entry, int mode) override;
    void deleteEntry(void* entry, int mode) override;
};
