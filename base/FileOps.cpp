// File operations over the POSIX calls, each failure reported on the error stack as the
// system error followed by a numbered message of module 11 that names the path.
#include "base/FileOps.h"

#include "base/DirectoryContents.h"
#include "base/DumpOnException.h"
#include "base/ErrorStack.h"
#include "base/ExceptionHandler.h"
#include "base/FileStatus.h"
#include "base/PushSystemError.h"
#include "base/TempFile.h"
#include "base/ZQEnvironment.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

// The process umask still takes bits away from this: with umask 027 a new directory gets 0755 &
// ~027 = 0750.
const mode_t kDirectoryMode = 0755;
const mode_t kTempFileMode = 0600;
const int kOwnerRead = 0400;
const int kOwnerWrite = 0200;
// Removing entries from a directory needs write and search permission on it, and listing them
// needs read permission, so force grants all three.
const int kOwnerAll = 0700;
const std::size_t kCopyBlockSize = 4096;
const std::size_t kReadPieceSize = 2047;
// createTempFile gives up after this many names that another process took first.
const int kMaxTempFileAttempts = 100;

// Closes a C stream when the scope ends, unless it was closed explicitly.
class OpenFile {
public:
    // A failed fopen leaves get() null with errno set. Callers test get() first and push errno
    // before any other call can change it.
    OpenFile(const char* path, const char* mode) : file_(std::fopen(path, mode)) {}
    ~OpenFile() {
        // The result of fclose is lost here, so this serves the early returns; a writer calls
        // close() itself to learn whether its last buffered bytes got out.
        if (file_ != nullptr) std::fclose(file_);
    }
    // Two copies would hold the same stream and close it twice.
    OpenFile(const OpenFile&) = delete;
    OpenFile& operator=(const OpenFile&) = delete;

    std::FILE* get() const { return file_; }
    // fclose's result; the stream is gone afterwards.
    int close() {
        std::FILE* file = file_;
        // Cleared before fclose, because the stream may not be used again even when fclose fails;
        // the destructor then finds null and does nothing. close() must be called once at most,
        // and only on an open stream.
        file_ = nullptr;
        return std::fclose(file);
    }

private:
    // Null when the open failed or after close().
    std::FILE* file_;
};

// --- removal ---------------------------------------------------------------------------

// Whether force has something to make writable: an existing path that is not a symbolic
// link (a link has no permission bits of its own, and changing them would change its target).
bool canMakeWritable(const char* path) {
    struct stat status;
    // lstat describes a link itself, where stat would describe its target. A missing path makes
    // lstat fail and answers false, so the deletion that follows reports the absence under its own
    // message number.
    return lstat(path, &status) == 0 && !S_ISLNK(status.st_mode);
}

// Whether path is read-only: not a link, and its owner write bit is clear.
bool isReadOnly(const char* path) {
    struct stat status;
    return lstat(path, &status) == 0 && !S_ISLNK(status.st_mode) &&
           (status.st_mode & S_IWUSR) == 0;
}

bool isSymbolicLink(const char* path) {
    struct stat status;
    return lstat(path, &status) == 0 && S_ISLNK(status.st_mode);
}

// The outcome of making a path writable before its removal: 0 to go on, -1 to fail. With
// quiet a failure is forgotten (its messages taken off the stack) and the removal goes on.
int finishPreparation(int result, int sizeBefore, int quiet) {
    // sizeBefore must be the stack's count from before the attempt: removeFrom then drops just the
    // messages of that attempt and keeps the caller's earlier ones.
    if (result == 0) return 0;
    if (!quiet) return -1;
    errors().removeFrom(sizeBefore);
    return 0;
}

// The overload for files: makeWritable adds only the owner's read and write bits. The String
// overload below is for directories and adds the search bit as well.
int prepareRemoval(const PathName& path, int quiet, int force) {
    if (!force || !canMakeWritable(path.fullName())) return 0;
    const int sizeBefore = errors().count();
    return finishPreparation(makeWritable(path), sizeBefore, quiet);
}

