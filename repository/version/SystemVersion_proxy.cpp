// System versions (module systemv). See repository/version/SystemVersion_proxy.h.
#include "repository/version/SystemVersion_proxy.h"

#include "database/DatabaseObject.h"
#include "orb/ClassRegistry.h"
#include "orb/ORB_object.h"
#include "repository/project/Config_proxy.h"
#include "repository/project/Project_proxy.h"
#include "repository/version/ExternalLinkList_proxy.h"
#include "repository/version/SystemCorporateLinkList_proxy.h"
#include "repository/version/SystemFileLinkList_proxy.h"
#include "repository/version/SystemFileReferenceList_proxy.h"
#include "repository/version/SystemGroupLinkList_proxy.h"
#include "repository/core/PropertyReferenceList_proxy.h"
#include "repository/core/ServerMessages.h"
#include "repository/System_proxy.h"
#include "repository/core/HandleAccess.h"
#include "repository/core/TableOwner.h"
#include "repository/core/TableText.h"
#include "repository/files/CachedRow.h"
#include "repository/files/RowKinds.h"

#include <cstdint>

namespace {

constexpr char kModule[] = "systemv";
constexpr char kTableBase[] = "systemv";

constexpr int kMessageNotCreated = 112133;
constexpr int kMessageNotLeaf = 112209;
constexpr int kMessageNotDestroyed = 112140;
constexpr int kMessageRightsNotCopied = 112125;

// The lines of the raising sites.
constexpr int kLineListNotCreated = 520;
constexpr int kLineNotLeaf = 560;
constexpr int kLineDeclarationsNotRead = 565;
constexpr int kLineListNotDestroyed = 570;
constexpr int kLineDeclarationsNotDestroyed = 575;
constexpr int kLineListRightsNotCopied = 610;

template <class Handle>
ControlledObject asControlledObject(const Handle& handle) {
    return ControlledObject(dynamic_cast<ControlledObject_proxy*>(static_cast<ORB_proxy*>(handle.get())));
}

// The controlled object of a list, fetched first when it is not yet; null for a null handle.
ControlledObject_proxy* fetchedOwnedList(const ControlledObject& list) {
    ControlledObject_proxy* proxy = list.get();
    if (proxy != nullptr && proxy->stateWord() == ORB_proxy::kNotFetched) proxy->ensureLoaded();
    return proxy;
}

// The tables of a new version of system: its project's, else those of table id 0.
TableOwner tablesOf(const System& system) {
    System_proxy* proxy = loadedProxy(system);
    TableOwner* tables = proxy == nullptr ? nullptr : proxy->tableOwner();
    return TableOwner(tables == nullptr ? 0 : tables->tableId());
}

Versionable asVersionable(const System& system) {
    return Versionable(static_cast<Versionable_proxy*>(system.get()));
}

// Queries that read whole system version rows read them through this entry.
const bool kRowKind =
    (RowKinds::set("SystemVersion", {&SystemVersion_proxy::describeColumns, &objectFromRow<SystemVersion_proxy>}),
     true);

}  // namespace

SystemVersion_proxy::SystemVersion_proxy() : configuration_(this) {}

SystemVersion_proxy::SystemVersion_proxy(const OBID& id)
    : RepositoryObject_proxy(id, kNotFetched), ItemKeeper_proxy(id, kNotFetched), Version_proxy(id),
      configuration_(this) {}

SystemVersion_proxy::SystemVersion_proxy(const DatabaseObject& row, int read)
    : RepositoryObject_proxy(row), ItemKeeper_proxy(row), Version_proxy(row, 0), configuration_(this) {
    if (read != 0) readRow(row);
}

