// The group lists of the systems (module groupl). See repository/files/GroupList_proxy.h.
#include "repository/files/GroupList_proxy.h"

#include "database/TableName.h"
#include "message/Messages112.h"
#include "orb/ClassRegistry.h"
#include "repository/core/CachedRow.h"
#include "repository/core/FullName.h"
#include "repository/core/HandleAccess.h"
#include "repository/core/MemberLoading.h"
#include "repository/core/ServerMessages.h"
#include "repository/core/TableText.h"
#include "repository/files/Group_proxy.h"
#include "repository/files/SystemMemberRows.h"
#include "repository/project/Project_proxy.h"
#include "repository/project/System_proxy.h"

// Keeps the groups of one system in an index by name, filled from the group table each time the
// list's own row is selected successfully. selectById reads that row and then calls loadMembers,
// which empties the index and runs selectMembers inside a transaction level. The queries find,
// groups and members answer from the index once readable() agrees, while add and remove change it
// through the shared member helpers. The owner is the root of all lookups: system() comes from it,
// project() from the system, and tableOwner() from the project.
GroupList_proxy::GroupList_proxy(const OBID& id)
    : RepositoryObject_proxy(id, kNotFetched), names_(&Group_proxy::nameKey) {}

GroupList_proxy::GroupList_proxy(const DatabaseObject& row, int read)
    : RepositoryObject_proxy(row), ControlledList_proxy(row, 0), names_(&Group_proxy::nameKey) {
    if (read != 0) readRow(row);
}

GroupList_proxy::GroupList_proxy(const ControlledObject& owner)
    : RepositoryObject_proxy(GroupList_classInfo, tableOwnerIdOf(owner)),
      ControlledList_proxy(GroupList_classInfo, owner, tableOwnerIdOf(owner)),
      names_(&Group_proxy::nameKey) {}

GroupList_proxy::~GroupList_proxy() = default;

String GroupList_proxy::fullName() {
    FullName text(kMessageGroupsOf);
    text << objectHandle(system().get());
    return text.text();
}

void GroupList_proxy::clearCache() {
    ControlledList_proxy::clearCache();
    // The names belong to the forgotten row as well; left in place, they would stand beside an
    // unloaded list.
    names_.clearAll();
}

TableOwner* GroupList_proxy::tableOwner() {
    Project_proxy* tables = loadedProxy(project());
    return tables == nullptr ? nullptr : tables->tableOwner();
}

System GroupList_proxy::system() {
    // An owner of another class gives a null system, which project() and tableOwner() then pass on
    // as null.
    return handleAs<System>(owner());
}

Project GroupList_proxy::project() {
    System_proxy* holder = loadedProxy(system());
    return holder == nullptr ? Project() : holder->project();
}

ORB_Sequence<Group> GroupList_proxy::groups() {
    return readable() ? names_.elements() : ORB_Sequence<Group>();
}

ORB_Sequence<ControlledObject> GroupList_proxy::members() {
    return asControlledObjects(groups());
}

Group GroupList_proxy::find(const String& name) {
    // The asked name is normalised like the stored ones: "my group" is looked up as "mygroup".
    // Without this, a name typed with blanks would miss its group.
    return readable() ? names_.find(removeWhiteSpace(name, kMemberNameLength)) : Group();
}

int GroupList_proxy::selectById() {
    // A list whose row cannot be read returns here, before loadMembers touches the index.
    if (Persistent_proxy::selectById() != 0) return -1;
    return loadMembers();
}

int GroupList_proxy::loadMembers() {
    // Emptied before the level begins: a level that cannot begin leaves no stale members.
    names_.clearAll();
    return loadAfreshInLevel([this] { names_.clearAll(); }, [this] { return selectMembers(); });
}

// A second row of one name stays out of the index, whose message is on the stack.
int GroupList_proxy::selectMembers() {
    // The tables are found before the system is asked for the condition.
    TableOwner* tables = tableOwner();
    if (selectOwnedMembers<Group_proxy>(tables, kSystemMemberCondition, handleId(system()), names_) == 0) return 0;
    raiseServerError(kMessageNotRead, kModule, kLineNotRead) << objectHandle(this);
    return -1;
}

int GroupList_proxy::add(const Group& group) {
    // The helper does the checks and updates names_; on refusal refusedMember adds the closing
    // message, naming group and list, and supplies the -1.
    if (memberJoins(*this, group, names_)) return 0;
    return refusedMember(kMessageNotInserted, kModule, kLineNotInserted, group, this);
}

int GroupList_proxy::remove(const Group& group) {
    if (memberLeaves(*this, group, names_)) return 0;
    return refusedMember(kMessageNotRemoved, kModule, kLineNotRemoved, group, this);
}

int GroupList_proxy::removeMember(const ControlledObject& member) {
    // A null member takes the path of remove, so it is refused with the same messages as a null
    // group.
    if (member.isNull()) return remove(Group());
    const Group group = handleAs<Group>(member);
    if (!group.isNull()) return remove(group);
    // The original member is reported here, because the converted group handle is null and could
    // not name it.
    return refusedMember(kMessageNotRemoved, kModule, kLineNotGroup, member, this);
}

// The row code generated from the description (repository/generated/GroupList.orb).
#include "repository/rows/GroupList_row.inc"
