// The stand-in's state file: its path, the lock beside it, loading and saving the definitions.
#include "platform/standin/StateFile.h"

#include "base/ErrorStack.h"
#include "base/ExceptionHandler.h"
#include "base/FileOps.h"
#include "base/HomeFileName.h"
#include "base/QZList.h"
#include "base/ZQEnvironment.h"
#include "orb/ORB_stream.h"
#include "orb/ReplyBuffer.h"
#include "platform/standin/ServiceText.h"

#include <cerrno>
#include <cstdio>
#include <vector>

#include <fcntl.h>
#include <rpc/xdr.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr char kDefaultPath[] = "~/.local/state/zqservices/definitions";
constexpr char kLockSuffix[] = ".lock";
constexpr char kNewFileInfix[] = ".new-";
constexpr char kTag[] = "zqservices definitions";
// The format written, and the first one, which kept no owners.
constexpr int kFormatVersion = 2;
constexpr int kFormatWithoutOwners = 1;
// Permission bits: all of them, and those of group and others.
constexpr mode_t kPermissionBits = 0777;
constexpr mode_t kGroupOtherBits = 077;
constexpr mode_t kGroupOtherWriteBits = 022;
constexpr uid_t kRootUser = 0;
// Names tried for one new file before a save gives up.
constexpr int kNewFileAttempts = 100;

// Bytes of the largest definition: five strings of the longest kept text with their length
// words, five numbers of the record, the acknowledged word and the owner.
constexpr int64_t kWordBytes = 4;
constexpr int64_t kRecordTexts = 5;
constexpr int64_t kRecordNumbers = 7;
constexpr int64_t kMaxEntryBytes =
    kRecordTexts * (kWordBytes + ServiceText::kMaxBytes) + kRecordNumbers * kWordBytes;
// Bytes of the header: the tag string (rounded up to whole words) and three numbers.
constexpr int64_t kHeaderBytes = kWordBytes + (sizeof kTag + kWordBytes) + 3 * kWordBytes;

// The directory part of a path ("." when it has no '/'). Only '/' separates: this is a path
// of this system, never one read from old data.
String directoryPart(const String& path) {
    const int slash = path.rindex('/');
    if (slash < 0) return ".";
    if (slash == 0) return "/";
    return String(path.chars(), static_cast<unsigned>(slash));
}

String filePart(const String& path) {
    const int slash = path.rindex('/');
    return slash < 0 ? path : String(path.chars() + slash + 1);
}

// Creates every missing directory of directory with mode 0700: 0, or -1 after SYSERR and
// 122035 (the directory that could not be made).
int makeDirectories(const String& directory) {
    const char* text = directory.chars();
    for (unsigned end = 1; end <= directory.length(); ++end) {
        if (end < directory.length() && text[end] != '/') continue;
        const String part(text, end);
        if (mkdir(part.chars(), StateFile::kDirectoryMode) == 0 || errno == EEXIST) continue;
        errors().add(Message::systemError());
        errors().add(ERROR, 122035) << part;
        return -1;
    }
    return 0;
}

// The permission bits of mode in octal, as chmod takes them.
String modeText(mode_t mode) {
    char text[8];
    std::snprintf(text, sizeof text, "%03o", static_cast<unsigned>(mode & kPermissionBits));
    return String(text);
}

// Whether the directory that holds the state is one only its owner writes into, and that
// owner the effective user or root: true, or false after 122032 (SYSERR), 122048 or 122047.
bool directoryTrusted(const String& directory) {
    struct stat status;
    if (stat(directory.chars(), &status) != 0) {
        errors().add(Message::systemError());
        errors().add(ERROR, 122035) << directory;
        return false;
    }
    if (status.st_uid != geteuid() && status.st_uid != kRootUser) {
        errors().add(ERROR, 122048) << directory;
        return false;
    }
    if ((status.st_mode & kGroupOtherWriteBits) != 0) {
        errors().add(ERROR, 122047) << directory << modeText(status.st_mode);
        return false;
    }
    return true;
}

// Writes all count bytes, resuming after interruptions and partial writes.
bool writeAll(int fd, const char* bytes, size_t count) {
    while (count > 0) {
        const ssize_t written = write(fd, bytes, count);
        if (written < 0 && errno == EINTR) continue;
        if (written <= 0) return false;
        bytes += written;
        count -= static_cast<size_t>(written);
    }
    return true;
}

// Reads exactly count bytes; false on an error or an early end.
bool readAll(int fd, char* bytes, size_t count) {
    while (count > 0) {
        const ssize_t got = read(fd, bytes, count);
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) return false;
        bytes += got;
        count -= static_cast<size_t>(got);
    }
    return true;
}

// Encodes one piece of the file (the header, or one definition) into a buffer of the
// largest piece's size.
class PieceEncoder {
public:
    PieceEncoder() : buffer_(static_cast<size_t>(kMaxEntryBytes)) {}

