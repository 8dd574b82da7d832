// Configuration-phase links (module cnfphlink). See repository/project/ConfigPhaseLink_proxy.h.
#include "repository/project/ConfigPhaseLink_proxy.h"

#include "database/DatabaseObject.h"
#include "orb/ClassRegistry.h"
#include "repository/project/ConfigVersion_proxy.h"
#include "repository/project/PhaseVersion_proxy.h"
#include "repository/core/HandleAccess.h"
#include "repository/core/TableOwner.h"
#include "repository/core/TableText.h"
#include "repository/project/Phase_proxy.h"
#include "repository/project/Project_proxy.h"

#include <cstdint>

namespace {

constexpr int kMessageLinkText = 112009;

// The proxy of a handle, fetched first when it is not yet; null for a null handle.
template <class Handle>
auto loaded(const Handle& handle) -> decltype(handle.get()) {
    auto* proxy = handle.get();
    if (proxy != nullptr && proxy->stateWord() == ORB_proxy::kNotFetched) proxy->ensureLoaded();
    return proxy;
}

TableOwner* tablesOf(const Project& project) {
    Project_proxy* owner = loaded(project);
    return owner == nullptr ? nullptr : owner->tableOwner();
}

// The tables of the configuration version's project (the version fetched first).
TableOwner tableOwnerOf(const ConfigVersion& configVersion) {
    ConfigVersion_proxy* version = loaded(configVersion);
    TableOwner* tables = version == nullptr ? nullptr : tablesOf(version->project());
    return TableOwner(tables == nullptr ? 0 : tables->tableId());
}

Phase phaseOf(const PhaseVersion& phaseVersion) {
    PhaseVersion_proxy* version = loaded(phaseVersion);
    return version == nullptr ? Phase() : version->phase();
}

}  // namespace

ConfigPhaseLink_proxy::ConfigPhaseLink_proxy(const OBID& id)
    : RepositoryObject_proxy(id, kNotFetched), LinkObject_proxy(id), phase_(this), phaseVersion_(this) {}

ConfigPhaseLink_proxy::ConfigPhaseLink_proxy(const DatabaseObject& row, int read)
    : RepositoryObject_proxy(row), LinkObject_proxy(row, 0), phase_(this), phaseVersion_(this) {
    if (read != 0) readRow(row);
}

ConfigPhaseLink_proxy::ConfigPhaseLink_proxy(const ConfigVersion& configVersion, const PhaseVersion& phaseVersion,
                                             LinkObject::LinkStatus status)
    : LinkObject_proxy(status, ConfigPhaseLink_classInfo, tableOwnerOf(configVersion)),
      configVersion_(configVersion),
      phase_(this, phaseOf(phaseVersion)),
      phaseVersion_(this, phaseVersion) {}

ConfigPhaseLink_proxy::~ConfigPhaseLink_proxy() = default;

FullName ConfigPhaseLink_proxy::linkFullName(const ConfigVersion& configVersion, const PhaseVersion& phaseVersion) {
    FullName text(kMessageLinkText);
    text << objectHandle(configVersion.get()) << objectHandle(phaseVersion.get());
    return text;
}

String ConfigPhaseLink_proxy::fullName() {
    return linkFullName(configVersion(), phaseVersion()).text();
}

Corporate ConfigPhaseLink_proxy::corporate() {
    ConfigVersion_proxy* version = loaded(configVersion());
    return version == nullptr ? Corporate() : static_cast<RepositoryObject_proxy*>(version)->corporate();
}

SecurityLevel ConfigPhaseLink_proxy::securityLevel() {
    ConfigVersion_proxy* version = loaded(configVersion());
    return version == nullptr ? SecurityLevel() : version->securityLevel();
}

Project ConfigPhaseLink_proxy::project() {
    ConfigVersion_proxy* version = loaded(configVersion());
    return version == nullptr ? Project() : version->project();
}

Version ConfigPhaseLink_proxy::ownerVersion() {
    return widened<Version>(configVersion());
}

Version ConfigPhaseLink_proxy::linkedVersion() {
    return widened<Version>(phaseVersion());
}

ConfigVersion ConfigPhaseLink_proxy::configVersion() {
    return ensureLoaded() == 0 ? configVersion_ : ConfigVersion();
}

Phase ConfigPhaseLink_proxy::phase() {
    return ensureLoaded() == 0 ? phase_.value() : Phase();
}

PhaseVersion ConfigPhaseLink_proxy::phaseVersion() {
    return ensureLoaded() == 0 ? phaseVersion_.value() : PhaseVersion();
}

TableOwner* ConfigPhaseLink_proxy::tableOwner() {
    return tablesOf(project());
}

void ConfigPhaseLink_proxy::clearCache() {
    LinkObject_proxy::clearCache();
    phase_.invalidateIndexes();
    phaseVersion_.invalidateIndexes();
}

ConfigPhaseLink ConfigPhaseLink_proxy::handleFromRow(ConfigPhaseLink_proxy* proxy, const DatabaseObject& row) {
    if (proxy == nullptr) return ConfigPhaseLink();
    if (proxy->stateWord() == kNotFetched || proxy->stateWord() == kStale) {
        proxy->readRow(row);
        proxy->touchCache();
    }
    return ConfigPhaseLink(proxy);
}

KeyedValue<PhaseVersion>* ConfigPhaseLink_proxy::phaseVersionKey(const ConfigPhaseLink& link) {
    ConfigPhaseLink_proxy* proxy = loaded(link);
    return proxy == nullptr ? nullptr : &proxy->phaseVersion_;
}

KeyedValue<Phase>* ConfigPhaseLink_proxy::phaseKey(const ConfigPhaseLink& link) {
    ConfigPhaseLink_proxy* proxy = loaded(link);
    return proxy == nullptr ? nullptr : &proxy->phase_;
}

KeyedValue<String>* ConfigPhaseLink_proxy::phaseNameKey(const ConfigPhaseLink& link) {
    ConfigPhaseLink_proxy* proxy = loaded(link);
    return proxy == nullptr ? nullptr : Phase_proxy::nameKey(proxy->phase_.value());
}

KeyedValue<String>* ConfigPhaseLink_proxy::phaseTypeKey(const ConfigPhaseLink& link) {
    ConfigPhaseLink_proxy* proxy = loaded(link);
    return proxy == nullptr ? nullptr : Phase_proxy::typeKey(proxy->phase_.value());
}

// The row code generated from the description (repository/generated/ConfigPhaseLink.orb).
#include "repository/rows/ConfigPhaseLink_row.inc"
