// FileStatus: the status of a path from stat/lstat, the owner from the password database.
#include "base/FileStatus.h"

#include "base/ExceptionHandler.h"
#include "base/PathName.h"
#include "base/PushSystemError.h"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <vector>

namespace {

const int kPermissionBits = 0777;
// Buffer for getpwuid_r when the system gives no size hint.
const long kDefaultPasswordBufferSize = 1024;

// The lower-case account name of uid, or the empty text.
String ownerName(uid_t uid) {
    long size = sysconf(_SC_GETPW_R_SIZE_MAX);
    if (size <= 0) size = kDefaultPasswordBufferSize;
    std::vector<char> buffer(static_cast<std::size_t>(size));
    passwd entry{};
    passwd* found = nullptr;
    int error;
    // ERANGE means that the entry did not fit, so the buffer doubles, for example 1024, 2048,
    // 4096, until it does.
    while ((error = getpwuid_r(uid, &entry, buffer.data(), buffer.size(), &found)) == ERANGE) {
        buffer.resize(buffer.size() * 2);
    }
    // For a uid without an account getpwuid_r returns 0 and leaves found null, so both have to be
    // tested.
    if (error != 0 || found == nullptr || found->pw_name == nullptr) return String();
    String name(found->pw_name);
    name.toLower();
    return name;
}

}  // namespace

FileStatus::FileStatus(const char* path, Links links) {
    read(path, links);
}

FileStatus::FileStatus(const String& path, Links links) {
    read(path.chars(), links);
}

FileStatus::FileStatus(const PathName& path, Links links) {
    read(path.fullName(), links);
}

// Three outcomes: valid and exists both set for a status that was read, valid alone for a missing
// path, exists alone for a failure.
void FileStatus::read(const char* path, Links links) {
    struct stat status;
    const int result = links == Links::Follow ? stat(path, &status) : lstat(path, &status);
    if (result != 0) {
        const int error = errno;
        // ENOTDIR arises for "file/x" when "file" is no directory, which also means that the path
        // does not exist.
        if (error == ENOENT || error == ENOTDIR) {
            valid = 1;
            return;
        }
        // Errors such as EACCES do not show that the path is missing, so it counts as existing but
        // unreadable.
        exists = 1;
        pushSystemError(error);
        ExceptionHandler::instance().add(ERROR, 11015) << path;
        return;
    }
    valid = 1;
    exists = 1;
    if (S_ISDIR(status.st_mode)) {
        type = Directory;
    } else if (S_ISREG(status.st_mode)) {
        type = Regular;
        size = status.st_size;
    } else {
        type = Other;
    }
    // Drops the file type bits: 0100644 becomes 0644. The nine flags below are taken from this
    // value.
    mode = static_cast<int>(status.st_mode) & kPermissionBits;
    modified = Date(static_cast<std::int32_t>(status.st_mtime));
    owner = ownerName(status.st_uid);
    ownerRead = (mode & S_IRUSR) != 0;
    ownerWrite = (mode & S_IWUSR) != 0;
    ownerExecute = (mode & S_IXUSR) != 0;
    groupRead = (mode & S_IRGRP) != 0;
    groupWrite = (mode & S_IWGRP) != 0;
    groupExecute = (mode & S_IXGRP) != 0;
    otherRead = (mode & S_IROTH) != 0;
    otherWrite = (mode & S_IWOTH) != 0;
    otherExecute = (mode & S_IXOTH) != 0;
}
