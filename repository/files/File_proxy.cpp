// The files of the systems (module file). See repository/files/File_proxy.h.
#include "repository/files/File_proxy.h"

#include "base/ExceptionHandler.h"
#include "database/Database.h"
#include "database/DatabaseObject.h"
#include "database/TableName.h"
#include "message/Messages112.h"
#include "orb/ClassRegistry.h"
#include "repository/core/CachedRow.h"
#include "repository/core/HandleAccess.h"
#include "repository/core/ServerMessages.h"
#include "repository/core/SystemCalls.h"
#include "repository/core/TableOwner.h"
#include "repository/core/TableText.h"
#include "repository/core/TransactionOnLevel.h"
#include "repository/files/AliasedTable.h"
#include "repository/files/DiskChangeTiming.h"
#include "repository/files/FSDir.h"
#include "repository/files/FSName.h"
#include "repository/files/FileList_proxy.h"
#include "repository/files/FileVersionList_proxy.h"
#include "repository/files/FileVersion_proxy.h"
#include "repository/files/Item_proxy.h"
#include "repository/files/QualifiedNames.h"
#include "repository/files/RowKinds.h"
#include "repository/files/SystemTables.h"
#include "repository/project/ConfigVersion_proxy.h"
#include "repository/project/Config_proxy.h"
#include "repository/project/Project_proxy.h"
#include "repository/project/System_proxy.h"
#include "repository/version/VersionsVersionNumberList.h"

#include <cstdint>

namespace {

// Takes the place of the version name in the messages of notCreated, which is raised before any
// version exists to be named.
constexpr char kFileUnknownVersionText[] = "?";
// The file classes 0 to 4 each have a place in the maker table.
constexpr int kClassCount = 5;

// The selection of a context's version: its tables with their aliases and conditions, whose
// literals keep their inner blanks.
constexpr char kFileSelectedAlias[] = "sel";
// These five conditions form one chain from the file to the context: file, "sysfilink" row, system
// version, "phsyslink" row, phase version, "cnfphlink" row, configuration version. The aliases in
// them must match those of kFileSelectionTables below.
constexpr char kFileSelectedOfFile[] = "sfl.c_file    = ";
constexpr char kFileSelectedInContext[] = "and cpl.c_configv = ";
constexpr char kFileSelectedIsLinked[] = "and sel.c_id      = sfl.c_filev";
constexpr char kFileSelectedSystem[] = "and sfl.c_systemv = psl.c_systemv";
constexpr char kFileSelectedPhase[] = "and psl.c_phasev  = cpl.c_phasev";
constexpr AliasedTable kFileSelectionTables[] = {
    {"filev", kFileSelectedAlias}, {"cnfphlink", "cpl"}, {"phsyslink", "psl"}, {"sysfilink", "sfl"}};

// The table is a static inside the function, so it is ready at the first call, even from another
// unit's static initialiser. A place nobody has set holds null.
File_proxy::VersionMaker* versionMakers() {
    static File_proxy::VersionMaker makers[kClassCount] = {};
    return makers;
}

// The constructor, readRow and setItem all build the name key here, so its form stays the same. A
// null item gives the empty name.
String qualifiedItemName(const Item& item) {
    return item.isNull() ? String() : item.get()->qualifiedName(kQualifiedNameSeparator);
}

// Queries that read whole file rows read them through this entry.
const bool kFileRowKind =
    (RowKinds::set("File", {&File_proxy::describeColumns, &objectFromRow<File_proxy>}), true);

}  // namespace

File_proxy::File_proxy() : item_(this), name_(this), type_(this) {}

File_proxy::File_proxy(const OBID& id)
    : RepositoryObject_proxy(id, kNotFetched), Versionable_proxy(id), item_(this), name_(this), type_(this) {}

// The base is given 0 as its read flag. The one read is the readRow below, made once the key
// members exist, because it assigns them.
File_proxy::File_proxy(const DatabaseObject& row, int read)
    : RepositoryObject_proxy(row), Versionable_proxy(row, 0), item_(this), name_(this), type_(this) {
    if (read != 0) readRow(row);
}

// The version list stays null until create makes it, so a file built here needs create before it
// can take versions.
File_proxy::File_proxy(const System& system, const Item& item, const FileType& type, int initialScope,
                       File::FileClass fileClass)
    : RepositoryObject_proxy(File_classInfo, systemTables(system)),
      Versionable_proxy(File_classInfo, systemTables(system)),
      fileClass_(static_cast<int>(fileClass)),
      system_(system),
      initialScope_(initialScope),
      item_(this, item),
      name_(this, qualifiedItemName(item)),
      type_(this, type) {}

// The keys leave every index that holds them with the members.
File_proxy::~File_proxy() = default;