    // Runs put on an ORB stream over the buffer: false when it did not fit or failed.
    template <class Put>
    bool encode(Put put) {
        XDR xdr;
        xdrmem_create(&xdr, buffer_.data(), static_cast<unsigned>(buffer_.size()), XDR_ENCODE);
        bool good = false;
        {
            ORB_ostream stream(&xdr);
            put(stream);
            good = stream.good();
        }
        length_ = xdr_getpos(&xdr);
        xdr_destroy(&xdr);
        return good;
    }
    const char* data() const { return buffer_.data(); }
    size_t length() const { return length_; }

private:
    std::vector<char> buffer_;
    size_t length_ = 0;
};

// The definitions read from bytes, or false with the reason.
bool decode(ReplyBuffer& in, int maxDefinitions, DefinitionState& state, String& reason) {
    in.open();
    String tag;
    int version = 0;
    in >> tag >> version;
    if (!in.good() || tag != kTag || (version != kFormatVersion && version != kFormatWithoutOwners)) {
        reason = "it is no definitions file of this format";
        return false;
    }
    int lastNumber = -1;
    int count = -1;
    in >> lastNumber >> count;
    if (!in.good() || lastNumber < 0 || lastNumber > DefinitionState::kMaxNumber || count < 0 ||
        count > maxDefinitions) {
        reason = "its header is damaged";
        return false;
    }
    DefinitionState read;
    read.lastNumber = static_cast<uint16_t>(lastNumber);
    for (int i = 0; i < count; ++i) {
        StoredDefinition entry;
        int acknowledged = -1;
        in >> entry.record >> acknowledged;
        unsigned owner = geteuid();
        if (version != kFormatWithoutOwners) in >> owner;
        entry.owner = owner;
        if (!in.good() || (acknowledged != 0 && acknowledged != 1)) {
            reason = "a definition is cut short or damaged";
            return false;
        }
        if (entry.record.implemId() != makeImplemId(entry.record.imp(), entry.record.vers())) {
            reason = "an implementation id does not match its number and version";
            return false;
        }
        entry.acknowledged = acknowledged == 1;
        if (!read.definitions.emplace(entry.record.imp(), entry).second) {
            reason = "an implementation number is defined twice";
            return false;
        }
    }
    if (in.unreadBound() != 0) {
        reason = "bytes follow the last definition";
        return false;
    }
    state = read;
    return true;
}

// The whole file open at fd into bytes, when it is one the stand-in can trust: a regular file
// of the effective user, closed to group and others, of at most maxBytes. Else false after
// the messages (122032 after SYSERR, 122037, 122029, 122030, 122031).
bool readTrusted(int fd, const String& path, int64_t maxBytes, std::vector<char>& bytes) {
    struct stat status;
    if (fstat(fd, &status) != 0) {
        errors().add(Message::systemError());
        errors().add(ERROR, 122032) << path;
        return false;
    }
    if (!S_ISREG(status.st_mode)) {
        errors().add(ERROR, 122037) << path;
        return false;
    }
    if (status.st_uid != geteuid()) {
        errors().add(ERROR, 122029) << path;
        return false;
    }
    if ((status.st_mode & kGroupOtherBits) != 0) {
        errors().add(ERROR, 122030) << path << modeText(status.st_mode);
        return false;
    }
    if (status.st_size > maxBytes) {
        errors().add(ERROR, 122031) << path << "it is larger than any state the stand-in writes";
        return false;
    }
    bytes.resize(static_cast<size_t>(status.st_size));
    if (!readAll(fd, bytes.data(), bytes.size())) {
        errors().add(Message::systemError());
        errors().add(ERROR, 122032) << path;
        return false;
    }
    return true;
}

// A name for a new file beside path, unique within this process.
String newFileName(const String& path) {
    static unsigned counter = 0;
    char suffix[64];
    std::snprintf(suffix, sizeof suffix, "%ld-%u", static_cast<long>(getpid()), ++counter);
    String name = path;
    name += kNewFileInfix;
    name += suffix;
    return name;
}

