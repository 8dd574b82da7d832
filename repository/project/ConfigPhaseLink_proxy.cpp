// Configuration-phase links (module cnfphlink). See repository/project/ConfigPhaseLink_proxy.h.
#include "repository/project/ConfigPhaseLink_proxy.h"

#include "database/DatabaseObject.h"
#include "orb/ClassRegistry.h"
#include "repository/project/PhaseVersion_proxy.h"
#include "repository/core/TableOwner.h"
#include "repository/project/Phase_proxy.h"

Phase ConfigPhaseLinkKind::objectOf(const PhaseVersion& phaseVersion) {
    PhaseVersion_proxy* version = loadedProxy(phaseVersion);
    return version == nullptr ? Phase() : version->phase();
}

// RepositoryObject_proxy is a virtual base, so this most derived constructor has to initialise it
// itself; an initialiser for it in VersionLink would be ignored and kNotFetched would be lost.
ConfigPhaseLink_proxy::ConfigPhaseLink_proxy(const OBID& id)
    : RepositoryObject_proxy(id, kNotFetched), VersionLink(id) {}

ConfigPhaseLink_proxy::ConfigPhaseLink_proxy(const DatabaseObject& row, int read)
    : RepositoryObject_proxy(row), VersionLink(row) {
    // With read 0 only the base constructors have seen the row, and the link's own columns are
    // left for a later read.
    if (read != 0) readRow(row);
}

ConfigPhaseLink_proxy::ConfigPhaseLink_proxy(const ConfigVersion& configVersion, const PhaseVersion& phaseVersion,
                                             LinkObject::LinkStatus status)
    : VersionLink(ConfigPhaseLink_classInfo, configVersion, phaseVersion, status) {}

ConfigPhaseLink_proxy::~ConfigPhaseLink_proxy() = default;

ConfigPhaseLink ConfigPhaseLink_proxy::handleFromRow(ConfigPhaseLink_proxy* proxy, const DatabaseObject& row) {
    return takeRow<ConfigPhaseLink>(proxy, row);
}

// Hands out the address of the link's own keyed value, not a copy, so it is valid only as long as
// the proxy lives.
KeyedValue<PhaseVersion>* ConfigPhaseLink_proxy::phaseVersionKey(const ConfigPhaseLink& link) {
    ConfigPhaseLink_proxy* proxy = loaded(link);
    return proxy == nullptr ? nullptr : &proxy->versionKey();
}

KeyedValue<Phase>* ConfigPhaseLink_proxy::phaseKey(const ConfigPhaseLink& link) {
    ConfigPhaseLink_proxy* proxy = loaded(link);
    return proxy == nullptr ? nullptr : &proxy->objectKey();
}

// Goes from the link through its phase to the key the phase itself holds. The name is not stored
// in the link, so links of one phase share one name key, and phaseTypeKey does the same for the
// type.
KeyedValue<String>* ConfigPhaseLink_proxy::phaseNameKey(const ConfigPhaseLink& link) {
    ConfigPhaseLink_proxy* proxy = loaded(link);
    return proxy == nullptr ? nullptr : Phase_proxy::nameKey(proxy->objectKey().value());
}

KeyedValue<String>* ConfigPhaseLink_proxy::phaseTypeKey(const ConfigPhaseLink& link) {
    ConfigPhaseLink_proxy* proxy = loaded(link);
    return proxy == nullptr ? nullptr : Phase_proxy::typeKey(proxy->objectKey().value());
}

// The row code generated from the description (repository/generated/ConfigPhaseLink.orb).
#include "repository/rows/ConfigPhaseLink_row.inc"