// The item's own, unqualified name; the name_ key holds the qualified one, so the two differ for a
// nested item.
String File_proxy::name() {
    if (ensureLoaded() != 0) return String();
    const Item item = item_.value();
    return item.isNull() ? String() : item.get()->name();
}

FileType File_proxy::type() {
    return ensureLoaded() == 0 ? type_.value() : FileType();
}

// A failed load gives class 0, which is also a valid index in the maker table, so the result alone
// does not show the failure.
File::FileClass File_proxy::fileClass() {
    return static_cast<File::FileClass>(ensureLoaded() == 0 ? fileClass_ : 0);
}

// Loads in two steps, this file through system() and then the system's proxy; a failure of either
// gives the null project.
Project File_proxy::project() {
    System_proxy* proxy = loadedProxy(system());
    return proxy == nullptr ? Project() : proxy->project();
}

System File_proxy::system() {
    return ensureLoaded() == 0 ? system_ : System();
}

Item File_proxy::item() {
    return ensureLoaded() == 0 ? item_.value() : Item();
}

FileVersionList File_proxy::fileVersionList() {
    return ensureLoaded() == 0 ? versionList_ : FileVersionList();
}

ORB_Sequence<FileVersion> File_proxy::fileVersions() {
    const FileVersionList list = fileVersionList();
    return list.isNull() ? ORB_Sequence<FileVersion>() : list->fileVersions();
}

String File_proxy::qualifiedName(char separator) {
    const Item item = this->item();
    return item.isNull() ? String() : item.get()->qualifiedName(separator);
}

int File_proxy::isDiagram() {
    return fileClass_ == kMatrixDiagram || fileClass_ == kGraphDiagram ? 1 : 0;
}

int File_proxy::isExternal() {
    return fileClass_ == kExternalText || fileClass_ == kExternalBinary ? 1 : 0;
}

int File_proxy::initialScope() {
    return ensureLoaded() == 0 ? initialScope_ : 0;
}

VersionList File_proxy::versionList() {
    const FileVersionList list = fileVersionList();
    return widened<VersionList>(list);
}

// The owner is the file list of the file's system, not the file's own version list.
ControlledList File_proxy::ownerList() {
    System_proxy* proxy = loadedProxy(system());
    if (proxy == nullptr) return ControlledList();
    const FileList list = proxy->fileList();
    return widened<ControlledList>(list);
}

// loadedProxy is called only for its effect of loading the system. The handle is returned whether
// or not that succeeded, so callers still check what they get.
System File_proxy::fetchedSystem() {
    const System system = this->system();
    loadedProxy(system);
    return system;
}

// The file has no table owner of its own: it goes through the system to the project, and a step
// that cannot be loaded ends in null.
TableOwner* File_proxy::tableOwner() {
    Project_proxy* tables = loadedProxy(project());
    return tables == nullptr ? nullptr : tables->tableOwner();
}

FullName File_proxy::makeFullName(const String& name, const FileType& type) {
    FullName text(kMessageFileOfTypeText);
    text << name << type;
    return text;
}

String File_proxy::fullName() {
    return makeFullName(qualifiedName(kQualifiedNameSeparator), type()).text();
}

Corporate File_proxy::corporate() {
    const System system = fetchedSystem();
    return system.isNull() ? Corporate() : system.get()->corporate();
}

// The project itself serves as the file's security level, merely widened to that type.
SecurityLevel File_proxy::securityLevel() {
    const Project project = this->project();
    return project.isNull() ? SecurityLevel() : widened<SecurityLevel>(project);
}

// The controlled object's columns come first, then the file's own. readRow takes them in the same
// order, so the two must change together.
void File_proxy::writeRow(DatabaseObject& row) {
    ControlledObject_proxy::writeRow(row);
    writeColumns(row);
}

void File_proxy::readRow(const DatabaseObject& row) {
    ControlledObject_proxy::readRow(row);
    readColumns(row);
    // The name is worked out from the item, so this must follow readColumns, and it is redone on
    // each row read.
    name_ = qualifiedItemName(item_.value());
}

void File_proxy::clearCache() {
    ControlledObject_proxy::clearCache();
    system_ = System();
    versionList_ = FileVersionList();
    fileClass_ = 0;
    initialScope_ = 0;
    // The three keys are not emptied like the members above; only their indexes are invalidated.
    item_.invalidateIndexes();
    name_.invalidateIndexes();
    type_.invalidateIndexes();
}

// The three static key functions return the address of a member, valid only as long as the proxy
// lives, and null when the file's proxy cannot be had.
KeyedValue<Item>* File_proxy::itemKey(const File& file) {
    File_proxy* proxy = loadedProxy(file);
    return proxy == nullptr ? nullptr : &proxy->item_;
}

KeyedValue<String>* File_proxy::nameKey(const File& file) {
    File_proxy* proxy = loadedProxy(file);
    return proxy == nullptr ? nullptr : &proxy->name_;
}

