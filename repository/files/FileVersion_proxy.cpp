// The versions of files (module filev). See repository/files/FileVersion_proxy.h.
#include "repository/files/FileVersion_proxy.h"

#include "base/ExceptionHandler.h"
#include "base/Message.h"
#include "database/Database.h"
#include "database/DatabaseObject.h"
#include "database/TableName.h"
#include "message/Messages112.h"
#include "orb/ClassRegistry.h"
#include "orb/ORB_admin.h"
#include "orb/ORB_object.h"
#include "repository/PropertyReference.h"
#include "repository/core/CachedRow.h"
#include "repository/core/CatalogueText.h"
#include "repository/core/HandleAccess.h"
#include "repository/core/ProjectCalls.h"
#include "repository/core/SelectedRows.h"
#include "repository/core/ServerMessages.h"
#include "repository/core/SystemCalls.h"
#include "repository/core/TableOwner.h"
#include "repository/core/TableText.h"
#include "repository/core/Transaction.h"
#include "repository/core/TransactionOnLevel.h"
#include "repository/files/DiskChangeTiming.h"
#include "repository/files/FSName.h"
#include "repository/files/FilePropertyReference_proxy.h"
#include "repository/files/FileVersionList_proxy.h"
#include "repository/files/File_proxy.h"
#include "repository/files/RowKinds.h"
#include "repository/project/ConfigVersion_proxy.h"
#include "repository/project/Config_proxy.h"
#include "repository/project/Project_proxy.h"
#include "repository/project/System_proxy.h"
#include "repository/version/DerivedVersions.h"
#include "repository/version/SavedGroupFileLink_proxy.h"
#include "repository/version/SavedGroupVersion_proxy.h"
#include "repository/version/SystemFileLink_proxy.h"
#include "repository/version/SystemFileReference_proxy.h"
#include "repository/version/SystemVersion_proxy.h"

namespace {

// These are base names. projectTable completes them with the extra part of the version's id, so a
// query must not use them as they stand.
constexpr char kFileLinkTableBase[] = "sysfilink";
constexpr char kReferenceTableBase[] = "sysfiref";
constexpr char kSystemVersionTableBase[] = "systemv";
constexpr char kSavedLinkTableBase[] = "sgrfilink";
constexpr char kControlledClassName[] = "FileVersion";

// The conditions of the referrer queries; the literals keep their inner blanks.
constexpr char kOfFileVersion[] = "c_filev = ";
// The prefixes link, ref and sysv in these conditions are the aliases declared below, so a query
// that uses one must hand its table to from under that alias. A condition that ends in "= " takes
// its value as the second argument of where.
constexpr char kFileLinkOfVersion[] = "link.c_filev = ";
constexpr char kFileLinkOfVersionAligned[] = "link.c_filev   = ";
constexpr char kLinkOfVersionLeading[] = "    link.c_filev   = ";
constexpr char kRefOfVersion[] = "ref.c_reffilev = ";
constexpr char kLinkedSystemVersion[] = "and sysv.c_id      = link.c_systemv";
constexpr char kReferringSystemVersion[] = "and sysv.c_id      = ref.c_systemv";
constexpr char kLinkToSystemVersion[] = "and link.c_systemv = sysv.c_id";
// The status to leave out is given by the query: kWorking in frozenReferrer, kDeactivated in
// countLinks.
constexpr char kStatusIsNot[] = "and sysv.c_status != ";
constexpr char kOfFileBase[] = "c_basev = ";
constexpr char kFileLinkAlias[] = "link";
constexpr char kReferenceAlias[] = "ref";
constexpr char kSystemVersionAlias[] = "sysv";
constexpr char kSystemVersionColumn[] = "c_systemv";
constexpr char kFileVersionIdColumn[] = "c_id";
constexpr char kLinkCountColumn[] = "count(*)";
constexpr char kFileVersionSeparator[] = ".";

constexpr int kFollowLink = 2;

// Works from the file alone because the constructor calls it while the version's bases are still
// being built, when the member tableOwner() has no file to go through yet. A null file or one
// without tables gives table id 0.
TableOwner fileVersionTables(const File& file) {
    TableOwner* tables = file.isNull() ? nullptr : file.get()->tableOwner();
    return TableOwner(tables == nullptr ? 0 : tables->tableId());
}

// The directory that a system answers beside its ORB interface; empty without one.
FSDir directoryOf(const System& system) {
    // A system that does not offer these calls gives an empty directory, which setWorkingPath
    // turns into an empty path.
    SystemCalls* calls = callsOf<SystemCalls>(system);
    return calls == nullptr ? FSDir() : calls->directory();
}

// Queries that read whole file version rows read them through this entry.
const bool kFileVersionRowKind =
    (RowKinds::set("FileVersion", {&FileVersion_proxy::describeColumns, &objectFromRow<FileVersion_proxy>}), true);

}  // namespace

