// The versions of external files (module extfilev). See
// repository/files/ExternalFileVersion_proxy.h.
#include "repository/files/ExternalFileVersion_proxy.h"

#include "base/ExceptionHandler.h"
#include "base/FileOps.h"
#include "base/Message.h"
#include "database/DatabaseObject.h"
#include "message/Messages10.h"
#include "message/Messages112.h"
#include "orb/ClassRegistry.h"
#include "orb/ORB_log.h"
#include "orb/ProcessImplemId.h"
#include "repository/core/HandleAccess.h"
#include "repository/core/ServerMessages.h"
#include "repository/core/TableOwner.h"
#include "repository/core/TransactionOnLevel.h"
#include "repository/files/DiskChangeTiming.h"
#include "repository/files/File_proxy.h"

namespace {

// Keeps the bytes of an external file's version in step with its row. For create, copyFrom and
// activate the work on the file comes first and FileVersion_proxy does the rest, so a failure on
// the file returns before the row's part has run. An upload passes through a temporary file:
// openForWrite records its stream and path, closeFile recognises the stream, takeUpload moves the
// file into place and dropUpload clears what is left. The working file is untouched until that
// move.
constexpr char kUploadFilePrefix[] = "upl";
constexpr char kUploadReadMode[] = "rb";
constexpr char kUploadWriteMode[] = "wb";

// Files of both external classes make their versions here.
const bool kMakers = (File_proxy::setVersionMaker(File_proxy::kExternalText, &ExternalFileVersion_proxy::make),
                      File_proxy::setVersionMaker(File_proxy::kExternalBinary, &ExternalFileVersion_proxy::make),
                      true);

}  // namespace

// RepositoryObject_proxy and RemoteFile_proxy are virtual bases, so this most derived class
// initialises them itself; what FileVersion_proxy would pass to them is ignored. The other two
// constructors follow the same rule.
ExternalFileVersion_proxy::ExternalFileVersion_proxy(const OBID& id)
    : RepositoryObject_proxy(id, kNotFetched), RemoteFile_proxy(), FileVersion_proxy(id) {}

ExternalFileVersion_proxy::ExternalFileVersion_proxy(const DatabaseObject& row, int read)
    : RepositoryObject_proxy(row), RemoteFile_proxy(), FileVersion_proxy(row, read) {}

// The identifier comes from the file's table owner, which places the new row in the same tables as
// the file.
ExternalFileVersion_proxy::ExternalFileVersion_proxy(const File& file, const FileVersion& base, const Config& config,
                                                     const VersionNumber& number, int initialScope)
    : RepositoryObject_proxy(ExternalFileVersion_classInfo, tableOwnerIdOf(file)),
      RemoteFile_proxy(),
      FileVersion_proxy(ExternalFileVersion_classInfo, file, base, config, number, initialScope) {}

// An upload still open here was never completed, so it is discarded and not taken. A null stream
// needs no cleaning up, since closeFile and a failed openForWrite have already dropped the
// temporary file.
ExternalFileVersion_proxy::~ExternalFileVersion_proxy() {
    if (uploadFile_ == nullptr) return;
    std::fclose(uploadFile_);
    dropUpload();
}

FileVersion ExternalFileVersion_proxy::make(const File& file, const FileVersion& base, const Config& config,
                                            const VersionNumber& number, int initialScope) {
    return FileVersion(new ExternalFileVersion_proxy(file, base, config, number, initialScope));
}

int ExternalFileVersion_proxy::state2() {
    return Persistent_proxy::state2();
}

// In this program every repository object is served by this process, so there is nobody to
// ask for the image and the row alone is read again.
int ExternalFileVersion_proxy::reload() {
    // The answer of this fetch is not used; the row read below gives the result.
    if (id().implemId != theImplemId) RemoteFile_proxy::state2();
    return Persistent_proxy::reload();
}

// ---- lifecycle ----

int ExternalFileVersion_proxy::create() {
    if (FSFile::create(kDeferredToCommit) != 0) {
        raiseServerError(kMessageNotCreated, kModule, kLineNotCreated) << objectHandle(this);
        return -1;
    }
    return FileVersion_proxy::create();
}

int ExternalFileVersion_proxy::destroy() {
    if (ensureLoaded() != 0) return -1;
    TransactionOnLevel level;
    // Returning here leaves the level without a commit, and the commit's own result is the answer
    // otherwise.
    if (level.begin() != 0 || FileVersion_proxy::destroy() != 0) return -1;
    return level.commit();
}

int ExternalFileVersion_proxy::copyFrom(const FileVersion& source) {
    // A null source never reaches loadedProxy. It leaves original null, which the next test
    // catches before isExternal is called on it.
    FileVersion_proxy* original = refusedNull(source) ? nullptr : loadedProxy(source);
    if (original == nullptr || original->isExternal() == 0) {
        raiseServerError(kMessageNotCopied, kModule, kLineNotExternal) << objectHandle(original) << objectHandle(this);
        return -1;
    }
    const int status = original->status();
    const bool settled = status == kFrozen || status == kDeactivated || status == kMarked;
    // For a working source settled is false, so the file copy is skipped without an error and the
    // call goes straight on to the base class's copy.
    if (settled && copyFromFile(*original, kDeferredToCommit) != 0) {
        raiseServerError(kMessageNotCopied, kModule, kLineNotCopied) << objectHandle(original) << objectHandle(this);
        return -1;
    }
    return FileVersion_proxy::copyFrom(source);
}