// A directory is made writable and searchable, so that its entries can be read and removed.
int makeRemovable(const String& directory) {
    const int mode = fileMode(directory);
    if (mode < 0) return -1;
    // The bits are added to the present ones, so group and others keep theirs: 0555 | 0700 = 0755.
    return setFileMode(directory, mode | kOwnerAll);
}

int prepareRemoval(const String& directory, int quiet, int force) {
    if (!force || !canMakeWritable(directory.chars())) return 0;
    const int sizeBefore = errors().count();
    return finishPreparation(makeRemovable(directory), sizeBefore, quiet);
}

// Deletes path with remover (unlink or rmdir). Without force a read-only path is refused
// with EACCES, as the owner write bit protects it.
int deletePath(const char* path, int force, int (*remover)(const char*)) {
    if (!force && isReadOnly(path)) {
        // Set after isReadOnly, whose own lstat may change errno.
        errno = EACCES;
        return -1;
    }
    return remover(path);
}

// Whether a failed deletion with error is no failure under the flags.
bool failureIgnored(int error, int ignoreMissing, int quiet) {
    // quiet swallows any error, ignoreMissing only ENOENT. A path such as "file/x", where "file"
    // is a regular file, gives ENOTDIR and still fails under ignoreMissing alone.
    return quiet || (ignoreMissing && error == ENOENT);
}

// directory without trailing '/' (the root stays "/"), so that a symbolic link named with a
// trailing '/' is still seen as the link.
String withoutTrailingSlashes(const String& directory) {
    // Stops at length 1, so "a//" becomes "a" and "//" becomes "/"; the empty text stays empty
    // because the loop never starts.
    unsigned length = directory.length();
    while (length > 1 && directory[length - 1] == '/') --length;
    return length == directory.length() ? directory : String(directory.chars(), length);
}

