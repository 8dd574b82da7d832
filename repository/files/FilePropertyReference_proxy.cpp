// File property references (module fipropref). See repository/files/FilePropertyReference_proxy.h.
#include "repository/files/FilePropertyReference_proxy.h"

#include "base/Message.h"
#include "database/Database.h"
#include "database/DatabaseObject.h"
#include "database/TableName.h"
#include "message/Messages112.h"
#include "orb/ClassRegistry.h"
#include "repository/core/CachedRow.h"
#include "repository/core/FullName.h"
#include "repository/core/HandleAccess.h"
#include "repository/core/PropertyReferenceList_proxy.h"
#include "repository/core/ServerMessages.h"
#include "repository/core/TableText.h"
#include "repository/core/TransactionOnLevel.h"
#include "repository/files/FileVersion_proxy.h"
#include "repository/files/File_proxy.h"
#include "repository/files/ProjectTableOwner.h"
#include "repository/files/ReferenceSearch.h"
#include "repository/files/StatusChangeRight.h"
#include "repository/project/Project_proxy.h"
#include "repository/version/SystemVersion_proxy.h"

namespace {



// The table owner of a new reference of version: its project's, else one of table id 0.
TableOwner ownerOf(const SystemVersion& version) {
    // A null version skips the project lookup. Both that case and a lookup that yields no table
    // owner end at table id 0, so a constructor can use the result without a test.
    TableOwner* tables = version.isNull() ? nullptr : projectTableOwner(version.get()->project());
    return TableOwner(tables == nullptr ? 0 : tables->tableId());
}

// The reference table of the project of a searched object, or "" when the object or its
// project is missing (after 112173 naming what is missing).
template <class Handle>
String fileReferenceTable(const Handle& object) {
    if (refusedNull(object)) return String();
    const Project project = object.get()->project();
    if (refusedNull(project)) return String();
    TableOwner* tables = projectTableOwner(project);
    // The callers pass this name straight to the search functions, so a missing table owner shows
    // itself there as an empty table name.
    return tables == nullptr ? String() : tableName(FilePropertyReference_proxy::tableBaseName(), tables->tableId());
}

// The file kind of the property reference lists.
PropertyReference fileMemberFromRow(const DatabaseObject& row) {
    // The lists hold handles of the base class, so the typed reference that fromRow finds or
    // creates is widened before it is handed over.
    const FilePropertyReference ref = FilePropertyReference_proxy::fromRow(row);
    return widened<PropertyReference>(ref);
}

// The lists read file references from the program's start on.
const bool kFileListsJoined = (FilePropertyReference_proxy::joinPropertyReferenceLists(), true);

}  // namespace

// Each search pairs a column with the status under which that column counts: c_reffile with
// FollowsFile, c_reffilev with FixedVersion. A reference fixed to version V of file F is therefore
// found by V and not by F, although it still names F.
const ReferenceSearch FilePropertyReference_proxy::kCountByFile = {
    "c_reffile = ", FilePropertyReference::FollowsFile, kMessageCountText, kMessageByFile, kModule, 423};
const ReferenceSearch FilePropertyReference_proxy::kCountByVersion = {
    "c_reffilev = ", FilePropertyReference::FixedVersion, kMessageCountText, kMessageByFileVersion, kModule, 445};
const ReferenceSearch FilePropertyReference_proxy::kSelectByFile = {
    "c_reffile = ", FilePropertyReference::FollowsFile, kMessageFilePropertyReferencesOf, kMessageByFile, kModule, 475};
const ReferenceSearch FilePropertyReference_proxy::kSelectByVersion = {
    "c_reffilev = ", FilePropertyReference::FixedVersion, kMessageFilePropertyReferencesOf, kMessageByFileVersion,
    kModule, 505};
// RepositoryObject_proxy is a virtual base, so this most derived class must initialise it itself.
// kNotFetched goes to both bases, and the first accessor then loads the row through ensureLoaded.
FilePropertyReference_proxy::FilePropertyReference_proxy(const OBID& id)
    : RepositoryObject_proxy(id, kNotFetched), PropertyReference_proxy(id, kNotFetched) {}

// The bases get 0 so that they do not read the row themselves. readRow is called once from this
// body, when the own fields exist, and covers the inherited columns as well as the own ones.
FilePropertyReference_proxy::FilePropertyReference_proxy(const DatabaseObject& row, int read)
    : RepositoryObject_proxy(row), ControlledObject_proxy(row, 0), PropertyReference_proxy(row, 0) {
    if (read != 0) readRow(row);
}