FileVersion_proxy::FileVersion_proxy() : config_(this) {}

// Just the id is known at this point; the methods call ensureLoaded before they rely on columns
// such as incorporated_ or config_.
FileVersion_proxy::FileVersion_proxy(const OBID& id)
    : RepositoryObject_proxy(id, kNotFetched), Version_proxy(id), config_(this) {}

// Version_proxy gets 0 for its read argument whatever read is here: readRow below reads the parts
// of the bases too, and a base constructor could not reach this class's override. With read 0 the
// columns stay unread.
FileVersion_proxy::FileVersion_proxy(const DatabaseObject& row, int read)
    : RepositoryObject_proxy(row), Version_proxy(row, 0), config_(this) {
    if (read != 0) readRow(row);
}

FileVersion_proxy::FileVersion_proxy(const ORB_ClassInfo& info, const File& file, const FileVersion& base,
                                     const Config& config, const VersionNumber& number, int initialScope)
    : RepositoryObject_proxy(info, static_cast<uint32_t>(fileVersionTables(file).tableId())),
      Version_proxy(info, fileVersionTables(file), widened<Versionable>(file), widened<Version>(base),
                    number),
      config_(this, config),
      initialScope_(initialScope) {
    // The working file is named after the version's id, so the path can be built only in the body,
    // once the bases have the id. A file that cannot be loaded leaves the path empty.
    File_proxy* owner = loadedProxy(file);
    setWorkingPath(owner == nullptr ? FSDir() : directoryOf(owner->system()));
}

// The configuration key leaves every index that holds it with the member.
FileVersion_proxy::~FileVersion_proxy() = default;

// ---- attributes ----

String FileVersion_proxy::versionName() {
    // The name is the configuration's name, a dot and the number: a configuration called main and
    // a number with the text 3 give main.3. Without a configuration the result begins with the
    // dot; a failed load gives an empty string.
    if (ensureLoaded() != 0) return String();
    Config_proxy* configuration = loadedProxy(config_.value());
    const String name = configuration == nullptr ? String() : configuration->name();
    return name + kFileVersionSeparator + versionNumber().text();
}

int FileVersion_proxy::incorporation() {
    // -1 marks a version that could not be loaded, so a caller must not take a nonzero answer as
    // incorporated.
    return ensureLoaded() == 0 ? incorporated_ : -1;
}

File FileVersion_proxy::file() {
    // The file is the object that Version_proxy holds as its Versionable. No ensureLoaded is added
    // here, because readRow comes through this method while the row is still being read.
    const Versionable holder = object();
    return handleAs<File>(holder);
}

Project FileVersion_proxy::project() {
    if (ensureLoaded() != 0) return Project();
    File_proxy* owner = loadedProxy(file());
    return owner == nullptr ? Project() : owner->project();
}

System FileVersion_proxy::system() {
    if (ensureLoaded() != 0) return System();
    File_proxy* owner = loadedProxy(file());
    return owner == nullptr ? System() : owner->system();
}

Config FileVersion_proxy::config() {
    return ensureLoaded() == 0 ? config_.value() : Config();
}

Phase FileVersion_proxy::phase() {
    // The phase is reached through version, file and system in turn; a break at one of these steps
    // ends in a null phase.
    System_proxy* holder = loadedProxy(system());
    return holder == nullptr ? Phase() : holder->phase();
}

FileVersion FileVersion_proxy::baseFileVersion() {
    const Version base = baseVersion();
    return handleAs<FileVersion>(base);
}

Item::Scope FileVersion_proxy::initialScope() {
    return static_cast<Item::Scope>(initialScope_);
}

FSDir FileVersion_proxy::directory() {
    ensureLoaded();
    return systemDirectory();
}

FSDir FileVersion_proxy::systemDirectory() {
    // Loads the file but does not ask for this version to be loaded; directory() is the variant
    // that does so first.
    File_proxy* owner = loadedProxy(file());
    return owner == nullptr ? FSDir() : directoryOf(owner->system());
}

// Has to run after the version's file or the file's system has changed, since the path is stored
// and not worked out on each use. Only the directory part can differ afterwards: the name comes
// from the version's id, which stays.
void FileVersion_proxy::followFile() {
    setWorkingPath(systemDirectory());
}

void FileVersion_proxy::setWorkingPath(const FSDir& dir) {
    // An empty directory must give a wholly empty path; joined with the name it would look like a
    // file in the current directory.
    setPath(dir.path().isEmpty() ? PathName() : PathName(dir.path(), FSName(id()), String()));
}

