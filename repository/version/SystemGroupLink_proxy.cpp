// System group links (module sysgrlink). See repository/version/SystemGroupLink_proxy.h.
#include "repository/version/SystemGroupLink_proxy.h"

#include "orb/ClassRegistry.h"
#include "repository/files/Group_proxy.h"
#include "repository/core/GroupKeyCalls.h"

// Builds group links from an identifier, a result row or a new pair of versions, and hands out the
// keys by which the group link list indexes them. The key functions are static and load the link
// first, so an index can ask an unfetched link. They return addresses inside the live proxies, not
// copies, so callers must not delete them.
SystemGroupLink_proxy::SystemGroupLink_proxy(const OBID& id)
    : SystemLink(id) {}

SystemGroupLink_proxy::SystemGroupLink_proxy(const DatabaseObject& row, int read)
    : SystemLink(row) {
    if (read != 0) readRow(row);
}

SystemGroupLink_proxy::SystemGroupLink_proxy(const SystemVersion& systemVersion, const GroupVersion& groupVersion,
                                             LinkObject::LinkStatus status)
    : SystemLink(SystemGroupLink_classInfo, systemVersion, groupVersion, status) {}

SystemGroupLink_proxy::~SystemGroupLink_proxy() = default;

KeyedValue<GroupVersion>* SystemGroupLink_proxy::groupVersionKey(const SystemGroupLink& link) {
    SystemGroupLink_proxy* proxy = loaded(link);
    return proxy == nullptr ? nullptr : &proxy->versionKey();
}

KeyedValue<Group>* SystemGroupLink_proxy::groupKey(const SystemGroupLink& link) {
    SystemGroupLink_proxy* proxy = loaded(link);
    return proxy == nullptr ? nullptr : &proxy->objectKey();
}

KeyedValue<String>* SystemGroupLink_proxy::groupNameKey(const SystemGroupLink& link) {
    SystemGroupLink_proxy* proxy = loaded(link);
    // This key lives in the group, not in the link, so links to the same group share one name key.
    // A null at either step ends in a null key.
    GroupKeyCalls* group = proxy == nullptr ? nullptr : callsOf<GroupKeyCalls>(proxy->objectKey().value());
    return group == nullptr ? nullptr : &group->nameKey();
}

// The row code generated from the description (repository/generated/SystemGroupLink.orb).
#include "repository/rows/SystemGroupLink_row.inc"
