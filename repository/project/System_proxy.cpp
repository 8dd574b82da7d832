// The systems of phases (module system). See repository/project/System_proxy.h.
#include "repository/project/System_proxy.h"

#include "base/ExceptionHandler.h"
#include "base/Message.h"
#include "base/ValueSet.h"
#include "database/Database.h"
#include "database/DatabaseObject.h"
#include "database/TableName.h"
#include "message/Messages112.h"
#include "orb/ClassRegistry.h"
#include "orb/ORB_admin.h"
#include "orb/ORB_object.h"
#include "repository/core/FullName.h"
#include "repository/core/HandleAccess.h"
#include "repository/core/OBIDSet.h"
#include "repository/core/ServerMessages.h"
#include "repository/core/TableText.h"
#include "repository/core/TransactionOnLevel.h"
#include "repository/corporate/CorporateGroupVersion_proxy.h"
#include "repository/files/FSName.h"
#include "repository/files/FileList_proxy.h"
#include "repository/files/FileVersion_proxy.h"
#include "repository/files/File_proxy.h"
#include "repository/files/GroupList_proxy.h"
#include "repository/files/Group_proxy.h"
#include "repository/files/Item_proxy.h"
#include "repository/files/RowKinds.h"
#include "repository/project/ConfigVersion_proxy.h"
#include "repository/project/Phase_proxy.h"
#include "repository/project/Project_proxy.h"
#include "repository/project/SystemList_proxy.h"
#include "repository/version/SystemSavedGroups.h"
#include "repository/version/SystemVersionList_proxy.h"
#include "repository/version/SystemVersion_proxy.h"
#include "repository/version/Version_proxy.h"
#include "repository/version/VersionsVersionNumberList.h"

namespace {

// The same separator builds the name key by which a system list finds a system and the file name
// that findReusedFileVersion looks up, so changing it changes both. checkName refuses a '/' in an
// item name, so a one-part name cannot be mistaken for a qualified one.
constexpr char kSystemNameSeparator = '/';
// Queries that read whole system rows (the phase version's link list) read them through this entry.
const bool kSystemRowKind =
    (RowKinds::set("System", {&System_proxy::describeColumns, &objectFromRow<System_proxy>}), true);
// The name of a system without item.
constexpr char kNoItemName[] = "<no item>";
// What destroy names when saved groups are left.
constexpr char kSavedGroupListText[] = "SavedGroupList";
// The directory is made when the transaction commits.
constexpr int kSystemDeferred = 0;
// Group names are stored without white space, cut to this many characters.
constexpr int kMaxGroupNameLength = 80;

// The direct query of a group, whose literal keeps its inner blanks.
constexpr char kGroupTableBase[] = "group";
// These fragments go to successive where() calls. The first has no conjunction and the second
// brings its own "and", so queryGroup must pass them in this order.
constexpr char kGroupNameCondition[] = "c_name   = ";
constexpr char kGroupSystemCondition[] = "and c_system = ";

// The selection of a context's version: its tables with their aliases and conditions.
constexpr char kSystemOwnVersionTableBase[] = "systemv";
constexpr char kConfigLinkTableBase[] = "cnfphlink";
constexpr char kPhaseLinkTableBase[] = "phsyslink";
// The aliases are repeated literally inside the four conditions below. Renaming one here means
// changing its prefix there too, or the query names a table it does not select from.
constexpr char kSystemOwnVersionAlias[] = "sysv";
constexpr char kSystemConfigLinkAlias[] = "cpl";
constexpr char kSystemPhaseLinkAlias[] = "psl";
// Together the four conditions lead from the context to one system version: the context's link row
// gives c_phasev, the phase link row with that c_phasev and this system gives c_systemv, and that
// is the c_id of the wanted row.
constexpr char kSystemContextCondition[] = "cpl.c_configv = ";
constexpr char kPhaseJoinCondition[] = "and cpl.c_phasev = psl.c_phasev";
constexpr char kLinkSystemCondition[] = "and psl.c_system = ";
constexpr char kVersionJoinCondition[] = "and psl.c_systemv = sysv.c_id";

// The item scopes of a new file: of the phase when asked for, else of the system.
constexpr int kSystemPhaseScope = 1;
constexpr int kSystemScope = 3;

ControlledObject systemAsControlled(ControlledObject_proxy* proxy) {
    return ControlledObject(proxy);
}

// A null item gives an empty name key. The text "<no item>" is for display and is not put into the
// key.
String systemQualifiedNameOf(const Item& item) {
    return item.isNull() ? String() : item.get()->qualifiedName(kSystemNameSeparator);
}

// The version text of a version not yet numbered, in its full name.
constexpr char kSystemUnknownVersionText[] = "?";

// The default maker, used until installVersionMaker puts another in its place. The scope arrives
// as a plain int, because createVersion takes it either from the base version or from the system's
// own field, and is cast here.
SystemVersion makeSystemVersion(const System& system, const SystemVersion& base, const Config& config,
                                const VersionNumber& number, int initialScope) {
    return SystemVersion(new SystemVersion_proxy(system, base, config, number, static_cast<Item::Scope>(initialScope)));
}

// The maker lives in a function static, set up at the first call, so installVersionMaker can run
// from another file's static initialiser whatever the order of initialisation. The reference lets
// the caller assign to it; the value is shared by all systems of the process.
System_proxy::VersionMaker& versionMaker() {
    static System_proxy::VersionMaker maker = &makeSystemVersion;
    return maker;
}

}  // namespace

