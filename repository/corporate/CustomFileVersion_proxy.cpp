// The versions of custom files (module customfv). See
// repository/corporate/CustomFileVersion_proxy.h.
#include "repository/corporate/CustomFileVersion_proxy.h"

#include "base/ExceptionHandler.h"
#include "base/FileOps.h"
#include "base/Message.h"
#include "base/TempFile.h"
#include "database/Database.h"
#include "database/DatabaseObject.h"
#include "database/TableName.h"
#include "message/Messages10.h"
#include "message/Messages112.h"
#include "orb/ClassRegistry.h"
#include "orb/ORB_admin.h"
#include "orb/ORB_object.h"
#include "repository/core/FullName.h"
#include "repository/core/HandleAccess.h"
#include "repository/core/SelectedRows.h"
#include "repository/core/ServerMessages.h"
#include "repository/core/TableOwner.h"
#include "repository/core/TableText.h"
#include "repository/core/TransactionOnLevel.h"
#include "repository/corporate/CustomFileHistory.h"
#include "repository/corporate/CustomFileVersionList_proxy.h"
#include "repository/corporate/CustomFile_proxy.h"
#include "repository/corporate/CustomLevelVersion_proxy.h"
#include "repository/corporate/CustomLevel_proxy.h"
#include "repository/files/FSDir.h"
#include "repository/files/FSName.h"
#include "repository/files/RowKinds.h"
#include "repository/version/DerivedVersions.h"

namespace {

constexpr char kLevelLinkTableBase[] = "lvlcflink";
constexpr char kLinkClassName[] = "LevelCustomFileLink";
// The where calls take this text and the identifier separately, so the condition ends in "= " and
// the version's own identifier completes it.
constexpr char kVersionCondition[] = "c_customfv = ";
constexpr char kCustomFileBaseCondition[] = "c_basev = ";
constexpr char kSelectorColumn[] = "c_levelv";
constexpr char kDeriveReason[] = "deriving new version";
constexpr char kCustomUploadPrefix[] = "upl";
constexpr char kBinaryReadMode[] = "rb";
constexpr char kBinaryWriteMode[] = "wb";

// The text built here is no message by itself: callers pass it on as the insert of
// kMessageNotRead, which then says what could not be read.
String selectorsText(const String& versionName) {
    FullName text(kMessageLevelVersionsText);
    text << versionName;
    return text.text();
}

String versionsText(const String& fileName) {
    FullName text(kMessageVersionsText);
    text << fileName;
    return text.text();
}

// A constructor's initializer needs a reference even when there is no file, so a null file or one
// without a table owner yields a shared static owner with table id 0. linkTable falls back to the
// same id 0 when the owner is null.
TableOwner& fileTables(const CustomFile& file) {
    static TableOwner none(0);
    TableOwner* owner = file.isNull() ? nullptr : file.get()->tableOwner();
    return owner == nullptr ? none : *owner;
}

}  // namespace

CustomFileVersion_proxy::CustomFileVersion_proxy(const OBID& id)
    : RepositoryObject_proxy(id, kNotFetched), Version_proxy(id), RemoteFile_proxy() {}

// Version_proxy is given 0 so that reading is left to readRow here, which takes the
// controlled-object part and the version's part together.
CustomFileVersion_proxy::CustomFileVersion_proxy(const DatabaseObject& row, int read)
    : RepositoryObject_proxy(row), Version_proxy(row, 0), RemoteFile_proxy() {
    if (read != 0) readRow(row);
}

// RepositoryObject_proxy is a virtual base, so this most derived class has to initialize it
// itself. Its table id comes from the file's table owner, which places the new version's row in
// the same tables as its file.
CustomFileVersion_proxy::CustomFileVersion_proxy(const CustomFile& file, const CustomFileVersion& base,
                                                 const VersionNumber& number)
    : RepositoryObject_proxy(CustomFileVersion_classInfo, static_cast<uint32_t>(fileTables(file).tableId())),
      Version_proxy(CustomFileVersion_classInfo, fileTables(file), widened<Versionable>(file),
                    widened<Version>(base), number),
      RemoteFile_proxy() {
    // Called for its effect: the path is set while the file is at hand. If the level's directory
    // cannot be reached the path stays empty and the next workingPath call tries again.
    workingPath();
}