// The entry names of directory ("." and ".." left out), without following a symbolic link
// in its place. False with errno set when the directory cannot be opened.
bool readEntryNames(const String& directory, std::vector<String>& names) {
    // O_NOFOLLOW makes the open fail if a symbolic link stands at the path, even one put there
    // after the caller's own check, and O_DIRECTORY makes it fail on anything that is no
    // directory. Opening first and listing through the descriptor ties the listing to the object
    // that passed these tests.
    const int descriptor = open(directory.chars(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (descriptor < 0) return false;
    DIR* stream = fdopendir(descriptor);
    if (stream == nullptr) {
        // close may overwrite errno, and the caller reports the value left by fdopendir. The
        // descriptor still belongs to this function, as fdopendir takes it over only on success.
        const int error = errno;
        close(descriptor);
        errno = error;
        return false;
    }
    while (dirent* item = readdir(stream)) {
        if (std::strcmp(item->d_name, ".") == 0 || std::strcmp(item->d_name, "..") == 0) continue;
        names.emplace_back(item->d_name);
    }
    // Closes the descriptor too, which the stream has owned since fdopendir.
    closedir(stream);
    return true;
}

// A PathName whose full name is exactly text (no parsing: a '\' stays a character).
PathName exactPath(const String& text) {
    return PathName(String(), text, String());
}

// --- make path --------------------------------------------------------------------------

bool exists(const String& path) {
    return access(path.chars(), F_OK) == 0;
}

// Works from the top down: the recursion first makes sure of the parent, then this level is
// created. On failure the message about the level that failed is already on the stack, and each
// outer level just passes -1 on.
int makeDirectories(const String& directory) {
    const String parent = directoryOf(directory);
    // A path that is its own parent ends the recursion; without this test it would never stop.
    if (directory == parent) return 0;
    if (makeDirectories(parent) != 0) return -1;
    // Checked before mkdir, which fails with EEXIST on a directory that is already there.
    if (exists(directory)) return 0;
    if (access(parent.chars(), W_OK) == 0) return makeDirectory(directory);
    // errno is still the one from the failed access call, the reason why the parent cannot be
    // written. The message names the parent, since that is where the permission is lacking; a
    // failing mkdir is reported by makeDirectory with the directory itself.
    pushSystemError(errno);
    errors().add(ERROR, 11023) << parent;
    return -1;
}

// --- whole files ------------------------------------------------------------------------

// text with one CR dropped before every LF.
String textWithoutCarriageReturns(const std::string& bytes) {
    std::string text;
    text.reserve(bytes.size());
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        if (bytes[i] == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n') continue;
        text += bytes[i];
    }
    return String(text.data(), static_cast<unsigned>(text.size()));
}

// Writes the segments of text between newlines, each newline as one character; false with
// errno set at the first failing write.
bool writeLines(std::FILE* file, const String& text) {
    const char* segment = text.chars();
    const char* end = segment + text.length();
    while (segment < end) {
        const char* newline = static_cast<const char*>(std::memchr(segment, '\n', end - segment));
        const char* segmentEnd = newline != nullptr ? newline : end;
        const std::size_t length = static_cast<std::size_t>(segmentEnd - segment);
        // An empty segment is skipped; fwrite would have nothing to write for it.
        if (length > 0 && std::fwrite(segment, 1, length, file) != length) return false;
        if (newline == nullptr) break;
        if (std::fputc('\n', file) == EOF) return false;
        segment = newline + 1;
    }
    return true;
}

}  // namespace

// --- creation ---------------------------------------------------------------------------

int createEmptyFile(const PathName& path) {
    // Mode "w" empties a file that already exists, so this is no test for whether the name was
    // free.
    OpenFile file(path.fullName(), "w");
    if (file.get() == nullptr) {
        pushSystemError(errno);
        errors().add(ERROR, 11018) << path;
        return -1;
    }
    // Closed explicitly, because some file systems report a failed write or creation only at this
    // point and the destructor would hide it.
    if (file.close() != 0) {
        pushSystemError(errno);
        errors().add(ERROR, 11021) << path;
        return -1;
    }
    return 0;
}

int touchFile(const PathName& path) {
    // Null times mean the current time for both stamps, and flags of 0 follow a symbolic link to
    // its target. Nothing is created: a missing file fails with ENOENT.
    if (utimensat(AT_FDCWD, path.fullName(), nullptr, 0) == 0) return 0;
    pushSystemError(errno);
    errors().add(ERROR, 11034) << path;
    return -1;
}

PathName createTempFile(const char* prefix) {
    // Declared outside the loop so that the final message can name the last path tried.
    PathName path;
    for (int attempt = 0; attempt < kMaxTempFileAttempts; ++attempt) {
        path = tempPathName(prefix);
        const int descriptor =
            open(path.fullName(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, kTempFileMode);
        // Only a name already taken is worth another try. Any other error, such as a missing or
        // unwritable directory, would meet the next name as well and ends the loop.
        if (descriptor < 0 && errno == EEXIST) continue;
        if (descriptor < 0) break;
        if (close(descriptor) == 0) return path;
        pushSystemError(errno);
        errors().add(ERROR, 11021) << path;
        return PathName();
    }
    // Reached after a hopeless error or after the last attempt; errno is that of the last open, so
    // running out of attempts is reported as EEXIST.
    pushSystemError(errno);
    errors().add(ERROR, 11018) << path;
    return PathName();
}

int makeDirectory(const String& directory) {
    if (mkdir(directory.chars(), kDirectoryMode) == 0) return 0;
    pushSystemError(errno);
    errors().add(ERROR, 11022) << directory;
    return -1;
}

// On failure the stack first holds the message for the level that failed and then this one for the
// directory asked for. If that directory itself is the failing level, 11022 appears twice.
int makePath(const String& directory) {
    // The text is read as a path, so a '\' in it separates directories too.
    if (makeDirectories(replaceChars(directory, "\\", '/')) == 0) return 0;
    errors().add(ERROR, 11022) << directory;
    return -1;
}

// --- permissions ------------------------------------------------------------------------

int fileMode(const String& path) {
    FileStatus status(path);
    // FileStatus has already pushed its own messages, so nothing is added. valid must be tested
    // before exists, since an unreadable status also sets exists.
    if (!status.valid) return -1;
    if (!status.exists) {
        errors().add(ERROR, 11014) << path;
        return -1;
    }
    return status.mode;
}

int fileMode(const PathName& path) {
    FileStatus status(path);
    if (!status.valid) return -1;
    if (!status.exists) {
        errors().add(ERROR, 11013) << path;
        return -1;
    }
    return status.mode;
}

int setFileMode(const String& path, int mode) {
    // chmod follows a symbolic link and changes its target, which is why the removal code asks
    // canMakeWritable before it gets here.
    if (chmod(path.chars(), static_cast<mode_t>(mode)) == 0) return 0;
    pushSystemError(errno);
    errors().add(ERROR, 11016) << path;
    return -1;
}

int setFileMode(const PathName& path, int mode) {
    if (chmod(path.fullName(), static_cast<mode_t>(mode)) == 0) return 0;
    pushSystemError(errno);
    errors().add(ERROR, 11016) << path;
    return -1;
}

namespace {

// Clears the bits `cleared` and sets the bits `set` of path's mode (a String or a PathName,
// each with its own messages).
template <class Path>
int changeModeBits(const Path& path, int cleared, int set) {
    const int mode = fileMode(path);
    if (mode < 0) return -1;
    return setFileMode(path, (mode & ~cleared) | set);
}

}  // namespace

// Turns 0644 into (0644 & ~0200) | 0400 = 0444. Group and others keep their bits, so 0664 becomes
// 0464, which the group can still write.
int makeReadOnly(const String& path) {
    return changeModeBits(path, kOwnerWrite, kOwnerRead);
}

int makeReadOnly(const PathName& path) {
    return changeModeBits(path, kOwnerWrite, kOwnerRead);
}

// Turns 0444 into 0444 | 0600 = 0644; group and others gain nothing.
int makeWritable(const String& path) {
    return changeModeBits(path, 0, kOwnerRead | kOwnerWrite);
}

int makeWritable(const PathName& path) {
    return changeModeBits(path, 0, kOwnerRead | kOwnerWrite);
}

// --- copy and rename --------------------------------------------------------------------

// Whether target names the file that in has open (another name, a hard link or a symbolic
// link included): opening it for writing would truncate the source before it is read.
bool isSameFile(std::FILE* in, const PathName& target) {
    struct stat sourceStatus;
    struct stat targetStatus;
    // Device and inode are compared together because an inode number is unique only within its
    // file system. A target that does not exist yet makes stat fail, which answers false and lets
    // the copy go on.
    return fstat(fileno(in), &sourceStatus) == 0 && stat(target.fullName(), &targetStatus) == 0 &&
           sourceStatus.st_dev == targetStatus.st_dev && sourceStatus.st_ino == targetStatus.st_ino;
}

// Only the bytes are copied. A new target gets the default permissions of fopen less the umask,
// and an existing one is emptied and keeps its mode.
int copyFile(const PathName& source, const PathName& target) {
    OpenFile in(source.fullName(), "rb");
    if (in.get() == nullptr) {
        pushSystemError(errno);
        errors().add(ERROR, 11017) << source;
        return -1;
    }
    // Must come before the target is opened, because "wb" truncates at once.
    if (isSameFile(in.get(), target)) {
        errors().add(ERROR, 11055) << source << target;
        errors().add(ERROR, 11029) << source << target;
        return -1;
    }
    OpenFile out(target.fullName(), "wb");
    if (out.get() == nullptr) {
        pushSystemError(errno);
        errors().add(ERROR, 11018) << target;
        return -1;
    }
    bool failed = false;
    std::vector<char> block(kCopyBlockSize);
    for (;;) {
        // A source of 10000 bytes arrives as 4096, 4096 and 1808 bytes, then 0. A short block is
        // written like a full one; only a count of 0 ends the loop.
        const std::size_t got = std::fread(block.data(), 1, block.size(), in.get());
        if (got == 0) {
            // fread answers 0 both at the end of the file and on an error, and ferror tells them
            // apart.
            if (std::ferror(in.get())) {
                pushSystemError(errno);
                errors().add(ERROR, 11019) << source;
                failed = true;
            }
            break;
        }
        if (std::fwrite(block.data(), 1, got, out.get()) != got) {
            pushSystemError(errno);
            errors().add(ERROR, 11020) << target;
            failed = true;
            break;
        }
    }
    in.close();
    // Closing flushes the stream's buffer, so a full disk may show up only here. close() stands
    // first in the condition so that it runs in any case; after an earlier failure its own error
    // is not reported, to keep the first cause.
    if (out.close() != 0 && !failed) {
        pushSystemError(errno);
        errors().add(ERROR, 11021) << target;
        failed = true;
    }
    if (!failed) return 0;
    errors().add(ERROR, 11029) << source << target;
    return -1;
}

int copyToDirectory(const PathName& source, const String& directory) {
    return copyFile(source, PathName(directory, source.name(), source.ext()));
}

int renameFile(const PathName& from, const PathName& to) {
    // rename replaces an existing target in one step. It does not work across file systems: that
    // fails with EXDEV, and no copy is tried instead.
    if (std::rename(from.fullName(), to.fullName()) == 0) return 0;
    pushSystemError(errno);
    errors().add(ERROR, 11028) << from << to;
    return -1;
}

int renameFile(const String& from, const String& to) {
    if (std::rename(from.chars(), to.chars()) == 0) return 0;
    pushSystemError(errno);
    errors().add(ERROR, 11025) << from << to;
    return -1;
}

// --- removal ----------------------------------------------------------------------------

int removeFile(const PathName& path, int ignoreMissing, int quiet, int force) {
    if (prepareRemoval(path, quiet, force) != 0) return -1;
    if (deletePath(path.fullName(), force, &unlink) == 0) return 0;
    // Kept at once, before another call can change errno.
    const int error = errno;
    if (failureIgnored(error, ignoreMissing, quiet)) return 0;
    pushSystemError(error);
    errors().add(ERROR, 11027) << path;
    return -1;
}

int removeDirectory(const String& directory, int ignoreMissing, int quiet, int force) {
    if (prepareRemoval(directory, quiet, force) != 0) return -1;
    // rmdir takes only an empty directory, so removeDirectoryTree calls this function after the
    // entries are gone.
    if (deletePath(directory.chars(), force, &rmdir) == 0) return 0;
    const int error = errno;
    if (failureIgnored(error, ignoreMissing, quiet)) return 0;
    pushSystemError(error);
    errors().add(ERROR, 11024) << directory;
    return -1;
}

// Each level removes its entries first and then itself through removeDirectory. Whatever was
// deleted before a failure stays deleted.
int removeDirectoryTree(const String& directory, int ignoreMissing, int quiet, int force) {
    const String trimmed = withoutTrailingSlashes(directory);
    // Tested on the trimmed name, since lstat on "link/" would describe the directory behind the
    // link.
    if (isSymbolicLink(trimmed.chars())) {
        return removeFile(exactPath(trimmed), ignoreMissing, quiet, force);
    }
    // Needed before the listing: under force a directory without read or search permission must be
    // opened up before its entries can be seen and deleted.
    if (prepareRemoval(trimmed, quiet, force) != 0) return -1;

    // The names are collected in full and the directory is closed before anything is deleted.
    // Deletions therefore cannot disturb a running readdir, and a deep recursion holds no
    // descriptor open per level.
    std::vector<String> names;
    if (!readEntryNames(trimmed, names)) {
        const int error = errno;
        if (failureIgnored(error, ignoreMissing, quiet)) return 0;
        pushSystemError(error);
        errors().add(ERROR, 11026) << directory;
        return -1;
    }
    for (const String& name : names) {
        const PathName entry(trimmed, name, String());
        const int sizeBefore = errors().count();
        // Describe makes a link to a directory show up as a link, not as a directory, so it goes
        // to removeFile and the recursion never enters its target.
        const FileStatus status(entry, FileStatus::Links::Describe);
        if (!status.valid) {
            if (!quiet) return -1;
            errors().removeFrom(sizeBefore);
            // With quiet the remaining entries are given up, and the removeDirectory below still
            // answers 0 even if the directory is not empty.
            break;
        }
        // The entry vanished between the listing and this check, so there is nothing left to
        // remove.
        if (!status.exists) continue;
        const int result = status.type == FileStatus::Directory
                               ? removeDirectoryTree(trimmed / name, ignoreMissing, quiet, force)
                               : removeFile(entry, ignoreMissing, quiet, force);
        // With quiet the result is 0 whatever happened, so one undeletable entry does not keep the
        // others from being tried.
        if (result != 0) return -1;
    }
    return removeDirectory(trimmed, ignoreMissing, quiet, force);
}

// --- whole files ------------------------------------------------------------------------

int readWholeFile(const PathName& path, String& text) {
    OpenFile file(path.fullName(), "r");
    if (file.get() == nullptr) {
        pushSystemError(errno);
        errors().add(ERROR, 11017) << path;
        return -1;
    }
    // After a failed open the caller's text is untouched; after a failed read it is empty, never a
    // partial text.
    text = String();
    std::string bytes;
    char piece[kReadPieceSize + 1];
    std::size_t got;
    while ((got = std::fread(piece, 1, kReadPieceSize, file.get())) > 0) bytes.append(piece, got);
    // Asked and reported before close(), which ends the stream and may change errno.
    const bool failed = std::ferror(file.get()) != 0;
    if (failed) {
        pushSystemError(errno);
        errors().add(ERROR, 11019) << path;
    }
    file.close();
    if (failed) return -1;
    text = textWithoutCarriageReturns(bytes);
    return 0;
}

// After 4 of 10 bytes are taken, the pointer moves on by 4 and 6 remain for the next call. A size
// of 0 answers true without calling write.
bool writeAllBytes(int descriptor, const char* bytes, std::size_t size) {
    while (size > 0) {
        const ssize_t written = ::write(descriptor, bytes, size);
        if (written < 0 && errno == EINTR) continue;
        if (written <= 0) {
            // A write that answers 0 sets no errno, so one is supplied for callers that report it.
            if (written == 0) errno = EIO;
            return false;
        }
        bytes += written;
        size -= static_cast<std::size_t>(written);
    }
    return true;
}

// The old contents are gone as soon as the open succeeds, so a later failure leaves a file that is
// empty or partly written.
int writeWholeFile(const PathName& path, const String& text) {
    OpenFile file(path.fullName(), "w");
    if (file.get() == nullptr) {
        pushSystemError(errno);
        errors().add(ERROR, 11018) << path;
        return -1;
    }
    bool failed = false;
    if (!writeLines(file.get(), text)) {
        // Pushed before close(), which may change errno. The path follows in the 11020 at the end,
        // shared with the close failure.
        pushSystemError(errno);
        failed = true;
    }
    if (file.close() != 0 && !failed) {
        pushSystemError(errno);
        errors().add(ERROR, 11021) << path;
        failed = true;
    }
    if (!failed) return 0;
    errors().add(ERROR, 11020) << path;
    return -1;
}

// --- inspection -------------------------------------------------------------------------

int isAccessible(const String& path) {
    struct stat status;
    // stat follows links, so a symbolic link whose target is missing answers 0.
    if (stat(path.chars(), &status) == 0) return 1;
    const int error = errno;
    if (error == ENOENT || error == ENOTDIR) return 0;
    pushSystemError(error);
    return -1;
}

// An empty answer alone does not prove a failure: a user id without an account also gives an empty
// owner, with no message.
String fileOwner(const char* path) {
    FileStatus status(path);
    if (!status.valid) return String();
    if (!status.exists) {
        errors().add(ERROR, 11013) << path;
        return String();
    }
    return status.owner;
}

int listDirectory(const String& directory, QZList<String>& list, int sorted) {
    const int sizeBefore = errors().count();
    LocationContents contents(directory);
    // A constructor returns no result, so a failed listing is recognised by the messages it left
    // on the stack.
    if (errors().count() > sizeBefore) {
        errors().add(ERROR, 11026) << directory;
        return -1;
    }
    if (sorted) contents.sort();
    // The old list is dropped only after the listing succeeded, so a failure leaves it as it was.
    // Each name is then a new String that belongs to the list.
    list.clearAndDestroy();
    for (int i = 0; i < contents.count(); ++i) list.append(new String(contents.list()[i]->name));
    return 0;
}

// --- the dump-on file -------------------------------------------------------------------

String locateDumpOnFile() {
    const ZQVar* variable = ZQUBEnvironment::instance()->getVar(dumpOnFileVariable);
    // An unset variable and an empty one both mean that there is no dump-on file.
    if (variable == nullptr || variable->value().isEmpty()) return String();
    const PathName path(variable->value());
    const int sizeBefore = errors().count();
    const int accessible = isAccessible(String(path.fullName()));
    // isAccessible pushes a SYSERR when it answers -1. It is taken off here, and -1 is then
    // treated like a missing file.
    errors().removeFrom(sizeBefore);
    return accessible == 1 ? String(path.fullName()) : String();
}

void installDumpOnFileLocator() {
    setDumpOnFileLocator(&locateDumpOnFile);
}

// --- Windows Sockets error texts ----------------------------------------------------------

namespace {

struct SocketErrorText {
    int code;
    const char* text;
};

// Searched from the front, so the order of the entries does not matter, but a code listed twice
// would always give its first text.
const SocketErrorText kSocketErrorTexts[] = {
    {10004, "Interrupted system call"},
    {10009, "Bad file number"},
    {10013, "Permission denied"},
    {10014, "Network operation failed"},
    {10022, "Invalid argument"},
    {10024, "Too many file open files"},
    {10035, "Device temporarily unavailable"},
    {10036, "Operation now in progress"},
    {10037, "Operation already in progress"},
    {10038, "Socket operation on non-socket"},
    {10039, "Destination address required"},
    {10040, "Message too long"},
    {10041, "Protocol wrong type for socket"},
    {10042, "Protocol not available"},
    {10043, "Protocol not supported"},
    {10044, "Socket type not supported"},
    {10045, "Operation not supported on socket"},
    {10046, "Protocol family not supported"},
    {10047, "Address famaly not supported by protocol famaly"},
    {10048, "Address already in use"},
    {10049, "Can't assign requested address"},
    {10050, "Network is down"},
    {10051, "Network is unreachable"},
    {10052, "Network dropped connection because of reset"},
    {10053, "Software caused connection abort"},
    {10054, "Connection reset by peer"},
    {10055, "No buffer space available"},
    {10056, "Socket is already connected"},
    {10057, "Socket is not connected"},
    {10058, "Can't send after socket shutdown"},
    {10059, "Too many references: can't splice"},
    {10060, "Connection timed out"},
    {10061, "Connection refused"},
    {10062, "Symbolic link loop"},
    {10063, "Path name is too long"},
    {10064, "Host is down"},
    {10065, "No route to host"},
    {10066, "Directory not empty"},
    {10067, "Too many processes"},
    {10068, "Too many users"},
    {10069, "Disk quota exceeded"},
    {10070, "Stale NFS file handle"},
    {10071, "The object is remote"},
    {10091, "Network not ready"},
    {10092, "Requested version of winsock not supported"},
    {10093, "Winsock not initialized"},
    {10101, "Socket was disconnected"},
    {11001, "Host was not found"},
    {11002, "Recoverable server failure, try again"},
    {11003, "Unrecoverable winsock error"},
    {11004, "No data record of requested type"},
};

}  // namespace

// The answer points to a string literal: it stays valid for the whole run and must not be freed.
// Callers have to be ready for null.
const char* Winsock::systemErrorText(int code) {
    for (const SocketErrorText& entry : kSocketErrorTexts) {
        if (entry.code == code) return entry.text;
    }
    return nullptr;
}
