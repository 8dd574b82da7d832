// The hand-written members of the remote-file stub: the transfer state, the default file
// operations, the download through a private temporary file and the upload.
#include "services/RemoteFile_proxy.h"

#include "base/ErrorStack.h"
#include "base/ExceptionHandler.h"
#include "base/FileOps.h"
#include "base/Message.h"
#include "base/TempFile.h"
#include "orb/FileRequest.h"
#include "orb/Implementation.h"
#include "orb/ORB_admin.h"
#include "orb/SOCK_Stream.h"
#include "orb/TimeValue.h"
#include "services/RFFilter.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

namespace {

// The prefix of a download's temporary file.
constexpr char kTempPrefix[] = "ftp";
// The temporary file is the caller's alone.
constexpr mode_t kTempMode = 0600;
// How many names a download tries when others were taken first.
constexpr int kMaxTempAttempts = 100;
// The numbers of a file that cannot be opened for reading / at all.
constexpr int kCannotRead = 10201;
constexpr int kCannotOpen = 10202;
// The directions of a file request.
constexpr int kFetch = 0;
constexpr int kSend = 1;

void pushConnectionFailure() {
    errors().add(Message::systemError());
    errors().add(ERROR, 120013);
}

// The download's temporary file: created exclusively with mode 0600 under a fresh name (the
// next name when one is taken meanwhile) and opened "wb+" on that descriptor, so nobody can
// plant it or read it; closed and removed when the scope ends.
class DownloadFile {
public:
    DownloadFile() = default;
    DownloadFile(const DownloadFile&) = delete;
    DownloadFile& operator=(const DownloadFile&) = delete;
    ~DownloadFile() { discard(); }