KeyedValue<String>* File_proxy::typeKey(const File& file) {
    File_proxy* proxy = loadedProxy(file);
    return proxy == nullptr ? nullptr : &proxy->type_;
}

// Loads only a file that was never fetched; other states are left as they are. The outcome of the
// load is not passed on, since the callers return references and have no null to give.
File_proxy* File_proxy::loadedSelf() {
    if (stateWord() == kNotFetched) ensureLoaded();
    return this;
}

KeyedValue<String>& File_proxy::nameKey() {
    return loadedSelf()->name_;
}

KeyedValue<FileType>& File_proxy::typeKey() {
    return loadedSelf()->type_;
}

KeyedValue<Item>& File_proxy::itemKey() {
    return loadedSelf()->item_;
}

// ---- creation, removal, rights ----

int File_proxy::create() {
    const File self(this);
    // The list is made in memory first, because its create below needs the object; the file's own
    // row is written last of all.
    versionList_ = FileVersionList(new FileVersionList_proxy(self));
    SystemCalls* holder = callsOf<SystemCalls>(fetchedSystem());
    const int binary = fileClass_ == kExternalBinary ? 1 : 0;
    // A file that is not external passes at once, without needing the system. An external one
    // needs both a system to ask and a history made under the file's FSName; a missing system
    // counts as failure.
    const bool historyMade =
        isExternal() == 0 ||
        (holder != nullptr && holder->directory().createHistory(FSName(id()), binary, kDeferredToCommit) == 0);
    // The order matters: when the history could not be made, the version list is not created
    // either.
    if (!historyMade || versionList_.get()->create() != 0) {
        raiseServerError(kMessageNotCreated, kModule, kLineNotCreated) << fullName();
        return -1;
    }
    return ControlledObject_proxy::create();
}

int File_proxy::destroy() {
    // The versionable part goes first. If it fails, the controlled object's part is not tried, and
    // a failure of either is closed by the same message.
    if (Versionable_proxy::destroy() == 0 && ControlledObject_proxy::destroy() == 0) return 0;
    raiseServerError(kMessageNotDestroyed, kModule, kLineNotDestroyed) << fullName();
    return -1;
}

int File_proxy::copyRights(const RightsIndex& rights) {
    const FileVersionList list = fileVersionList();
    // The rights are passed to the version list before the file takes them, so a missing or
    // refusing list leaves the file's own rights as they were.
    if (list.isNull() || list.get()->copyRights(rights) != 0) {
        raiseServerError(kMessageRightsNotPassed, kModule, kLineRightsNotPassed) << fullName();
        return -1;
    }
    return ControlledObject_proxy::copyRights(rights);
}

// ---- versions ----

ORB_Sequence<FileVersion> File_proxy::fileVersions(const Config& config) {
    ORB_Sequence<FileVersion> inConfig;
    if (refusedNull(config)) return inConfig;
    const ORB_Sequence<FileVersion> all = fileVersions();
    for (int32_t i = 0; i < all.length; ++i) {
        // Configurations are compared by identifier, not by handle. at(length, 1) extends the
        // result by one place, so matches are appended in list order.
        if (handleId(all[i]->config()).compare(handleId(config)) == 0) *inConfig.at(inConfig.length, 1) = all[i];
    }
    return inConfig;
}

// Finds the version of this file linked to a system version whose phase version belongs to the
// given configuration version. No match gives null without a message; a failed query gives null
// after one.
FileVersion File_proxy::selectedVersion(const ConfigVersion& context) {
    if (refusedNull(context)) return FileVersion();
    TransactionOnLevel level;
    if (level.begin() != 0) return FileVersion();
    // The table id comes from the file's own identifier and is used for all four tables, so the
    // join stays within one project's tables.
    const int tables = static_cast<int>(id().extra);
    // The array keeps the built names alive beyond the loop, so the character pointers handed to
    // from still point to valid text when the query is executed.
    String names[sizeof kFileSelectionTables / sizeof kFileSelectionTables[0]];
    DatabaseObject row;
    // The columns must be described before selectRow, which builds the select list from this row.
    FileVersion_proxy::describeColumns(row);
    Database& db = theDatabase();
    Query* query = db.newSelect();
    db.selectRow(row, kFileSelectedAlias);
    for (size_t i = 0; i < sizeof kFileSelectionTables / sizeof kFileSelectionTables[0]; ++i) {
        names[i] = ::tableName(kFileSelectionTables[i].base, tables);
        db.from(names[i].chars(), kFileSelectionTables[i].alias);
    }
    db.where(kFileSelectedOfFile, id());
    db.where(kFileSelectedInContext, handleId(context));
    db.where(kFileSelectedIsLinked);
    db.where(kFileSelectedSystem);
    db.where(kFileSelectedPhase);
    db.execute(query);
    if (db.status() < 0) {
        raiseServerError(kMessageSelectedVersionNotRead, kModule, kLineNotSelected) << fullName()
                                                                        << objectHandle(context.get());
        return FileVersion();
    }
    // A negative status was dealt with above, so a status other than 0 here means no row was
    // found. The level is committed only after a row was found.
    if (db.status() != 0 || level.commit() != 0) return FileVersion();
    // Sets the row back to its first column, so that fromRow reads it from the start.
    row.rewind();
    return FileVersion_proxy::fromRow(row);
}

