// The gzip copies of the compressed version store: zlib's deflate stream for writing, zlib's
// gzip file functions for reading. See repository/files/CompressedCopy.h.
#include "repository/files/CompressedCopy.h"

#include "base/ErrorStack.h"
#include "base/ExceptionHandler.h"
#include "base/FileForReading.h"
#include "base/FileOps.h"
#include "base/Message.h"
#include "base/PushSystemError.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <vector>

namespace {

// Both copies read their source in blocks of this many bytes.
const unsigned kBlockSize = 4096;
// The compressor hands its output on in pieces of this many bytes.
const unsigned kOutputBlock = 16384;
// A version file is created as fopen and gzopen create files: the umask decides its mode.
const mode_t kVersionFileMode = 0666;
const char kTemporaryExtension[] = "tmp";
const int kReading = 0;
// zlib's memory level of a gzip file written by gzopen ("wb").
const int kMemoryLevel = 8;

// The target's name with ".tmp" appended, beside it.
PathName temporaryOf(const PathName& target) {
    return PathName(target.dir(), target.nameAndExtension(), kTemporaryExtension);
}

// Deletes a temporary file that is not needed any more; a failure leaves its messages.
void discardTemporary(const PathName& temporary) {
    const int ignoreMissing = 1;
    removeFile(temporary, ignoreMissing);
}

// The same for a file of the folder reached.
void discardTemporary(const TreeFolder& folder, const PathName& temporary) {
    const int ignoreMissing = 1;
    folder.entry(temporary.nameAndExtension()).removeFile(ignoreMissing);
}

// A new file at door (path names it), opened for writing, made exclusively: a leftover of an
// earlier run at its name is removed first, a link too unless the folder's guard refuses it.
// replaces names the entry it is to be renamed over, if any (see TreeDoor::make).
// -1 after SYSERR, 11027 (removal), SYSERR, 11018 (creation) or the guard's refusal.
int createExclusively(const TreeDoor& door, const PathName& path, const String& replaces = String()) {
    const TreeDoor::Made made = door.make(kVersionFileMode, TreeDoor::Replacing::kLeftover, replaces);
    if (made.descriptor >= 0) return made.descriptor;
    if (made.failure == TreeDoor::Made::kRefused) return -1;
    pushSystemError();
    errors().add(ERROR, made.failure == TreeDoor::Made::kNotRemoved ? 11027 : 11018) << path;
    return -1;
}

// Writes all of the bytes to descriptor; false after the system error.
bool writeBytes(int descriptor, const char* bytes, std::size_t size) {
    if (writeAllBytes(descriptor, bytes, size)) return true;
    pushSystemError();
    return false;
}

// Closes a version file written; false after the system error (and 11021 for an empty
// version, whose file holds no stream).
bool closeVersionFile(int descriptor, const PathName& path, bool empty) {
    if (close(descriptor) == 0) return true;
    pushSystemError();
    if (empty) errors().add(ERROR, 11021) << path;
    return false;
}

// Where the compressor's output goes.
class Sink {
public:
    virtual ~Sink() = default;
    // false after the failure's messages.
    virtual bool take(const char* bytes, std::size_t size) = 0;
};

class TextSink : public Sink {
public:
    explicit TextSink(std::string& text) : text_(text) {}
    bool take(const char* bytes, std::size_t size) override {
        text_.append(bytes, size);
        return true;
    }

private:
    std::string& text_;
};

class DescriptorSink : public Sink {
public:
    explicit DescriptorSink(int descriptor) : descriptor_(descriptor) {}
    bool take(const char* bytes, std::size_t size) override { return writeBytes(descriptor_, bytes, size); }

private:
    int descriptor_;
};

// The process's compressor: zlib's deflate stream with the settings of a gzip file that
// gzopen ("wb") writes (the default level, the gzip wrapper, memory level 8, the default
// strategy), so that its output is byte for byte that file's. The stream is made at the first
// use and reset for each version after it.
class Compressor {
public:
    ~Compressor() {
        if (made_) deflateEnd(&stream_);
    }

    // Begins a new stream: false after 11032 when zlib cannot make one.
    bool start() {
        const int code = made_ ? deflateReset(&stream_)
                               : deflateInit2(&stream_, Z_DEFAULT_COMPRESSION, Z_DEFLATED, MAX_WBITS + 16,
                                              kMemoryLevel, Z_DEFAULT_STRATEGY);
        made_ = made_ || code == Z_OK;
        return code == Z_OK || failed(code);
    }