// ---- construction ----

System_proxy::System_proxy() : item_(this), type_(this), name_(this) {}

// Nothing is read here. The state kNotFetched is what fetchIfNotFetched later tests, and the three
// keys hold empty values until the row has been read.
System_proxy::System_proxy(const OBID& id)
    : RepositoryObject_proxy(id, kNotFetched), Versionable_proxy(id), item_(this), type_(this), name_(this) {}

System_proxy::System_proxy(const DatabaseObject& row, int read)
    : RepositoryObject_proxy(row), Versionable_proxy(row, 0), item_(this), type_(this), name_(this) {
    // With read equal to 0 the phase, item, type and derived values stay empty. The call resolves
    // to this class's readRow even while an object of a derived class is being built, since
    // virtual calls in a constructor do not reach further down.
    if (read != 0) readRow(row);
}

// A new system takes its identity from the phase's table owner, so its row belongs with the
// phase's project. The three list handles stay null until create() reaches createLists.
System_proxy::System_proxy(const Phase& phase, const Item& item, const SystemType& type, int iscope)
    : RepositoryObject_proxy(System_classInfo, tableOwnerIdOf(phase)),
      phase_(phase),
      iscope_(iscope),
      item_(this, item),
      type_(this, type),
      name_(this) {
    computeDerived();
}

// The keys leave every index that holds them with the members.
System_proxy::~System_proxy() = default;

// Drops what was read or derived, including the remembered selection, which depends on the phase
// cleared here. The item, type and name keys are not emptied; clearCache deals with their indexes
// separately.
void System_proxy::resetAttributes() {
    phase_ = Phase();
    versionList_ = SystemVersionList();
    fileList_ = FileList();
    groupList_ = GroupList();
    iscope_ = 0;
    directory_ = FSDir();
    forgetSelectionCache();
}

// Uses the field and not phase(), because computeDerived runs from readRow while this system's own
// row is still being taken over, and phase() would ask for a load through ensureLoaded at that
// point.
Phase System_proxy::fetchedPhase() {
    loadedProxy(phase_);
    return phase_;
}

// The project is loaded for its effect and the result of that load is not tested, so a non-null
// handle does not prove that the project was read. Callers that go on to use it, such as
// tableOwner, call loadedProxy again and test for null.
Project System_proxy::fetchedProject() {
    Phase_proxy* owner = loadedProxy(fetchedPhase());
    if (owner == nullptr) return Project();
    const Project project = owner->project();
    loadedProxy(project);
    return project;
}

// Works out the directory and the name key, which both depend on other fields: the directory on
// the phase, the name on the item. It must run after those are set, hence its place at the end of
// the constructor and of readRow. Without a phase the directory starts from an empty FSDir.
void System_proxy::computeDerived() {
    Phase_proxy* owner = loadedProxy(fetchedPhase());
    directory_ = FSDir(owner == nullptr ? FSDir() : owner->directory(), FSName(this));
    name_ = systemQualifiedNameOf(item_.value());
}

// ---- rows ----

TableOwner* System_proxy::tableOwner() {
    Project_proxy* owner = loadedProxy(fetchedProject());
    return owner == nullptr ? nullptr : owner->tableOwner();
}

// The columns go out in three groups: controlled object, custom level, own columns. readRow takes
// them back in the same order, so a change of order here must be made there as well.
void System_proxy::writeRow(DatabaseObject& row) {
    ControlledObject_proxy::writeRow(row);
    writeCustomLevelRow(row);
    writeColumns(row);
}

void System_proxy::readRow(const DatabaseObject& row) {
    ControlledObject_proxy::readRow(row);
    readCustomLevelRow(row);
    readColumns(row);
    // Must stay last: it needs the phase and the item that the row has just supplied.
    computeDerived();
}