// A new file beside path, opened for writing with mode 0600 (O_CREAT|O_EXCL, retried under
// the next name while one exists), its name in newPath; -1 with errno set.
int createNewFile(const String& path, String& newPath) {
    int fd = -1;
    for (int attempt = 0; attempt < kNewFileAttempts && fd < 0; ++attempt) {
        newPath = newFileName(path);
        fd = open(newPath.chars(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW,
                  StateFile::kFileMode);
        if (fd < 0 && errno != EEXIST) break;
    }
    return fd;
}

// Writes the header and every definition to fd: true, or false after pushing the system
// error (or, for a definition too large to encode, nothing: the caller's message says it).
bool writeState(int fd, const DefinitionState& state) {
    PieceEncoder encoder;
    const auto writePiece = [&]() {
        if (writeAll(fd, encoder.data(), encoder.length())) return true;
        errors().add(Message::systemError());
        return false;
    };
    const bool header = encoder.encode([&](ORB_ostream& s) {
        s << kTag << kFormatVersion << static_cast<int>(state.lastNumber)
          << static_cast<int>(state.definitions.size());
    });
    if (!header || !writePiece()) return false;
    for (const auto& definition : state.definitions) {
        const auto& entry = definition.second;
        const bool encoded = encoder.encode([&](ORB_ostream& s) {
            s << entry.record << (entry.acknowledged ? 1 : 0) << static_cast<unsigned>(entry.owner);
        });
        if (!encoded || !writePiece()) return false;
    }
    return true;
}

// Makes a rename in directory durable. Best effort: the new file is in place already, so a
// failure here cannot undo the save.
void syncDirectory(const String& directory) {
    const int fd = open(directory.chars(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    fsync(fd);
    close(fd);
}

}  // namespace

StateFile::StateFile() = default;

StateFile::~StateFile() {
    close();
}

int StateFile::configuredPath(String& path) {
    String configured = kDefaultPath;
    if (const ZQVar* setting = ZQUBEnvironment::instance()->getVar(kPathSetting)) {
        if (!setting->value().isEmpty()) configured = setting->value();
    }
    if (resolveHomeFileName(configured, path) != 0) {
        errors().add(ERROR, 122038) << configured;
        return -1;
    }
    return 0;
}

int StateFile::open(const String& path) {
    if (isOpen()) {
        errors().add(ERROR, 122039) << path_;
        return -1;
    }
    if (makeDirectories(directoryPart(path)) != 0 || !directoryTrusted(directoryPart(path))) {
        return -1;
    }
    String lockPath = path;
    lockPath += kLockSuffix;
    const int fd = ::open(lockPath.chars(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, kFileMode);
    if (fd < 0 && errno == ELOOP) {
        errors().add(ERROR, 122049) << lockPath;
        return -1;
    }
    if (fd < 0) {
        errors().add(Message::systemError());
        errors().add(ERROR, 122034) << lockPath;
        return -1;
    }
    if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
        if (errno == EWOULDBLOCK) {
            errors().add(ERROR, 122033) << path;
        } else {
            errors().add(Message::systemError());
            errors().add(ERROR, 122034) << lockPath;
        }
        ::close(fd);
        return -1;
    }
    path_ = path;
    lockFd_ = fd;
    if (removeLeftovers() != 0) {
        close();
        return -1;
    }
    return 0;
}

void StateFile::close() {
    if (lockFd_ >= 0) ::close(lockFd_);
    lockFd_ = -1;
    path_ = String();
}

int StateFile::removeLeftovers() const {
    const String directory = directoryPart(path_);
    String prefix = filePart(path_);
    prefix += kNewFileInfix;
    QZList<String> names;
    if (listDirectory(directory, names, 0) != 0) return -1;
    int result = 0;
    for (int i = 0; i < names.count() && result == 0; ++i) {
        const String& name = *names[i];
        if (name.length() < prefix.length() ||
            String(name.chars(), prefix.length()) != prefix) {
            continue;
        }
        const String leftover = directory / name;
        if (unlink(leftover.chars()) != 0 && errno != ENOENT) {
            errors().add(Message::systemError());
            errors().add(ERROR, 122036) << leftover;
            result = -1;
        }
    }
    names.clearAndDestroy();
    return result;
}

int StateFile::load(int maxDefinitions, DefinitionState& state) const {
    const int fd = ::open(path_.chars(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
    if (fd < 0 && errno == ENOENT) {
        state = DefinitionState();
        return 0;
    }
    if (fd < 0 && errno == ELOOP) {
        errors().add(ERROR, 122049) << path_;
        return -1;
    }
    if (fd < 0) {
        errors().add(Message::systemError());
        errors().add(ERROR, 122032) << path_;
        return -1;
    }
    ReplyBuffer in;
    const bool read = readTrusted(fd, path_, maxFileBytes(maxDefinitions), in.bytes());
    ::close(fd);
    if (!read) return -1;
    String reason;
    if (!decode(in, maxDefinitions, state, reason)) {
        errors().add(ERROR, 122031) << path_ << reason;
        return -1;
    }
    return 0;
}

int64_t StateFile::maxFileBytes(int maxDefinitions) {
    return kHeaderBytes + maxDefinitions * kMaxEntryBytes;
}

int StateFile::save(const DefinitionState& state) const {
    String newPath;
    const int fd = createNewFile(path_, newPath);
    if (fd < 0) {
        errors().add(Message::systemError());
        errors().add(ERROR, 122028) << path_;
        return -1;
    }
    // Each failing system call pushes its error at once, before a later call changes errno.
    bool saved = writeState(fd, state);
    if (saved && fsync(fd) != 0) {
        errors().add(Message::systemError());
        saved = false;
    }
    if (::close(fd) != 0 && saved) {
        errors().add(Message::systemError());
        saved = false;
    }
    if (saved && rename(newPath.chars(), path_.chars()) != 0) {
        errors().add(Message::systemError());
        saved = false;
    }
    if (!saved) {
        unlink(newPath.chars());
        errors().add(ERROR, 122028) << path_;
        return -1;
    }
    syncDirectory(directoryPart(path_));
    return 0;
}