CustomFileVersion_proxy::~CustomFileVersion_proxy() {
    // An open upload at this point was never handed to closeFile, which clears upLoadFile_. The
    // file is closed before it is deleted, since some platforms refuse to remove an open file.
    if (upLoadFile_ != nullptr) {
        std::fclose(upLoadFile_);
        removeFile(upLoadPath_, 1, 1);
    }
}

int CustomFileVersion_proxy::state2() {
    return Persistent_proxy::state2();
}

// The controlled-object columns come first and the version's second, the order in which
// describeColumns lists them and readRow takes them back. Change the order in all three places or
// in none.
void CustomFileVersion_proxy::writeRow(DatabaseObject& row) {
    ControlledObject_proxy::writeRow(row);
    Version_proxy::writeRow(row);
}

void CustomFileVersion_proxy::readRow(const DatabaseObject& row) {
    ControlledObject_proxy::readRow(row);
    Version_proxy::readRow(row);
    // An empty path is the mark workingPath tests for, so this makes the next use work the path
    // out again for the row just read.
    setPath(PathName());
}

void CustomFileVersion_proxy::clearCache() {
    Version_proxy::clearCache();
    setPath(PathName());
}

// The owner is reached through the file, so a version without one has no tables. Callers that
// build a table name from the result must allow for null.
TableOwner* CustomFileVersion_proxy::tableOwner() {
    const CustomFile file = customFile();
    return file.isNull() ? nullptr : file.get()->tableOwner();
}

CustomFile CustomFileVersion_proxy::customFile() {
    const Versionable holder = object();
    return handleAs<CustomFile>(holder);
}

CustomFileVersion CustomFileVersion_proxy::baseCustomFileVersion() {
    const Version base = baseVersion();
    return handleAs<CustomFileVersion>(base);
}

// Walks from the version to its file and on to the file's level, and a null at either step ends in
// null. workingPath then leaves the path unset, and location answers 0.
const FSDir* CustomFileVersion_proxy::levelDirectory() {
    ensureLoaded();
    const CustomFile file = customFile();
    const CustomLevel level = file.isNull() ? CustomLevel() : file.get()->customLevel();
    return level.isNull() ? nullptr : &level.get()->levelDirectory();
}

// The FSFile operations work on path(), so methods here call this first even where they drop the
// result. The reference returned can be to an empty path when no level directory is known.
const PathName& CustomFileVersion_proxy::workingPath() {
    if (!path().name().isEmpty()) return path();
    const FSDir* directory = levelDirectory();
    if (directory != nullptr) setPath(PathName(directory->path() / FSName(id())));
    return path();
}

// The file supplies the history's name and the version supplies the key, so all versions of one
// file share one history and differ by key. When 0 is returned the four output arguments are left
// untouched.
int CustomFileVersion_proxy::location(FSDir& dir, String& name, String& key, int& isBinary) {
    const FSDir* directory = ensureLoaded() == 0 ? levelDirectory() : nullptr;
    if (directory == nullptr) return 0;
    dir = *directory;
    name = FSName(customFile());
    key = FSName(id());
    isBinary = kCustomFileTextHistory;
    return 1;
}

// Judged from the status alone, without looking at the disk. It therefore depends on activate and
// deactivate moving the file and the status together.
int CustomFileVersion_proxy::hasWorkingFile() {
    return status() != kDeactivated ? 1 : 0;
}

int CustomFileVersion_proxy::isChangeable() {
    return isWorking();
}

// ---- selection ----

String CustomFileVersion_proxy::linkTable() {
    TableOwner* tables = tableOwner();
    return ::tableName(kLevelLinkTableBase, tables == nullptr ? 0 : tables->tableId());
}

// Only builds the query; the caller runs it with execute or fetch. levelVersion is bound by
// address and overwritten by each row, so it must outlive the query and be used before the next
// fetch.
Query* CustomFileVersion_proxy::selectSelectors(OBID& levelVersion) {
    const String table = linkTable();
    Database& db = theDatabase();
    Query* query = db.newSelect();
    db.select(kSelectorColumn, &levelVersion);
    db.from(table.chars());
    db.where(kVersionCondition, id());
    return query;
}

// The 0 for a selector that is not a version lets callers compare statuses without a separate null
// test.
int CustomFileVersion_proxy::selectorStatus(const OBID& levelVersion) {
    const Version version = handleAs<Version>(RepositoryObject(levelVersion));
    return version.isNull() ? 0 : version->status();
}