void System_proxy::clearCache() {
    ControlledObject_proxy::clearCache();
    clearCustomLevelCache();
    resetAttributes();
    // Cached keys may no longer match the row once the cache is dropped, so each index holding
    // this system is told so through all three keys. Leaving one out would let an index go on
    // answering from an old key.
    item_.invalidateIndexes();
    type_.invalidateIndexes();
    name_.invalidateIndexes();
}

// The result points into the proxy itself, so it is good for no longer than the proxy lives. Null
// means that the system could not be loaded, and a caller has to expect it. typeKey and nameKey
// work the same way.
KeyedValue<Item>* System_proxy::itemKey(const System& system) {
    System_proxy* proxy = loadedProxy(system);
    return proxy == nullptr ? nullptr : &proxy->item_;
}

KeyedValue<String>* System_proxy::typeKey(const System& system) {
    System_proxy* proxy = loadedProxy(system);
    return proxy == nullptr ? nullptr : &proxy->type_;
}

KeyedValue<String>* System_proxy::nameKey(const System& system) {
    System_proxy* proxy = loadedProxy(system);
    return proxy == nullptr ? nullptr : &proxy->name_;
}

// Loads just in the one state kNotFetched, where the attribute readers call ensureLoaded every
// time. The result is ignored, so after a failed fetch the key accessors below still return a
// valid reference, to whatever value the key then holds.
void System_proxy::fetchIfNotFetched() {
    if (stateWord() == ORB_proxy::kNotFetched) ensureLoaded();
}

KeyedValue<String>& System_proxy::nameKey() {
    fetchIfNotFetched();
    return name_;
}

KeyedValue<SystemType>& System_proxy::typeKey() {
    fetchIfNotFetched();
    return type_;
}

KeyedValue<Item>& System_proxy::itemKey() {
    fetchIfNotFetched();
    return item_;
}

// The type goes in before the name; the message text takes its arguments in that order.
FullName System_proxy::fullName(const String& name, const SystemType& type) {
    FullName text(kMessageSystemText);
    text << type << name;
    return text;
}

// ---- attributes ----

String System_proxy::fullName() {
    // Reads the keys as they stand, without ensureLoaded, so a failure message can name a system
    // that is not stored yet or could not be read. Such a system may appear as "<no item>".
    const Item item = item_.value();
    return fullName(item.isNull() ? String(kNoItemName) : item.get()->name(), type_.value()).text();
}

String System_proxy::name() {
    // The two fallbacks differ: an empty string means that the row could not be loaded, "<no
    // item>" that it was loaded and holds no item.
    if (ensureLoaded() != 0) return String();
    const Item item = item_.value();
    return item.isNull() ? String(kNoItemName) : item.get()->name();
}

// ensureLoaded answers 0 for success. This and the readers below return an empty or null value on
// failure, so a caller that must tell "none" from "not readable" has to look at the exception
// count, as destroy and makeFile do.
SystemType System_proxy::type() {
    return ensureLoaded() == 0 ? type_.value() : SystemType();
}

Project System_proxy::project() {
    return ensureLoaded() == 0 ? fetchedProject() : Project();
}

Phase System_proxy::phase() {
    return ensureLoaded() == 0 ? phase_ : Phase();
}

Item System_proxy::item() {
    return ensureLoaded() == 0 ? item_.value() : Item();
}

SystemVersionList System_proxy::systemVersionList() {
    return ensureLoaded() == 0 ? versionList_ : SystemVersionList();
}

FileList System_proxy::fileList() {
    return ensureLoaded() == 0 ? fileList_ : FileList();
}

GroupList System_proxy::groupList() {
    return ensureLoaded() == 0 ? groupList_ : GroupList();
}

VersionList System_proxy::versionList() {
    const SystemVersionList list = systemVersionList();
    return widened<VersionList>(list);
}

int System_proxy::initialScope() {
    return ensureLoaded() == 0 ? iscope_ : 0;
}

FSDir System_proxy::directory() {
    return levelDirectory();
}

// Returns a reference to the member, which clearCache overwrites with an empty directory; a caller
// that keeps the value past that needs a copy, which directory() gives. A failed load shows up as
// whatever the member holds.
const FSDir& System_proxy::levelDirectory() {
    ensureLoaded();
    return directory_;
}

ControlledList System_proxy::ownerList() {
    Phase_proxy* owner = loadedProxy(phase());
    if (owner == nullptr) return ControlledList();
    const SystemList list = owner->systemList();
    return widened<ControlledList>(list);
}

Corporate System_proxy::corporate() {
    Project_proxy* owner = loadedProxy(project());
    return owner == nullptr ? Corporate() : owner->corporate();
}

