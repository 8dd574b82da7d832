// The groups of the systems (module group). See repository/files/Group_proxy.h.
#include "repository/files/Group_proxy.h"

#include "base/ErrorStack.h"
#include "base/ExceptionHandler.h"
#include "database/Database.h"
#include "database/DatabaseObject.h"
#include "database/TableName.h"
#include "message/Messages112.h"
#include "orb/ClassRegistry.h"
#include "repository/core/CachedRow.h"
#include "repository/core/HandleAccess.h"
#include "repository/core/ServerMessages.h"
#include "repository/core/TableOwner.h"
#include "repository/core/TableText.h"
#include "repository/core/TransactionOnLevel.h"
#include "repository/files/AliasedTable.h"
#include "repository/files/GroupList_proxy.h"
#include "repository/files/GroupVersionList_proxy.h"
#include "repository/files/GroupVersion_proxy.h"
#include "repository/files/RowKinds.h"
#include "repository/files/SystemTables.h"
#include "repository/project/ConfigVersion_proxy.h"
#include "repository/project/Project_proxy.h"
#include "repository/project/System_proxy.h"
#include "repository/version/SavedGroup_proxy.h"
#include "repository/version/VersionsVersionNumberList.h"

#include <cstdint>

namespace {

// Implements one group of a system: its cached attributes, its row's life from create to destroy,
// its versions and its link to a saved group. Attribute getters load the row first, and project,
// table owner, corporate and security level are then reached through the system. Creating a
// version reads the existing ones of the configuration, picks a free number, makes the version
// through the installed maker, creates it and adds it to the version list. Steps that touch
// several objects run inside a transaction level. Failures show as -1 or a null handle, so some
// callers compare error counts to tell failure from absence.
constexpr char kGroupUnknownVersionText[] = "?";

// The selection of a configuration version's group version: its tables with their aliases and
// the conditions that join them.
constexpr char kGroupSelectedAlias[] = "sel";
// This condition must be given first, since the others start with "and". Together they lead from
// the configuration version to its phase versions (cpl), on to their system versions (psl), then
// to the group version linked there for this group (sgl), whose row is read as sel.
constexpr char kGroupSelectedOfGroup[] = "sgl.c_group = ";
constexpr char kGroupSelectedInContext[] = "and cpl.c_configv = ";
constexpr char kGroupSelectedIsLinked[] = "and sel.c_id = sgl.c_groupv";
constexpr char kGroupSelectedSystem[] = "and sgl.c_systemv = psl.c_systemv";
constexpr char kGroupSelectedPhase[] = "and psl.c_phasev = cpl.c_phasev";
constexpr AliasedTable kGroupSelectionTables[] = {
    {"groupv", kGroupSelectedAlias}, {"cnfphlink", "cpl"}, {"phsyslink", "psl"}, {"sysgrlink", "sgl"}};
constexpr size_t kGroupSelectionTableCount = sizeof kGroupSelectionTables / sizeof kGroupSelectionTables[0];

// The program's versions are group versions of the group version class.
GroupVersion newGroupVersion(const Group& group, const GroupVersion& base, const Config& config,
                             const VersionNumber& number) {
    // The version is only constructed here; createVersion calls its create afterwards.
    return GroupVersion(new GroupVersion_proxy(group, base, config, number));
}

// The function-local static is set up on first use, so the maker is ready even for code that runs
// during static initialisation. Returning a reference lets setVersionMaker assign through it.
Group_proxy::VersionMaker& installedMaker() {
    static Group_proxy::VersionMaker maker = &newGroupVersion;
    return maker;
}

// Queries that read whole group rows read them through this entry.
const bool kGroupRowKind =
    (RowKinds::set("Group", {&Group_proxy::describeColumns, &objectFromRow<Group_proxy>}), true);

}  // namespace

Group_proxy::Group_proxy() : name_(this) {}

// RepositoryObject_proxy is a virtual base, so each constructor here has to initialise it itself;
// what Versionable_proxy passes on to it is ignored when a Group_proxy is built.
Group_proxy::Group_proxy(const OBID& id)
    : RepositoryObject_proxy(id, kNotFetched), Versionable_proxy(id), name_(this) {}

