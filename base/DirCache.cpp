// DirCache: a hash table of directory listings keyed by the directory text.
#include "base/DirCache.h"

#include "base/DirectoryContents.h"
#include "base/ExceptionHandler.h"
#include "base/PathName.h"

namespace {

const unsigned kInitialListings = 2;

}  // namespace

DirCache::DirCache() : HashTable(kInitialListings) {}

DirCache::~DirCache() {
    clear(kDeleteEntriesMode);
}

DirCache& DirCache::instance() {
    static DirCache* const cache = new DirCache;
    return *cache;
}

const LocationContents& DirCache::contentsOf(const String& directory) {
    const unsigned slot = find(&directory);
    if (void* present = entryAt(slot)) return *static_cast<LocationContents*>(present);

    ExceptionHandler& stack = ExceptionHandler::instance();
    const int sizeBefore = stack.count();
    LocationContents* listing = new LocationContents(directory);
    stack.removeFrom(sizeBefore);
    // Reading may push messages, and building a message may resolve catalogue paths through
    // this cache: the table can have changed, so the slot is looked up again.
    const unsigned freshSlot = find(&directory);
    if (void* present = entryAt(freshSlot)) {
        delete listing;
        return *static_cast<LocationContents*>(present);
    }
    insertAt(freshSlot, listing);
    return *listing;
}

bool DirCache::contains(const PathName& path) {
    return contentsOf(path.dir()).contains(path);
}

bool DirCache::containsPath(const String& path) {
    return contentsOf(directoryOf(path)).containsPath(path);
}

uint32_t DirCache::hash(const void* key) const {
    return static_cast<const String*>(key)->hash();
}

const void* DirCache::keyOf(const void* entry) const {
    return &static_cast<const LocationContents*>(entry)->directory();
}

int DirCache::equal(const void* a, const void* b) const {
    return *static_cast<const String*>(a) == *static_cast<const String*>(b);
}

void* DirCache::copy(void* entry, int) {
    return entry;
}

void DirCache::deleteEntry(void* entry, int) {
    delete static_cast<LocationContents*>(entry);
}