RepositoryObject CustomFileVersion_proxy::referrer() {
    if (ensureLoaded() != 0) return RepositoryObject();
    OBID levelVersion;
    Query* query = selectSelectors(levelVersion);
    Database& db = theDatabase();
    db.execute(query);
    // The status is read three ways: negative is a failure and is reported, 0 means a row was
    // delivered into levelVersion, and anything else means that nothing selects this version,
    // which gives null without a message.
    if (db.status() < 0) {
        raiseServerError(kMessageReferrersUnread, kModule, kLineSelectorUnread) << fullName();
        return RepositoryObject();
    }
    return db.status() == 0 ? RepositoryObject(levelVersion) : RepositoryObject();
}

RepositoryObject CustomFileVersion_proxy::frozenReferrer() {
    if (ensureLoaded() != 0) return RepositoryObject();
    OBID levelVersion;
    Query* query = selectSelectors(levelVersion);
    Database& db = theDatabase();
    while (db.fetch(query) == 0) {
        const int status = selectorStatus(levelVersion);
        if (status == kFrozen || status == kDeactivated) {
            // The loop is left with rows possibly still unread, so the query has to be dropped
            // here. The loops that fetch to the end need no such call.
            db.dropQuery(query);
            return RepositoryObject(levelVersion);
        }
    }
    // The loop ends both when the rows run out and when a fetch fails; only a negative status
    // tells the failure apart.
    if (db.status() < 0) raiseServerError(kMessageReferrersUnread, kModule, kLineFrozenSelectorUnread) << fullName();
    return RepositoryObject();
}

// Returns -1 on failure, so a caller can tell an unknown count from a true 0.
int CustomFileVersion_proxy::referrerCount(int notDeactivatedOnly) {
    if (ensureLoaded() != 0) return -1;
    Database& db = theDatabase();
    int count = 0;
    // The link rows hold no status, so each selecting level version has to be looked up. With
    // three selectors, one frozen, one deactivated and one that is not a version, this counts 2,
    // while the plain count below gives 3.
    if (notDeactivatedOnly != 0) {
        OBID levelVersion;
        Query* query = selectSelectors(levelVersion);
        while (db.fetch(query) == 0) {
            if (selectorStatus(levelVersion) != kDeactivated) ++count;
        }
    } else {
        const String table = linkTable();
        Query* query = db.newSelect();
        db.select("count(*)", &count);
        db.from(table.chars());
        db.where(kVersionCondition, id());
        db.execute(query);
    }
    // Both branches leave their outcome in the database status: the first from its last fetch, the
    // second from execute. One test therefore serves both.
    if (db.status() >= 0) return count;
    raiseServerError(kMessageReferrersUnread, kModule, kLineCountUnread) << fullName();
    return -1;
}

ConfigVersion CustomFileVersion_proxy::findContext() {
    const ORB_Sequence<CustomLevelVersion> selectors = customLevelVersions();
    // With two or more selectors there is no single context to name. A failed read also arrives
    // here as an empty sequence and gives null.
    if (selectors.length != 1) return ConfigVersion();
    const Version version = handleAs<Version>(selectors[0]);
    return version.isNull() ? ConfigVersion() : version->currentContext();
}

ORB_Sequence<CustomLevelVersion> CustomFileVersion_proxy::customLevelVersions() {
    ORB_Sequence<CustomLevelVersion> all;
    TransactionOnLevel level;
    if (level.begin() != 0) return all;
    OBID levelVersion;
    Query* query = selectSelectors(levelVersion);
    Database& db = theDatabase();
    while (db.fetch(query) == 0) *all.at(all.length, 1) = CustomLevelVersion(levelVersion);
    if (db.status() < 0) {
        raiseServerError(kMessageNotRead, kModule, kLineLevelVersionsUnread) << selectorsText(fullName());
        // A fresh sequence is returned instead of the rows gathered so far, so a partial list
        // cannot be mistaken for the whole one.
        return ORB_Sequence<CustomLevelVersion>();
    }
    return level.commit() == 0 ? all : ORB_Sequence<CustomLevelVersion>();
}