VersionNumber File_proxy::nextVersionNumber(const FileVersion& base, const Config& config) {
    ExceptionHandler& errors = ExceptionHandler::instance();
    // An empty sequence can mean no versions yet or a list that could not be read. Only a grown
    // error count tells them apart, and without this check a failed read would lead to a number
    // already taken.
    const int before = errors.count();
    const ORB_Sequence<FileVersion> versions = fileVersions(config);
    if (errors.count() > before) return VersionNumber();
    const VersionNumber start = base.isNull() ? VersionNumber() : base->versionNumber();
    // Only versions of this configuration count as taken, so two configurations of one file can
    // hold the same number. Without a base the search starts from the empty number.
    const VersionNumber number = VersionNumber::nextFree(start, VersionsVersionNumberList(versions));
    if (number.empty()) raiseServerError(kMessageNoNumber, kModule, kLineNoNumber);
    return number;
}

// Returns the null version so that newVersion can raise the message and leave in one statement;
// line tells which of its checks failed.
FileVersion File_proxy::notCreated(int line) {
    const Versionable self(static_cast<Versionable_proxy*>(this));
    raiseServerError(kMessageNotCreated, kModule, line)
        << Version_proxy::versionFullName(String(kFileUnknownVersionText), self).text();
    return FileVersion();
}

FileVersion File_proxy::newVersion(const Config& config) {
    return newVersion(config, FileVersion());
}

FileVersion File_proxy::newVersion(const Config& config, const FileVersion& base) {
    const File baseFile = base.isNull() ? File() : base->file();
    // The base need not belong to this file: only the classes are compared, so a version of
    // another file with the same class is accepted.
    if (!base.isNull() && (baseFile.isNull() || baseFile.get()->fileClass() != fileClass())) {
        return notCreated(kLineOtherClass);
    }
    const VersionNumber number = nextVersionNumber(base, config);
    if (number.empty()) return notCreated(kLineNoVersionNumber);
    // A derived version takes over the scope of its base; only a first version takes the file's
    // initial scope.
    const int scope = base.isNull() ? initialScope() : static_cast<int>(base->initialScope());
    const int fileClass = static_cast<int>(this->fileClass());
    // The range is checked before the table is indexed: class 4 reads the last place, class 5
    // gives null. An unset place gives null too, so both cases end in the same message.
    const VersionMaker maker = fileClass >= 0 && fileClass < kClassCount ? versionMakers()[fileClass] : nullptr;
    if (maker == nullptr) return notCreated(kLineNoMaker);
    const FileVersion version = maker(File(this), base, config, number, scope);
    if (version.isNull() || version.get()->create() != 0) return FileVersion();
    // The version joins the list only after its own create succeeded. versionList_ can be used
    // directly because nextVersionNumber has already loaded this file.
    if (versionList_.get()->add(version) != 0) {
        raiseServerError(kMessageNotCreated, kModule, kLineNotAdded) << objectHandle(version.get());
        return FileVersion();
    }
    return version;
}

// ---- moving versions ----

int File_proxy::setItem(const Item& item) {
    // Checked from left to right: a null item is refused before anything is loaded, and the modify
    // right is asked only of a loaded file.
    if (refusedNull(item) || ensureLoaded() != 0 || checkPermission(Controlled::Modify) != 0) return -1;
    SystemCalls* holder = callsOf<SystemCalls>(fetchedSystem());
    // The system is told while item_ still holds the old item. If it refuses, the file is left
    // unchanged.
    if (holder == nullptr || holder->fileItemChanged(File(this), item) != 0) return -1;
    // The item and the name derived from it must change together, before updateRow stores the row.
    item_ = item;
    name_ = qualifiedItemName(item);
    return updateRow();
}

// Returns the maker that was replaced, so a caller can put it back or call on to it. Null means
// either an empty place or a class outside 0 to 4, where nothing is stored.
File_proxy::VersionMaker File_proxy::setVersionMaker(int fileClass, VersionMaker maker) {
    if (fileClass < 0 || fileClass >= kClassCount) return nullptr;
    const VersionMaker replaced = versionMakers()[fileClass];
    versionMakers()[fileClass] = maker;
    return replaced;
}

// The row code generated from the description (repository/generated/File.orb).
#include "repository/rows/File_row.inc"