// Does not load the version itself, so callers do that first. 0 stands for a file that could not
// be loaded.
int FileVersion_proxy::fileClassOf() {
    File_proxy* owner = loadedProxy(file());
    return owner == nullptr ? 0 : static_cast<int>(owner->fileClass());
}

// 0 also covers a version or file that could not be loaded, so it does not prove that the file is
// internal.
int FileVersion_proxy::isExternal() {
    File_proxy* owner = ensureLoaded() == 0 ? loadedProxy(file()) : nullptr;
    return owner == nullptr ? 0 : owner->isExternal();
}

int FileVersion_proxy::isDiagram() {
    File_proxy* owner = ensureLoaded() == 0 ? loadedProxy(file()) : nullptr;
    return owner == nullptr ? 0 : owner->isDiagram();
}

int FileVersion_proxy::isGraph() {
    return ensureLoaded() == 0 && fileClassOf() == File_proxy::kGraphDiagram ? 1 : 0;
}

int FileVersion_proxy::isMatrix() {
    return ensureLoaded() == 0 && fileClassOf() == File_proxy::kMatrixDiagram ? 1 : 0;
}

int FileVersion_proxy::isChangeable() {
    return isWorking();
}

ControlledClass FileVersion_proxy::controlledClass() {
    // The controlled class is searched by its fixed name in the security level that applies to
    // this version; without a level the answer is null.
    const SecurityLevel level = securityLevel();
    SecurityLevel_proxy* proxy = loadedProxy(level);
    return proxy == nullptr ? ControlledClass() : proxy->findControlledClass(String(kControlledClassName));
}

// ---- tables and rows ----

TableOwner* FileVersion_proxy::tableOwner() {
    // A version has no tables of its own: it answers those of its file's project, and null when
    // version, file or project cannot be loaded.
    Project_proxy* tables = loadedProxy(project());
    return tables == nullptr ? nullptr : tables->tableOwner();
}

String FileVersion_proxy::projectTable(const char* base) {
    // The name is derived from the id alone, so the queries on links and references need neither
    // the file nor the project in memory.
    return ::tableName(base, static_cast<int>(id().extra));
}

// The parts are written in the order in which readRow takes them back: controlled object, version,
// then the columns of this class. Change both methods together.
void FileVersion_proxy::writeRow(DatabaseObject& row) {
    ControlledObject_proxy::writeRow(row);
    Version_proxy::writeRow(row);
    writeColumns(row);
}

// The path comes from the file's system, not from directory(): the row is being read, so this
// version must not be fetched again.
void FileVersion_proxy::readRow(const DatabaseObject& row) {
    ControlledObject_proxy::readRow(row);
    Version_proxy::readRow(row);
    // Has to follow Version_proxy::readRow, because the directory is found through the file that
    // the version part holds.
    setWorkingPath(systemDirectory());
    readColumns(row);
}

// Drops what readRow had set, so the members hold no usable values until the row is read again.
// The configuration's indexes are invalidated as well, since they were built on a value that the
// next read may change.
void FileVersion_proxy::clearCache() {
    Version_proxy::clearCache();
    setPath(PathName());
    incorporated_ = 0;
    initialScope_ = 0;
    config_.invalidateIndexes();
}

// The pointer leads into the proxy itself and is valid only as long as the proxy lives. The
// version is loaded first so that the key has its value; null means that it could not be loaded.
KeyedValue<Config>* FileVersion_proxy::configKey(const FileVersion& version) {
    FileVersion_proxy* proxy = loadedProxy(version);
    return proxy == nullptr ? nullptr : &proxy->config_;
}

KeyedValue<VersionNumber>* FileVersion_proxy::versionNumberKey(const FileVersion& version) {
    return Version_proxy::versionNumberKey(version);
}

// ---- the file store ----

int FileVersion_proxy::location(FSDir& dir, String& name, String& key, int& isBinary) {
    // Here 1 means that the four results are set and 0 that the version could not be loaded,
    // unlike the 0 and -1 of the lifecycle methods.
    if (ensureLoaded() != 0) return 0;
    dir = systemDirectory();
    // The name is made from the file's id and the key from the version's, so versions of one file
    // share a name in the store and are told apart by the key.
    name = FSName(handleId(file()));
    key = FSName(id());
    isBinary = fileClassOf() == File_proxy::kExternalBinary ? 1 : 0;
    return 1;
}

int FileVersion_proxy::hasWorkingFile() {
    // A status other than these two counts as having a working file, a marked version included.
    // activate, destroy and the moving of contents depend on this answer.
    const int current = status();
    return current == kDeactivated || current == kActivating ? 0 : 1;
}

// ---- lifecycle ----

