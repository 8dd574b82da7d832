// System group links (module sysgrlink). See repository/version/SystemGroupLink_proxy.h.
#include "repository/version/SystemGroupLink_proxy.h"

#include "orb/ClassRegistry.h"
#include "repository/files/Group_proxy.h"
#include "repository/core/GroupKeyCalls.h"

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

SystemGroupLink SystemGroupLink_proxy::fromRow(const DatabaseObject& row) {
    return handleFromRow(ORB_typedProxy<SystemGroupLink_proxy>(SystemGroupLink_classInfo, rowIdentifier(row)), row);
}

SystemGroupLink SystemGroupLink_proxy::handleFromRow(SystemGroupLink_proxy* proxy, const DatabaseObject& row) {
    return takeRow<SystemGroupLink>(proxy, row);
}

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
    GroupKeyCalls* group = proxy == nullptr ? nullptr : callsOf<GroupKeyCalls>(proxy->objectKey().value());
    return group == nullptr ? nullptr : &group->nameKey();
}