SecurityLevel System_proxy::securityLevel() {
    Project_proxy* owner = loadedProxy(project());
    return owner == nullptr ? SecurityLevel() : owner->securityLevel();
}

// ---- creation, removal, rights, rename ----

int System_proxy::create() {
    // The lists and the directory come first so that the three list handles are set by the time
    // ControlledObject_proxy::create runs. The first failing step ends the creation with -1.
    if (createLists() != 0) {
        raiseServerError(kMessageNotCreated, kModule, kLineNotCreated) << fullName();
        return -1;
    }
    if (createCustomLevel() != 0) return -1;
    return ControlledObject_proxy::create();
}

int System_proxy::createLists() {
    const System self(this);
    const ControlledObject owner = systemAsControlled(this);
    // All three handles are assigned before any list is created. The directory and then the lists
    // follow, stopping at the first failure; the closing message is left to create().
    versionList_ = SystemVersionList(new SystemVersionList_proxy(self));
    fileList_ = FileList(new FileList_proxy(owner));
    groupList_ = GroupList(new GroupList_proxy(owner));
    if (directory_.create(kSystemDeferred) != 0) return -1;
    if (versionList_.get()->create() != 0 || fileList_.get()->create() != 0) return -1;
    return groupList_.get()->create();
}

int System_proxy::create(const String& name, const ItemType& itemType) {
    const Project owner = project();
    const Item found = owner.isNull() ? Item() : owner.get()->findCreateItem(name, itemType, Item());
    if (found.isNull()) {
        raiseServerError(kMessageNotCreated, kModule, kLineNoItem) << fullName();
        return -1;
    }
    // The constructor derived the name key from the item it was given, so a system that gets its
    // item here needs the key set again before its row is written.
    item_ = found;
    name_ = systemQualifiedNameOf(found);
    return create();
}

int System_proxy::destroy() {
    // Counting exceptions catches two cases with one test: groups that are left, and a listing
    // that failed and came back empty. With 2 exceptions before and one message for remaining
    // groups the count is 3, and nothing is destroyed. Both checks run, so the user learns of both
    // obstacles at once.
    const int before = ExceptionHandler::instance().count();
    if (groups().length != 0) {
        raiseServerError(kMessageGroupsLeft, kModule, kLineGroupsLeft) << fullName()
                                                                        << objectHandle(groupList_.get());
    }
    if (savedGroups().length != 0) {
        raiseServerError(kMessageGroupsLeft, kModule, kLineSavedGroupsLeft) << fullName()
                                                                             << String(kSavedGroupListText);
    }
    // The short circuit fixes the order: the versionable part, the custom level, then the
    // controlled object itself. A failing step keeps the later ones from running, so the system's
    // own part goes last.
    if (ExceptionHandler::instance().count() > before || Versionable_proxy::destroy() != 0 || destroyCustomLevel() != 0 ||
        ControlledObject_proxy::destroy() != 0) {
        raiseServerError(kMessageNotDestroyed, kModule, kLineNotDestroyed) << fullName();
        return -1;
    }
    return 0;
}

int System_proxy::copyRights(const RightsIndex& rights) {
    const SystemVersionList versions = systemVersionList();
    const FileList files = fileList();
    const GroupList groups = groupList();
    // A list is null here when the system could not be loaded, which counts as failure and not as
    // "nothing to pass on". The system's own rights follow after those of its lists and its custom
    // level.
    if (versions.isNull() || versions.get()->copyRights(rights) != 0 || files.isNull() ||
        files.get()->copyRights(rights) != 0 || groups.isNull() || groups.get()->copyRights(rights) != 0) {
        raiseServerError(kMessageRightsNotPassed, kModule, kLineRightsNotPassed) << fullName();
        return -1;
    }
    if (copyCustomLevelRights(rights) != 0) return -1;
    return ControlledObject_proxy::copyRights(rights);
}

int System_proxy::changeItem(const Item& item) {
    // All refusals come before the first assignment: null item, missing modify permission, and the
    // phase's own check of the rename. A refused change therefore leaves the keys, and the indexes
    // built on them, as they were.
    if (refusedNull(item) || checkPermission(Controlled::Modify) != 0) return -1;
    Phase_proxy* owner = loadedProxy(phase());
    if (owner == nullptr || owner->checkSystemRename(System(this), item) != 0) return -1;
    item_ = item;
    // Item and name are separate keys of the system list's two indexes. Changing one without the
    // other would leave the system to be found under its old name.
    name_ = systemQualifiedNameOf(item);
    return updateRow();
}

// ---- versions ----