SystemVersion_proxy::SystemVersion_proxy(const System& system, const SystemVersion& base, const Config& config,
                                         const VersionNumber& number, Item::Scope initialScope)
    : RepositoryObject_proxy(SystemVersion_classInfo, tablesOf(system)),
      ItemKeeper_proxy(SystemVersion_classInfo, tablesOf(system)),
      Version_proxy(SystemVersion_classInfo, tablesOf(system), asVersionable(system),
                    Version(static_cast<Version_proxy*>(base.get())), number),
      configuration_(this, config),
      system_(system),
      initialScope_(static_cast<int>(initialScope)) {}

// The members go in the reverse order of their declaration: the lists, the system, then the
// configuration key, which leaves every index that holds it.
SystemVersion_proxy::~SystemVersion_proxy() = default;

String SystemVersion_proxy::tableName() {
    return tableText(kTableBase, id());
}

TableOwner* SystemVersion_proxy::tableOwner() {
    Project_proxy* tables = loadedProxy(project());
    return tables == nullptr ? nullptr : tables->tableOwner();
}

const char* SystemVersion_proxy::tableBaseName() {
    return kTableBase;
}

void SystemVersion_proxy::describeColumns(DatabaseObject& row) {
    ControlledObject_proxy::describeColumns(row);
    CustomLevelVersion_proxy::describeColumns(row);
    Version_proxy::describeColumns(row);
    row.addOBIDColumn("c_config");
    for (const char* list : {"c_sysfilinkl", "c_sysfirefl", "c_extlinkl", "c_sysgrlinkl", "c_syscplinkl", "c_proprefl"}) {
        row.addOBIDColumn(list);
    }
    row.addShortColumn("c_iscope");
}

void SystemVersion_proxy::writeRow(DatabaseObject& row) {
    ControlledObject_proxy::writeRow(row);
    writeLevelVersionRow(row);
    Version_proxy::writeRow(row);
    row.add("c_config", configuration_.value().objectId());
    row.add("c_sysfilinkl", fileLinkList_.objectId());
    row.add("c_sysfirefl", fileReferenceList_.objectId());
    row.add("c_extlinkl", externalLinkList_.objectId());
    row.add("c_sysgrlinkl", groupLinkList_.objectId());
    row.add("c_syscplinkl", corporateLinkList_.objectId());
    row.add("c_proprefl", propertyReferenceList_.objectId());
    row.add("c_iscope", static_cast<short>(initialScope_));
}

void SystemVersion_proxy::readRow(const DatabaseObject& row) {
    ControlledObject_proxy::readRow(row);
    readLevelVersionRow(row);
    Version_proxy::readRow(row);
    configuration_ = Config(row.nextReference());
    fileLinkList_ = SystemFileLinkList(row.nextReference());
    fileReferenceList_ = SystemFileReferenceList(row.nextReference());
    externalLinkList_ = ExternalLinkList(row.nextReference());
    groupLinkList_ = SystemGroupLinkList(row.nextReference());
    corporateLinkList_ = SystemCorporateLinkList(row.nextReference());
    propertyReferenceList_ = PropertyReferenceList(row.nextReference());
    initialScope_ = row.nextShort();
    const Versionable object = Version_proxy::object();
    system_ = System::narrow(ORB_object(static_cast<ORB_proxy*>(object.get())));
}

void SystemVersion_proxy::clearCache() {
    Version_proxy::clearCache();
    clearLevelVersionCache();
    ItemKeeper_proxy::clearCache();
    system_ = System();
    fileLinkList_ = SystemFileLinkList();
    fileReferenceList_ = SystemFileReferenceList();
    externalLinkList_ = ExternalLinkList();
    groupLinkList_ = SystemGroupLinkList();
    corporateLinkList_ = SystemCorporateLinkList();
    propertyReferenceList_ = PropertyReferenceList();
    initialScope_ = 0;
    configuration_.invalidateIndexes();
}

void SystemVersion_proxy::fileLinkChanged() {
    if (ensureLoaded() != 0 || fileLinkList_.isNull()) return;
    fileLinkList_.get()->clearCache();
}

SystemVersion SystemVersion_proxy::fromRow(const DatabaseObject& row) {
    return SystemVersion(cachedProxyFromRow<SystemVersion_proxy>(SystemVersion_classInfo, row));
}