Group_proxy::Group_proxy(const DatabaseObject& row, int read)
    : RepositoryObject_proxy(row), Versionable_proxy(row, 0), name_(this) {
    // Reading waits for the constructor body because by then the handles and name_ exist and can
    // take the column values.
    if (read != 0) readRow(row);
}

// The system and the name are set directly, as there is no row to load them from. The version list
// stays null until create makes it.
Group_proxy::Group_proxy(const System& system, const String& name)
    : RepositoryObject_proxy(Group_classInfo, systemTables(system)),
      Versionable_proxy(Group_classInfo, systemTables(system)),
      system_(system),
      name_(this, name) {}

// The name key leaves every index that holds it with the member.
Group_proxy::~Group_proxy() = default;

// ---- attributes ----

String Group_proxy::groupName() {
    return ensureLoaded() == 0 ? name_.value() : String();
}

GroupVersionList Group_proxy::groupVersionList() {
    return ensureLoaded() == 0 ? versionList_ : GroupVersionList();
}

SavedGroup Group_proxy::savedGroup() {
    return ensureLoaded() == 0 ? savedGroup_ : SavedGroup();
}

System Group_proxy::system() {
    return ensureLoaded() == 0 ? system_ : System();
}

Project Group_proxy::project() {
    // The project is not stored in the group but asked of the system each time, so it follows
    // system_ when the cache is cleared and reloaded.
    System_proxy* proxy = loadedProxy(system());
    return proxy == nullptr ? Project() : proxy->project();
}

System Group_proxy::fetchedSystem() {
    const System system = this->system();
    // Called for its effect of fetching the system; the proxy it returns is not needed. A null
    // system is passed back as it is, which is why corporate tests the handle before using it.
    loadedProxy(system);
    return system;
}

VersionList Group_proxy::versionList() {
    const GroupVersionList list = groupVersionList();
    return widened<VersionList>(list);
}

ControlledList Group_proxy::ownerList() {
    System_proxy* proxy = loadedProxy(system());
    if (proxy == nullptr) return ControlledList();
    const GroupList list = proxy->groupList();
    return widened<ControlledList>(list);
}

TableOwner* Group_proxy::tableOwner() {
    Project_proxy* tables = loadedProxy(project());
    return tables == nullptr ? nullptr : tables->tableOwner();
}

FullName Group_proxy::makeFullName(const String& name) {
    FullName text(kMessageGroupNameText);
    text << name;
    return text;
}

String Group_proxy::fullName() {
    // When the row cannot be loaded, name() is empty and the text is built around an empty name.
    return makeFullName(name()).text();
}

Corporate Group_proxy::corporate() {
    const System system = fetchedSystem();
    return system.isNull() ? Corporate() : system.get()->corporate();
}

SecurityLevel Group_proxy::securityLevel() {
    Project_proxy* owner = loadedProxy(project());
    return owner == nullptr ? SecurityLevel() : owner->securityLevel();
}

// ---- rows and keys ----

void Group_proxy::clearCache() {
    ControlledObject_proxy::clearCache();
    // The handles are dropped so that the next load fills them from the row again. The name is
    // left out of this because indexes file the group under it.
    system_ = System();
    versionList_ = GroupVersionList();
    savedGroup_ = SavedGroup();
    name_.invalidateIndexes();
}

KeyedValue<String>* Group_proxy::nameKey(const Group& group) {
    Group_proxy* proxy = loadedProxy(group);
    // The pointer leads into the proxy itself, so it may be used only while the group object
    // lives.
    return proxy == nullptr ? nullptr : &proxy->name_;
}

Group_proxy* Group_proxy::loadedSelf() {
    // Only the state kNotFetched causes a fetch; in other states the key is handed out as it
    // stands. The proxy is returned even when the fetch fails, because nameKey() has to give back
    // a reference.
    if (stateWord() == kNotFetched) ensureLoaded();
    return this;
}

KeyedValue<String>& Group_proxy::nameKey() {
    return loadedSelf()->name_;
}

// ---- creation, removal, rights ----

