// System-corporate links (module syscplink). See repository/version/SystemCorporateLink_proxy.h.
#include "repository/version/SystemCorporateLink_proxy.h"

#include "database/DatabaseObject.h"
#include "orb/ClassRegistry.h"
#include "repository/corporate/CorporateGroupVersion_proxy.h"
#include "repository/corporate/CorporateGroup_proxy.h"

// Records that a system version reuses a corporate group version and supplies the two keys by
// which the link list indexes it. The group, system and project are not held here but reached
// through the two references, whose proxies are loaded first; a null handle is the answer when
// loading fails.
SystemCorporateLink_proxy::SystemCorporateLink_proxy(const OBID& id) : RepositoryObject_proxy(id, kNotFetched) {}

SystemCorporateLink_proxy::SystemCorporateLink_proxy(const DatabaseObject& row, int read)
    : RepositoryObject_proxy(row), ControlledObject_proxy(row, 0) {
    if (read != 0) readRow(row);
}

SystemCorporateLink_proxy::SystemCorporateLink_proxy(const SystemVersion& systemVersion,
                                                     const CorporateGroupVersion& version)
    : RepositoryObject_proxy(SystemCorporateLink_classInfo, tableIdOf(systemVersion)),
      ControlledLink(systemVersion, version) {}

SystemCorporateLink_proxy::~SystemCorporateLink_proxy() = default;

CorporateGroup SystemCorporateLink_proxy::corporateGroup() {
    CorporateGroupVersion_proxy* version = loadedProxy(corporateGroupVersion());
    return version == nullptr ? CorporateGroup() : version->corporateGroup();
}

System SystemCorporateLink_proxy::system() {
    SystemVersion_proxy* version = loadedProxy(systemVersion());
    return version == nullptr ? System() : version->system();
}

Project SystemCorporateLink_proxy::project() {
    SystemVersion_proxy* version = loadedProxy(systemVersion());
    return version == nullptr ? Project() : version->project();
}

KeyedValue<CorporateGroupVersion>* SystemCorporateLink_proxy::corporateGroupVersionKey(const SystemCorporateLink& link) {
    SystemCorporateLink_proxy* proxy = loadedProxy(link);
    // Points at the member inside the link itself, so the pointer is good only as long as the
    // link's proxy lives.
    return proxy == nullptr ? nullptr : &proxy->version_;
}

KeyedValue<String>* SystemCorporateLink_proxy::corporateGroupNameKey(const SystemCorporateLink& link) {
    SystemCorporateLink_proxy* proxy = loadedProxy(link);
    // The name belongs to the corporate group, not to the link: the way leads from the link to its
    // version, then to the group and its keyed value. Links to two versions of the same group
    // therefore give the same name key.
    return proxy == nullptr ? nullptr : CorporateGroup_proxy::nameKey(proxy->corporateGroup());
}

// The row code generated from the description (repository/generated/SystemCorporateLink.orb).
#include "repository/rows/SystemCorporateLink_row.inc"