int FileVersion_proxy::create() {
    if (Version_proxy::create() != 0 || ControlledObject_proxy::create() != 0) return -1;
    incorporated_ = 0;
    return 0;
}

// Changes nothing; it refuses an incorporated version, one that is not a leaf and one that the
// user may not destroy, in that order. A refusal by this method ends with kMessageNotDestroyed on
// top of the more specific message, if there is one.
int FileVersion_proxy::checkDestroyable() {
    if (ensureLoaded() != 0) return -1;
    const String self = fullName();
    if (incorporated_ != 0) {
        raiseServerError(kMessageMarked, kModule, kLineIncorporated) << catalogueMessageText(kMessageIncorporatedText) << self;
        raiseServerError(kMessageNotDestroyed, kModule, kLineIncorporatedClosed) << self;
        return -1;
    }
    // Compared with 1 and not tested for zero, so that an answer other than a clear yes refuses
    // the removal.
    if (isLeaf() != 1) {
        raiseServerError(kMessageNotLeaf, kModule, kLineNotLeaf) << self;
        raiseServerError(kMessageNotDestroyed, kModule, kLineNotDestroyable) << self;
        return -1;
    }
    // The permission is asked for only where the object supports control of Destroy; otherwise
    // this check is passed.
    if (supports(Controlled::Destroy) != 0 && checkPermission(Controlled::Destroy) != 0) {
        raiseServerError(kMessageNotDestroyed, kModule, kLineNotDestroyable) << self;
        return -1;
    }
    return 0;
}

int FileVersion_proxy::removeReferences() {
    ExceptionHandler& errors = ExceptionHandler::instance();
    // The two calls below return plain sequences without a status. Growth of the error stack is
    // the only sign of a failed read, and without this check an unread list would pass for an
    // empty one.
    const int before = errors.count();
    const FileVersion self(this);
    const ORB_Sequence<SystemFileReference> fixed = SystemFileReference_proxy::fixedReferences(self);
    const ORB_Sequence<FilePropertyReference> properties = FilePropertyReference_proxy::referencesToVersion(self);
    if (errors.count() > before) {
        raiseServerError(kMessageNotDestroyed, kModule, kLineReferencesUnread) << fullName();
        return -1;
    }
    for (int32_t i = 0; i < fixed.length; ++i) {
        // A reference is removed through the system version that holds it. If that version cannot
        // be loaded the whole removal fails, as the reference would otherwise go on pointing at a
        // destroyed version.
        SystemVersion_proxy* holder = loadedProxy(loadedProxy(fixed[i])->systemVersion());
        if (holder == nullptr || holder->remove(fixed[i]) != 0) {
            raiseServerError(kMessageNotDestroyed, kModule, kLineReferenceKept) << fullName();
            return -1;
        }
    }
    for (int32_t i = 0; i < properties.length; ++i) {
        SystemVersion_proxy* holder = loadedProxy(loadedProxy(properties[i])->systemVersion());
        // The handle is rebuilt as a PropertyReference, the type under which the system version
        // removes property references.
        const PropertyReference reference(static_cast<PropertyReference_proxy*>(properties[i].get()));
        if (holder == nullptr || holder->remove(reference) != 0) {
            raiseServerError(kMessageNotDestroyed, kModule, kLineReferenceKept) << fullName();
            return -1;
        }
    }
    return 0;
}

// The links are read before the first is removed: a removal may remove the version that
// holds it, and with it that version's other links.
int FileVersion_proxy::removeSavedGroupLinks() {
    ORB_Sequence<SavedGroupFileLink> links;
    if (appendSelectedRows<SavedGroupFileLink_proxy>(projectTable(kSavedLinkTableBase), kOfFileVersion, id(), links) != 0) {
        raiseServerError(kMessageNotDestroyed, kModule, kLineSavedLinksUnread) << fullName();
        return -1;
    }
    for (int32_t i = 0; i < links.length; ++i) {
        SavedGroupVersion_proxy* holder = loadedProxy(loadedProxy(links[i])->savedGroupVersion());
        // As with the references, a holder that cannot be loaded counts as a failure and stops at
        // the first link that stays.
        if (holder == nullptr || holder->removeFileLink(links[i]) != 0) {
            raiseServerError(kMessageNotDestroyed, kModule, kLineSavedLinkKept) << fullName();
            return -1;
        }
    }
    return 0;
}

// Every refusal comes before the first change, so that a refused removal outside a
// transaction keeps the version's working file and references.
int FileVersion_proxy::destroy() {
    if (checkDestroyable() != 0) return -1;
    // A deactivated or activating version has no working file, so the step is skipped for it. The
    // deletion waits for the commit, so a transaction that is rolled back keeps the file on disk.
    if (hasWorkingFile() != 0 && FSFile::remove(kDeferredToCommit) != 0) {
        raiseServerError(kMessageNotDestroyed, kModule, kLineWorkingFileKept) << fullName();
        return -1;
    }
    // References and links go before the version's own row, while they can still be found through
    // its id.
    if (removeReferences() != 0 || removeSavedGroupLinks() != 0) return -1;
    if (Version_proxy::destroy() != 0) return -1;
    return ControlledObject_proxy::destroy();
}

