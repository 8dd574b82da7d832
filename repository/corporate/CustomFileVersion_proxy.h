// CustomFileVersion_proxy: one version of a custom file (module customfv). Its row lives in
// "customfv" followed by the table id of its identifier (the file's level's), with the
// controlled-object columns, then the version's. While the version is not deactivated its
// contents are its working file: the level's directory joined with the FSName of the version's
// identifier. Deactivating stores the file in the custom file's history (the level directory's
// "BACKUP", named by the file's FSName, keyed by the version's, text) and removes it;
// activating brings it back.
//
// The level versions that select a version are the rows of "lvlcflink" (the table id of the
// version's table owner) whose "c_customfv" is the version: they are its referrers, and a
// selecting level version counts as frozen or deactivated by its version status when it is a
// version (the corporate and projects count as status 0). The links as objects are read through
// the row kind "LevelCustomFileLink" (repository/files/RowKinds.h); while it is unset,
// customLevelVersionLinks runs no statement and fails.
//
// Clients read and replace the contents through the remote-file transfer: openForRead opens
// the working file, openForWrite a temporary upload file, and closeFile of a completed upload
// marks the version updated and then moves the upload over the working file, inside one
// transaction level (a failed move rolls the update back).
//
// Failures are raised with module customfv, the version named by its full name:
//     112127 (the selection queries failed)
//     112159 (customLevelVersions, customLevelVersionLinks: with the text of 112034;
//             derivedCustomFileVersions: with the text of 112068 for the file)
//     112133 (create: the working file could not be made)
//     112140 (destroy: the working file could not be removed)
//     112265 / 112121 (activate: not deactivated / the stored version could not be restored)
//     112266 / 112136 (deactivate: already deactivated / the file could not be stored)
//     112132 (copy: refused or failed; the other version, then this one)
//     112138 (deriveVersion: the read lock or the derivation failed)
//     112177 (openForRead of a deactivated version), 10201 / 10202 (opening a file failed,
//             after the system error), 112124 (closeFile: the upload could not replace the
//             working file)
//     112173 (a null version given to copy; "CustomFileVersion")
#pragma once

#include "base/PathName.h"
#include "repository/ConfigVersion.h"
#include "repository/CustomFile.h"
#include "repository/CustomFileVersion.h"
#include "repository/CustomFileVersion_operations.h"
#include "repository/CustomLevelVersion.h"
#include "repository/LevelCustomFileLink.h"
#include "repository/files/FSFile.h"
#include "repository/version/Version_proxy.h"
#include "services/RemoteFile_proxy.h"
#include "templates/ORB_Sequence.h"

#include <cstdio>
#include <typeinfo>

class Query;

