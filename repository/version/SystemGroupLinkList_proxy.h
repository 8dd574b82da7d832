// SystemGroupLinkList_proxy: the group links of one system version (module sysgrlinkl; table
// "sysgrlinkl" of the system version's project; the shared part is
// repository/version/VersionLinkList.h). Its links are read with their group and group version
// rows ("link", "groupie", "groupv" of the project's tables, through the row kinds "Group"
// and "GroupVersion").
//
// Three indexes: by group version (the head), by group, and by the group's name (its name key,
// GroupKeyCalls). So a system version holds at most one version of each group, and one group
// of each name. find(name) looks the name up without white space and cut to 80 characters.
//
// Failures are raised with module sysgrlinkl at the lines of SystemVersionLinkKind's kLine
// constants (repository/version/SystemListOwner.h), naming the list (and the link):
//     112159 (reading the links failed, or a row kind is unset and nothing was read)
//     112147 (insert refused: no permission, a key an index holds (112092 before it), a group
//             without name key, or no group link)
//     112156 (removal refused: no permission, not a member, or no group link)
#pragma once

#include "repository/Group.h"
#include "repository/GroupVersion.h"
#include "repository/SystemGroupLink.h"
#include "repository/SystemGroupLinkList.h"
#include "repository/SystemGroupLinkList_operations.h"
#include "repository/version/SystemGroupLink_proxy.h"
#include "repository/version/SystemListOwner.h"
#include "repository/version/VersionLinkList.h"

#include <typeinfo>

class PackedObject;
class SystemGroupLinkList_proxy;

struct SystemGroupLinkListKind : SystemVersionLinkKind {
    using ListProxy = SystemGroupLinkList_proxy;
    using Link = SystemGroupLink;
    using LinkProxy = SystemGroupLink_proxy;
    using Object = Group;
    using ObjectVersion = GroupVersion;
    using Operations = SystemGroupLinkList_operations;
    static constexpr const char* kModule = "sysgrlinkl";
    static constexpr int kListText = 112061;
    static const ORB_ClassInfo& classInfo();
    static KeyedValue<GroupVersion>* versionKey(const SystemGroupLink& link) {
        return SystemGroupLink_proxy::groupVersionKey(link);
    }
    static KeyedValue<Group>* objectKey(const SystemGroupLink& link) { return SystemGroupLink_proxy::groupKey(link); }
    static Group objectOf(const GroupVersion& version) { return SystemGroupLinkKind::objectOf(version); }
    static const std::vector<VersionLinkJoin>& joins();
    static const std::vector<const char*>& conditions();
};

class SystemGroupLinkList_proxy : public VersionLinkList<SystemGroupLinkListKind> {
public:
    using NameIndex = AutoIndex<SystemGroupLink, String>;

    // An existing list, not yet fetched.
    explicit SystemGroupLinkList_proxy(const OBID& id);
    // The list of a result row; the row is read when read is not 0.
    SystemGroupLinkList_proxy(const DatabaseObject& row, int read);
    // A new list of the system version owner, in the tables of its project.
    explicit SystemGroupLinkList_proxy(const SystemVersion& owner);
    ~SystemGroupLinkList_proxy() override;

    // Generated: typeId with the row code, castTo and packObject with the class file.
    // tableBaseName, describeColumns, describeRow, tableName: The row (the controlled list's
    // columns), generated from the description.
    // fromRow: The list of a fetched row: the proxy the ORB holds for its "c_id", else a new one.
#include "repository/rows/SystemGroupLinkList_members.inc"

    // The owner as a system version (null when it is none), and its system (the owner
    // fetched first); no permission check.
    SystemVersion systemVersion() override { return listOwner(); }
    System system() override { return systemOf(systemVersion()); }
    // After the read check, the members and their group versions in head order; else empty.
    ORB_Sequence<SystemGroupLink> groupLinks() override { return kindLinks(); }
    ORB_Sequence<GroupVersion> groupVersions() override { return kindVersions(); }
    // After the read check, the member of that group version, group, or group name (white
    // space removed, cut to 80); else null.
    SystemGroupLink find(const GroupVersion& version) override { return findByVersion(version); }
    SystemGroupLink find(const Group& group) override { return findByObject(group); }
    SystemGroupLink find(const String& name) override;

private:
    NameIndex names_;
};
