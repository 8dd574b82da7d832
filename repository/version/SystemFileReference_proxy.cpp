// System file references (module sysfiref). See repository/version/SystemFileReference_proxy.h.
#include "repository/version/SystemFileReference_proxy.h"

#include "base/ExceptionHandler.h"
#include "base/Message.h"
#include "database/Database.h"
#include "database/DatabaseObject.h"
#include "database/TableName.h"
#include "message/Messages112.h"
#include "orb/ClassRegistry.h"
#include "repository/core/HandleAccess.h"
#include "repository/core/ServerMessages.h"
#include "repository/core/TableOwner.h"
#include "repository/core/TableText.h"
#include "repository/core/TransactionOnLevel.h"
#include "repository/files/FileVersion_proxy.h"
#include "repository/files/File_proxy.h"
#include "repository/files/ReferenceSearch.h"
#include "repository/project/ConfigVersion_proxy.h"
#include "repository/project/Project_proxy.h"
#include "repository/project/System_proxy.h"
#include "repository/version/SystemVersion_proxy.h"

namespace {

// The change-of-state right.
constexpr int kReferenceStatusChangeAction = 0x200;

// The system types a reference connects.
constexpr char kDocumentType[] = "document";
constexpr char kSystemType[] = "system";

// Answers null when the project is null or cannot be loaded, which the callers turn into table id
// 0 or an empty table name.
TableOwner* projectTablesOf(const Project& project) {
    Project_proxy* proxy = loadedProxy(project);
    return proxy == nullptr ? nullptr : proxy->tableOwner();
}

// The table id of a new reference of systemVersion: its project's, else 0.
uint32_t referenceTableIdOf(const SystemVersion& systemVersion) {
    SystemVersion_proxy* version = loadedProxy(systemVersion);
    TableOwner* tables = version == nullptr ? nullptr : version->tableOwner();
    return tables == nullptr ? 0 : static_cast<uint32_t>(tables->tableId());
}

File referredFileOf(const FileVersion& version) {
    // A version that cannot be loaded gives a null file, so comparing the result with a real file
    // fails as wanted in makeFixed.
    FileVersion_proxy* proxy = loadedProxy(version);
    return proxy == nullptr ? File() : proxy->file();
}

// The type text of a system; "" for none.
String systemTypeOf(const System& system) {
    System_proxy* proxy = loadedProxy(system);
    return proxy == nullptr ? String() : proxy->type();
}

// The reference table of file's project, or "" when the file or its project is missing
// (after 112173 for a null file).
String referenceSearchedTable(const File& file) {
    if (refusedNull(file)) return String();
    File_proxy* proxy = loadedProxy(file);
    TableOwner* tables = projectTablesOf(proxy->project());
    return tables == nullptr ? String() : ::tableName(SystemFileReference_proxy::tableBaseName(), tables->tableId());
}

}  // namespace

// The four reference queries.
const ReferenceSearch SystemFileReference_proxy::kSelectByFile = {
    "c_reffile = ", kSelected, kMessageSystemFileReferencesOf, kMessageByFile, kModule, kLineSelectByFile};
// Searches by version go with kFixed, because a selected reference holds a null version and is
// found through its file instead.
const ReferenceSearch SystemFileReference_proxy::kSelectByVersion = {
    "c_reffilev = ", kFixed, kMessageSystemFileReferencesOf, kMessageByFileVersion, kModule, kLineSelectByVersion};
const ReferenceSearch SystemFileReference_proxy::kCountByFile = {
    "c_reffile = ", kSelected, kMessageSystemFileReferenceCount, kMessageByFile, kModule, kLineCountByFile};
const ReferenceSearch SystemFileReference_proxy::kCountByVersion = {
    "c_reffilev = ", kFixed, kMessageSystemFileReferenceCount, kMessageByFileVersion, kModule, kLineCountByVersion};

SystemFileReference_proxy::SystemFileReference_proxy(const OBID& id)
    : RepositoryObject_proxy(id, kNotFetched), name_(this), type_(this) {}

SystemFileReference_proxy::SystemFileReference_proxy(const DatabaseObject& row, int read)
    : RepositoryObject_proxy(row), ControlledObject_proxy(row, 0), name_(this), type_(this) {
    // Done in the body, when name_ and type_ exist and can take the values of the row.
    if (read != 0) readRow(row);
}

// Makes a fixed reference. The file is taken from the version and not from the caller, so the
// stored pair agrees from the start; the table id comes from the system version's project.
SystemFileReference_proxy::SystemFileReference_proxy(const String& name, const String& type,
                                                     const SystemVersion& systemVersion,
                                                     const ConfigVersion& configVersion, const FileVersion& fileVersion)
    : RepositoryObject_proxy(SystemFileReference_classInfo, referenceTableIdOf(systemVersion)),
      name_(this, name),
      type_(this, type),
      systemVersion_(systemVersion),
      configVersion_(configVersion),
      referredFileVersion_(fileVersion),
      referredFile_(referredFileOf(fileVersion)),
      status_(kFixed) {}