int Group_proxy::create() {
    // The list is created before the group's own row, so a failure here ends the creation with no
    // group row attempted. A failure of the base create below is returned without message 112133.
    versionList_ = GroupVersionList(new GroupVersionList_proxy(Group(this)));
    if (versionList_.get()->create() != 0) {
        raiseServerError(kMessageNotCreated, kModule, kLineNotCreated) << objectHandle(this);
        return -1;
    }
    return ControlledObject_proxy::create();
}

int Group_proxy::destroy() {
    TransactionOnLevel level;
    // The || chain stops at the first failing step, and commit is reached only when all of them
    // succeeded.
    if (level.begin() != 0 || destroyInLevel() != 0) {
        raiseServerError(kMessageNotDestroyed, kModule, kLineNotDestroyed) << objectHandle(this);
        return -1;
    }
    return level.commit();
}

// The saved group is told only once the versionable part has agreed to the removal.
int Group_proxy::destroyInLevel() {
    // Loading comes first because savedGroup_ is read directly below, not through its getter. The
    // versionable's refusal ends the removal before the saved group or the row is touched.
    if (ensureLoaded() != 0 || Versionable_proxy::destroy() != 0) return -1;
    SavedGroup_proxy* saved = loadedProxy(savedGroup_);
    if (saved != nullptr && saved->clearGroup() != 0) return -1;
    return ControlledObject_proxy::destroy();
}

int Group_proxy::copyRights(const RightsIndex& rights) {
    GroupVersionList_proxy* list = loadedProxy(groupVersionList());
    // A missing list counts as a refusal, so the group's own rights change only after its
    // versions' list has taken them.
    if (list == nullptr || list->copyRights(rights) != 0) {
        raiseServerError(kMessageRightsNotPassed, kModule, kLineRightsNotPassed) << objectHandle(this);
        return -1;
    }
    return ControlledObject_proxy::copyRights(rights);
}

// ---- versions ----

ORB_Sequence<GroupVersion> Group_proxy::groupVersions() {
    GroupVersionList_proxy* list = loadedProxy(groupVersionList());
    return list == nullptr ? ORB_Sequence<GroupVersion>() : list->groupVersions();
}

ORB_Sequence<GroupVersion> Group_proxy::groupVersions(const Config& config) {
    ORB_Sequence<GroupVersion> inConfig;
    if (refusedNull(config)) return inConfig;
    const ORB_Sequence<GroupVersion> all = groupVersions();
    for (int32_t i = 0; i < all.length; ++i) {
        // A version that cannot be loaded is left out of the result. Callers that need the
        // complete set must compare the error count, as nextVersionNumber does.
        GroupVersion_proxy* version = loadedProxy(all[i]);
        if (version != nullptr && version->config() == config) *inConfig.at(inConfig.length, 1) = all[i];
    }
    return inConfig;
}

GroupVersion Group_proxy::notCreated(int line) {
    // The cast picks the versionable part of this object, from which the handle for the message
    // text is made.
    const Versionable self(static_cast<Versionable_proxy*>(this));
    raiseServerError(kMessageNotCreated, kModule, line)
        << Version_proxy::versionFullName(String(kGroupUnknownVersionText), self).text();
    return GroupVersion();
}

VersionNumber Group_proxy::nextVersionNumber(const Config& config, const GroupVersion& base) {
    // An empty sequence can mean no versions or a failed read, and only a grown error count tells
    // them apart. Without this check a number already in use could look free. A null configuration
    // ends here too, through the message raised in groupVersions.
    const int before = errors().count();
    const ORB_Sequence<GroupVersion> existing = groupVersions(config);
    if (errors().count() > before) {
        notCreated(kLineVersionsUnread);
        return VersionNumber();
    }
    GroupVersion_proxy* from = loadedProxy(base);
    // A null base leaves the start empty, which asks nextFree for the number of a first version.
    const VersionNumber start = from == nullptr ? VersionNumber() : from->versionNumber();
    const VersionNumber number = VersionNumber::nextFree(start, VersionsVersionNumberList(existing));
    if (number.empty()) {
        raiseServerError(kMessageNoNumber, kModule, kLineNoNumber);
        notCreated(kLineNoVersionNumber);
    }
    return number;
}

GroupVersion Group_proxy::createVersion(const Config& config) {
    return createVersion(config, GroupVersion());
}

