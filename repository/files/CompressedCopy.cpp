// The gzip copies of the compressed version store, over zlib's gzip file functions. See
// repository/files/CompressedCopy.h.
#include "repository/files/CompressedCopy.h"

#include "base/ExceptionHandler.h"
#include "base/FileOps.h"
#include "base/FileStatus.h"
#include "base/Message.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <vector>

namespace {

// Both copies move the data in blocks of this many bytes.
const unsigned kBlockSize = 4096;
// A version file is created as fopen and gzopen create files: the umask decides its mode.
const mode_t kVersionFileMode = 0666;
const char kTemporaryExtension[] = "tmp";
const int kWriting = 1;
const int kReading = 0;

ExceptionHandler& errors() {
    return ExceptionHandler::instance();
}

void pushSystemError() {
    errors().add(Message::systemError());
}

// The target's name with ".tmp" appended, beside it.
PathName temporaryOf(const PathName& target) {
    return PathName(target.dir(), target.nameAndExtension(), kTemporaryExtension);
}

// Deletes a temporary file that is not needed any more; a failure leaves its messages.
void discard(const PathName& temporary) {
    const int ignoreMissing = 1;
    removeFile(temporary, ignoreMissing);
}

// A new file at path, opened for writing, after a leftover of an earlier run is removed; -1
// after SYSERR, 11027 (removal) or SYSERR, 11018 (creation).
int createExclusively(const PathName& path) {
    const int ignoreMissing = 1;
    if (removeFile(path, ignoreMissing) != 0) return -1;
    const int descriptor =
        open(path.fullName(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, kVersionFileMode);
    if (descriptor >= 0) return descriptor;
    pushSystemError();
    errors().add(ERROR, 11018) << path;
    return -1;
}

// The empty version: an empty file without a gzip header. Like writeCompressed, it leaves
// no temporary file when it fails.
bool writeEmpty(const PathName& temporary) {
    const int descriptor = createExclusively(temporary);
    if (descriptor < 0) return false;
    if (close(descriptor) == 0) return true;
    pushSystemError();
    errors().add(ERROR, 11021) << temporary;
    discard(temporary);
    return false;
}

// Runs the bytes of in through out; false after the failure's messages.
bool compressBlocks(std::FILE* in, gzFile out) {
    std::vector<char> block(kBlockSize);
    for (;;) {
        const std::size_t got = std::fread(block.data(), 1, block.size(), in);
        if (got == 0) {
            if (!std::ferror(in)) return true;
            pushSystemError();
            return false;
        }
        if (gzwrite(out, block.data(), static_cast<unsigned>(got)) != static_cast<int>(got)) {
            reportGzError(out, kWriting);
            return false;
        }
    }
}

// Pushes the failure of a gzip file's close, when it failed: the system error, or the zlib
// error of the direction (11032 writing, 11033 reading). False when it failed.
bool closedCleanly(int closed, int writing) {
    if (closed == Z_OK) return true;
    if (closed == Z_ERRNO) {
        pushSystemError();
    } else if (writing) {
        errors().add(ERROR, 11032) << zlibErrorText(closed);
    } else {
        errors().add(ERROR, 11033) << zlibErrorText(closed);
    }
    return false;
}

// Writes the gzip form of source into temporary, a new file; false after the messages, with
// no temporary file left.
bool writeCompressed(const PathName& source, const PathName& temporary) {
    std::FILE* in = std::fopen(source.fullName(), "rb");
    if (in == nullptr) {
        pushSystemError();
        return false;
    }
    const int descriptor = createExclusively(temporary);
    if (descriptor < 0) {
        std::fclose(in);
        return false;
    }
    gzFile out = gzdopen(descriptor, "wb");
    if (out == nullptr) {
        pushSystemError();
        close(descriptor);
        std::fclose(in);
        discard(temporary);
        return false;
    }
    bool copied = compressBlocks(in, out);
    std::fclose(in);
    const int closed = gzclose(out);
    if (copied) copied = closedCleanly(closed, kWriting);
    if (!copied) discard(temporary);
    return copied;
}

// Whether source is an existing regular file of no bytes; false with the messages of
// FileStatus when its status cannot be read (valid then 0).
bool isEmptyFile(const PathName& source, bool& valid) {
    const FileStatus status(source);
    valid = status.valid != 0;
    return valid && status.exists && status.type == FileStatus::Regular && status.size == 0;
}

// Writes the version into temporary and renames that over target; false after the messages,
// with no temporary file left and the target as it was.
bool replaceByVersion(const PathName& source, const PathName& temporary, const PathName& target) {
    bool valid = false;
    const bool empty = isEmptyFile(source, valid);
    if (!valid) return false;
    if (!(empty ? writeEmpty(temporary) : writeCompressed(source, temporary))) return false;
    if (renameFile(temporary, target) == 0) return true;
    discard(temporary);
    return false;
}

// Copies the bytes of in into out; false after the failure's messages.
bool decompressBlocks(gzFile in, std::FILE* out) {
    std::vector<char> block(kBlockSize);
    for (;;) {
        const int got = gzread(in, block.data(), kBlockSize);
        if (got == 0) return true;
        if (got < 0) {
            reportGzError(in, kReading);
            return false;
        }
        const std::size_t size = static_cast<std::size_t>(got);
        if (std::fwrite(block.data(), 1, size, out) != size) {
            pushSystemError();
            return false;
        }
    }
}

// A new file at temporary for the bytes that are to replace target, with target's mode when
// target exists; a target this process may not write is refused, as opening it for writing
// would be. Null after the system error.
std::FILE* createReplacement(const PathName& temporary, const PathName& target) {
    struct stat status;
    mode_t mode = kVersionFileMode;
    if (stat(target.fullName(), &status) == 0) {
        if (access(target.fullName(), W_OK) != 0) {
            pushSystemError();
            return nullptr;
        }
        mode = status.st_mode & 07777;
    }
    const int ignoreMissing = 1;
    const int quiet = 1;
    removeFile(temporary, ignoreMissing, quiet);
    const int descriptor = open(temporary.fullName(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
    std::FILE* file = descriptor < 0 ? nullptr : fdopen(descriptor, "wb");
    if (file != nullptr && (mode == kVersionFileMode || fchmod(descriptor, mode) == 0)) return file;
    pushSystemError();
    if (file != nullptr) std::fclose(file);
    else if (descriptor >= 0) close(descriptor);
    if (descriptor >= 0) discard(temporary);
    return nullptr;
}

// Whether in, open on source, is to be refused: every version file but an empty one is a gzip
// stream, so one that zlib reads as plain bytes (its header gone) is damage, pushed as 11033
// with zlib's text of a data error. The size is tested first, since zlib reads an empty file as
// plain bytes too; a source whose status cannot be read is refused with FileStatus's messages.
bool isDamaged(gzFile in, const PathName& source) {
    bool valid = false;
    const bool empty = isEmptyFile(source, valid);
    if (!valid) return true;
    if (empty || gzdirect(in) == 0) return false;
    errors().add(ERROR, 11033) << zlibErrorText(Z_DATA_ERROR);
    return true;
}

// Writes the bytes of source's gzip stream into temporary and renames that over target; false
// after the messages, with no temporary file left and the target as it was.
bool replaceByContents(const PathName& source, const PathName& temporary, const PathName& target) {
    gzFile in = gzopen(source.fullName(), "rb");
    if (in == nullptr) {
        pushSystemError();
        return false;
    }
    if (isDamaged(in, source)) {
        gzclose(in);
        return false;
    }
    std::FILE* out = createReplacement(temporary, target);
    if (out == nullptr) {
        gzclose(in);
        return false;
    }
    bool copied = decompressBlocks(in, out);
    const int closed = gzclose(in);
    if (copied) copied = closedCleanly(closed, kReading);
    // The temporary file's close flushes its last block: a failure there is a failed copy too.
    if (std::fclose(out) != 0 && copied) {
        pushSystemError();
        copied = false;
    }
    if (copied && renameFile(temporary, target) == 0) return true;
    discard(temporary);
    return false;
}

}  // namespace

int compressFile(const PathName& source, const PathName& target) {
    if (replaceByVersion(source, temporaryOf(target), target)) return 0;
    errors().add(ERROR, 11030) << source << target;
    return -1;
}

int decompressFile(const PathName& source, const PathName& target) {
    if (replaceByContents(source, temporaryOf(target), target)) return 0;
    errors().add(ERROR, 11031) << source << target;
    return -1;
}

int reportGzError(gzFile file, int writing) {
    int number = Z_OK;
    const char* text = gzerror(file, &number);
    if (number == Z_ERRNO) {
        pushSystemError();
    } else if (writing) {
        errors().add(ERROR, 11032) << text;
    } else {
        errors().add(ERROR, 11033) << text;
    }
    return number;
}

const char* zlibErrorText(int code) {
    static const char* const kTexts[] = {"file error", "stream error", "data error",
                                         "insufficient memory", "buffer error"};
    const int count = static_cast<int>(sizeof kTexts / sizeof kTexts[0]);
    // Code -1 is the first text, -5 the last.
    if (code <= -1 && code >= -count) return kTexts[-code - 1];
    return "unknown error";
}