// Makes a selected reference: only the file is stored and the version stays null, to be worked out
// by referredFileVersion whenever it is asked for.
SystemFileReference_proxy::SystemFileReference_proxy(const String& name, const String& type,
                                                     const SystemVersion& systemVersion,
                                                     const ConfigVersion& configVersion, const File& file)
    : RepositoryObject_proxy(SystemFileReference_classInfo, referenceTableIdOf(systemVersion)),
      name_(this, name),
      type_(this, type),
      systemVersion_(systemVersion),
      configVersion_(configVersion),
      referredFile_(file),
      status_(kSelected) {}

SystemFileReference_proxy::~SystemFileReference_proxy() = default;

// ---- naming, rows ----

const char* SystemFileReference_proxy::statusText(int status) {
    switch (status) {
    case kNoStatus:
        return "noStatus";
    case kSelected:
        return "selected";
    case kFixed:
        return "fixed";
    default:
        return "unknown";
    }
}

// The system named in the text is the one the file belongs to, not that of the system version.
// With no loadable file it is a null handle, and the text is still built.
FullName SystemFileReference_proxy::fullName(const SystemVersion& systemVersion, const File& file, int status) {
    File_proxy* proxy = loadedProxy(file);
    const System system = proxy == nullptr ? System() : proxy->system();
    FullName text(kMessageFileReferenceText);
    text << objectHandle(systemVersion.get()) << objectHandle(file.get()) << objectHandle(system.get())
         << statusText(status);
    return text;
}

String SystemFileReference_proxy::fullName() {
    if (ensureLoaded() != 0) return String("");
    return fullName(systemVersion_, referredFile_, status_).text();
}

Corporate SystemFileReference_proxy::corporate() {
    SystemVersion_proxy* version = loadedProxy(systemVersion());
    return version == nullptr ? Corporate() : static_cast<RepositoryObject_proxy*>(version)->corporate();
}

// A reference has no security level of its own: it follows the system version that holds it, and
// gives a default level when that cannot be loaded.
SecurityLevel SystemFileReference_proxy::securityLevel() {
    SystemVersion_proxy* version = loadedProxy(systemVersion());
    return version == nullptr ? SecurityLevel() : version->securityLevel();
}

void SystemFileReference_proxy::clearCache() {
    ControlledObject_proxy::clearCache();
    systemVersion_ = SystemVersion();
    configVersion_ = ConfigVersion();
    referredFile_ = File();
    referredFileVersion_ = FileVersion();
    status_ = kNoStatus;
    // The list index sorts by these two values, so it has to be told when the object behind them
    // is dropped from the cache.
    name_.invalidateIndexes();
    type_.invalidateIndexes();
}

TableOwner* SystemFileReference_proxy::tableOwner() {
    return projectTablesOf(project());
}

int SystemFileReference_proxy::create() {
    // A reference must lead from a system of type "document" to a file in a system of type
    // "system". A system that cannot be loaded has the type "" and fails the test too. The answer
    // is then -1 before the base class creates anything, and no message is raised at this point.
    if (systemTypeOf(system()) != String(kDocumentType) || systemTypeOf(referredFileSystem()) != String(kSystemType)) return -1;
    return ControlledObject_proxy::create();
}

// ---- accessors ----

int SystemFileReference_proxy::status() {
    // The accessors fetch the row first and fall back to an empty value if that fails, so old
    // field contents are not handed out after a failed fetch.
    return ensureLoaded() == 0 ? status_ : kNoStatus;
}

String SystemFileReference_proxy::name() {
    return ensureLoaded() == 0 ? name_.value() : String("");
}

FileType SystemFileReference_proxy::type() {
    return ensureLoaded() == 0 ? type_.value() : FileType("");
}

File SystemFileReference_proxy::referredFile() {
    return ensureLoaded() == 0 ? referredFile_ : File();
}

ConfigVersion SystemFileReference_proxy::configVersion() {
    return ensureLoaded() == 0 ? configVersion_ : ConfigVersion();
}

SystemVersion SystemFileReference_proxy::systemVersion() {
    return ensureLoaded() == 0 ? systemVersion_ : SystemVersion();
}

System SystemFileReference_proxy::referredFileSystem() {
    // Uses the accessor and not the field, so the reference itself is fetched before its file is.
    File_proxy* file = loadedProxy(referredFile());
    return file == nullptr ? System() : file->system();
}

System SystemFileReference_proxy::system() {
    SystemVersion_proxy* version = loadedProxy(systemVersion());
    return version == nullptr ? System() : version->system();
}