    // 0; or -1 after the system error and ERROR 10202 with the name tried last.
    int create() {
        for (int attempt = 0; attempt < kMaxTempAttempts; ++attempt) {
            path_ = tempPathName(kTempPrefix);
            const int descriptor =
                ::open(path_.fullName(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, kTempMode);
            if (descriptor < 0 && errno == EEXIST) continue;
            if (descriptor < 0) break;
            created_ = true;
            file_ = ::fdopen(descriptor, "wb+");
            if (file_ != nullptr) return 0;
            const int reason = errno;
            ::close(descriptor);
            errno = reason;
            break;
        }
        errors().add(Message::systemError());
        errors().add(ERROR, kCannotOpen) << path_.fullName();
        discard();
        return -1;
    }

    // Closes and removes the file (nothing when there is none).
    void discard() {
        if (file_ != nullptr) std::fclose(file_);
        file_ = nullptr;
        if (created_) removeFile(path_, 1);
        created_ = false;
    }

    std::FILE* file() const { return file_; }

private:
    PathName path_;
    std::FILE* file_ = nullptr;
    bool created_ = false;
};

// Asks the serving process for a transfer: true when it agreed.
bool transferAgreed(FileRequest& request) {
    return request.invoke(0) == 0 && request.accepted() == 1;
}

// Connects to the address the server answered, every later wait bounded by the call
// time-out of the target's implementation: 0; or -1 after the system error and ERROR 120013.
int connectForTransfer(const FileRequest& request, SOCK_Stream& connection) {
    if (connection.connect(request.address()) != 0) {
        pushConnectionFailure();
        return -1;
    }
    Implementation* implementation = ORB_admin::instance()->implementationFor(request.target());
    if (implementation != nullptr &&
        limitWaits(connection, Implementation::timeout(*implementation)) != 0) {
        pushConnectionFailure();
        connection.close();
        return -1;
    }
    return 0;
}

// The receiving end's loop: a block, then its acknowledgement, until the state is not 0.
int receiveAll(RFFilter& filter) {
    int state = RFFilter::kMore;
    do {
        filter.receive();
        state = filter.writeHeader(0);
    } while (state == RFFilter::kMore);
    return state;
}

// The sending end's loop: a block, then the peer's acknowledgement, until the state is not 0.
// A block that could not be sent ends the loop at once, without waiting for an answer.
int sendAll(RFFilter& filter) {
    int state = RFFilter::kMore;
    do {
        if (filter.send() >= RFFilter::kFailed) return filter.state();
        unsigned count = 0;
        state = filter.readHeader(count);
    } while (state == RFFilter::kMore);
    return state;
}

// Copies the received data from the start of temporary into local: 1, or 0 after the system
// error of a failed rewind or the messages of the copy.
int copyReceived(std::FILE* temporary, std::FILE* local) {
    if (std::fseek(temporary, 0, SEEK_SET) != 0) {
        errors().add(Message::systemError());
        return 0;
    }
    return RemoteFile_proxy::copyFile(temporary, local) == 0 ? 1 : 0;
}

}  // namespace

RemoteFile_proxy::AbstractFtpState::AbstractFtpState(const PathName& path, const String& openType)
    : path(path), openType(openType) {
    if (this->openType.index('b') < 0) this->openType += 'b';
}

RemoteFile_proxy::AbstractFtpState::~AbstractFtpState() = default;

// Makes the transfer state for the length of a transfer.
class RemoteFile_proxy::StateScope {
public:
    StateScope(RemoteFile_proxy& object, const PathName& path, const String& openType)
        : object_(object) {
        object_.state_ = std::make_unique<AbstractFtpState>(path, openType);
    }
    StateScope(const StateScope&) = delete;
    StateScope& operator=(const StateScope&) = delete;
    ~StateScope() { object_.state_.reset(); }

private:
    RemoteFile_proxy& object_;
};

int RemoteFile_proxy::downLoad(const PathName& path, FileTransferMode mode,
                               const String& openType) {
    const StateScope scope(*this, path, openType);
    std::FILE* local = openForWrite();
    if (local == nullptr) return -1;
    DownloadFile temporary;
    if (temporary.create() != 0) {
        closeFile(local, 0);
        return -1;
    }
    FileRequest request(id(), kFetch, mode);
    SOCK_Stream connection;
    if (!transferAgreed(request) || connectForTransfer(request, connection) != 0) {
        temporary.discard();
        closeFile(local, 0);
        return -1;
    }
    std::unique_ptr<RFFilter> filter = RFFilter::create(mode, temporary.file(), connection);
    const int state = filter != nullptr ? receiveAll(*filter) : RFFilter::kFailed;
    connection.close();
    filter.reset();
    int success = state == RFFilter::kDone ? 1 : 0;
    if (success) success = copyReceived(temporary.file(), local);
    temporary.discard();
    return closeFile(local, success) != 0 ? 0 : -1;
}

int RemoteFile_proxy::upLoad(const PathName& path, FileTransferMode mode,
                             const String& openType) {
    const StateScope scope(*this, path, openType);
    std::FILE* local = openForRead();
    if (local == nullptr) return -1;
    FileRequest request(id(), kSend, mode);
    SOCK_Stream connection;
    if (!transferAgreed(request) || connectForTransfer(request, connection) != 0) {
        closeFile(local, 0);
        return -1;
    }
    std::unique_ptr<RFFilter> filter = RFFilter::create(mode, local, connection);
    const int state = filter != nullptr ? sendAll(*filter) : RFFilter::kFailed;
    const int answer = closeFile(local, state == RFFilter::kDone ? 1 : 0) != 0 ? 0 : -1;
    filter.reset();
    connection.close();
    return answer;
}

std::FILE* RemoteFile_proxy::openForRead() {
    return openStateFile(kCannotRead);
}

std::FILE* RemoteFile_proxy::openForWrite() {
    return openStateFile(kCannotOpen);
}

std::FILE* RemoteFile_proxy::openStateFile(int failureNumber) {
    if (state_ == nullptr) return nullptr;
    std::FILE* file = std::fopen(state_->path.fullName(), state_->openType.chars());
    if (file != nullptr) return file;
    errors().add(Message::systemError());
    errors().add(ERROR, failureNumber) << state_->path.fullName();
    return nullptr;
}

int RemoteFile_proxy::closeFile(std::FILE* file, int success) {
    if (file != nullptr) std::fclose(file);
    return success;
}

int RemoteFile_proxy::copyFile(std::FILE* source, std::FILE* destination) {
    char block[kCopyBlockSize];
    for (;;) {
        const size_t read = std::fread(block, 1, sizeof block, source);
        if (read == 0) break;
        for (size_t written = 0; written < read;) {
            const size_t stored = std::fwrite(block + written, 1, read - written, destination);
            if (stored == 0) {
                errors().add(Message::systemError());
                return -1;
            }
            written += stored;
        }
    }
    if (std::ferror(source)) errors().add(Message::systemError());
    return std::feof(source) ? 0 : -1;
}