ORB_Sequence<LevelCustomFileLink> CustomFileVersion_proxy::customLevelVersionLinks() {
    ORB_Sequence<LevelCustomFileLink> all;
    // The kind is looked up before the transaction level begins, so an unset kind returns with
    // nothing to undo.
    const RowKinds::Kind kind = RowKinds::find(kLinkClassName);
    if (!kind.isSet()) {
        // The links cannot be read before their class has joined: the query fails unrun.
        raiseServerError(kMessageNotRead, kModule, kLineLinkKindUnset) << selectorsText(fullName());
        return all;
    }
    TransactionOnLevel level;
    if (level.begin() != 0) return all;
    DatabaseObject row;
    kind.describeColumns(row);
    const String table = linkTable();
    Database& db = theDatabase();
    Query* query = db.newSelect();
    db.selectRow(row);
    db.from(table.chars());
    db.where(kVersionCondition, id());
    while (db.fetch(query) == 0) {
        // One row object serves every fetch, so its reading position must go back to the first
        // column before the link is read from it.
        row.rewind();
        const LevelCustomFileLink link = ::handleFromRow<LevelCustomFileLink>(kind, row);
        // The slot asked for is the one just past the end, which lengthens the sequence by one:
        // with two links held, the next becomes element 2 and the length 3. Rows that give no link
        // are skipped and leave no gap.
        if (!link.isNull()) *all.at(all.length, 1) = link;
    }
    if (db.status() < 0) {
        raiseServerError(kMessageNotRead, kModule, kLineLinksUnread) << selectorsText(fullName());
        return ORB_Sequence<LevelCustomFileLink>();
    }
    return level.commit() == 0 ? all : ORB_Sequence<LevelCustomFileLink>();
}

// ---- derivation ----

ORB_Sequence<CustomFileVersion> CustomFileVersion_proxy::derivedCustomFileVersions() {
    // Finds direct children only. If version 2 is based on 1 and version 3 on 2, asking version 1
    // gives just version 2.
    ORB_Sequence<CustomFileVersion> derived;
    const CustomFile file = customFile();
    const CustomFileVersionList list = file.isNull() ? CustomFileVersionList() : file.get()->customFileVersionList();
    // The list is used only if the ORB already holds its proxy; otherwise the query below selects
    // just the matching rows and the whole list is not read for this.
    if (ORB_admin::findProxy(handleId(list)) != nullptr) {
        const ORB_Sequence<CustomFileVersion> versions = list->customFileVersions();
        for (int32_t i = 0; i < versions.length; ++i) {
            // Both sides are cast to ORB_proxy before comparing, because with multiple inheritance
            // pointers to different bases of one object can hold different addresses.
            if (static_cast<ORB_proxy*>(versions[i]->baseVersion().get()) == static_cast<ORB_proxy*>(this)) {
                *derived.at(derived.length, 1) = versions[i];
            }
        }
        return derived;
    }
    TransactionOnLevel level;
    if (level.begin() != 0) return derived;
    TableOwner* tables = tableOwner();
    const String table = ::tableName(tableBaseName(), tables == nullptr ? 0 : tables->tableId());
    if (appendSelectedRows<CustomFileVersion_proxy>(table, kCustomFileBaseCondition, id(), derived) != 0) {
        const String fileName = file.isNull() ? String() : file.get()->fullName();
        raiseServerError(kMessageNotRead, kModule, kLineDerivedUnread) << versionsText(fileName);
        return ORB_Sequence<CustomFileVersion>();
    }
    return level.commit() == 0 ? derived : ORB_Sequence<CustomFileVersion>();
}

ORB_Sequence<Version> CustomFileVersion_proxy::derivedVersions() {
    return derivedAsVersions<CustomFileVersion>([this] { return derivedCustomFileVersions(); });
}

int CustomFileVersion_proxy::copy(const CustomFileVersion& other) {
    if (ensureLoaded() != 0) return -1;
    // The null test must come first, since the read check goes through other. Evaluation stops at
    // the first refusal, and the copy error is then raised after whatever that check reported.
    if (refusedNull(other) || checkModify() != 0 || other->checkPermission(Controlled::Read) != 0) {
        raiseServerError(kMessageNotCopied, kModule, kLineCopyRefused) << objectHandle(other.get())
                                                                      << objectHandle(this);
        return -1;
    }
    return copyContent(other);
}