    // Compresses the bytes (the last ones of the stream when last), handing the output to
    // sink: false after the messages of zlib or of the sink.
    bool feed(const char* bytes, std::size_t size, bool last, Sink& sink) {
        stream_.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(bytes));
        stream_.avail_in = static_cast<uInt>(size);
        char output[kOutputBlock];
        for (;;) {
            stream_.next_out = reinterpret_cast<Bytef*>(output);
            stream_.avail_out = kOutputBlock;
            const int code = deflate(&stream_, last ? Z_FINISH : Z_NO_FLUSH);
            if (code == Z_STREAM_ERROR) return failed(code);
            const std::size_t produced = kOutputBlock - stream_.avail_out;
            if (produced > 0 && !sink.take(output, produced)) return false;
            if (last ? code == Z_STREAM_END : stream_.avail_out != 0) return true;
        }
    }

private:
    static bool failed(int code) {
        errors().add(ERROR, 11032) << zlibErrorText(code);
        return false;
    }

    z_stream stream_{};
    bool made_ = false;
};

Compressor& compressor() {
    static Compressor process;
    return process;
}

// The gzip stream of text, whole, to sink: false after the messages.
bool compressWhole(const std::string& text, Sink& sink) {
    return compressor().start() && compressor().feed(text.data(), text.size(), true, sink);
}

// Compresses the bytes read from source to sink, block by block: false after the messages.
bool compressDescriptor(int source, Sink& sink) {
    if (!compressor().start()) return false;
    std::vector<char> block(kBlockSize);
    for (;;) {
        const ssize_t got = read(source, block.data(), block.size());
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) {
            pushSystemError();
            return false;
        }
        if (!compressor().feed(block.data(), static_cast<std::size_t>(got), got == 0, sink)) return false;
        if (got == 0) return true;
    }
}

// What the status of a file tells the copies, as FileStatus reads it (without its owner).
struct SourceStatus {
    bool valid = false;
    bool emptyFile = false;  // an existing regular file of no bytes
};

// The status of path; when it cannot be read (but for a path that does not exist) the system
// error and 11015 are pushed and valid stays false.
SourceStatus statusOf(const PathName& path) {
    SourceStatus result;
    struct stat status;
    if (stat(path.fullName(), &status) != 0) {
        if (errno == ENOENT || errno == ENOTDIR) {
            result.valid = true;
            return result;
        }
        pushSystemError();
        errors().add(ERROR, 11015) << path;
        return result;
    }
    result.valid = true;
    result.emptyFile = S_ISREG(status.st_mode) && status.st_size == 0;
    return result;
}

// Writes the gzip form of source into temporary, a new file (nothing for an empty source);
// false after the messages, with no temporary file left.
bool writeCompressed(const PathName& source, bool empty, const PathName& temporary) {
    int in = -1;
    if (!empty) {
        in = open(source.fullName(), O_RDONLY | O_CLOEXEC);
        if (in < 0) {
            pushSystemError();
            return false;
        }
    }
    const TreeDoor door = TreeFolder::byPath(temporary.dir()).entry(temporary.nameAndExtension());
    const int descriptor = createExclusively(door, temporary);
    if (descriptor < 0) {
        if (in >= 0) close(in);
        return false;
    }
    DescriptorSink sink(descriptor);
    bool copied = empty || compressDescriptor(in, sink);
    if (in >= 0) close(in);
    copied = closeVersionFile(descriptor, temporary, empty) && copied;
    if (!copied) discardTemporary(temporary);
    return copied;
}

// Writes stored into a new file at path in folder, created as createExclusively creates it
// (to replace the entry replaces, if any); false after the messages, with no file left at path.
bool writeNewFile(const TreeFolder& folder, const std::string& stored, const PathName& path,
                  const String& replaces = String()) {
    const int descriptor = createExclusively(folder.entry(path.nameAndExtension()), path, replaces);
    if (descriptor < 0) return false;
    bool written = writeBytes(descriptor, stored.data(), stored.size());
    written = closeVersionFile(descriptor, path, stored.empty()) && written;
    if (!written) discardTemporary(folder, path);
    return written;
}

// Renames temporary over target, both in folder; false after the messages, with no temporary
// file left.
bool renameOver(const TreeFolder& folder, const PathName& temporary, const PathName& target) {
    if (folder.entry(temporary.nameAndExtension()).renameTo(folder.entry(target.nameAndExtension())) == 0) return true;
    discardTemporary(folder, temporary);
    return false;
}

// Writes the version into temporary and renames that over target; false after the messages,
// with no temporary file left and the target as it was.
bool replaceByVersion(const PathName& source, const PathName& temporary, const PathName& target) {
    const SourceStatus status = statusOf(source);
    if (!status.valid) return false;
    return writeCompressed(source, status.emptyFile, temporary) &&
           renameOver(TreeFolder::byPath(target.dir()), temporary, target);
}

