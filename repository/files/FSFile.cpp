// The files of the repository's file store. See repository/files/FSFile.h.
#include "repository/files/FSFile.h"

#include "base/ExceptionHandler.h"
#include "base/FileOps.h"
#include "base/FileStatus.h"
#include "repository/core/Transaction.h"
#include "repository/files/FSActionRecord.h"
#include "repository/files/FSDir.h"
#include "repository/files/RemovalFlags.h"

#include <unistd.h>

namespace {

constexpr int kReportMissing = 0;

// A file's place in a version history, as its location gives it.
struct Place {
    FSDir dir;
    String name;
    String key;
    int isBinary = 0;

    // Fills the place from file's location: false when the file has no history.
    bool of(FSFile& file) { return file.location(dir, name, key, isBinary) != 0; }
};

int defer(int code, const PathName& file) {
    return Transaction::doFSAction(FSActionRecord(code, String(file.fullName())));
}

int defer(int code, const PathName& source, const PathName& target) {
    return Transaction::doFSAction(FSActionRecord(code, String(source.fullName()), String(target.fullName())));
}

}  // namespace

FSFile::FSFile() = default;

FSFile::FSFile(const String& pathText) : path_(pathText) {}

FSFile::FSFile(const PathName& path) : path_(path) {}

FSFile::~FSFile() = default;

int FSFile::create(int now) {
    if (defersAction(now)) return defer(FSActionRecord::kCreateFile, path_);
    return createEmptyFile(path_);
}

int FSFile::remove(int now) {
    if (defersAction(now)) return defer(FSActionRecord::kRemoveFile, path_);
    return removeFile(path_);
}

int FSFile::copyFrom(const PathName& source, int now) {
    if (defersAction(now)) return defer(FSActionRecord::kCopyFile, source, path_);
    return copyFile(source, path_);
}

int FSFile::copyTo(const PathName& target, int now) {
    if (defersAction(now)) return defer(FSActionRecord::kCopyFile, path_, target);
    return copyFile(path_, target);
}

// The rights are those of this process (access), not the owner's bits. A source whose copy
// failed is kept, so that nothing is lost.
int FSFile::moveFrom(const PathName& source) {
    ExceptionHandler& errors = ExceptionHandler::instance();
    if (access(source.fullName(), R_OK) != 0) {
        errors.add(ERROR, 11017) << source;
        return -1;
    }
    if (FileStatus(path_).exists) {
        if (access(path_.fullName(), W_OK) != 0) {
            errors.add(ERROR, 11018) << path_;
            return -1;
        }
        if (removeFile(path_) != 0) return -1;
    }
    if (copyFile(source, path_) != 0) return -1;
    removeFile(source, kReportMissing, kQuiet);
    return 0;
}

int FSFile::restore(int now) {
    Place place;
    if (!place.of(*this)) return 0;
    return place.dir.retrieveVersion(path_, place.name, place.key, place.isBinary, now);
}

// A working file whose version could not be stored is kept.
int FSFile::store(int now) {
    Place place;
    if (!place.of(*this)) return 0;
    if (place.dir.storeVersion(path_, place.name, place.key, place.isBinary, now) != 0) return -1;
    return remove(now);
}

int FSFile::copyFromFile(FSFile& other, int now) {
    if (other.hasWorkingFile() != 0) return other.copyTo(path_, now);
    Place place;
    if (!place.of(other)) return create(now);
    if (remove(now) != 0) return -1;
    return place.dir.retrieveVersion(path_, place.name, place.key, place.isBinary, now);
}
