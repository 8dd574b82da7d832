// The process's file-system action log: writing, performing, replaying and recovering its log
// file. See repository/files/FSActionLogFile.h.
#include "repository/files/FSActionLogFile.h"

#include "base/ErrorStack.h"
#include "base/ExceptionHandler.h"
#include "base/FileOps.h"
#include "base/Message.h"
#include "base/PushSystemError.h"
#include "base/ZQHost.h"
#include "message/Messages10.h"
#include "message/Messages112.h"
#include "repository/core/ServerMessages.h"
#include "repository/files/FSActionRecord.h"
#include "repository/files/RemovalFlags.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>

namespace {

// The log file is created as fopen creates files: the umask decides its mode, so that another
// process of the installation can replay it.
constexpr mode_t kLogFileMode = 0666;

// Overwrites the header with "COMMIT" and leaves log at its first record: false with errno set.
bool markCommitted(std::FILE* log) {
    if (std::fseek(log, 0, SEEK_SET) != 0 || std::fputs(FSActionLogFile::kCommitted, log) < 0 ||
        std::fflush(log) != 0) {
        return false;
    }
    String restOfHeader;
    restOfHeader.readLine(log);
    return true;
}

// Performs the records from log's position on until one cannot be read: true when the end was
// reached, false when a record was refused or failed.
bool performRecords(std::FILE* log, const String* confinedTo) {
    FSActionRecord record;
    int atEnd = 0;
    while (record.redo(log, atEnd, confinedTo) == 0) {
    }
    return atEnd != 0;
}

// Whether the first line of log is the header of a log, also of one performed in part.
bool hasLogHeader(std::FILE* log) {
    String header;
    header.readLine(log);
    return header == FSActionLogFile::kHeader || header == FSActionLogFile::kCommitted;
}

bool missing(int error) {
    return error == ENOENT || error == ENOTDIR;
}

}  // namespace

Message& FSActionLogFile::raise(int number, int line) {
    return raiseServerError(number, kModule, line);
}

void FSActionLogFile::fileFailed(const PathName& path, const int (&lines)[2], int closing) {
    pushSystemError();
    raise(kMessageCannotOpen, lines[0]) << path;
    raise(closing, lines[1]);
}

int FSActionLogFile::notRecovered() {
    raise(kMessageNotRecovered, kRecoverLines[0]);
    raise(kMessageLogUnusable, kRecoverLines[1]);
    raise(kMessageNotLogged, kRecoverLines[2]);
    return -1;
}

FSActionLogFile& FSActionLogFile::instance() {
    static FSActionLogFile* log = new FSActionLogFile(TransactionObject::identifierSetting().chars());
    return *log;
}

FSActionLog* FSActionLogFile::setUp() {
    return FSActionLog::install(&instance());
}

FSActionLogFile::FSActionLogFile(const char* recordIdentifier)
    : record_(recordIdentifier), directory_("."), inUse_(String(), String(), String()) {}

FSActionLogFile::~FSActionLogFile() {
    close();
}

void FSActionLogFile::logFileName(const String& directory) {
    directory_ = dirOrDot(directory);
}

// The name is formed again when the process is not the one it was formed for: a forked child
// must not write its parent's log.
PathName FSActionLogFile::logPath() {
    const pid_t pid = getpid();
    if (pid != namedFor_) {
        const ZQ_Host host;
        String hostName(host.name());
        hostName.toLower();
        const std::string name = std::string(hostName.chars()) + "_" + std::to_string(static_cast<unsigned long>(pid));
        name_ = String(name.c_str());
        namedFor_ = pid;
    }
    return PathName(directory_, name_, String(kExtension));
}

int FSActionLogFile::add(const FSAction& action) {
    const auto* record = dynamic_cast<const FSActionRecord*>(&action);
    if (record == nullptr || !record->fitsOneLine()) {
        raise(kMessageNotLogged, kRefusedLine);
        return -1;
    }
    if (file_ == nullptr && openLog() != 0) return -1;
    if (record->write(file_) == 0) return 0;
    fileFailed(inUse_, kWriteLines, kMessageNotLogged);
    return -1;
}

