// ExternalFileVersion_proxy: the version of a file the repository does not interpret (module
// extfilev), a file of class 3 (text) or 4 (binary). Its row is a file version row of "filev";
// its contents are the bytes of the working file, and while it is deactivated they lie in the
// file's history. It is at once a remote file: clients read and replace the contents through
// the remote-file transfers, the file-version part and the remote-file part sharing one
// identifier and state word.
//
// Creating the version creates its working file empty; activating restores it from the
// history; a copy from a frozen, deactivated or marked external source takes the source's
// contents (a working source's contents change still, so only the file-version part is
// copied). All disk changes wait for the commit inside a transaction.
//
// Transfers: openForRead opens the working file ("rb") after the read check; openForWrite
// creates a temporary upload file (prefix "upl", exclusive, mode 0600) after the modify and
// existence checks, at most one per object; closeFile of a completed upload reads the row
// again, checks that the version may still be changed, moves the upload over the working file
// and marks the version updated, all in one transaction level, and answers -1 when any of
// these fails (the level is then not committed) or the level cannot begin or commit. The
// upload file never outlives closeFile or the object.
//
// Failures are raised with module extfilev, the version named by its full name:
//     112133 (147 create: the working file could not be made)
//     112132 (166 copyFrom of a source that is not external, 180 the source's file could
//             not be copied; the source, then this version)
//     112265 (254 activate of a version that is not deactivated), 112121 (259 the working
//             file could not be restored)
//     112266 (271 deactivate of a deactivated version)
//     112177 (287 openForRead without working file), 10201 (298, after the system error;
//             the path), 10202 (319 the upload file could not be made or one is open
//             already; the path), 112124 (365 the upload could not replace the working file:
//             the row is gone, the version may no longer change, the move or the mark failed)
#pragma once

#include "base/PathName.h"
#include "repository/ExternalFileVersion.h"
#include "repository/ExternalFileVersion_operations.h"
#include "repository/files/FileVersion_proxy.h"
#include "services/RemoteFile_proxy.h"

#include <cstdio>
#include <typeinfo>

class ExternalFileVersion_proxy : public FileVersion_proxy,
                                  public virtual RemoteFile_proxy,
                                  public virtual ExternalFileVersion_operations {
public:
    // An existing version, not yet fetched.
    explicit ExternalFileVersion_proxy(const OBID& id);
    // The version of a result row; the row is read when read is not 0.
    ExternalFileVersion_proxy(const DatabaseObject& row, int read);
    // A new version of file in the file's project's tables; create completes it.
    ExternalFileVersion_proxy(const File& file, const FileVersion& base, const Config& config,
                              const VersionNumber& number, int initialScope);
    // Closes and removes an upload left open.
    ~ExternalFileVersion_proxy() override;

    const std::type_info& typeId() const override { return typeid(ExternalFileVersion_proxy); }
    // Generated with the class file.
    void* castTo(const std::type_info& type) override;
    void packObject(PackedObject& image) override;
    // The version lives here: a fetch reads its row.
    int state2() override;
    using FileVersion_operations::copy;
    using Version_operations::freeze;
    using Version_operations::unfreeze;

    // The working file (empty), then the file version's part: 0 or -1.
    int create() override;
    // Loaded, in a transaction level of its own: the file version's removal: 0 or -1.
    int destroy() override;
    // The source's contents when it no longer changes, then the file version's copy: 0 or -1.
    int copyFrom(const FileVersion& source) override;
    // A deactivated version's working file restored, then the file version's activate.
    int activate() override;
    // Refused for a deactivated version; else the file version's deactivate.
    int deactivate() override;
    // The image from the serving process when another one serves the object, then the row
    // again: the new state.
    int reload() override;

    // The working file for reading ("rb"); null on failure.
    std::FILE* openForRead() override;
    // A new temporary upload file for writing ("wb"); null on failure.
    std::FILE* openForWrite() override;
    // Closes file; a completed upload replaces the working file: 0 for a reading stream and
    // for an upload taken or discarded, -1 when taking it failed.
    int closeFile(std::FILE* file, int success) override;

    // How File_proxy::newVersion makes a version of an external file.
    static FileVersion make(const File& file, const FileVersion& base, const Config& config,
                            const VersionNumber& number, int initialScope);

private:
    // Where this class raises its errors: its module and the raise sites' lines.
    static constexpr char kModule[] = "extfilev";
    static constexpr int kLineNotCreated = 147;
    static constexpr int kLineNotExternal = 166;
    static constexpr int kLineNotCopied = 180;
    static constexpr int kLineNotDeactivatedYet = 254;
    static constexpr int kLineNotRestored = 259;
    static constexpr int kLineAlreadyDeactivated = 271;
    static constexpr int kLineNoWorkingFile = 287;
    static constexpr int kLineNotOpenedForReading = 298;
    static constexpr int kLineNotOpened = 319;
    static constexpr int kLineUploadNotStored = 365;

    // The upload's replacement of the working file in its transaction level: 0 or -1.
    int takeUpload();
    // Removes the upload file and forgets the upload.
    void dropUpload();

    std::FILE* uploadFile_ = nullptr;
    PathName uploadPath_;
};
