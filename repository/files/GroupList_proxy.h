// GroupList_proxy: the groups of one system, its owner (module groupl; table "groupl" of the
// system's project, the controlled-list columns and none of its own; the shared part is
// repository/core/SystemMemberList.h). The members are not
// stored with the list: they are the rows of "group" whose "c_system" is the system, read with
// the list's row, inside a transaction level of its own, into one index by name. The index
// refuses a second group of one name (112092); loading goes on without it, and add refuses it.
//
// Reading (find, groups, members) needs the list loaded and read permission (8); otherwise it
// answers empty, adding no message of its own. find strips every white-space character from
// the name asked for and cuts it to 80 characters, as names were stored. A group leaves the
// list through remove, or through removeMember for a member given as a controlled object (a
// member of another class is refused).
//
// Failures are raised with module groupl:
//     112159 (136 the database failed reading the members; the list. The index is emptied)
//     112147 (154 add refused: no permission, a duplicate name; the group, the list)
//     112156 (171 remove refused: no permission, not a member; 188 removeMember of a member
//             that is not a group; the member, the list)
// A null group is refused with ERROR 112173 ("Group") before the closing message, and the
// list stays as it was.
#pragma once

#include "repository/Group.h"
#include "repository/GroupList.h"
#include "repository/GroupList_operations.h"
#include "repository/Project.h"
#include "repository/System.h"
#include "repository/core/SystemMemberList.h"
#include "orb/HandleKeyTraits.h"
#include "templates/AutoIndex.h"

#include <typeinfo>

class Group_proxy;
class GroupList_proxy;

extern template class SystemMemberList<GroupList_proxy, GroupList_operations, Group, Group_proxy,
                                       AutoIndex<Group, String>>;

class GroupList_proxy
    : public SystemMemberList<GroupList_proxy, GroupList_operations, Group, Group_proxy, AutoIndex<Group, String>> {
public:
    using NameIndex = AutoIndex<Group, String>;

    // An existing list, not yet fetched.
    explicit GroupList_proxy(const OBID& id);
    // The list of a result row; the row is read when read is not 0.
    GroupList_proxy(const DatabaseObject& row, int read);
    // A new list of the system owner, in the system's project's tables.
    explicit GroupList_proxy(const ControlledObject& owner);
    ~GroupList_proxy() override;

    const std::type_info& typeId() const override { return typeid(GroupList_proxy); }
    // Generated with the class file.
    void* castTo(const std::type_info& type) override;
    void packObject(PackedObject& image) override;
    using GroupList_operations::find;
    using GroupList_operations::groups;

    // The members in name order, after the read check.
    ORB_Sequence<Group> groups() override { return readableMembers(); }
    // The member of that name (white space removed, cut to 80), after the read check; else a
    // null handle.
    Group find(const String& name) override { return findByName(name); }
    // Reads the system's groups into the emptied index, in a transaction level: 0 or -1.
    int loadMembers() override;

    // The list of a fetched row: the proxy the ORB holds for its "c_id", else a new one.
    static GroupList fromRow(const DatabaseObject& row);
    // The module, table and messages with their lines (GroupList_proxy.cpp).
    static const SystemMemberTexts kTexts;
};