Project SystemFileReference_proxy::project() {
    // The project is not stored in the reference; it is found through the system version, and
    // tableOwner depends on this path.
    SystemVersion_proxy* version = loadedProxy(systemVersion());
    return version == nullptr ? Project() : version->project();
}

// ---- the referred version and the status changes ----

FileVersion SystemFileReference_proxy::referredFileVersion() {
    if (ensureLoaded() != 0) return FileVersion();
    // A fixed reference answers with its stored version, whatever the contexts say.
    if (status_ == kFixed) return referredFileVersion_;
    // A selected reference looks the version up in its own configuration version if it has one,
    // else in the current context of the system version. With a null configVersion_ the answer
    // therefore moves along with that context, without a change to the row.
    return selectedIn(configVersion_.isNull() ? currentContextOfSystemVersion() : configVersion_);
}

int SystemFileReference_proxy::makeSelected() {
    if (ensureLoaded() != 0) return -1;
    // Already selected means success without a permission check or a write, and the stored
    // configuration version stays as it was.
    if (status_ == kSelected) return 0;
    // The null version replaces the one that was fixed, so a selected reference keeps no version
    // that it no longer stands for.
    return changeStatus(kSelected, FileVersion());
}

int SystemFileReference_proxy::makeFixed() {
    if (ensureLoaded() != 0) return -1;
    // A fixed reference keeps its version here. The overload that takes a version has no such
    // shortcut, so it can move a fixed reference to another version of the same file.
    if (status_ == kFixed) return 0;
    // The lookup uses the current context, not the stored configVersion_. If the reference holds
    // context A while the system version is now in B, the version selected in B gets fixed, and
    // changeStatus stores B beside it.
    const FileVersion version = selectedIn(currentContextOfSystemVersion());
    if (version.isNull()) {
        raiseServerError(kMessageNoSelectedVersion, kModule, kLineNoSelectedVersion);
        return -1;
    }
    return makeFixed(version);
}

int SystemFileReference_proxy::makeFixed(const FileVersion& version) {
    if (refusedNull(version) || ensureLoaded() != 0) return -1;
    // Only a version of the file already referred to is accepted, which keeps the file and version
    // columns in agreement; to refer to another file, setReferredFile is used.
    if (referredFileOf(version) != referredFile_) {
        raiseServerError(kMessageOtherFile, kModule, kLineOtherFile);
        return -1;
    }
    return changeStatus(kFixed, version);
}

// Expects a loaded reference. The rights are checked before any field changes, the old values are
// saved for storeOr, and the level is committed only after the row is written, so a refusal leaves
// both the object and the row as they were.
int SystemFileReference_proxy::changeStatus(int status, const FileVersion& version) {
    TransactionOnLevel level;
    if (level.begin() != 0) return -1;
    if (checkChange(kReferenceStatusChangeAction, kLineStatusRefused) != 0) return -1;
    const Changeable before = changeable();
    // Each change of status also records the context in force at that moment. A reference made
    // selected again therefore resolves in this context later, even after the system version has
    // moved to another one, unless the context was null.
    configVersion_ = currentContextOfSystemVersion();
    status_ = status;
    referredFileVersion_ = version;
    if (storeOr(before, kLineStatusNotStored) != 0) return -1;
    return level.commit();
}

int SystemFileReference_proxy::setReferredFile(const File& file) {
    // A null file is reported twice: by refusedNull, and then by the message that names this
    // reference as not stored.
    if (refusedNull(file)) {
        raiseServerError(kMessageNotStored, kModule, kLineFileRefused) << persistentObjectText(this);
        return -1;
    }
    // Changing the file asks for the modify right, whereas a change of status asks for the
    // change-of-state right.
    if (ensureLoaded() != 0 || checkChange(kModifyAction, kLineFileRefused) != 0) return -1;
    const Changeable before = changeable();
    referredFile_ = file;
    return storeOr(before, kLineFileNotStored);
}

// Reads referredFile_ directly, so the caller must have loaded the reference. Without a file or a
// context there is nothing to select from, and the answer is null.
FileVersion SystemFileReference_proxy::selectedIn(const ConfigVersion& context) {
    File_proxy* file = loadedProxy(referredFile_);
    if (file == nullptr || context.isNull()) return FileVersion();
    return file->selectedVersion(context);
}

ConfigVersion SystemFileReference_proxy::currentContextOfSystemVersion() {
    // Takes the field and not the accessor; the callers have already fetched the reference.
    SystemVersion_proxy* version = loadedProxy(systemVersion_);
    return version == nullptr ? ConfigVersion() : static_cast<Version_proxy*>(version)->currentContext();
}