KeyedValue<Config>* SystemVersion_proxy::configKey(const SystemVersion& version) {
    SystemVersion_proxy* proxy = loadedProxy(version);
    return proxy == nullptr ? nullptr : &proxy->configuration_;
}

KeyedValue<VersionNumber>* SystemVersion_proxy::versionNumberKey(const SystemVersion& version) {
    return Version_proxy::versionNumberKey(version);
}

std::vector<ControlledObject> SystemVersion_proxy::ownedLists() {
    return {asControlledObject(fileLinkList_),      asControlledObject(fileReferenceList_),
            asControlledObject(externalLinkList_),  asControlledObject(groupLinkList_),
            asControlledObject(corporateLinkList_), asControlledObject(propertyReferenceList_)};
}

int SystemVersion_proxy::refused(int message, int line) {
    raiseServerError(message, kModule, line) << persistentObjectText(this);
    return -1;
}

// All six lists are made before the first is created, so that a refused one leaves the
// version naming every list it would own.
int SystemVersion_proxy::create() {
    const SystemVersion self(this);
    fileLinkList_ = SystemFileLinkList(new SystemFileLinkList_proxy(self));
    fileReferenceList_ = SystemFileReferenceList(new SystemFileReferenceList_proxy(self));
    externalLinkList_ = ExternalLinkList(new ExternalLinkList_proxy(self));
    groupLinkList_ = SystemGroupLinkList(new SystemGroupLinkList_proxy(self));
    corporateLinkList_ = SystemCorporateLinkList(new SystemCorporateLinkList_proxy(self));
    propertyReferenceList_ = PropertyReferenceList(new PropertyReferenceList_proxy(self));
    for (const ControlledObject& list : ownedLists()) {
        ControlledObject_proxy* proxy = fetchedOwnedList(list);
        if (proxy == nullptr || proxy->create() != 0) return refused(kMessageNotCreated, kLineListNotCreated);
    }
    if (Version_proxy::create() != 0 || createLevelVersion() != 0 || ControlledObject_proxy::create() != 0) return -1;
    System_proxy* held = loadedProxy(system_);
    const Item item = held == nullptr ? Item() : held->item();
    return declareItem(item, static_cast<Item::Scope>(initialScope_)).isNull() ? -1 : 0;
}

// What would refuse the removal half-way is asked first: the leaf question and the reading of
// the declarations, which a version read from the database has not loaded yet.
int SystemVersion_proxy::destroy() {
    if (ensureLoaded() != 0) return -1;
    if (isLeaf() != 1) return refused(kMessageNotLeaf, kLineNotLeaf);
    if (ensureIndexLoaded() != 0) return refused(kMessageNotDestroyed, kLineDeclarationsNotRead);
    for (const ControlledObject& list : ownedLists()) {
        ControlledObject_proxy* proxy = fetchedOwnedList(list);
        if (proxy == nullptr || proxy->destroy() != 0) return refused(kMessageNotDestroyed, kLineListNotDestroyed);
    }
    if (discardItems() != 0) return refused(kMessageNotDestroyed, kLineDeclarationsNotDestroyed);
    if (Version_proxy::destroy() != 0 || destroyLevelVersion() != 0 || ControlledObject_proxy::destroy() != 0) {
        return -1;
    }
    return ItemKeeper_proxy::destroy();
}

int SystemVersion_proxy::copyRights(const RightsIndex& rights) {
    if (ensureLoaded() != 0) return -1;
    for (const ControlledObject& list : ownedLists()) {
        ControlledObject_proxy* proxy = fetchedOwnedList(list);
        if (proxy == nullptr || proxy->copyRights(rights) != 0) {
            return refused(kMessageRightsNotCopied, kLineListRightsNotCopied);
        }
    }
    if (copyLevelVersionRights(rights) != 0) return -1;
    return ControlledObject_proxy::copyRights(rights);
}
