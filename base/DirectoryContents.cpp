// LocationContents: reading one directory with opendir/readdir into a keyed set and a list.
#include "base/DirectoryContents.h"

#include "base/ExceptionHandler.h"
#include "base/PathName.h"

#include <dirent.h>

#include <cerrno>
#include <cstring>

namespace {

const unsigned kInitialEntries = 2;

// Uses the name alone, as operator== does; equal entries must hash alike or look-ups would miss
// them.
uint32_t hashEntry(const DirEntry& entry) {
    return entry.name.hash();
}

int compareEntries(DirEntry* a, DirEntry* b) {
    return std::strcmp(a->name.chars(), b->name.chars());
}

bool isDotOrDotDot(const char* name) {
    return std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0;
}

// Closes a directory stream when the scope ends.
struct DirectoryStream {
    explicit DirectoryStream(DIR* opened) : stream(opened) {}
    ~DirectoryStream() {
        // closedir needs a real stream, and a failed opendir leaves null here.
        if (stream != nullptr) closedir(stream);
    }
    DirectoryStream(const DirectoryStream&) = delete;
    DirectoryStream& operator=(const DirectoryStream&) = delete;
    DIR* stream;
};

}  // namespace

LocationContents::LocationContents(const String& directory)
    : directory_(directory), entries_(&hashEntry, kInitialEntries) {
    read();
}

LocationContents::~LocationContents() {
    // The table's own records go with it; the entries themselves are the list's.
    list_.clearAndDestroy();
}

void LocationContents::read() {
    DirectoryStream directory(opendir(directory_.chars()));
    if (directory.stream == nullptr) {
        const Message& error = Message::systemError();
        ExceptionHandler::instance().add(error);
        return;
    }
    while (dirent* item = readdir(directory.stream)) {
        if (isDotOrDotDot(item->d_name)) continue;
        // One heap object serves both: the set maps a copy of it to its address, the list owns it.
        // A name delivered twice would replace the pointer in the set, while the list keeps both
        // objects, so both are still deleted.
        DirEntry* entry = new DirEntry{String(item->d_name)};
        entries_.insert(*entry, entry);
        list_.append(entry);
    }
}

bool LocationContents::containsName(const String& name) const {
    // A temporary entry is enough as the key, since hash and equality look only at the name.
    return entries_.lookup(DirEntry{name}) != nullptr;
}

bool LocationContents::containsPath(const String& path) const {
    return containsName(fileOf(path));
}

bool LocationContents::contains(const PathName& path) const {
    return containsName(path.nameAndExtension());
}

void LocationContents::sort() {
    // Only the list is reordered. strcmp compares bytes as unsigned, so "B" comes before "a" and
    // bytes above 127 come after ASCII.
    list_.sort(&compareEntries);
}