ORB_Sequence<SystemVersion> System_proxy::systemVersions() {
    SystemVersionList_proxy* list = loadedProxy(systemVersionList());
    return list == nullptr ? ORB_Sequence<SystemVersion>() : list->systemVersions();
}

// The system's own walk of its versions: no right asked.
ORB_Sequence<SystemVersion> System_proxy::heldVersions() {
    SystemVersionList_proxy* list = loadedProxy(systemVersionList());
    return list == nullptr ? ORB_Sequence<SystemVersion>() : list->indexedVersions();
}

ORB_Sequence<SystemVersion> System_proxy::systemVersions(const Config& config) {
    // Walks the held versions, not systemVersions(), because createVersion takes the used numbers
    // from this result. A version left out for want of read permission could have its number given
    // out again.
    const ORB_Sequence<SystemVersion> all = heldVersions();
    ORB_Sequence<SystemVersion> ofConfig;
    for (int32_t i = 0; i < all.length; ++i) {
        // Configs are compared by proxy address, which relies on one proxy standing for one
        // object. at(length, 1) addresses the place just past the end, so each match lengthens the
        // result by one.
        if (all[i].get()->config().get() == config.get()) *ofConfig.at(ofConfig.length, 1) = all[i];
    }
    return ofConfig;
}

void System_proxy::forgetSelectionCache() {
    cachedContext_ = OBID::nil();
    cachedSelected_ = OBID::nil();
}

unsigned System_proxy::phaseSelectionChanges() {
    const Phase of = phase();
    return of.isNull() ? 0 : of.get()->selectionChanges();
}

SystemVersion System_proxy::selectedVersion(const ConfigVersion& context) {
    // One selection is remembered, valid for the same context while the phase's change counter is
    // unchanged. If it was stored at counter 4 and the phase now reports 5, the query runs again.
    if (handleId(context).compare(cachedContext_) == 0 && phaseSelectionChanges() == cachedChanges_) {
        return cachedSelected_.isNil() ? SystemVersion() : SystemVersion(cachedSelected_);
    }
    // Forgotten before anything can fail, so an early return cannot leave the former answer
    // behind. The new one is stored after a successful commit; "no version found" is not
    // remembered and is queried again next time.
    forgetSelectionCache();
    TransactionOnLevel level;
    if (level.begin() != 0) return SystemVersion();
    const SystemVersion found = querySelectedVersion(context);
    if (found.isNull() || level.commit() != 0) return SystemVersion();
    cachedContext_ = handleId(context);
    cachedSelected_ = handleId(found);
    cachedChanges_ = phaseSelectionChanges();
    return found;
}

SystemVersion System_proxy::querySelectedVersion(const ConfigVersion& context) {
    TableOwner* tables = tableOwner();
    // Raises the message naming the system and the context and hands back a null version, so that
    // both failure exits can report and return in one statement.
    const auto notRead = [this, &context] {
        FullName text(kMessageSelectionText);
        text << objectHandle(this) << objectHandle(context.get());
        raiseServerError(kMessageNotRead, kModule, kLineSelectionNotRead) << text.text();
        return SystemVersion();
    };
    if (tables == nullptr) return notRead();
    DatabaseObject row;
    SystemVersion_proxy::describeColumns(row);
    const uint32_t tableId = static_cast<uint32_t>(tables->tableId());
    const String versions = ::tableName(kSystemOwnVersionTableBase, tableId);
    const String configLinks = ::tableName(kConfigLinkTableBase, tableId);
    const String phaseLinks = ::tableName(kPhaseLinkTableBase, tableId);
    Database& db = theDatabase();
    Query* query = db.newSelect();
    // The alias is needed because three tables are joined, and a bare column name could belong to
    // more than one of them.
    db.selectRow(row, kSystemOwnVersionAlias);
    db.from(versions.chars(), kSystemOwnVersionAlias);
    db.from(configLinks.chars(), kSystemConfigLinkAlias);
    db.from(phaseLinks.chars(), kSystemPhaseLinkAlias);
    // For example, if the context is linked to phase version 20, and the link row of phase version
    // 20 and this system names system version 33, then row 33 of the version table is the answer.
    db.where(kSystemContextCondition, handleId(context));
    db.where(kPhaseJoinCondition);
    db.where(kLinkSystemCondition, id());
    db.where(kVersionJoinCondition);
    db.execute(query);
    // The status has three outcomes: below 0 the database failed and a message is raised, above 0
    // there is no such row and null is a normal answer, 0 means that a row was fetched.
    if (db.status() < 0) return notRead();
    if (db.status() != 0) return SystemVersion();
    row.rewind();
    return SystemVersion_proxy::fromRow(row);
}

