// The versions of one history gathered for one store. See convert/app/StoreBatch.h.
#include "convert/app/StoreBatch.h"

#include "base/ExceptionHandler.h"
#include "base/FileOps.h"
#include "convert/TableEnd.h"
#include "convert/app/OldFiles.h"

#include <iostream>
#include <vector>

namespace {

struct Batch {
    OldFSDir directory;
    String name;
    std::vector<OldFSDir::StoredFile> files;
    std::vector<bool> fromEditHistory;
};

Batch& batch() {
    static Batch gathered;
    return gathered;
}

bool sameHistory(const Batch& gathered, const OldFSDir& directory, const String& name) {
    return gathered.name == name && gathered.directory.path() == directory.path();
}

void removeOrWarn(const PathName& file) {
    ExceptionHandler& errors = ExceptionHandler::instance();
    const int mark = errors.count();
    if (removeFile(file) == 0) return;
    errors.removeFrom(mark);
    std::cerr << "WARNING: could not delete file " << file.fullName() << "\n";
}

void forget(Batch& gathered) {
    gathered.files.clear();
    gathered.fromEditHistory.clear();
}

}  // namespace

int StoreBatch::add(const OldFSDir& directory, const String& name, const String& version, const PathName& file,
                    bool fromEditHistory) {
    Batch& gathered = batch();
    if (!gathered.files.empty() && !sameHistory(gathered, directory, name) && store() != 0) return -1;
    if (gathered.files.empty()) {
        gathered.directory = directory;
        gathered.name = name;
        TableEnd::defer(&StoreBatch::store, &StoreBatch::discard);
    }
    // A version met again has its working file written again; it is stored once.
    for (const OldFSDir::StoredFile& each : gathered.files) {
        if (each.version == version) return 0;
    }
    gathered.files.push_back(OldFSDir::StoredFile{file, version});
    gathered.fromEditHistory.push_back(fromEditHistory);
    return 0;
}

int StoreBatch::store() {
    Batch& gathered = batch();
    if (gathered.files.empty()) return 0;
    if (gathered.directory.storeVersions(gathered.files, gathered.name) != 0) {
        discard();
        return -1;
    }
    for (std::size_t i = 0; i < gathered.files.size(); ++i) {
        removeOrWarn(gathered.files[i].file);
        if (gathered.fromEditHistory[i]) {
            obsoleteFiles().addHistory(gathered.directory.historyDir(), gathered.name, gathered.files[i].version);
        }
    }
    forget(gathered);
    return 0;
}

void StoreBatch::discard() {
    Batch& gathered = batch();
    for (const OldFSDir::StoredFile& each : gathered.files) removeFile(each.file, 1, 1);
    forget(gathered);
}

int StoreBatch::count() { return static_cast<int>(batch().files.size()); }
