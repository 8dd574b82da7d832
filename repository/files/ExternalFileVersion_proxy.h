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
// Failures are raised with module extfilev at the lines of the kLine constants below, the
// version named by its full name; each operation says which messages it raises.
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

    // The working file (empty), then the file version's part: 0 or -1 (112133 when the working
    // file could not be made).
    int create() override;
    // Loaded, in a transaction level of its own: the file version's removal: 0 or -1.
    int destroy() override;
    // The source's contents when it no longer changes, then the file version's copy: 0 or -1
    // (112132 with the source, then this version, for a source that is not external and when
    // the source's file could not be copied).
    int copyFrom(const FileVersion& source) override;
    // A deactivated version's working file restored, then the file version's activate: 112265
    // for a version that is not deactivated, 112121 when the working file cannot be restored.
    int activate() override;
    // Refused for a deactivated version (112266); else the file version's deactivate.
    int deactivate() override;
    // The image from the serving process when another one serves the object, then the row
    // again: the new state.
    int reload() override;

    // The working file for reading ("rb"); null on failure (112177 without working file,
    // 10201 with the path after the system error).
    std::FILE* openForRead() override;
    // A new temporary upload file for writing ("wb"); null on failure (10202 with the path when
    // it could not be made or one is open already).
    std::FILE* openForWrite() override;
    // Closes file; a completed upload replaces the working file: 0 for a reading stream and
    // for an upload taken or discarded, -1 when taking it failed (112124: the row is gone, the
    // version may no longer change, the move or the mark failed).
    int closeFile(std::FILE* file, int success) override;

    // How File_proxy::newVersion makes a version of an external file.
    static FileVersion make(const File& file, const FileVersion& base, const Config& config,
                            const VersionNumber& number, int initialScope);

private:
    // Where this class raises its errors: its module and the raise sites' lines.
    static constexpr char kModule[] = "extfilev";
    static constexpr int kLineNotCreated = 147;  // 112133: the working file not made
    static constexpr int kLineNotExternal = 166;  // 112132: a source that is not external
    static constexpr int kLineNotCopied = 180;  // 112132: the source's file not copied
    static constexpr int kLineNotDeactivatedYet = 254;  // 112265: activate of a version not deactivated
    static constexpr int kLineNotRestored = 259;  // 112121: the working file not restored
    static constexpr int kLineAlreadyDeactivated = 271;  // 112266: deactivate of a deactivated version
    static constexpr int kLineNoWorkingFile = 287;  // 112177: openForRead without working file
    static constexpr int kLineNotOpenedForReading = 298;  // 10201: the working file not opened
    static constexpr int kLineNotOpened = 319;  // 10202: the upload file not made
    static constexpr int kLineUploadNotStored = 365;  // 112124: the upload did not replace the file

    // The upload's replacement of the working file in its transaction level: 0 or -1.
    int takeUpload();
    // Removes the upload file and forgets the upload.
    void dropUpload();

    std::FILE* uploadFile_ = nullptr;
    PathName uploadPath_;
};