// ownerOf is evaluated for the virtual base and again for the direct base, both from the same
// system version, so the two agree on the table id. fileVersion_ stays null, as fits a reference
// that follows its file.
FilePropertyReference_proxy::FilePropertyReference_proxy(const String& name, const String& type,
                                                         const SystemVersion& systemVersion, const File& file)
    : RepositoryObject_proxy(FilePropertyReference_classInfo, ownerOf(systemVersion)),
      PropertyReference_proxy(name, type, systemVersion, FilePropertyReference_classInfo, ownerOf(systemVersion)),
      status_(FilePropertyReference::FollowsFile),
      file_(file) {}

FilePropertyReference_proxy::~FilePropertyReference_proxy() = default;

String FilePropertyReference_proxy::fullName() {
    FullName text(kMessageReferenceText);
    text << objectHandle(file().get()) << objectHandle(systemVersion().get());
    return text.text();
}

// The three own fields are reset together, so no version from an earlier load can be paired with a
// status or file read later.
void FilePropertyReference_proxy::clearCache() {
    PropertyReference_proxy::clearCache();
    status_ = FilePropertyReference::UnknownStatus;
    file_ = File();
    fileVersion_ = FileVersion();
}

TableOwner* FilePropertyReference_proxy::tableOwner() {
    return projectTableOwner(project());
}

FilePropertyReference_proxy::Status FilePropertyReference_proxy::status() {
    return ensureLoaded() == 0 ? status_ : FilePropertyReference::UnknownStatus;
}

File FilePropertyReference_proxy::file() {
    return ensureLoaded() == 0 ? file_ : File();
}

// The work runs through referredObject and referredFileVersion to referredWith, which chooses the
// version. When there is none, selectProperties receives a null object.
ORB_Sequence<PropertyValue> FilePropertyReference_proxy::referredProperties(const ConfigVersion& ctx) {
    return selectProperties(referredObject(ctx));
}

PropertyObject FilePropertyReference_proxy::referredObject(const ConfigVersion& ctx) {
    const FileVersion version = referredFileVersion(ctx);
    return widened<PropertyObject>(version);
}

Date FilePropertyReference_proxy::referredUpdateTime(const ConfigVersion& ctx) {
    const FileVersion version = referredFileVersion(ctx);
    // A null context also ends here, so the caller then finds 112173 followed by 112269.
    if (version.isNull()) {
        raiseServerError(kMessageNoReferredDeclaration, kModule, kLineNoReferredVersion) << objectHandle(this);
        return Date(0);
    }
    return version->updateTime();
}

FileVersion FilePropertyReference_proxy::referredFileVersion(const ConfigVersion& ctx) {
    // The context is required even for a fixed version, which is answered without using it.
    if (refusedNull(ctx) || ensureLoaded() != 0) return FileVersion();
    return referredWith(status_, ctx);
}

// Reads the fields without loading the row, so callers must have called ensureLoaded first. Any
// status other than FollowsFile answers the stored version, which may be null.
FileVersion FilePropertyReference_proxy::referredWith(int status, const ConfigVersion& ctx) {
    if (status != FilePropertyReference::FollowsFile) return fileVersion_;
    return file_.isNull() ? FileVersion() : file_->selectedVersion(ctx);
}

int FilePropertyReference_proxy::status(Status newStatus, const ConfigVersion& ctx) {
    if (refusedNull(ctx)) {
        raiseServerError(kMessageStatusNotChanged, kModule, kLineStatusNotStored) << objectHandle(this);
        return -1;
    }
    if (ensureLoaded() != 0) return -1;
    if (checkPermission(kStatusChangeRight) != 0 || checkModify() != 0) return -1;
    // Placed after the permission checks, so a caller without the rights gets -1 even for an
    // unchanged status. An equal status opens no transaction level.
    if (newStatus == status_) return 0;
    TransactionOnLevel level;
    if (level.begin() != 0) return -1;
    // Leaving status 0 fixes what the context selects now; other changes keep the stored version.
    fileVersion_ = newStatus == FilePropertyReference::FollowsFile ? FileVersion() : referredWith(status_, ctx);
    // Must follow the assignment of fileVersion_, because referredWith needs the old status. Going
    // from 0 to 1, it sees 0 and asks the file for the version ctx selects; with status_ already 1
    // it would just hand back the stored fileVersion_, which is null while the file is followed.
    status_ = newStatus;
    return storeIn(level, kMessageStatusNotChanged, kLineStatusNotStored);
}

