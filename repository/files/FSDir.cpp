// The directories of the repository's file store. See repository/files/FSDir.h.
#include "repository/files/FSDir.h"

#include "base/ErrorStack.h"
#include "base/ExceptionHandler.h"
#include "base/FileOps.h"
#include "base/FileStatus.h"
#include "base/Message.h"
#include "base/PushSystemError.h"
#include "repository/core/Transaction.h"
#include "repository/files/FSActionRecord.h"
#include "repository/files/RemovalFlags.h"
#include "repository/files/VersionStore.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <initializer_list>
#include <iterator>
#include <vector>

int (*fsDirChangeMode)(const char* path, mode_t mode) = ::chmod;

namespace {

constexpr char kVersionPrefix[] = "V";
constexpr int kPerformedNow = 1;
// The text copy moves the bytes in blocks of this many.
constexpr std::size_t kTextCopyBlock = 4096;

// The name appended as a component; an empty name or "." keeps the directory.
void appendComponent(String& directory, const String& name) {
    if (!name.isEmpty() && name != ".") joinPath(directory, name);
}

// Gives every directory the file store's mode; a failure pushes the system error alone.
int setDirectoryModes(std::initializer_list<String> directories) {
    for (const String& directory : directories) {
        if (fsDirChangeMode(directory.chars(), FSDir::kDirectoryMode) != 0) {
            pushSystemError();
            return -1;
        }
    }
    return 0;
}

// Removes the first count directories, the last made first, without a message: the failure
// that ends the creation is the one reported.
void removeMadeDirectories(const String* directories, std::size_t count) {
    while (count > 0) removeDirectory(directories[--count], kIgnoreMissing, kQuiet);
}

bool exists(const String& path) {
    return FileStatus(path).exists != 0;
}

// Whether anything, a dangling symbolic link too, is at path.
bool taken(const String& path) {
    struct stat status;
    return lstat(path.chars(), &status) == 0;
}

// A failed step of the text copy: the system error, its message, then 11029.
bool copyFailed(int number, const PathName& file, const PathName& source, const PathName& target) {
    pushSystemError();
    errors().add(ERROR, number) << file;
    errors().add(ERROR, 11029) << source << target;
    return false;
}

// Copies in to out, dropping every CR; false after the messages of the failed step.
bool copyDroppingCR(std::FILE* in, std::FILE* out, const PathName& source, const PathName& target) {
    std::vector<char> block(kTextCopyBlock);
    std::vector<char> kept(kTextCopyBlock);
    for (;;) {
        const std::size_t got = std::fread(block.data(), 1, block.size(), in);
        if (got == 0) return !std::ferror(in) || copyFailed(11019, source, source, target);
        std::size_t count = 0;
        for (std::size_t i = 0; i < got; ++i) {
            if (block[i] != '\r') kept[count++] = block[i];
        }
        if (std::fwrite(kept.data(), 1, count, out) != count) return copyFailed(11020, target, source, target);
    }
}

// The text retrieval: the version into a new temporary file, then copied into target.
int retrieveText(const String& backup, const String& name, const String& key, const PathName& target) {
    const PathName temporary = createTempFile();
    if (temporary.name().isEmpty()) return -1;
    int result = retrieveVersion(backup, name, key, temporary);
    if (result == 0) result = copyWithoutCarriageReturns(temporary, target);
    removeFile(temporary, kIgnoreMissing, kQuiet);
    return result;
}

}  // namespace

FSDir::FSDir() : path_(".") {}

FSDir::FSDir(const String& dirText) : path_(dirOrDot(dirText)) {}

FSDir::FSDir(const FSDir& parent, const String& name) : path_(parent.path_) {
    appendComponent(path_, name);
}

FSDir& FSDir::operator=(const String& dirText) {
    path_ = dirOrDot(dirText);
    return *this;
}

FSDir::~FSDir() = default;

FSDir& FSDir::operator+=(const String& component) {
    appendComponent(path_, component);
    return *this;
}

String FSDir::tmpDir() const {
    return path_ / String(kTmpName);
}

String FSDir::backupDir() const {
    return path_ / backupName();
}

String FSDir::backupName() const {
    return String(kBackupName);
}