// Copies the bytes of in into sink; false after the failure's messages.
bool decompressBlocks(gzFile in, Sink& sink) {
    std::vector<char> block(kBlockSize);
    for (;;) {
        const int got = gzread(in, block.data(), kBlockSize);
        if (got == 0) return true;
        if (got < 0) {
            reportGzError(in, kReading);
            return false;
        }
        if (!sink.take(block.data(), static_cast<std::size_t>(got))) return false;
    }
}

class FileSink : public Sink {
public:
    explicit FileSink(std::FILE* file) : file_(file) {}
    bool take(const char* bytes, std::size_t size) override {
        if (std::fwrite(bytes, 1, size, file_) == size) return true;
        pushSystemError();
        return false;
    }

private:
    std::FILE* file_;
};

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
    if (descriptor >= 0) discardTemporary(temporary);
    return nullptr;
}

// Whether in, open on a version file empty or not, is to be refused: every version file but
// an empty one is a gzip stream, so one that zlib reads as plain bytes (its header gone) is
// damage, pushed as 11033 with zlib's text of a data error. The size is tested first, since
// zlib reads an empty file as plain bytes too.
bool isDamaged(gzFile in, bool empty) {
    if (empty || gzdirect(in) == 0) return false;
    errors().add(ERROR, 11033) << zlibErrorText(Z_DATA_ERROR);
    return true;
}

// source's gzip stream, opened for reading as base/FileForReading.h opens a file (only a
// regular file, and no open waits) and judged; null after the messages.
gzFile openStream(const PathName& source) {
    FileForReading file(source.fullName());
    gzFile in = file.isOpen() ? gzdopen(file.descriptor(), "rb") : nullptr;
    if (in == nullptr) {
        pushSystemError();
        return nullptr;
    }
    file.release();
    if (!isDamaged(in, file.size() == 0)) return in;
    gzclose(in);
    return nullptr;
}

// Reads the whole stream of in into sink and closes in; false after the messages.
bool readStream(gzFile in, Sink& sink) {
    const bool copied = decompressBlocks(in, sink);
    const int closed = gzclose(in);
    if (!copied) return false;
    if (closed == Z_OK) return true;
    if (closed == Z_ERRNO) {
        pushSystemError();
    } else {
        errors().add(ERROR, 11033) << zlibErrorText(closed);
    }
    return false;
}

// Writes the bytes of source's gzip stream into temporary and renames that over target; false
// after the messages, with no temporary file left and the target as it was.
bool replaceByContents(const PathName& source, const PathName& temporary, const PathName& target) {
    gzFile in = openStream(source);
    if (in == nullptr) return false;
    std::FILE* out = createReplacement(temporary, target);
    if (out == nullptr) {
        gzclose(in);
        return false;
    }
    FileSink sink(out);
    bool copied = readStream(in, sink);
    // The temporary file's close flushes its last block: a failure there is a failed copy too.
    if (std::fclose(out) != 0 && copied) {
        pushSystemError();
        copied = false;
    }
    if (copied && renameFile(temporary, target) == 0) return true;
    discardTemporary(temporary);
    return false;
}

int failedCopy(int number, const PathName& source, const PathName& target) {
    errors().add(ERROR, number) << source << target;
    return -1;
}

}  // namespace

int compressFile(const PathName& source, const PathName& target) {
    if (replaceByVersion(source, temporaryOf(target), target)) return 0;
    return failedCopy(11030, source, target);
}

int decompressFile(const PathName& source, const PathName& target) {
    if (replaceByContents(source, temporaryOf(target), target)) return 0;
    return failedCopy(11031, source, target);
}

int compressText(const std::string& text, std::string& stored, const PathName& source, const PathName& target) {
    stored.clear();
    TextSink sink(stored);
    if (text.empty() || compressWhole(text, sink)) return 0;
    stored.clear();
    return failedCopy(11030, source, target);
}

int writeVersionFile(const std::string& stored, const PathName& target, const PathName& source, bool fresh) {
    return writeVersionFile(TreeFolder::byPath(target.dir()), stored, target, source, fresh);
}

int writeVersionFile(const TreeFolder& folder, const std::string& stored, const PathName& target,
                     const PathName& source, bool fresh) {
    if (fresh && writeNewFile(folder, stored, target)) return 0;
    if (!fresh) {
        const PathName temporary = temporaryOf(target);
        if (writeNewFile(folder, stored, temporary, target.nameAndExtension()) &&
            renameOver(folder, temporary, target)) {
            return 0;
        }
    }
    return failedCopy(11030, source, target);
}

int decompressText(const PathName& source, const PathName& target, std::string& text) {
    text.clear();
    gzFile in = openStream(source);
    TextSink sink(text);
    if (in != nullptr && readStream(in, sink)) return 0;
    text.clear();
    return failedCopy(11031, source, target);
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
