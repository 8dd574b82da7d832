// The versions of one history gathered for one store. See convert/app/StoreBatch.h.
#include "convert/app/StoreBatch.h"

#include "base/ExceptionHandler.h"
#include "base/FileOps.h"
#include "base/TreeDoor.h"
#include "convert/ModuleReader.h"
#include "convert/TableEnd.h"
#include "convert/app/OldFiles.h"
#include "convert/app/RepositoryTree.h"

#include <iostream>
#include <utility>

namespace {

// Gathers converted versions in one process-wide batch that holds a single history at a time. add
// first calls prepare, which stores the batch when it belongs to another history, then appends;
// store hands the texts to OldFSDir, and both store and discard end by emptying the batch and
// releasing ModuleReader. An empty versions list means no batch is open, and directory and name
// are then stale. versions and fromEditHistory grow together, so one index serves both.
struct Batch {
    OldFSDir directory;
    String name;
    std::vector<OldFSDir::StoredText> versions;
    std::vector<bool> fromEditHistory;
    std::vector<PathName> leftovers;
    std::size_t bytes = 0;
};

Batch& batch() {
    static Batch gathered;
    return gathered;
}

bool sameHistory(const Batch& gathered, const OldFSDir& directory, const String& name) {
    return gathered.name == name && gathered.directory.path() == directory.path();
}

// Deletes file through its folder reached from the repository directory, with the flags of
// removeFile: 0, or -1 after the messages.
int removeLeftover(const PathName& file, int ignoreMissing, int quiet) {
    TreeFolder folder;
    const RepositoryTree::Reach reached = RepositoryTree::reach(dirOrDot(file.dir()), folder);
    if (reached == RepositoryTree::Reach::kReached) {
        return folder.entry(file.nameAndExtension()).removeFile(ignoreMissing, quiet);
    }
    // A missing folder means the file is missing too, which counts as success only if a flag
    // tolerates it; removeOrWarn passes neither, so it warns.
    return reached == RepositoryTree::Reach::kMissing && (ignoreMissing != 0 || quiet != 0) ? 0 : -1;
}

void removeOrWarn(const PathName& file) {
    ExceptionHandler& errors = ExceptionHandler::instance();
    const int mark = errors.count();
    if (removeLeftover(file, 0, 0) == 0) return;
    errors.removeFrom(mark);
    std::cerr << "WARNING: could not delete file " + std::string(file.fullName()) + "\n";
}

void forget(Batch& gathered) {
    gathered.versions.clear();
    gathered.fromEditHistory.clear();
    gathered.leftovers.clear();
    gathered.bytes = 0;
}

}  // namespace

int StoreBatch::prepare(const OldFSDir& directory, const String& name) {
    const Batch& gathered = batch();
    // The empty test comes first because forget leaves the last history's directory and name in
    // place.
    if (gathered.versions.empty() || sameHistory(gathered, directory, name)) return 0;
    return store();
}

int StoreBatch::add(const OldFSDir& directory, const String& name, const String& version, std::string text,
                    const PathName& shown, const std::vector<PathName>& leftovers, bool fromEditHistory) {
    if (prepare(directory, name) != 0) return -1;
    Batch& gathered = batch();
    if (gathered.versions.empty()) {
        gathered.directory = directory;
        gathered.name = name;
        TableEnd::defer(&StoreBatch::store, &StoreBatch::discard);
    }
    // Taken before the duplicate test, so a version met again still has its leftovers deleted,
    // while its text is dropped and the first one kept.
    gathered.leftovers.insert(gathered.leftovers.end(), leftovers.begin(), leftovers.end());
    for (const OldFSDir::StoredText& each : gathered.versions) {
        if (each.version == version) return 0;
    }
    // The size must be read before the text is moved away on the next line.
    gathered.bytes += text.size();
    gathered.versions.push_back(OldFSDir::StoredText{version, std::move(text), shown});
    gathered.fromEditHistory.push_back(fromEditHistory);
    // The version just added is part of this store. The limit is 8,388,608 bytes: 8,000,000
    // gathered plus 500,000 more stores at once, while a sum exactly at the limit waits.
    return gathered.bytes > kBatchBytes ? store() : 0;
}

bool StoreBatch::gathers(const OldFSDir& directory, const String& name) {
    const Batch& gathered = batch();
    return !gathered.versions.empty() && sameHistory(gathered, directory, name);
}

int StoreBatch::store() {
    Batch& gathered = batch();
    if (gathered.versions.empty()) {
        // Even with nothing gathered, the reader may still hold a history's files, so it is
        // released here too.
        ModuleReader::release();
        return 0;
    }
    // The names are copied because storeTexts takes the versions by move, and the obsolete-file
    // queue needs them afterwards.
    std::vector<String> names;
    for (const OldFSDir::StoredText& each : gathered.versions) names.push_back(each.version);
    if (gathered.directory.storeTexts(std::move(gathered.versions), gathered.name) != 0) {
        // The leftovers were not moved, so discard can still delete them; its forget also clears
        // the moved-from list.
        discard();
        return -1;
    }
    removeLeftovers(gathered.leftovers);
    const String historyDir = gathered.directory.historyDir();
    for (std::size_t i = 0; i < names.size(); ++i) {
        if (gathered.fromEditHistory[i]) obsoleteFiles().addHistory(historyDir, gathered.name, names[i]);
    }
    forget(gathered);
    ModuleReader::release();
    return 0;
}

void StoreBatch::discard() {
    Batch& gathered = batch();
    discardLeftovers(gathered.leftovers);
    forget(gathered);
    ModuleReader::release();
}

void StoreBatch::discardLeftovers(const std::vector<PathName>& leftovers) {
    ExceptionHandler& errors = ExceptionHandler::instance();
    const int ignoreMissing = 1;
    const int quiet = 1;
    for (const PathName& leftover : leftovers) {
        const int mark = errors.count();
        removeLeftover(leftover, ignoreMissing, quiet);
        // Dropping back to the mark keeps earlier messages, such as those of a failed store, on
        // the stack.
        errors.removeFrom(mark);
    }
}

void StoreBatch::removeLeftovers(const std::vector<PathName>& leftovers) {
    for (const PathName& leftover : leftovers) removeOrWarn(leftover);
}

int StoreBatch::count() { return static_cast<int>(batch().versions.size()); }