void System_proxy::installVersionMaker(VersionMaker maker) {
    // Passing null brings the default maker back, so the stored pointer can be called without a
    // test.
    versionMaker() = maker == nullptr ? &makeSystemVersion : maker;
}

SystemVersion System_proxy::createVersion(const Config& config) {
    return createVersion(config, SystemVersion());
}

SystemVersion System_proxy::createVersion(const ConfigVersion& config, const SystemVersion& base) {
    // The new version belongs to the config, not to this particular version of it, so the config
    // is what gets passed on.
    ConfigVersion_proxy* context = loadedProxy(config);
    return createVersion(context == nullptr ? Config() : context->config(), base);
}

SystemVersion System_proxy::createVersion(const Config& config, const SystemVersion& base) {
    // Creates in a fixed order: list the used numbers, choose a free one, make the version, store
    // it, add it to the version list. The text carries "?" for the number because failures may
    // have to be reported before a number is chosen.
    const Versionable object(static_cast<Versionable_proxy*>(this));
    const String versionText = Version_proxy::versionFullName(kSystemUnknownVersionText, object).text();
    const int before = ExceptionHandler::instance().count();
    const VersionsVersionNumberList used(systemVersions(config));
    // A listing that failed can look like a short or empty one, and choosing from it might repeat
    // a number already in use. The creation stops here instead.
    if (ExceptionHandler::instance().count() > before) {
        raiseServerError(kMessageNotCreated, kModule, kLineVersionsNotListed) << versionText;
        return SystemVersion();
    }
    SystemVersion_proxy* from = loadedProxy(base);
    const VersionNumber number = VersionNumber::nextFree(from == nullptr ? VersionNumber() : from->versionNumber(), used);
    if (number.empty()) {
        raiseServerError(kMessageNoNumber, kModule, kLineNoNumber);
        raiseServerError(kMessageNotCreated, kModule, kLineNoNumberClosed) << versionText;
        return SystemVersion();
    }
    // A version made from a base takes over the base's scope; one without a base starts with the
    // scope of the system.
    const int scope = from == nullptr ? initialScope() : static_cast<int>(from->initialScope());
    const SystemVersion version = versionMaker()(System(this), base, config, number, scope);
    if (version.isNull() || version.get()->create() != 0) return SystemVersion();
    SystemVersionList_proxy* list = loadedProxy(systemVersionList());
    if (list == nullptr || list->add(version) != 0) {
        raiseServerError(kMessageNotCreated, kModule, kLineVersionNotAdded) << objectHandle(version.get());
        return SystemVersion();
    }
    return version;
}

FileVersion System_proxy::findReusedFileVersion(const FileVersion& fileVersion) {
    // The group versions are gathered into a set first, so one reused by several system versions
    // is searched once. Versions reusing A, then A and B, lead to two look-ups, not three. The
    // first match ends the search, and which group comes first is decided by the set's order.
    OBIDSet reused;
    const ORB_Sequence<SystemVersion> versions = systemVersions();
    for (int32_t i = 0; i < versions.length; ++i) {
        const ORB_Sequence<CorporateGroupVersion> groups = versions[i].get()->reused();
        for (int32_t j = 0; j < groups.length; ++j) reused.insert(handleId(groups[j]));
    }
    FileVersion_proxy* version = loadedProxy(fileVersion);
    File_proxy* file = version == nullptr ? nullptr : loadedProxy(version->file());
    if (file == nullptr) return FileVersion();
    const String name = file->qualifiedName(kSystemNameSeparator);
    const FileType type = file->type();
    ValueSetIter<OBID> walk(reused);
    for (OBID* next = walk.first(); next != nullptr; next = walk.next()) {
        CorporateGroupVersion_proxy* group = loadedProxy(CorporateGroupVersion(*next));
        const FileVersion found = group == nullptr ? FileVersion() : group->findFileVersion(name, type);
        if (!found.isNull()) return found;
    }
    return FileVersion();
}

int System_proxy::reusesCorporateGroups() {
    const ORB_Sequence<SystemVersion> versions = systemVersions();
    for (int32_t i = 0; i < versions.length; ++i) {
        if (versions[i].get()->corporateGroupVersionLinks().length != 0) return 1;
    }
    return 0;
}

// ---- files ----

ORB_Sequence<File> System_proxy::files() {
    FileList_proxy* list = loadedProxy(fileList());
    return list == nullptr ? ORB_Sequence<File>() : list->files();
}

File System_proxy::findFile(const String& name, const FileType& type) {
    FileList_proxy* list = loadedProxy(fileList());
    return list == nullptr ? File() : list->find(name, type);
}

