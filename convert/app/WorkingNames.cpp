// The names of the object directories' entries, listed once. See convert/app/WorkingNames.h.
#include "convert/app/WorkingNames.h"

#include "base/ExceptionHandler.h"
#include "base/TreeDoor.h"
#include "convert/app/RepositoryTree.h"

#include <dirent.h>
#include <unistd.h>

#include <deque>
#include <string>
#include <unordered_set>

namespace {

// One directory's names; listed false for one that could not be listed whole.
struct ListedNames {
    std::string directory;
    bool listed = false;
    std::unordered_set<std::string> names;
};

std::deque<ListedNames>& keptListings() {
    static std::deque<ListedNames> kept;
    return kept;
}

// The names of directory, read through its folder reached (the messages of a folder that
// cannot be reached taken off the stack: the caller looks at its names one by one then).
ListedNames namesListedIn(const String& directory) {
    ListedNames listing;
    listing.directory = directory.chars();
    ExceptionHandler& errors = ExceptionHandler::instance();
    const int mark = errors.count();
    TreeFolder folder;
    const bool reached = RepositoryTree::reach(directory, folder) == RepositoryTree::Reach::kReached;
    errors.removeFrom(mark);
    const int descriptor = reached ? folder.openForReading() : -1;
    DIR* stream = descriptor < 0 ? nullptr : ::fdopendir(descriptor);
    if (stream == nullptr) {
        if (descriptor >= 0) ::close(descriptor);
        return listing;
    }
    while (const dirent* entry = ::readdir(stream)) {
        if (listing.names.size() >= WorkingNames::kMostNames) {
            listing.names.clear();
            ::closedir(stream);
            return listing;
        }
        listing.names.insert(entry->d_name);
    }
    ::closedir(stream);
    listing.listed = true;
    return listing;
}

}  // namespace

bool WorkingNames::mayHold(const String& directory, const String& name) {
    std::deque<ListedNames>& kept = keptListings();
    auto found = kept.begin();
    while (found != kept.end() && found->directory != directory.chars()) ++found;
    if (found == kept.end()) {
        kept.push_front(namesListedIn(directory));
        if (kept.size() > kDirectoriesKept) kept.pop_back();
        found = kept.begin();
    }
    return !found->listed || found->names.count(name.chars()) != 0;
}