int FileVersion_proxy::activate() {
    // Activation brings the contents back into the working path, so it is refused while the status
    // says that a working file is there.
    if (hasWorkingFile() != 0) {
        raiseServerError(kMessageNotDeactivatedYet, kModule, kLineStillThere) << fullName();
        return -1;
    }
    return Version_proxy::activate();
}

int FileVersion_proxy::deactivate() {
    const int current = status();
    // A marked version counts as done: it keeps its status and its working file, and the caller
    // sees success. A second deactivation, by contrast, is an error.
    if (current == kMarked) return 0;
    if (current == kDeactivated) {
        raiseServerError(kMessageAlreadyDeactivated, kModule, kLineAlreadyDeactivated) << fullName();
        return -1;
    }
    // The contents are stored before the status changes, so when storing fails the version is
    // still active and still has its working file.
    if (FSFile::store(kDeferredToCommit) != 0) {
        raiseServerError(kMessageNotDeactivated, kModule, kLineNotStored) << fullName();
        return -1;
    }
    return Version_proxy::deactivate();
}

int FileVersion_proxy::activateIfDeactivated() {
    // A version in another status, kActivating included, is left as it is and answers 0.
    return status() == kDeactivated ? activate() : 0;
}

int FileVersion_proxy::deactivateIfUnused() {
    // Tested before the referrers, so a marked version answers 0 even when an active system
    // version refers to it.
    if (status() == kMarked) return 0;
    if (checkNoActiveReferrer() != 0) return -1;
    return deactivate();
}

int FileVersion_proxy::prepareSelection(const SystemVersion&) {
    // A version that is selected into a system version needs its working file, so a deactivated
    // one is activated first. The system version itself plays no part.
    return activateIfDeactivated();
}

// ---- referrers ----

int FileVersion_proxy::firstLinkingVersion(const char* condition, OBID& systemVersion) {
    // Returns the database status: 0 when a link was found, 100 when there is none, negative on
    // failure; systemVersion is meaningful only with 0. No order is requested, so with several
    // links it is open which one is answered.
    const String links = projectTable(kFileLinkTableBase);
    Database& db = theDatabase();
    Query* query = db.newSelect();
    db.select(kSystemVersionColumn, &systemVersion);
    db.from(links.chars());
    db.where(condition, id());
    db.execute(query);
    return db.status();
}

RepositoryObject FileVersion_proxy::referrer() {
    OBID systemVersion;
    // A failed query and the absence of a link both give a null object; only the message on the
    // error stack tells them apart.
    const int status = firstLinkingVersion(kOfFileVersion, systemVersion);
    if (status < 0) raiseServerError(kMessageReferrersUnread, kModule, kLineReferrerUnread) << fullName();
    return status == 0 ? RepositoryObject(systemVersion) : RepositoryObject();
}

RepositoryObject FileVersion_proxy::frozenReferrer() {
    OBID systemVersion;
    const String links = projectTable(kFileLinkTableBase);
    const String versions = projectTable(kSystemVersionTableBase);
    Database& db = theDatabase();
    Query* query = db.newSelect();
    db.select(kFileVersionIdColumn, &systemVersion, kSystemVersionAlias);
    db.from(links.chars(), kFileLinkAlias);
    db.from(versions.chars(), kSystemVersionAlias);
    db.where(kFileLinkOfVersionAligned, id());
    db.where(kLinkedSystemVersion);
    // Frozen here means a status other than working, so a deactivated system version counts as
    // well.
    db.where(kStatusIsNot, kWorking);
    db.execute(query);
    if (db.status() < 0) {
        raiseServerError(kMessageReferrersUnread, kModule, kLineFrozenReferrerUnread) << fullName();
    }
    return db.status() == 0 ? RepositoryObject(systemVersion) : RepositoryObject();
}