File System_proxy::findFile(const Item& item, const FileType& type) {
    FileList_proxy* list = loadedProxy(fileList());
    return list == nullptr ? File() : list->find(item, type);
}

File System_proxy::createFile(const String& name, const ItemType& itemType, int scopePhase, const FileType& type,
                              File::FileClass fileClass) {
    // This level spans both the item and the file. If the file cannot be made, the method returns
    // before its commit, so an item made for it is not committed here either.
    TransactionOnLevel level;
    if (level.begin() != 0) return File();
    const Project owner = project();
    const Item item = owner.isNull() ? Item() : owner.get()->findCreateItem(name, itemType, Item());
    if (item.isNull()) {
        raiseServerError(kMessageNotCreated, kModule, kLineFileNoItem) << File_proxy::makeFullName(name, type).text();
        return File();
    }
    const File file = createFile(item, scopePhase, type, fileClass);
    if (file.isNull() || level.commit() != 0) return File();
    return file;
}

File System_proxy::createFile(const Item& item, int scopePhase, const FileType& type, File::FileClass fileClass) {
    // scopePhase is a flag, not a scope: any value other than 0 gives scope 1, and 0 gives scope
    // 3.
    const int scope = scopePhase != 0 ? kSystemPhaseScope : kSystemScope;
    const String fileText = File_proxy::makeFullName(item.isNull() ? String() : item.get()->name(), type).text();
    TransactionOnLevel level;
    if (level.begin() != 0) return File();
    // Must precede the project test, which dereferences the item. makeFile relies on it as well
    // and does not test the item again.
    if (refusedNull(item)) {
        raiseServerError(kMessageNotCreated, kModule, kLineFileOtherProjectClosed) << fileText;
        return File();
    }
    if (item.get()->project().get() != project().get()) {
        raiseServerError(kMessageOtherProject, kModule, kLineFileOtherProject) << objectHandle(item.get());
        raiseServerError(kMessageNotCreated, kModule, kLineFileOtherProjectClosed) << fileText;
        return File();
    }
    const File file = makeFile(item, scope, type, fileClass, fileText);
    if (file.isNull() || level.commit() != 0) return File();
    return file;
}

File System_proxy::makeFile(const Item& item, int scope, const FileType& type, File::FileClass fileClass,
                            const String& fileText) {
    FileList_proxy* list = loadedProxy(fileList());
    // An item without qualifier is looked up by its plain name. A qualified one is looked up by
    // the item itself, since its plain name would lose the qualifier.
    const bool unqualified = item.get()->qualifier().isNull();
    // findFile returns null both when there is no such file and when the look-up failed. The
    // exception count tells them apart; without it a failed look-up would pass for a free name.
    const int before = ExceptionHandler::instance().count();
    const File existing = unqualified ? findFile(item.get()->name(), type) : findFile(item, type);
    if (ExceptionHandler::instance().count() > before) {
        raiseServerError(kMessageNotCreated, kModule, unqualified ? kLineFileByNameFailed : kLineFileByItemFailed)
            << fileText;
        return File();
    }
    if (!existing.isNull()) {
        raiseServerError(kMessageExists, kModule, kLineFileExists);
        raiseServerError(kMessageNotCreated, kModule, kLineFileExistsClosed) << fileText;
        return File();
    }
    const File file(new File_proxy(System(this), item, type, scope, fileClass));
    if (file.get()->create() != 0) return File();
    if (list == nullptr || list->add(file) != 0) {
        raiseServerError(kMessageNotCreated, kModule, kLineFileNotAdded) << fileText;
        return File();
    }
    return file;
}

// Reaches the versions through heldVersions, so the caller's read permission does not decide which
// links are touched. Versions in another status than working keep their links as they are. The
// file list is cleared because its entries were found under the file's former item. The result is
// 0 in every case.
int System_proxy::fileItemChanged(const File& file, const Item& item) {
    const ORB_Sequence<SystemVersion> versions = heldVersions();
    for (int32_t i = 0; i < versions.length; ++i) {
        SystemVersion_proxy* version = versions[i].get();
        if (version->status() == Version_proxy::kWorking) version->touchFileLink(file, item);
    }
    FileList_proxy* list = fileList_.get();
    if (list != nullptr) list->clearCache();
    return 0;
}

// ---- groups ----

ORB_Sequence<Group> System_proxy::groups() {
    GroupList_proxy* list = loadedProxy(groupList());
    return list == nullptr ? ORB_Sequence<Group>() : list->groups();
}

