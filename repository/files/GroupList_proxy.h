// GroupList_proxy: the groups of one system, its owner (module groupl; table "groupl" of the
// system's project, the controlled-list columns and none of its own; the member loading is
// repository/core/MemberLoading.h's). The members are not stored with the list: they are the rows of "group" whose "c_system" is the system, read with
// the list's row, inside a transaction level of its own, into one index by name. The index
// refuses a second group of one name (112092); loading goes on without it, and add refuses it.
//
// Reading (find, groups, members) needs the list loaded and read permission (8); otherwise it
// answers empty, adding no message of its own. find strips every white-space character from
// the name asked for and cuts it to 80 characters, as names were stored. A group leaves the
// list through remove, or through removeMember for a member given as a controlled object (a
// member of another class is refused).
//
// Failures are raised with module groupl at the lines of the kLine constants below:
//     112159 (the database failed reading the members; the list. The index is emptied)
//     112147 (add refused: no permission, a duplicate name; the group, the list)
//     112156 (remove refused: no permission, not a member; removeMember of a member that is not a
//             group; the member, the list)
// A null group is refused with ERROR 112173 ("Group") before the closing message, and the
// list stays as it was.
#pragma once

#include "repository/ControlledObject.h"
#include "repository/Group.h"
#include "repository/GroupList.h"
#include "repository/GroupList_operations.h"
#include "repository/Project.h"
#include "repository/System.h"
#include "repository/core/ControlledList_proxy.h"
#include "orb/HandleKeyTraits.h"
#include "templates/AutoIndex.h"
#include "templates/ORB_Sequence.h"

#include <typeinfo>

class GroupList_proxy : public virtual ControlledList_proxy, public virtual GroupList_operations {
public:
    using NameIndex = AutoIndex<Group, String>;

    // An existing list, not yet fetched.
    explicit GroupList_proxy(const OBID& id);
    // The list of a result row; the row is read when read is not 0.
    GroupList_proxy(const DatabaseObject& row, int read);
    // A new list of the system owner, in the system's project's tables.
    explicit GroupList_proxy(const ControlledObject& owner);
    ~GroupList_proxy() override;

    // Generated: typeId with the row code, castTo and packObject with the class file.
    // tableName: "groupl" followed by the table id of the list's identifier.
    // tableBaseName: "groupl": the table engine's base name.
    // describeColumns: The controlled-list columns.
    // fromRow: The list of a fetched row: the proxy the ORB holds for its "c_id", else a new one.
#include "repository/rows/GroupList_members.inc"
    using GroupList_operations::find;
    using GroupList_operations::groups;

    // Message 112025 with the system.
    String fullName() override;
    // ControlledList_proxy's, then the index is emptied.
    void clearCache() override;
    // The system's project; null without one.
    TableOwner* tableOwner() override;

    // The owner as a system; null when it is not one.
    System system() override;
    // The system's project, fetched first; null without a system.
    Project project() override;
    // The members in name order, after the read check.
    ORB_Sequence<ControlledObject> members() override;
    ORB_Sequence<Group> groups() override;
    // The member of that name (white space removed, cut to 80), after the read check; else a
    // null handle.
    Group find(const String& name) override;
    // The list's row, then its members: 0 or -1.
    int selectById() override;
    // Reads the system's groups into the emptied index, in a transaction level: 0 or -1.
    int loadMembers() override;
    // A group member: remove; anything else is refused: 0 or -1.
    int removeMember(const ControlledObject& member) override;

    // group joins the list (insert permission, new-child rights) and the index: 0 or -1.
    int add(const Group& group);
    // group leaves the index after the modify-list check; it is not destroyed: 0 or -1.
    int remove(const Group& group);

private:
    // Where this class raises its errors: its module and the raise sites' lines.
    static constexpr char kModule[] = "groupl";
    static constexpr int kLineNotRead = 136;  // 112159: the members not read
    static constexpr int kLineNotInserted = 154;  // 112147: add refused
    static constexpr int kLineNotRemoved = 171;  // 112156: remove refused
    static constexpr int kLineNotGroup = 188;  // 112156: removeMember of a member that is not a group

    // The SELECT of the system's groups into the index: 0, or -1 after 112159.
    int selectMembers();

    NameIndex names_;
};