// Counts rows of one link table, and joins the system versions only when their status matters.
// With three links, one of them from a deactivated system version, the answer is 3 for
// notDeactivatedOnly 0 and 2 for 1. The message and line let the two callers report their own
// errors; -1 means failure.
int FileVersion_proxy::countLinks(const char* table, const char* alias, const char* condition, const char* join,
                                  int notDeactivatedOnly, int message, int line) {
    if (ensureLoaded() != 0) return -1;
    const String links = projectTable(table);
    const String versions = projectTable(kSystemVersionTableBase);
    int count = 0;
    Database& db = theDatabase();
    Query* query = db.newSelect();
    db.select(kLinkCountColumn, &count);
    // The alias is given even without the join, because the condition on the version is written
    // with it.
    db.from(links.chars(), alias);
    if (notDeactivatedOnly != 0) db.from(versions.chars(), kSystemVersionAlias);
    db.where(condition, id());
    if (notDeactivatedOnly != 0) {
        db.where(join);
        db.where(kStatusIsNot, kDeactivated);
    }
    db.execute(query);
    if (db.status() < 0) {
        raiseServerError(message, kModule, line) << fullName();
        return -1;
    }
    // 100 is the database's status for no row and is a valid count of zero, not an error.
    return db.status() == 100 ? 0 : count;
}

int FileVersion_proxy::referrerCount(int notDeactivatedOnly) {
    return countLinks(kFileLinkTableBase, kFileLinkAlias, kFileLinkOfVersion, kLinkedSystemVersion, notDeactivatedOnly,
                      kMessageReferrersUnread, kLineCountUnread);
}

// Counts references, which lie in another table and column than the links that referrerCount
// counts; a version can have one kind without the other.
int FileVersion_proxy::referenceCount(int notDeactivatedOnly) {
    return countLinks(kReferenceTableBase, kReferenceAlias, kRefOfVersion, kReferringSystemVersion,
                      notDeactivatedOnly, kMessageReferencesUnread, kLineReferenceCountUnread);
}

int FileVersion_proxy::isRemovable() {
    // A failed count is -1, which is not 0, so a version whose references could not be read is not
    // removable.
    return Version_proxy::isRemovable() == 1 && referenceCount(0) == 0 ? 1 : 0;
}

SystemVersion FileVersion_proxy::workingSystemVersion() {
    // Only a working version has a working system version; for other statuses the database is not
    // asked.
    if (status() != kWorking) return SystemVersion();
    OBID systemVersion;
    return firstLinkingVersion(kOfFileVersion, systemVersion) == 0 ? SystemVersion(systemVersion) : SystemVersion();
}

ConfigVersion FileVersion_proxy::findContext() {
    SystemVersion_proxy* holder = loadedProxy(workingSystemVersion());
    // The qualified name calls the version part's currentContext directly, without virtual
    // dispatch to an override in SystemVersion_proxy.
    return holder == nullptr ? ConfigVersion() : holder->Version_proxy::currentContext();
}

// ---- the system versions ----

ORB_Sequence<SystemVersion> FileVersion_proxy::systemVersions() {
    // The result is all or nothing: a failed begin, fetch or commit, or one row that cannot be
    // turned into a system version, gives an empty sequence. Callers that must tell this from a
    // version without links have to look at the error stack.
    TransactionOnLevel level;
    if (level.begin() != 0) return ORB_Sequence<SystemVersion>();
    const String links = projectTable(kFileLinkTableBase);
    const String versions = projectTable(kSystemVersionTableBase);
    DatabaseObject row;
    SystemVersion_proxy::describeColumns(row);
    Database& db = theDatabase();
    Query* query = db.newSelect();
    db.selectRow(row, kSystemVersionAlias);
    db.from(links.chars(), kFileLinkAlias);
    db.from(versions.chars(), kSystemVersionAlias);
    db.where(kLinkOfVersionLeading, id());
    db.where(kLinkToSystemVersion);
    ORB_Sequence<SystemVersion> all;
    bool complete = true;
    while (db.fetch(query) == 0) {
        // The same row object receives each fetch, so it is set back to its first column before it
        // is read; otherwise reading would go on where the previous row ended.
        row.rewind();
        const SystemVersion version = SystemVersion_proxy::fromRow(row);
        // A bad row is remembered but does not stop the loop; the fetches run to their end and the
        // list is rejected afterwards.
        complete = complete && !version.isNull();
        if (!version.isNull()) *all.at(all.length, 1) = version;
    }
    if (db.status() < 0 || !complete) {
        raiseServerError(kMessageNotRead, kModule, kLineSystemVersionsUnread)
            << catalogueTextWith(kMessageLevelVersionsText, fullName());
        return ORB_Sequence<SystemVersion>();
    }
    return level.commit() == 0 ? all : ORB_Sequence<SystemVersion>();
}