int FSDir::create(int now) const {
    if (defersAction(now)) return Transaction::doFSAction(FSActionRecord(FSActionRecord::kCreateDirectory, path_));
    const String backup = backupDir();
    if (makeDirectory(path_) != 0 || makeDirectory(backup) != 0) return -1;
    return setDirectoryModes({path_, backup});
}

// A failure takes back the directories made so far, so that a retry finds the path free; a
// directory that was there before is not made here and stays as it was.
int FSDir::createWithTemp(int now) const {
    if (defersAction(now)) return Transaction::doFSAction(FSActionRecord(FSActionRecord::kCreateWithTemp, path_));
    const String backup = backupDir();
    const String temporary = tmpDir();
    const String directories[] = {path_, backup, temporary};
    for (std::size_t made = 0; made < std::size(directories); ++made) {
        if (makeDirectory(directories[made]) != 0) {
            removeMadeDirectories(directories, made);
            return -1;
        }
    }
    if (setDirectoryModes({path_, backup, temporary}) == 0) return 0;
    removeMadeDirectories(directories, std::size(directories));
    return -1;
}

int FSDir::remove(int now) const {
    if (defersAction(now)) return Transaction::doFSAction(FSActionRecord(FSActionRecord::kRemoveDirectory, path_));
    return removeDirectoryTree(path_);
}

// A directory renamed onto an existing one would replace it; the tree refuses that.
int FSDir::rename(const String& newPath, int now) {
    const String oldPath = path_;
    path_ = dirOrDot(newPath);
    if (defersAction(now)) {
        return Transaction::doFSAction(FSActionRecord(FSActionRecord::kRenameDirectory, oldPath, path_));
    }
    if (taken(path_)) {
        errno = EEXIST;
        pushSystemError();
        errors().add(ERROR, 11025) << oldPath << path_;
        return -1;
    }
    return renameFile(oldPath, path_);
}

int FSDir::createHistory(const String& name, int isBinary, int now) const {
    if (defersAction(now)) {
        return Transaction::doFSAction(
            FSActionRecord(FSActionRecord::kCreateHistory, path_, name, FSActionRecord::flagText(isBinary)));
    }
    return ::createHistory(backupDir(), name) == 0 ? 0 : -1;
}

int FSDir::storeVersion(const PathName& file, const String& name, const String& key, int isBinary,
                        int now) const {
    if (defersAction(now)) {
        return Transaction::doFSAction(FSActionRecord(FSActionRecord::kStoreVersion, path_, String(file.fullName()),
                                                      name, key, FSActionRecord::flagText(isBinary)));
    }
    if (!exists(path_)) create(kPerformedNow);
    if (!exists(backupDir() / name) && createHistory(name, isBinary, kPerformedNow) != 0) return -1;
    return ::storeVersion(backupDir(), name, kVersionPrefix + key, file);
}

int FSDir::retrieveVersion(const PathName& target, const String& name, const String& key, int isBinary,
                           int now) const {
    if (defersAction(now)) {
        return Transaction::doFSAction(FSActionRecord(FSActionRecord::kRetrieveVersion, path_,
                                                      String(target.fullName()), name, key,
                                                      FSActionRecord::flagText(isBinary)));
    }
    if (isBinary != 0) return ::retrieveVersion(backupDir(), name, kVersionPrefix + key, target);
    return retrieveText(backupDir(), name, kVersionPrefix + key, target);
}

int copyWithoutCarriageReturns(const PathName& source, const PathName& target) {
    std::FILE* in = std::fopen(source.fullName(), "rb");
    if (in == nullptr) {
        pushSystemError();
        errors().add(ERROR, 11017) << source;
        return -1;
    }
    std::FILE* out = std::fopen(target.fullName(), "wb");
    if (out == nullptr) {
        pushSystemError();
        errors().add(ERROR, 11018) << target;
        std::fclose(in);
        return -1;
    }
    bool copied = copyDroppingCR(in, out, source, target);
    std::fclose(in);
    if (std::fclose(out) != 0 && copied) copied = copyFailed(11021, target, source, target);
    if (copied) return 0;
    removeFile(target, kIgnoreMissing, kQuiet);
    return -1;
}
