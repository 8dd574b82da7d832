// Phase-system links (module phsyslink). See repository/project/PhaseSystemLink_proxy.h.
#include "repository/project/PhaseSystemLink_proxy.h"

#include "database/DatabaseObject.h"
#include "orb/ClassRegistry.h"
#include "repository/project/System_proxy.h"
#include "repository/core/HandleAccess.h"
#include "repository/core/SystemKeyCalls.h"
#include "repository/core/TableOwner.h"
#include "repository/core/TableText.h"
#include "repository/files/RowKinds.h"
#include "repository/project/PhaseVersion_proxy.h"
#include "repository/project/Project_proxy.h"
#include "repository/version/SystemVersion_proxy.h"

namespace {

constexpr int kMessageLinkText = 112009;

TableOwner* tablesOf(const Project& project) {
    Project_proxy* owner = loadedProxy(project);
    return owner == nullptr ? nullptr : owner->tableOwner();
}

// The tables of the phase version's project (the version fetched first).
TableOwner tableOwnerOf(const PhaseVersion& phaseVersion) {
    PhaseVersion_proxy* version = loadedProxy(phaseVersion);
    TableOwner* tables = version == nullptr ? nullptr : tablesOf(version->project());
    return TableOwner(tables == nullptr ? 0 : tables->tableId());
}

System systemOf(const SystemVersion& systemVersion) {
    SystemVersion_proxy* version = loadedProxy(systemVersion);
    return version == nullptr ? System() : version->system();
}

// The system's keys, the system fetched first; null without a system or when its class
// gives none.
SystemKeyCalls* keysOf(const System& system) {
    loadedProxy(system);
    return callsOf<SystemKeyCalls>(system);
}

// Queries that read phase-system link rows read them through this entry.
const bool kRowKind = (RowKinds::set(PhaseSystemLink_classInfo.className,
                                     {&PhaseSystemLink_proxy::describeColumns, &objectFromRow<PhaseSystemLink_proxy>}),
                       true);

}  // namespace

PhaseSystemLink_proxy::PhaseSystemLink_proxy(const OBID& id)
    : RepositoryObject_proxy(id, kNotFetched), LinkObject_proxy(id), system_(this), systemVersion_(this) {}

PhaseSystemLink_proxy::PhaseSystemLink_proxy(const DatabaseObject& row, int read)
    : RepositoryObject_proxy(row), LinkObject_proxy(row, 0), system_(this), systemVersion_(this) {
    if (read != 0) readRow(row);
}

PhaseSystemLink_proxy::PhaseSystemLink_proxy(const PhaseVersion& phaseVersion, const SystemVersion& systemVersion,
                                             LinkObject::LinkStatus status)
    : LinkObject_proxy(status, PhaseSystemLink_classInfo, tableOwnerOf(phaseVersion)),
      phaseVersion_(phaseVersion),
      system_(this, systemOf(systemVersion)),
      systemVersion_(this, systemVersion) {}

PhaseSystemLink_proxy::~PhaseSystemLink_proxy() = default;

FullName PhaseSystemLink_proxy::linkFullName(const PhaseVersion& phaseVersion, const SystemVersion& systemVersion) {
    FullName text(kMessageLinkText);
    text << objectHandle(phaseVersion.get()) << objectHandle(systemVersion.get());
    return text;
}

String PhaseSystemLink_proxy::fullName() {
    return linkFullName(phaseVersion(), systemVersion()).text();
}

Corporate PhaseSystemLink_proxy::corporate() {
    PhaseVersion_proxy* version = loadedProxy(phaseVersion());
    return version == nullptr ? Corporate() : version->corporate();
}

SecurityLevel PhaseSystemLink_proxy::securityLevel() {
    PhaseVersion_proxy* version = loadedProxy(phaseVersion());
    return version == nullptr ? SecurityLevel() : version->securityLevel();
}

Project PhaseSystemLink_proxy::project() {
    PhaseVersion_proxy* version = loadedProxy(phaseVersion());
    return version == nullptr ? Project() : version->project();
}

Version PhaseSystemLink_proxy::ownerVersion() {
    return widened<Version>(phaseVersion());
}

Version PhaseSystemLink_proxy::linkedVersion() {
    return widened<Version>(systemVersion());
}

PhaseVersion PhaseSystemLink_proxy::phaseVersion() {
    return ensureLoaded() == 0 ? phaseVersion_ : PhaseVersion();
}

System PhaseSystemLink_proxy::system() {
    return ensureLoaded() == 0 ? system_.value() : System();
}

SystemVersion PhaseSystemLink_proxy::systemVersion() {
    return ensureLoaded() == 0 ? systemVersion_.value() : SystemVersion();
}

TableOwner* PhaseSystemLink_proxy::tableOwner() {
    return tablesOf(project());
}

void PhaseSystemLink_proxy::clearCache() {
    LinkObject_proxy::clearCache();
    phaseVersion_ = PhaseVersion();
    system_.invalidateIndexes();
    systemVersion_.invalidateIndexes();
}

PhaseSystemLink PhaseSystemLink_proxy::handleFromRow(PhaseSystemLink_proxy* proxy, const DatabaseObject& row) {
    if (proxy == nullptr) return PhaseSystemLink();
    if (proxy->stateWord() == kNotFetched || proxy->stateWord() == kStale) {
        proxy->readRow(row);
        proxy->touchCache();
    }
    return PhaseSystemLink(proxy);
}

KeyedValue<SystemVersion>* PhaseSystemLink_proxy::systemVersionKey(const PhaseSystemLink& link) {
    PhaseSystemLink_proxy* proxy = loadedProxy(link);
    return proxy == nullptr ? nullptr : &proxy->systemVersion_;
}

KeyedValue<System>* PhaseSystemLink_proxy::systemKey(const PhaseSystemLink& link) {
    PhaseSystemLink_proxy* proxy = loadedProxy(link);
    return proxy == nullptr ? nullptr : &proxy->system_;
}

KeyedValue<String>* PhaseSystemLink_proxy::systemNameKey(const PhaseSystemLink& link) {
    PhaseSystemLink_proxy* proxy = loadedProxy(link);
    SystemKeyCalls* keys = proxy == nullptr ? nullptr : keysOf(proxy->system_.value());
    return keys == nullptr ? nullptr : &keys->nameKey();
}

KeyedValue<String>* PhaseSystemLink_proxy::systemTypeKey(const PhaseSystemLink& link) {
    PhaseSystemLink_proxy* proxy = loadedProxy(link);
    SystemKeyCalls* keys = proxy == nullptr ? nullptr : keysOf(proxy->system_.value());
    return keys == nullptr ? nullptr : &keys->typeKey();
}

KeyedValue<Item>* PhaseSystemLink_proxy::systemItemKey(const PhaseSystemLink& link) {
    PhaseSystemLink_proxy* proxy = loadedProxy(link);
    SystemKeyCalls* keys = proxy == nullptr ? nullptr : keysOf(proxy->system_.value());
    return keys == nullptr ? nullptr : &keys->itemKey();
}

// The row code generated from the description (repository/generated/PhaseSystemLink.orb).
#include "repository/rows/PhaseSystemLink_row.inc"
