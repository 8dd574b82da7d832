// System versions (module systemv). See repository/version/SystemVersion_proxy.h.
#include "repository/version/SystemVersion_proxy.h"

#include "database/DatabaseObject.h"
#include "orb/ClassRegistry.h"
#include "orb/ORB_object.h"
#include "repository/Config_proxy.h"
#include "repository/project/Project_proxy.h"
#include "repository/version/SystemFileLinkList_proxy.h"
#include "repository/System_proxy.h"
#include "repository/core/HandleAccess.h"
#include "repository/core/TableOwner.h"
#include "repository/core/TableText.h"
#include "repository/files/RowKinds.h"

#include <cstdint>

namespace {

constexpr char kTableBase[] = "systemv";

// The proxy of a handle, fetched first when it is not yet; null for a null handle.
template <class Handle>
auto loadedProxy(const Handle& handle) -> decltype(handle.get()) {
    auto* proxy = handle.get();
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
    SystemVersion_proxy* proxy = ORB_typedProxy<SystemVersion_proxy>(SystemVersion_classInfo, rowIdentifier(row));
    if (proxy == nullptr) return SystemVersion();
    if (proxy->stateWord() == kNotFetched || proxy->stateWord() == kStale) {
        proxy->readRow(row);
        proxy->touchCache();
    }
    return SystemVersion(proxy);
}

KeyedValue<Config>* SystemVersion_proxy::configKey(const SystemVersion& version) {
    SystemVersion_proxy* proxy = loadedProxy(version);
    return proxy == nullptr ? nullptr : &proxy->configuration_;
}

KeyedValue<VersionNumber>* SystemVersion_proxy::versionNumberKey(const SystemVersion& version) {
    return Version_proxy::versionNumberKey(version);
}