// The first action of a transaction: recovery first, so that a left-over log is performed
// before anything of this transaction.
int FSActionLogFile::openLog() {
    if (recover() != 0) return -1;
    const PathName path = logPath();
    const int descriptor = open(path.fullName(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, kLogFileMode);
    if (descriptor < 0 && errno == EEXIST) {
        raise(kMessageLogUnusable, kPresentLines[0]);
        raise(kMessageCannotOpen, kPresentLines[1]) << path;
        raise(kMessageNotLogged, kPresentLines[2]);
        return -1;
    }
    if (descriptor >= 0) file_ = fdopen(descriptor, "w");
    if (file_ == nullptr) {
        fileFailed(path, kCreateLines, kMessageNotLogged);
        if (descriptor >= 0) {
            ::close(descriptor);
            removeFile(path, kIgnoreMissing);
        }
        return -1;
    }
    inUse_ = path;
    if (std::fprintf(file_, "%s\n", kHeader) >= 0) return 0;
    fileFailed(inUse_, kWriteLines, kMessageNotLogged);
    abort();
    return -1;
}

bool FSActionLogFile::isOpen() {
    return file_ != nullptr;
}

int FSActionLogFile::takeRecord(const String& reason) {
    return record_.take(reason);
}

void FSActionLogFile::storeLogName() {
    record_.storeLogName(inUse_);
}

int FSActionLogFile::clearLogName() {
    return record_.clearLogName();
}

int FSActionLogFile::releaseRecord() {
    return record_.release();
}

int FSActionLogFile::prepare() {
    if (file_ == nullptr) return 1;
    if (std::fflush(file_) != 0 || fsync(fileno(file_)) != 0) {
        pushSystemError();
        raise(kMessageCannotOpen, kUnflushedLine) << inUse_;
        return 0;
    }
    struct stat status;
    if (stat(inUse_.fullName(), &status) == 0) return 1;
    pushSystemError();
    raise(kMessageCannotOpen, kVanishedLine) << inUse_;
    return 0;
}

int FSActionLogFile::commit() {
    if (file_ == nullptr) return 0;
    const bool closed = std::fclose(file_) == 0;
    file_ = nullptr;
    std::FILE* log = closed ? std::fopen(inUse_.fullName(), "r+") : nullptr;
    if (log == nullptr || !markCommitted(log)) {
        fileFailed(inUse_, kReopenLines, kMessageNotPerformed);
        if (log != nullptr) std::fclose(log);
        return -1;
    }
    const bool performed = performRecords(log, nullptr);
    std::fclose(log);
    if (!performed) {
        raise(kMessageNotPerformed, kStoppedLine);
        return -1;
    }
    if (removeFile(inUse_) == 0) return 0;
    raise(kMessageNotPerformed, kUndeletedLine);
    return -1;
}

void FSActionLogFile::close() {
    if (file_ == nullptr) return;
    std::fclose(file_);
    file_ = nullptr;
}

void FSActionLogFile::abort() {
    if (file_ == nullptr) return;
    close();
    removeFile(inUse_, kIgnoreMissing);
}

int FSActionLogFile::replay(const PathName& log) {
    std::FILE* file = std::fopen(log.fullName(), "r+");
    if (file == nullptr) {
        if (missing(errno)) return 0;
        fileFailed(log, kReplayOpenLines, kMessageNotPerformed);
        return -1;
    }
    bool performed = false;
    if (!hasLogHeader(file)) {
        raise(kMessageNoLog, kNoLogLines[0]) << log;
        raise(kMessageNotPerformed, kNoLogLines[1]);
    } else if (!markCommitted(file)) {
        fileFailed(log, kReplayMarkLines, kMessageNotPerformed);
    } else {
        const String directory = log.dir();
        performed = performRecords(file, &directory);
        if (!performed) raise(kMessageNotPerformed, kReplayStoppedLine);
    }
    std::fclose(file);
    if (!performed) return -1;
    if (removeFile(log) == 0) return 0;
    raise(kMessageNotPerformed, kReplayUndeletedLine);
    return -1;
}

// A row that cannot be read is no "nothing to recover": a log it names would stay unperformed
// while later transactions change the same files.
int FSActionLogFile::recover() {
    ExceptionHandler& errors = ExceptionHandler::instance();
    const int mark = errors.count();
    if (record_.readLogName() != 0) return errors.count() == mark ? 0 : notRecovered();
    if (record_.take(String(kRecoverReason)) != 0) {
        errors.removeFrom(mark);
        return 0;
    }
    const bool recovered = replay(record_.logPath()) == 0 && record_.clearLogName() == 0;
    record_.release();
    return recovered ? 0 : notRecovered();
}