GroupVersion Group_proxy::createVersion(const Config& config, const GroupVersion& base) {
    const VersionNumber number = nextVersionNumber(config, base);
    // No message is raised here, since nextVersionNumber has already raised its own.
    if (number.empty()) return GroupVersion();
    const GroupVersion version = installedMaker()(Group(this), base, config, number);
    GroupVersion_proxy* made = loadedProxy(version);
    GroupVersionList_proxy* list = loadedProxy(groupVersionList());
    // The order matters: the version is created before it is added, so the list does not receive
    // one whose creation failed.
    if (made == nullptr || made->create() != 0 || list == nullptr || list->add(version) != 0) {
        return notCreated(kLineNotAdded);
    }
    return version;
}

Group_proxy::VersionMaker Group_proxy::setVersionMaker(VersionMaker maker) {
    // The former maker is returned so that a caller can install it again afterwards.
    const VersionMaker replaced = installedMaker();
    installedMaker() = maker == nullptr ? &newGroupVersion : maker;
    return replaced;
}

GroupVersion Group_proxy::selectedVersion(const ConfigVersion& configVersion) {
    DatabaseObject row;
    GroupVersion_proxy::describeColumns(row);
    TransactionOnLevel level;
    if (level.begin() != 0) return GroupVersion();
    // The table id comes from the group's own identifier, so the group's row need not be loaded
    // for this query.
    const int tables = static_cast<int>(id().extra);
    String names[kGroupSelectionTableCount];
    Database& db = theDatabase();
    Query* query = db.newSelect();
    db.selectRow(row, kGroupSelectedAlias);
    for (size_t i = 0; i < kGroupSelectionTableCount; ++i) {
        names[i] = ::tableName(kGroupSelectionTables[i].base, tables);
        db.from(names[i].chars(), kGroupSelectionTables[i].alias);
    }
    db.where(kGroupSelectedOfGroup, id());
    db.where(kGroupSelectedInContext, handleId(configVersion));
    db.where(kGroupSelectedIsLinked);
    db.where(kGroupSelectedSystem);
    db.where(kGroupSelectedPhase);
    db.execute(query);
    if (db.status() < 0) {
        raiseServerError(kMessageSelectedVersionNotRead, kModule, kLineNotSelected) << objectHandle(this)
                                                                        << objectHandle(configVersion.get());
        return GroupVersion();
    }
    // A negative status was handled above as an error. Any other status except 0 means that no row
    // was selected, which gives a null handle without a message.
    if (db.status() != 0 || level.commit() != 0) return GroupVersion();
    row.rewind();
    return GroupVersion_proxy::fromRow(row);
}

// ---- the saved group ----

SavedGroup Group_proxy::findCreateSavedGroup() {
    if (ensureLoaded() != 0) return SavedGroup();
    // An existing saved group is returned before any transaction level is begun, so repeated calls
    // write nothing.
    if (!savedGroup_.isNull()) return savedGroup_;
    TransactionOnLevel level;
    if (level.begin() != 0) return SavedGroup();
    savedGroup_ = SavedGroup(new SavedGroup_proxy(system_, name_.value(), Group(this)));
    // The saved group is created first, then the group's row is stored with the link to it, and
    // the commit comes last. If any step fails, the handle is reset so that this object does not
    // keep a saved group that was not stored.
    if (savedGroup_.get()->create() != 0 || updateRow() != 0 || level.commit() != 0) {
        savedGroup_ = SavedGroup();
        return SavedGroup();
    }
    return savedGroup_;
}

int Group_proxy::unlinkSavedGroup() {
    // The check stands before the level and before the handle changes, so a refusal leaves the
    // group as it was.
    if (checkModify() != 0) return -1;
    TransactionOnLevel level;
    if (level.begin() != 0) return -1;
    // The handle has to be null before updateRow, because the row is written from the members.
    savedGroup_ = SavedGroup();
    if (updateRow() != 0) return -1;
    return level.commit();
}

int Group_proxy::clearSavedGroup() {
    // This is the way from the saved group to the group; destroyInLevel goes the other way through
    // clearGroup.
    return unlinkSavedGroup();
}

// The row code generated from the description (repository/generated/Group.orb).
#include "repository/rows/Group_row.inc"