ORB_Sequence<SystemFileLink> FileVersion_proxy::systemVersionLinks() {
    TransactionOnLevel level;
    if (level.begin() != 0) return ORB_Sequence<SystemFileLink>();
    const String links = projectTable(kFileLinkTableBase);
    const String versions = projectTable(kSystemVersionTableBase);
    DatabaseObject linkRow;
    SystemFileLink_proxy::describeColumns(linkRow);
    DatabaseObject versionRow;
    SystemVersion_proxy::describeColumns(versionRow);
    Database& db = theDatabase();
    Query* query = db.newSelect();
    db.selectRow(linkRow, kFileLinkAlias);
    db.selectRow(versionRow, kSystemVersionAlias);
    db.from(links.chars(), kFileLinkAlias);
    db.from(versions.chars(), kSystemVersionAlias);
    db.where(kFileLinkOfVersion, id());
    db.where(kLinkToSystemVersion);
    ORB_Sequence<SystemFileLink> all;
    bool complete = true;
    while (db.fetch(query) == 0) {
        versionRow.rewind();
        linkRow.rewind();
        const SystemVersion version = SystemVersion_proxy::fromRow(versionRow);
        // The system version is built from its row before the link that refers to it. If it cannot
        // be built, its link is not built either and the whole result is given up below.
        const SystemFileLink link = version.isNull() ? SystemFileLink() : SystemFileLink_proxy::fromRow(linkRow);
        complete = complete && !link.isNull();
        if (!link.isNull()) *all.at(all.length, 1) = link;
    }
    if (db.status() < 0 || !complete) {
        raiseServerError(kMessageNotRead, kModule, kLineLinksUnread)
            << catalogueTextWith(kMessageLevelVersionsText, fullName());
        return ORB_Sequence<SystemFileLink>();
    }
    return level.commit() == 0 ? all : ORB_Sequence<SystemFileLink>();
}

// ---- lineage ----

ORB_Sequence<FileVersion> FileVersion_proxy::derivedFileVersions() {
    ORB_Sequence<FileVersion> derived;
    const File owner = file();
    File_proxy* holder = loadedProxy(owner);
    const FileVersionList list = holder == nullptr ? FileVersionList() : holder->fileVersionList();
    // findProxy looks without loading. If the file's version list is already in memory it is
    // filtered there; otherwise the query below reads just the versions with this base, and the
    // whole list need not be loaded.
    if (ORB_admin::findProxy(handleId(list)) != nullptr) {
        const ORB_Sequence<FileVersion> versions = loadedProxy(list)->fileVersions();
        for (int32_t i = 0; i < versions.length; ++i) {
            // Objects are compared by identity. Both sides are cast to ORB_proxy so that the same
            // base part of the object is compared, whatever type the pointers had before.
            if (static_cast<ORB_proxy*>(versions[i]->baseVersion().get()) == static_cast<ORB_proxy*>(this)) {
                *derived.at(derived.length, 1) = versions[i];
            }
        }
        return derived;
    }
    TransactionOnLevel level;
    if (level.begin() != 0) return derived;
    if (appendSelectedRows<FileVersion_proxy>(projectTable(tableBaseName()), kOfFileBase, id(), derived) != 0) {
        // The message names the file, not this version; the file may have failed to load, and then
        // the name is empty.
        const String fileName = holder == nullptr ? String() : holder->fullName();
        raiseServerError(kMessageNotRead, kModule, kLineDerivedUnread)
            << catalogueTextWith(kMessageVersionsText, fileName);
        return ORB_Sequence<FileVersion>();
    }
    return level.commit() == 0 ? derived : ORB_Sequence<FileVersion>();
}

ORB_Sequence<Version> FileVersion_proxy::derivedVersions() {
    return derivedAsVersions<FileVersion>([this] { return derivedFileVersions(); });
}

int FileVersion_proxy::copy(const FileVersion& other) {
    // The order matters: a null source has to be refused before the last condition uses its proxy.
    // The copy needs the right to modify this version and the right to read the other.
    const bool permitted = ensureLoaded() == 0 && checkModify() == 0 && !refusedNull(other) &&
                           loadedProxy(other)->checkPermission(Controlled::Read) == 0;
    if (permitted) return copyFrom(other);
    raiseServerError(kMessageNotCopied, kModule, kLineCopyRefused) << objectHandle(other.get()) << objectHandle(this);
    return -1;
}

int FileVersion_proxy::copyFrom(const FileVersion& source) {
    const Version from(static_cast<Version_proxy*>(source.get()));
    // Checks no permissions, as copy has done that by now. The properties are taken over only
    // after the version part has accepted the copy.
    if (checkCopy(from) != 0 || copyProperties(PropertyObject(source.get())) != 0) return -1;
    FileVersion_proxy* original = loadedProxy(source);
    // The mark is passed on: a copy of a marked version becomes marked too. markReused accepts
    // only a working version, so copying a marked version into one that is not working fails.
    if (original->status() == kMarked && markReused() != 0) return -1;
    return 0;
}

