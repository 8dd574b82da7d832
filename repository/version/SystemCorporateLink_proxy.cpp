// System-corporate links (module syscplink). See repository/version/SystemCorporateLink_proxy.h.
#include "repository/version/SystemCorporateLink_proxy.h"

#include "database/DatabaseObject.h"
#include "orb/ClassRegistry.h"
#include "repository/project/Project_proxy.h"
#include "repository/version/SystemVersion_proxy.h"
#include "repository/core/HandleAccess.h"
#include "repository/core/TableOwner.h"
#include "repository/core/TableText.h"
#include "repository/corporate/CorporateGroupVersion_proxy.h"
#include "repository/corporate/CorporateGroup_proxy.h"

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

// The table owner of the system version's project (both fetched first); null without one.
TableOwner* projectTables(const SystemVersion& systemVersion) {
    SystemVersion_proxy* version = loaded(systemVersion);
    Project_proxy* project = version == nullptr ? nullptr : loaded(version->project());
    return project == nullptr ? nullptr : project->tableOwner();
}

uint32_t tableIdOf(const SystemVersion& systemVersion) {
    TableOwner* tables = projectTables(systemVersion);
    return tables == nullptr ? 0 : static_cast<uint32_t>(tables->tableId());
}

}  // namespace

SystemCorporateLink_proxy::SystemCorporateLink_proxy(const OBID& id)
    : RepositoryObject_proxy(id, kNotFetched), version_(this) {}

SystemCorporateLink_proxy::SystemCorporateLink_proxy(const DatabaseObject& row, int read)
    : RepositoryObject_proxy(row), ControlledObject_proxy(row, 0), version_(this) {
    if (read != 0) readRow(row);
}

SystemCorporateLink_proxy::SystemCorporateLink_proxy(const SystemVersion& systemVersion,
                                                     const CorporateGroupVersion& version)
    : RepositoryObject_proxy(SystemCorporateLink_classInfo, tableIdOf(systemVersion)),
      systemVersion_(systemVersion),
      version_(this, version) {}

SystemCorporateLink_proxy::~SystemCorporateLink_proxy() = default;

FullName SystemCorporateLink_proxy::fullName(const SystemVersion& systemVersion, const CorporateGroupVersion& version) {
    FullName text(kMessageLinkText);
    text << objectHandle(systemVersion.get()) << objectHandle(version.get());
    return text;
}

String SystemCorporateLink_proxy::fullName() {
    return fullName(systemVersion(), corporateGroupVersion()).text();
}

Corporate SystemCorporateLink_proxy::corporate() {
    SystemVersion_proxy* version = loaded(systemVersion());
    return version == nullptr ? Corporate() : static_cast<RepositoryObject_proxy*>(version)->corporate();
}

SecurityLevel SystemCorporateLink_proxy::securityLevel() {
    SystemVersion_proxy* version = loaded(systemVersion());
    return version == nullptr ? SecurityLevel() : version->securityLevel();
}

CorporateGroupVersion SystemCorporateLink_proxy::corporateGroupVersion() {
    return ensureLoaded() == 0 ? version_.value() : CorporateGroupVersion();
}

SystemVersion SystemCorporateLink_proxy::systemVersion() {
    return ensureLoaded() == 0 ? systemVersion_ : SystemVersion();
}

CorporateGroup SystemCorporateLink_proxy::corporateGroup() {
    CorporateGroupVersion_proxy* version = loaded(corporateGroupVersion());
    return version == nullptr ? CorporateGroup() : version->corporateGroup();
}

System SystemCorporateLink_proxy::system() {
    SystemVersion_proxy* version = loaded(systemVersion());
    return version == nullptr ? System() : version->system();
}

Project SystemCorporateLink_proxy::project() {
    SystemVersion_proxy* version = loaded(systemVersion());
    return version == nullptr ? Project() : version->project();
}

TableOwner* SystemCorporateLink_proxy::tableOwner() {
    return projectTables(systemVersion());
}

void SystemCorporateLink_proxy::clearCache() {
    ControlledObject_proxy::clearCache();
    systemVersion_ = SystemVersion();
    version_.invalidateIndexes();
}

KeyedValue<CorporateGroupVersion>* SystemCorporateLink_proxy::corporateGroupVersionKey(const SystemCorporateLink& link) {
    SystemCorporateLink_proxy* proxy = loaded(link);
    return proxy == nullptr ? nullptr : &proxy->version_;
}

KeyedValue<String>* SystemCorporateLink_proxy::corporateGroupNameKey(const SystemCorporateLink& link) {
    SystemCorporateLink_proxy* proxy = loaded(link);
    return proxy == nullptr ? nullptr : CorporateGroup_proxy::nameKey(proxy->corporateGroup());
}

// The row code generated from the description (repository/generated/SystemCorporateLink.orb).
#include "repository/rows/SystemCorporateLink_row.inc"