int CustomFileVersion_proxy::copyContent(const CustomFileVersion& other) {
    // Tested again although copy has done so, because this method is also called directly.
    if (ensureLoaded() != 0 || refusedNull(other)) return -1;
    TransactionOnLevel level;
    if (level.begin() != 0) return -1;
    workingPath();
    // Both paths are needed before the copy: this version's as the target and the other's as the
    // source.
    other.get()->workingPath();
    if (copyFromFile(*other.get(), kCustomFileDeferred) != 0) {
        raiseServerError(kMessageNotCopied, kModule, kLineNotCopied) << objectHandle(other.get())
                                                                    << objectHandle(this);
        return -1;
    }
    return level.commit();
}

// The work is split so that unlock has a single place: deriveLocked can return early at several
// points, and each of them comes back here. It reports none of its failures as a failed
// derivation; that message is raised here once for all of them.
CustomFileVersion CustomFileVersion_proxy::deriveVersion() {
    if (ensureLoaded() != 0) return CustomFileVersion();
    if (lockForRead(String(kDeriveReason)) != 0) {
        raiseServerError(kMessageNotDerived, kModule, kLineNotLocked) << fullName();
        return CustomFileVersion();
    }
    const CustomFileVersion derived = deriveLocked();
    unlock();
    if (!derived.isNull()) return derived;
    raiseServerError(kMessageNotDerived, kModule, kLineNotDerived) << fullName();
    return CustomFileVersion();
}

// The new version takes the contents without the rights check of copy: deriving asked for
// the read lock already.
CustomFileVersion CustomFileVersion_proxy::deriveLocked() {
    const CustomFile file = customFile();
    if (file.isNull()) return CustomFileVersion();
    const CustomFileVersion derived = file.get()->createCustomFileVersion(CustomFileVersion(this));
    workingPath();
    if (derived.isNull() || derived.get()->copyFromFile(*this, kCustomFileDeferred) != 0) return CustomFileVersion();
    // Freezing comes last, so a failed copy leaves this version working. Deriving from working
    // version 1 gives a new version with its contents and then freezes 1; a version 1 that was
    // already frozen skips this step.
    if (status() == kWorking && freeze(FullName(kMessageDeriveComment).text()) != 0) return CustomFileVersion();
    return derived;
}

// ---- status ----

int CustomFileVersion_proxy::freeze(const String& comments) {
    if (ensureLoaded() != 0) return -1;
    TransactionOnLevel level;
    if (level.begin() != 0 || freezeVersion(comments) != 0) return -1;
    return level.commit();
}

int CustomFileVersion_proxy::activate() {
    if (status() != kDeactivated) {
        raiseServerError(kMessageNotDeactivatedYet, kModule, kLineNotDeactivatedYet) << fullName();
        return -1;
    }
    workingPath();
    // The file comes back before the status changes. If restoring fails the version is still
    // deactivated, and hasWorkingFile still answers 0.
    if (FSFile::restore(kCustomFileDeferred) != 0) {
        raiseServerError(kMessageNotActivated, kModule, kLineNotRestored) << fullName();
        return -1;
    }
    return Version_proxy::activate();
}

int CustomFileVersion_proxy::deactivate() {
    if (status() == kDeactivated) {
        raiseServerError(kMessageAlreadyDeactivated, kModule, kLineAlreadyDeactivated) << fullName();
        return -1;
    }
    workingPath();
    // The mirror of activate: the file is stored while the status is unchanged, so a failure
    // leaves the version in its former status.
    if (FSFile::store(kCustomFileDeferred) != 0) {
        raiseServerError(kMessageNotDeactivated, kModule, kLineNotStored) << fullName();
        return -1;
    }
    return Version_proxy::deactivate();
}

// ---- rows ----

int CustomFileVersion_proxy::create() {
    workingPath();
    // The file is made before any row is written, so a failure here leaves no row for a version
    // without contents.
    if (FSFile::create(kCustomFileDeferred) != 0) {
        raiseServerError(kMessageNotCreated, kModule, kLineNoWorkingFileMade) << fullName();
        return -1;
    }
    if (Version_proxy::create() != 0) return -1;
    return ControlledObject_proxy::create();
}