FileVersion FileVersion_proxy::deriveVersion(const ConfigVersion& configVersion) {
    if (ensureLoaded() != 0) return FileVersion();
    if (status() == kMarked) {
        raiseServerError(kMessageMarked, kModule, kLineDeriveMarked) << catalogueMessageText(kMessageMarkedText) << fullName();
        raiseServerError(kMessageNotDerived, kModule, kLineDeriveMarkedClosed) << fullName();
        return FileVersion();
    }
    ConfigVersion_proxy* context = loadedProxy(configVersion);
    File_proxy* owner = loadedProxy(file());
    const FileVersion self(this);
    // The new version goes into the configuration of the given context, with this version as its
    // base. If the context or the file cannot be loaded, made stays null and the failure is raised
    // at the end.
    const FileVersion made = context == nullptr || owner == nullptr ? FileVersion()
                                                                    : owner->newVersion(context->config(), self);
    const String comments = catalogueMessageText(kMessageDeriveComment);
    FileVersion_proxy* derived = loadedProxy(made);
    // Freezing comes last, so this version stays working when making or copying the new one fails.
    // A version that is already frozen or deactivated skips that step.
    if (derived != nullptr && derived->copy(self) == 0 && (status() != kWorking || freeze(comments) == 0)) return made;
    raiseServerError(kMessageNotDerived, kModule, kLineNotDerived) << fullName();
    return FileVersion();
}

// ---- status ----

int FileVersion_proxy::freeze(const String& comments) {
    if (ensureLoaded() != 0) return -1;
    if (status() == kMarked) {
        raiseServerError(kMessageMarked, kModule, kLineFreezeMarked) << catalogueMessageText(kMessageMarkedText) << fullName();
        raiseServerError(kMessageNotFrozen, kModule, kLineFreezeMarkedClosed) << fullName();
        return -1;
    }
    // The new status and the check of the configuration versions belong together; a failure in
    // between returns before the commit.
    TransactionOnLevel level;
    if (level.begin() != 0 || freezeVersion(comments) != 0) return -1;
    ProjectCalls* tables = callsOf<ProjectCalls>(project());
    if (tables == nullptr ||
        tables->checkConfigVersions(Version(static_cast<Version_proxy*>(this)), kFollowLink) != 0) {
        raiseServerError(kMessageNotFrozen, kModule, kLineNotFollowed) << fullName();
        return -1;
    }
    return level.commit();
}

int FileVersion_proxy::unfreeze() {
    // An incorporated version has to go through unincorporate before it can be unfrozen; this is
    // tested before the mark.
    if (incorporated_ != 0) {
        raiseServerError(kMessageIncorporated, kModule, kLineUnfreezeIncorporated) << fullName();
        raiseServerError(kMessageNotUnfrozen, kModule, kLineUnfreezeIncorporatedClosed) << fullName();
        return -1;
    }
    if (status() == kMarked) {
        raiseServerError(kMessageMarked, kModule, kLineUnfreezeMarked)
            << catalogueMessageText(kMessageMarkedText) << fullName();
        raiseServerError(kMessageNotUnfrozen, kModule, kLineUnfreezeMarkedClosed) << fullName();
        return -1;
    }
    return Version_proxy::unfreeze();
}

int FileVersion_proxy::storeIncorporation(int value) {
    // The member is set before updateRow, because the row is written from the members.
    incorporated_ = value;
    Transaction::logChanged(this);
    return updateRow();
}

int FileVersion_proxy::incorporate() {
    if (ensureLoaded() != 0) return -1;
    // Incorporating twice is harmless and answers 0, whereas unincorporate answers -1 when there
    // is nothing to take back.
    if (incorporated_ == 1) return 0;
    incorporated_ = 1;
    // An incorporated version must be neither working nor deactivated: a working one is frozen, a
    // deactivated one activated. Afterwards unfreeze and checkDestroyable refuse it.
    if (status() == kWorking && freeze(catalogueMessageText(kMessageIncorporateComment)) != 0) return -1;
    if (status() == kDeactivated && activate() != 0) return -1;
    return storeIncorporation(1);
}

int FileVersion_proxy::unincorporate() {
    if (ensureLoaded() != 0 || incorporated_ == 0) return -1;
    // Only the flag is taken back; the version remains frozen until unfreeze is called.
    return storeIncorporation(0);
}

int FileVersion_proxy::markReused() {
    // Only a working version can be marked. From then on freeze, unfreeze and deriveVersion refuse
    // it, and deactivate leaves it alone.
    if (ensureLoaded() != 0 || status() != kWorking) return -1;
    if (setStatus(kMarked) != 0) return -1;
    Transaction::logChanged(this);
    return updateRow();
}

// The row code generated from the description (repository/generated/FileVersion.orb).
#include "repository/rows/FileVersion_row.inc"