Group System_proxy::findGroup(const String& name) {
    // Makes the name the same way as createGroup does, or a stored group would be missed: "my
    // group" is both stored and looked up as "mygroup".
    const String key = removeWhiteSpace(name, kMaxGroupNameLength);
    ensureLoaded();
    // When the ORB already holds the group list, the list answers. Otherwise one row is queried
    // directly, which spares loading the whole list for a single group.
    if (!groupList_.isNull() && ORB_admin::findProxy(handleId(groupList_)) != nullptr) {
        return loadedProxy(groupList_)->find(key);
    }
    TransactionOnLevel level;
    if (level.begin() != 0) return Group();
    const Group found = queryGroup(key);
    if (level.commit() != 0) return Group();
    return found;
}

Group System_proxy::queryGroup(const String& key) {
    TableOwner* tables = tableOwner();
    DatabaseObject row;
    Group_proxy::describeColumns(row);
    const String table = ::tableName(kGroupTableBase, tables == nullptr ? 0 : static_cast<uint32_t>(tables->tableId()));
    Database& db = theDatabase();
    Query* query = db.newSelect();
    db.selectRow(row);
    db.from(table.chars());
    db.where(kGroupNameCondition, key);
    db.where(kGroupSystemCondition, id());
    db.execute(query);
    if (db.status() < 0) {
        raiseServerError(kMessageNotRead, kModule, kLineGroupNotRead) << Group_proxy::makeFullName(key).text();
        return Group();
    }
    // No matching row is a normal answer and raises nothing, unlike the negative status above.
    if (db.status() != 0) return Group();
    row.rewind();
    return Group_proxy::fromRow(row);
}

Group System_proxy::createGroup(const String& name) {
    const String key = removeWhiteSpace(name, kMaxGroupNameLength);
    const String groupText = Group_proxy::makeFullName(key).text();
    const ORB_Sequence<Group> held = groups();
    for (int32_t i = 0; i < held.length; ++i) {
        // A single group with versions anywhere in the system is enough to refuse a new group.
        // This and the check for reused corporate groups come before the transaction level is
        // opened, so a refusal has nothing to undo.
        if (held[i].get()->versions().length == 0) continue;
        raiseServerError(kMessageGroupsVersioned, kModule, kLineGroupsVersioned);
        raiseServerError(kMessageNotCreated, kModule, kLineGroupsVersionedClosed) << groupText;
        return Group();
    }
    if (reusesCorporateGroups() == 1) {
        raiseServerError(kMessageGroupsReused, kModule, kLineGroupsReused);
        raiseServerError(kMessageNotCreated, kModule, kLineGroupsReusedClosed) << groupText;
        return Group();
    }
    TransactionOnLevel level;
    if (level.begin() != 0) return Group();
    const Group group = makeGroup(key, groupText);
    if (group.isNull() || level.commit() != 0) return Group();
    return group;
}

Group System_proxy::makeGroup(const String& key, const String& groupText) {
    GroupList_proxy* list = loadedProxy(groupList());
    // As in makeFile, the count separates a failed look-up from a free name, since both give a
    // null group.
    const int before = ExceptionHandler::instance().count();
    const Group existing = list == nullptr ? Group() : list->find(key);
    if (ExceptionHandler::instance().count() > before) {
        raiseServerError(kMessageNotCreated, kModule, kLineGroupLookUpFailed) << groupText;
        return Group();
    }
    if (!existing.isNull()) {
        raiseServerError(kMessageExists, kModule, kLineGroupExists);
        raiseServerError(kMessageNotCreated, kModule, kLineGroupExistsClosed) << groupText;
        return Group();
    }
    const Group group(new Group_proxy(System(this), key));
    // The short circuit stores the group first and adds it to the list afterwards, so the list
    // does not receive a group whose creation failed. On a null result createGroup returns without
    // committing.
    if (group.get()->create() != 0 || list == nullptr || list->add(group) != 0) {
        raiseServerError(kMessageNotCreated, kModule, kLineGroupNotAdded) << groupText;
        return Group();
    }
    return group;
}

// ---- saved groups ----

ORB_Sequence<SavedGroup> System_proxy::savedGroups() {
    // The system keeps no handle for its saved groups. A helper is built for each call and does
    // the work, which is why destroy has to name them by a fixed text where it names the group
    // list by its handle.
    return SystemSavedGroups(System(this)).savedGroups();
}

SavedGroup System_proxy::findSavedGroup(const String& name) {
    return SystemSavedGroups(System(this)).findSavedGroup(name);
}

int System_proxy::removeSavedGroup(const SavedGroup& savedGroup) {
    return SystemSavedGroups(System(this)).removeSavedGroup(savedGroup);
}

// The row code generated from the description (repository/generated/System.orb).
#include "repository/rows/System_row.inc"