class CustomFileVersion_proxy : public virtual Version_proxy,
                                public virtual RemoteFile_proxy,
                                public FSFile,
                                public virtual CustomFileVersion_operations {
public:
    // An existing version, not yet fetched.
    explicit CustomFileVersion_proxy(const OBID& id);
    // The version of a result row; the row is read when read is not 0.
    CustomFileVersion_proxy(const DatabaseObject& row, int read);
    // A new version of file numbered number, derived from base (null for a first version).
    CustomFileVersion_proxy(const CustomFile& file, const CustomFileVersion& base, const VersionNumber& number);
    // Closes and deletes an upload left open.
    ~CustomFileVersion_proxy() override;

    // Generated: typeId with the row code, castTo and packObject with the class file.
    // tableName: "customfv" followed by the table id of the identifier.
    // tableBaseName: "customfv": the table's base name.
    // describeColumns: The controlled-object columns, then the version's.
#include "repository/rows/CustomFileVersion_members.inc"
    // The version lives here: a fetch reads its row.
    int state2() override;

    // The versioned object and the base, narrowed.
    CustomFile customFile() override;
    CustomFileVersion baseCustomFileVersion() override;
    // The level versions selecting this version, in row order; empty on failure.
    ORB_Sequence<CustomLevelVersion> customLevelVersions() override;
    // The links naming this version, in row order; empty on failure.
    ORB_Sequence<LevelCustomFileLink> customLevelVersionLinks() override;
    // The versions whose base is this one: from the version list when the ORB holds it, else
    // by a query of "customfv"; empty on failure.
    ORB_Sequence<CustomFileVersion> derivedCustomFileVersions() override;
    ORB_Sequence<Version> derivedVersions() override;
    // Makes this version's working file a copy of other's contents, after the modify check of
    // this version and the read check of other: 0 or -1.
    int copy(const CustomFileVersion& other) override;
    // The same copy without the two checks, for a level version that selected this version
    // and takes over other's contents into it: 0 or -1.
    int copyContent(const CustomFileVersion& other);
    // A new working version of the file based on this one, with its contents, under a read
    // lock of this one; this one is frozen when it was working. Null on failure.
    CustomFileVersion deriveVersion();

    // A working version frozen with the comments, in a transaction level: 0 or -1.
    int freeze(const String& comments) override;
    // A deactivated version's file restored, then frozen: 0 or -1.
    int activate() override;
    // The working file stored and removed, then the version deactivated: 0 or -1.
    int deactivate() override;

    void writeRow(DatabaseObject& row) override;
    // The row; the working file's path is worked out again on next use.
    void readRow(const DatabaseObject& row) override;
    // Both parts, then the path becomes empty.
    void clearCache() override;
    // The working file (empty), the version's part, then the row: 0 or -1.
    int create() override;
    // The working file removed (when there is one), the version's part, then the row: 0 or -1.
    int destroy() override;

    // The referrers: the level versions of the link rows naming this version.
    RepositoryObject referrer() override;
    RepositoryObject frozenReferrer() override;
    int referrerCount(int notDeactivatedOnly) override;
    // The context of the one selecting level version; null unless exactly one selects it.
    ConfigVersion findContext() override;

    // The file's table owner.
    TableOwner* tableOwner() override;

    // The history of the file in its level's directory, keyed by the version's FSName: 1, or
    // 0 when the version cannot be loaded.
    int location(FSDir& dir, String& name, String& key, int& isBinary) override;
    // 1 unless the version is deactivated.
    int hasWorkingFile() override;
    // 1 while the version is working: the contents of a frozen or deactivated version stay
    // as they are (an upload is refused by the modify check).
    int isChangeable() override;

    // The working file for reading ("rb"), after the read check; null on failure.
    std::FILE* openForRead() override;
    // A new temporary upload file for writing ("wb"), after the modify checks and while the
    // version's row exists; null on failure.
    std::FILE* openForWrite() override;
    // Closes file; a completed upload replaces the working file: success, 0 for a failed
    // transfer or upload.
    int closeFile(std::FILE* file, int success) override;

    // The directory of the file's level; null when the version or its file cannot be loaded.
    const FSDir* levelDirectory();
    // The working file's path: the level's directory joined with the FSName of the
    // identifier, worked out on first use after the row is read (reading a row must not
    // reach the custom file, which would fetch this version again). Without a level directory
    // it stays unset, to be worked out on the next use.
    const PathName& workingPath();

    // The version of a fetched row: the proxy the ORB holds for its "c_id", else a new one.
    static CustomFileVersion fromRow(const DatabaseObject& row);
    // Reads row into proxy when it is not yet fetched or stale (joining the cache).
    static CustomFileVersion handleFromRow(CustomFileVersion_proxy* proxy, const DatabaseObject& row);

private:
    // Where this class raises its errors: its module and the raise sites' lines.
    static constexpr char kModule[] = "customfv";
    static constexpr int kLineSelectorUnread = 120;  // 112127: the selecting level versions
    static constexpr int kLineFrozenSelectorUnread = 140;  // 112127: the frozen selecting ones
    static constexpr int kLineCountUnread = 160;  // 112127: their count
    static constexpr int kLineLevelVersionsUnread = 200;  // 112159: customLevelVersions
    static constexpr int kLineLinksUnread = 220;  // 112159: customLevelVersionLinks
    static constexpr int kLineLinkKindUnset = 221;  // 112159: the links' class not joined yet
    static constexpr int kLineDerivedUnread = 250;  // 112159: derivedCustomFileVersions
    static constexpr int kLineNoWorkingFileMade = 300;  // 112133: create without working file
    static constexpr int kLineWorkingFileKept = 320;  // 112140: the working file kept
    static constexpr int kLineNotDeactivatedYet = 340;  // 112265: activate of a version not deactivated
    static constexpr int kLineNotRestored = 345;  // 112121: the stored version not restored
    static constexpr int kLineAlreadyDeactivated = 360;  // 112266: already deactivated
    static constexpr int kLineNotStored = 365;  // 112136: the file not stored
    static constexpr int kLineCopyRefused = 380;  // 112132: copy refused
    static constexpr int kLineNotCopied = 386;  // 112132: copy failed
    static constexpr int kLineNotLocked = 400;  // 112138: the read lock
    static constexpr int kLineNotDerived = 420;  // 112138: the derivation failed
    static constexpr int kLineNoWorkingFile = 440;  // 112177: openForRead of a deactivated version
    static constexpr int kLineNotOpenedForReading = 446;  // 10201: the file not opened for reading
    static constexpr int kLineNotOpened = 460;  // 10202: the upload file not opened
    static constexpr int kLineUploadNotStored = 480;  // 112124: the upload did not replace the file

    // The "lvlcflink" table of the version's table owner.
    String linkTable();
    // Starts the SELECT of "c_levelv" of the links naming this version into levelVersion.
    Query* selectSelectors(OBID& levelVersion);
    // The version status of a selecting level version; 0 when it is not a version.
    static int selectorStatus(const OBID& levelVersion);
    // The steps of deriveVersion under the read lock.
    CustomFileVersion deriveLocked();
    // The upload's replacement of the working file in its transaction level: 0 or -1.
    int takeUpload();
    // Deletes the upload file and forgets it.
    void dropUpload();

    std::FILE* upLoadFile_ = nullptr;
    PathName upLoadPath_;
};
