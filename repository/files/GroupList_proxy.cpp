// The group lists of the systems (module groupl). See repository/files/GroupList_proxy.h.
#include "repository/files/GroupList_proxy.h"

#include "orb/ClassRegistry.h"
#include "repository/core/MemberLoading.h"
#include "repository/files/CachedRow.h"
#include "repository/files/Group_proxy.h"
#include "repository/project/Project_proxy.h"
#include "repository/project/System_proxy.h"

template class SystemMemberList<GroupList_proxy, GroupList_operations, Group, Group_proxy,
                              AutoIndex<Group, String>>;

// Module and table "groupl"; message 112025 names the list with its system. Raised: 112159 at
// line 136 (the members not read), 112147 at 154 (add refused), 112156 at 171 (remove refused)
// and at 188 (removeMember of a member that is not a group).
const SystemMemberTexts GroupList_proxy::kTexts =
    {"groupl", "groupl", 112025, 112159, 136, 112147, 154, 112156, 171, 188};

GroupList_proxy::GroupList_proxy(const OBID& id)
    : RepositoryObject_proxy(id, kNotFetched), SystemMemberList(&Group_proxy::nameKey) {}

GroupList_proxy::GroupList_proxy(const DatabaseObject& row, int read)
    : RepositoryObject_proxy(row), ControlledList_proxy(row, 0), SystemMemberList(&Group_proxy::nameKey) {
    if (read != 0) readRow(row);
}

GroupList_proxy::GroupList_proxy(const ControlledObject& owner)
    : RepositoryObject_proxy(GroupList_classInfo, tableOwnerIdOf(owner)),
      ControlledList_proxy(GroupList_classInfo, owner, tableOwnerIdOf(owner)),
      SystemMemberList(&Group_proxy::nameKey) {}

GroupList_proxy::~GroupList_proxy() = default;

int GroupList_proxy::loadMembers() {
    // Emptied before the level begins: a level that cannot begin leaves no stale members.
    names_.clearAll();
    return loadAfreshInLevel([this] { names_.clearAll(); }, [this] { return selectMembers(); });
}

GroupList GroupList_proxy::fromRow(const DatabaseObject& row) {
    return GroupList(cachedProxyFromRow<GroupList_proxy>(GroupList_classInfo, row));
}