// Two permissions are needed: the right for action on the reference itself, and leave to modify
// the system version that holds it. The line is passed in so that the message shows which
// operation was refused.
int SystemFileReference_proxy::checkChange(int action, int line) {
    SystemVersion_proxy* version = loadedProxy(systemVersion_);
    const bool refused = checkPermission(action) != 0 || refusedNull(systemVersion_) || version->checkModify() != 0;
    if (!refused) return 0;
    raiseServerError(kMessageNotStored, kModule, line) << persistentObjectText(this);
    return -1;
}

SystemFileReference_proxy::Changeable SystemFileReference_proxy::changeable() const {
    // The values are matched by position, so their order has to follow the members of Changeable.
    return {configVersion_, referredFileVersion_, referredFile_, status_};
}

// Call it with the values saved before the fields were changed. If the row cannot be written they
// are put back, so the object in memory does not show a change that the table lacks.
int SystemFileReference_proxy::storeOr(const Changeable& before, int line) {
    if (updateRow() == 0) return 0;
    configVersion_ = before.configVersion;
    referredFileVersion_ = before.referredFileVersion;
    referredFile_ = before.referredFile;
    status_ = before.status;
    raiseServerError(kMessageNotStored, kModule, line) << persistentObjectText(this);
    return -1;
}

// Asks whether a configuration version contains the referred file in any version, by following the
// links from its phases to their system versions and on to the file links. The reference's own
// status and stored version play no part.
int SystemFileReference_proxy::isLinkedIn(const ConfigVersion& context) {
    if (ensureLoaded() != 0) return -1;
    // The table id in the reference's own identifier picks the link tables, so the search stays
    // within one set of project tables.
    const int tableId = static_cast<int>(id().extra);
    OBID linked;
    Database& db = theDatabase();
    Query* query = db.newSelectDistinct();
    // The version read here is not used afterwards; it only gives the query a column to return,
    // and the outcome is judged by the status.
    db.select("systemfilelink.c_filev", &linked);
    db.from(::tableName("cnfphlink", tableId).chars(), "configphaselink");
    db.from(::tableName("phsyslink", tableId).chars(), "phasesystemlink");
    db.from(::tableName("sysfilink", tableId).chars(), "systemfilelink");
    db.where("systemfilelink.c_file    = ", handleId(referredFile_));
    db.where("and  systemfilelink.c_systemv = phasesystemlink.c_systemv");
    db.where("and phasesystemlink.c_phasev  = configphaselink.c_phasev");
    db.where("and configphaselink.c_configv = ", handleId(context));
    // Only a clean result with status 0 counts as linked. Every other outcome gives -1, so the
    // caller cannot tell a missing link from a failed query.
    return db.execute(query) == 0 && db.status() == 0 ? 0 : -1;
}

// ---- rows of other objects, keys, queries ----

KeyedValue<String>* SystemFileReference_proxy::nameKey(const SystemFileReference& reference) {
    // Returns the address of the value inside the loaded proxy, not a copy, so an index built on
    // it works with the reference's own name.
    SystemFileReference_proxy* proxy = loadedProxy(reference);
    return proxy == nullptr ? nullptr : &proxy->name_;
}

KeyedValue<String>* SystemFileReference_proxy::typeKey(const SystemFileReference& reference) {
    SystemFileReference_proxy* proxy = loadedProxy(reference);
    return proxy == nullptr ? nullptr : &proxy->type_;
}

// Searches only the reference table of the project that owns the file. A null file gives an empty
// table name, which is passed on to the search.
ORB_Sequence<SystemFileReference> SystemFileReference_proxy::selectedReferences(const File& file) {
    return selectReferences(referenceSearchedTable(file), kSelectByFile, handleId(file), &describeColumns, &fromRow);
}

ORB_Sequence<SystemFileReference> SystemFileReference_proxy::fixedReferences(const FileVersion& version) {
    // The table is found from version to file to project. Testing the version first means that a
    // null one is refused once, and not a second time as a null file.
    const String table = refusedNull(version) ? String() : referenceSearchedTable(referredFileOf(version));
    return selectReferences(table, kSelectByVersion, handleId(version), &describeColumns, &fromRow);
}

int SystemFileReference_proxy::countSelectedReferences(const File& file) {
    return countReferences(referenceSearchedTable(file), kCountByFile, handleId(file), 0);
}

int SystemFileReference_proxy::countFixedReferences(const FileVersion& version) {
    // The table is chosen exactly as in fixedReferences; keep the two alike, or the count and the
    // list could speak of different tables.
    const String table = refusedNull(version) ? String() : referenceSearchedTable(referredFileOf(version));
    return countReferences(table, kCountByVersion, handleId(version), 0);
}

// The row code generated from the description (repository/generated/SystemFileReference.orb).
#include "repository/rows/SystemFileReference_row.inc"