int ExternalFileVersion_proxy::activate() {
    // Checked before the restore, so the history is not written over the working file of a version
    // that is still in use.
    if (status() != kDeactivated) {
        raiseServerError(kMessageNotDeactivatedYet, kModule, kLineNotDeactivatedYet) << objectHandle(this);
        return -1;
    }
    if (FSFile::restore(kDeferredToCommit) != 0) {
        raiseServerError(kMessageNotActivated, kModule, kLineNotRestored) << objectHandle(this);
        return -1;
    }
    return FileVersion_proxy::activate();
}

int ExternalFileVersion_proxy::deactivate() {
    if (status() == kDeactivated) {
        raiseServerError(kMessageAlreadyDeactivated, kModule, kLineAlreadyDeactivated) << objectHandle(this);
        return -1;
    }
    return FileVersion_proxy::deactivate();
}

// ---- transfers ----

std::FILE* ExternalFileVersion_proxy::openForRead() {
    if (hasWorkingFile() == 0) {
        raiseServerError(kMessageNoWorkingFile, kModule, kLineNoWorkingFile) << objectHandle(this);
        return nullptr;
    }
    if (checkPermission(Controlled::Read) != 0) return nullptr;
    // The stream is not recorded in uploadFile_; that is how closeFile later tells a reading
    // stream from an upload.
    std::FILE* file = std::fopen(path().fullName(), kUploadReadMode);
    if (file != nullptr) return file;
    // The system error is pushed first, while errno still holds the reason fopen failed.
    ExceptionHandler::instance().add(Message::systemError());
    raiseServerError(kMessageNotOpenedForReading, kModule, kLineNotOpenedForReading) << path().fullName();
    return nullptr;
}

// One upload per object: a second one is refused and the first goes on.
std::FILE* ExternalFileVersion_proxy::openForWrite() {
    if (checkModify() != 0 || checkExists() != 0) return nullptr;
    // Opening a second upload would overwrite uploadFile_ and uploadPath_, and the first stream
    // and its temporary file could no longer be cleaned up.
    if (uploadFile_ != nullptr) {
        raiseServerError(kMessageCannotOpen, kModule, kLineNotOpened) << path().fullName();
        return nullptr;
    }
    uploadPath_ = createTempFile(kUploadFilePrefix);
    // An empty name means that no temporary file was made, so there is nothing to open.
    if (!uploadPath_.name().isEmpty()) uploadFile_ = std::fopen(uploadPath_.fullName(), kUploadWriteMode);
    if (uploadFile_ != nullptr) return uploadFile_;
    // Only when a name exists was fopen tried, so only then does errno describe its failure.
    if (!uploadPath_.name().isEmpty()) ExceptionHandler::instance().add(Message::systemError());
    raiseServerError(kMessageCannotOpen, kModule, kLineNotOpened) << uploadPath_.fullName();
    // The temporary file may exist although it could not be opened. Dropping it also empties
    // uploadPath_.
    dropUpload();
    return nullptr;
}

int ExternalFileVersion_proxy::closeFile(std::FILE* file, int success) {
    if (file == nullptr) return 0;
    std::fclose(file);
    if (file != uploadFile_) return 0;
    // Forgotten before the upload is taken, so the destructor cannot close the stream a second
    // time and a later openForWrite is not refused.
    uploadFile_ = nullptr;
    // With success 0 the upload is discarded and the answer is 0, as discarding is no failure.
    const int taken = success != 0 ? takeUpload() : 0;
    // A moved upload file is gone already; any other is removed here.
    dropUpload();
    logRaised();
    return taken;
}

// The row is read again first, for the working path and the status of now: an upload neither
// lands in the place of a version removed meanwhile nor changes one frozen meanwhile. A failed
// move or mark leaves the level uncommitted, so the update time stays as it was.
int ExternalFileVersion_proxy::takeUpload() {
    TransactionOnLevel level;
    if (level.begin() != 0) return -1;
    // The tests run from left to right and stop at the first failure: the move needs both checks
    // passed, and the update mark needs the move done.
    if (ensureLoaded() != 0 || checkModify() != 0 || moveFrom(uploadPath_) != 0 || markUpdated() != 0) {
        raiseServerError(kMessageNotStored, kModule, kLineUploadNotStored) << objectHandle(this);
        return -1;
    }
    return level.commit();
}

void ExternalFileVersion_proxy::dropUpload() {
    // An empty name marks that there is no upload file, so calling this without one does nothing.
    if (!uploadPath_.name().isEmpty()) removeFile(uploadPath_, 1, 1);
    // Emptying the path keeps a later call from removing a file by a name this object no longer
    // owns.
    uploadPath_ = PathName();
}
