// Phase-system links (module phsyslink). See repository/project/PhaseSystemLink_proxy.h.
#include "repository/project/PhaseSystemLink_proxy.h"

#include "database/DatabaseObject.h"
#include "orb/ClassRegistry.h"
#include "repository/project/System_proxy.h"
#include "repository/core/SystemKeyCalls.h"
#include "repository/core/TableOwner.h"
#include "repository/files/RowKinds.h"
#include "repository/version/SystemVersion_proxy.h"

namespace {

// The system's keys, the system fetched first; null without a system or when its class
// gives none.
SystemKeyCalls* keysOf(const System& system) {
    // Called only for its effect of fetching the system; the proxy it answers is not needed. The
    // keys are asked for afterwards, so that they hold the values of the row.
    loadedProxy(system);
    return callsOf<SystemKeyCalls>(system);
}

// Queries that read phase-system link rows read them through this entry.
const bool kPhaseSystemLinkRowKind = (RowKinds::set(PhaseSystemLink_classInfo.className,
                                     {&PhaseSystemLink_proxy::describeColumns, &objectFromRow<PhaseSystemLink_proxy>}),
                       true);

}  // namespace

// A new link takes its system from here, so system and system version agree from the start.
System PhaseSystemLinkKind::objectOf(const SystemVersion& systemVersion) {
    SystemVersion_proxy* version = loadedProxy(systemVersion);
    return version == nullptr ? System() : version->system();
}

PhaseSystemLink_proxy::PhaseSystemLink_proxy(const OBID& id)
    : RepositoryObject_proxy(id, kNotFetched), VersionLink(id) {}

PhaseSystemLink_proxy::PhaseSystemLink_proxy(const DatabaseObject& row, int read)
    : RepositoryObject_proxy(row), VersionLink(row) {
    // Read in the body, when the bases and their keyed values exist; readRow called from a
    // constructor runs this class's version.
    if (read != 0) readRow(row);
}

PhaseSystemLink_proxy::PhaseSystemLink_proxy(const PhaseVersion& phaseVersion, const SystemVersion& systemVersion,
                                             LinkObject::LinkStatus status)
    : VersionLink(PhaseSystemLink_classInfo, phaseVersion, systemVersion, status) {}

PhaseSystemLink_proxy::~PhaseSystemLink_proxy() = default;

// The reading and the choice to keep a present image lie in takeRow; this only fixes the handle
// type.
PhaseSystemLink PhaseSystemLink_proxy::handleFromRow(PhaseSystemLink_proxy* proxy, const DatabaseObject& row) {
    return takeRow<PhaseSystemLink>(proxy, row);
}

// Answers the address of the key inside the proxy, not a copy, so an index follows later changes
// of the value. The address is good only while the proxy lives.
KeyedValue<SystemVersion>* PhaseSystemLink_proxy::systemVersionKey(const PhaseSystemLink& link) {
    PhaseSystemLink_proxy* proxy = loadedProxy(link);
    return proxy == nullptr ? nullptr : &proxy->versionKey();
}

KeyedValue<System>* PhaseSystemLink_proxy::systemKey(const PhaseSystemLink& link) {
    PhaseSystemLink_proxy* proxy = loadedProxy(link);
    return proxy == nullptr ? nullptr : &proxy->objectKey();
}

// Two objects may be fetched here, first the link, then the system it names. The key belongs to
// the system, so the links to one system share it and a rename reaches them without the links
// being written.
KeyedValue<String>* PhaseSystemLink_proxy::systemNameKey(const PhaseSystemLink& link) {
    PhaseSystemLink_proxy* proxy = loadedProxy(link);
    SystemKeyCalls* keys = proxy == nullptr ? nullptr : keysOf(proxy->objectKey().value());
    return keys == nullptr ? nullptr : &keys->nameKey();
}

// Second key of both the name index and the item index, so a changed type affects a link's place
// in both.
KeyedValue<String>* PhaseSystemLink_proxy::systemTypeKey(const PhaseSystemLink& link) {
    PhaseSystemLink_proxy* proxy = loadedProxy(link);
    SystemKeyCalls* keys = proxy == nullptr ? nullptr : keysOf(proxy->objectKey().value());
    return keys == nullptr ? nullptr : &keys->typeKey();
}

// Keyed by the item handle, not its name: a system given another item is filed anew in the item
// index.
KeyedValue<Item>* PhaseSystemLink_proxy::systemItemKey(const PhaseSystemLink& link) {
    PhaseSystemLink_proxy* proxy = loadedProxy(link);
    SystemKeyCalls* keys = proxy == nullptr ? nullptr : keysOf(proxy->objectKey().value());
    return keys == nullptr ? nullptr : &keys->itemKey();
}

// The row code generated from the description (repository/generated/PhaseSystemLink.orb).
#include "repository/rows/PhaseSystemLink_row.inc"