int FilePropertyReference_proxy::fixate(const FileVersion& version) {
    if (refusedNull(version)) {
        raiseServerError(kMessageNotStored, kModule, kLineFixateNotStored) << objectHandle(this);
        return -1;
    }
    if (ensureLoaded() != 0) return -1;
    // Checked before the level is opened, so a version of another file is refused with the fields
    // untouched. The present status is not tested: a reference already fixed can be fixed to
    // another version of the same file.
    if (version->file() != file_) {
        raiseServerError(kMessageOtherFile, kModule, kLineOtherFile);
        return -1;
    }
    TransactionOnLevel level;
    if (level.begin() != 0) return -1;
    // These checks run inside the level, unlike those of status. A refusal returns without a
    // commit and before any field is changed.
    if (checkPermission(kStatusChangeRight) != 0 || checkSystemVersion() != 0) return -1;
    status_ = FilePropertyReference::FixedVersion;
    fileVersion_ = version;
    return storeIn(level, kMessageNotStored, kLineFixateNotStored);
}

int FilePropertyReference_proxy::setRefFile(const File& file) {
    // Shared by the failures that come before the store. A failed update does not pass through
    // here, since storeIn raises the same message at the same line itself.
    const auto refused = [this] {
        raiseServerError(kMessageNotStored, kModule, kLineSetRefFileFailed) << objectHandle(this);
        return -1;
    };
    // The order matters: the row must be loaded before the rights are checked, and the chain stops
    // at the first failure, so only that one adds its messages before the closing one.
    if (refusedNull(file) || ensureLoaded() != 0 || checkPermission(kModifyAction) != 0 || checkSystemVersion() != 0) {
        return refused();
    }
    TransactionOnLevel level;
    if (level.begin() != 0) return refused();
    file_ = file;
    return storeIn(level, kMessageNotStored, kLineSetRefFileFailed);
}

// Inside the level, so that a failed store is rolled back with it and the reference read again.
int FilePropertyReference_proxy::storeIn(TransactionOnLevel& level, int message, int line) {
    // The callers have already put the new values into the fields, and updateRow writes them from
    // there. Fields must therefore be set before storeIn is called.
    if (updateRow() != 0) {
        raiseServerError(message, kModule, line) << objectHandle(this);
        return -1;
    }
    // The commit's result becomes the operation's result, so 0 means the level was committed as
    // well as the row updated.
    return level.commit();
}

// This asks the system version for its right to change, not the reference. status uses the
// reference's own checkModify instead.
int FilePropertyReference_proxy::checkSystemVersion() {
    const SystemVersion version = systemVersion();
    if (refusedNull(version)) return -1;
    return version.get()->checkModify();
}

// The table is found through the file's project, so references kept in another project's table are
// not counted.
int FilePropertyReference_proxy::countFileRefs(const File& file) {
    return countReferences(fileReferenceTable(file), kCountByFile, handleId(file), -1);
}

int FilePropertyReference_proxy::countVersionRefs(const FileVersion& version) {
    return countReferences(fileReferenceTable(version), kCountByVersion, handleId(version), -1);
}

// describeColumns and fromRow are passed along so that the shared search can fetch this class's
// columns and turn each row into a typed reference.
ORB_Sequence<FilePropertyReference> FilePropertyReference_proxy::referencesToFile(const File& file) {
    return selectReferences(fileReferenceTable(file), kSelectByFile, handleId(file), &describeColumns, &fromRow);
}

ORB_Sequence<FilePropertyReference> FilePropertyReference_proxy::referencesToVersion(const FileVersion& version) {
    return selectReferences(fileReferenceTable(version), kSelectByVersion, handleId(version), &describeColumns,
                            &fromRow);
}

void FilePropertyReference_proxy::joinPropertyReferenceLists() {
    const PropertyReferenceList_proxy::MemberKind files{&FilePropertyReference_proxy::describeColumns,
                                                        &fileMemberFromRow};
    // setMemberKinds takes both kinds at once, so the current item kind is read and passed back
    // in. Otherwise joining the file kind would replace it.
    PropertyReferenceList_proxy::setMemberKinds(files, PropertyReferenceList_proxy::itemMemberKind());
}

// The row code generated from the description (repository/generated/FilePropertyReference.orb).
#include "repository/rows/FilePropertyReference_row.inc"