int CustomFileVersion_proxy::destroy() {
    workingPath();
    // A deactivated version has no working file, and the test keeps that from blocking its
    // removal.
    if (hasWorkingFile() != 0 && FSFile::remove(kCustomFileDeferred) != 0) {
        raiseServerError(kMessageNotDestroyed, kModule, kLineWorkingFileKept) << fullName();
        return -1;
    }
    if (Version_proxy::destroy() != 0) return -1;
    return ControlledObject_proxy::destroy();
}

CustomFileVersion CustomFileVersion_proxy::fromRow(const DatabaseObject& row) {
    return handleFromRow(ORB_typedProxy<CustomFileVersion_proxy>(CustomFileVersion_classInfo, rowIdentifier(row)),
                         row);
}

CustomFileVersion CustomFileVersion_proxy::handleFromRow(CustomFileVersion_proxy* proxy, const DatabaseObject& row) {
    // A null proxy is passed over and becomes a null handle, so callers must test the result.
    if (proxy != nullptr) proxy->takeRow(row);
    return CustomFileVersion(proxy);
}

// ---- transfers ----

std::FILE* CustomFileVersion_proxy::openForRead() {
    if (hasWorkingFile() == 0) {
        raiseServerError(kMessageNoWorkingFile, kModule, kLineNoWorkingFile) << fullName();
        return nullptr;
    }
    if (checkPermission(Controlled::Read) != 0) return nullptr;
    std::FILE* file = std::fopen(workingPath().fullName(), kBinaryReadMode);
    if (file != nullptr) return file;
    // The system error is recorded first, directly after fopen, because later library calls may
    // overwrite the error number it reports.
    ExceptionHandler::instance().add(Message::systemError());
    raiseServerError(kMessageNotOpenedForReading, kModule, kLineNotOpenedForReading) << path().fullName();
    return nullptr;
}

std::FILE* CustomFileVersion_proxy::openForWrite() {
    // Any refusal returns null before a temporary file is created, so nothing has to be cleaned
    // up.
    if (checkModify() != 0 || checkPermission(Controlled::Modify) != 0 || checkExists() != 0) return nullptr;
    // Clients write to a temporary file and not to the working file, so readers keep seeing the
    // old contents until closeFile has accepted the upload.
    upLoadPath_ = tempPathName(kCustomUploadPrefix);
    upLoadFile_ = std::fopen(upLoadPath_.fullName(), kBinaryWriteMode);
    if (upLoadFile_ != nullptr) return upLoadFile_;
    ExceptionHandler::instance().add(Message::systemError());
    raiseServerError(kMessageCannotOpen, kModule, kLineNotOpened) << upLoadPath_.fullName();
    // No file was opened, so the path is forgotten; a path kept here would make dropUpload try to
    // delete it.
    upLoadPath_ = PathName();
    return nullptr;
}

int CustomFileVersion_proxy::closeFile(std::FILE* file, int success) {
    if (file == nullptr) return 0;
    // Closing flushes the buffered data, so it has to come before takeUpload moves the file.
    std::fclose(file);
    // A file from openForRead ends here: it is only closed, and the caller's success value is
    // handed back unchanged.
    if (file != upLoadFile_) return success;
    // Cleared at once, so that the destructor does not close the same file a second time.
    upLoadFile_ = nullptr;
    // A transfer reported as failed never reaches the working file. With success 1 and a completed
    // move the result is 1; with success 1 and a failed move, or with success 0, it is 0.
    const int taken = success != 0 ? takeUpload() : -1;
    dropUpload();
    return taken == 0 ? success : 0;
}

// The version is marked updated before the move, so that a failed move leaves the working
// file as it was and the level rolls the update back.
int CustomFileVersion_proxy::takeUpload() {
    TransactionOnLevel level;
    if (level.begin() != 0) return -1;
    workingPath();
    if (markUpdated() != 0 || moveFrom(upLoadPath_) != 0) {
        raiseServerError(kMessageNotStored, kModule, kLineUploadNotStored) << fullName();
        return -1;
    }
    return level.commit();
}

void CustomFileVersion_proxy::dropUpload() {
    // The test keeps removeFile from being called with an empty path when no upload is held.
    if (!upLoadPath_.name().isEmpty()) removeFile(upLoadPath_, 1, 1);
    upLoadPath_ = PathName();
}

// The row code generated from the description (repository/generated/CustomFileVersion.orb).
#include "repository/rows/CustomFileVersion_row.inc"
