// SystemGroupLink_proxy: the link by which a system version holds one version of one group
// (module sysgrlink), a row of "sysgrlink" followed by the project's table id, with the
// columns of its description, repository/generated/SystemGroupLink.orb (the shared part is
// repository/version/SystemLink.h). The conversion restores that table unchanged, the group
// versions read the links that point at them through this column list. A new link takes its
// group from its group version; only create() stores it. Group and version never change.
#pragma once

#include "repository/Group.h"
#include "repository/GroupVersion.h"
#include "repository/files/GroupVersion_proxy.h"
#include "repository/SystemGroupLink.h"
#include "repository/SystemGroupLink_operations.h"
#include "repository/version/SystemLink.h"

#include <typeinfo>

class PackedObject;

struct SystemGroupLinkKind {
    using Owner = SystemVersion;
    using Object = Group;
    using ObjectVersion = GroupVersion;
    using Operations = SystemGroupLink_operations;
    static constexpr bool kKeepsOwner = false;
    static constexpr bool kTablesOfProject = false;
    // The group of version; null for a null version.
    static Group objectOf(const GroupVersion& version) { return version.isNull() ? Group() : version->group(); }
};

class SystemGroupLink_proxy : public SystemLink<SystemGroupLinkKind> {
public:
    // An existing link, not yet fetched: status 0 and null references.
    explicit SystemGroupLink_proxy(const OBID& id);
    // The link of a result row; the row is read when read is not 0.
    SystemGroupLink_proxy(const DatabaseObject& row, int read);
    // A new link of systemVersion holding groupVersion with status; its group is the
    // version's. Nothing is written until create.
    SystemGroupLink_proxy(const SystemVersion& systemVersion, const GroupVersion& groupVersion,
                          LinkObject::LinkStatus status);
    ~SystemGroupLink_proxy() override;

    // Generated: typeId with the row code, castTo and packObject with the class file.
    // tableBaseName, describeColumns, describeRow, tableName, writeRow, readRow: The row, generated
    // from the description.
    // fromRow: The link of a fetched row: the proxy the ORB holds for its "c_id", else a new one.
#include "repository/rows/SystemGroupLink_members.inc"

    // The stored group and group version; null when the link cannot be loaded.
    Group group() override { return heldObject(); }
    GroupVersion groupVersion() override { return heldVersion(); }

    // The keys of the group link list, the link fetched first when not yet fetched: its group
    // version and its group. Null for a null handle.
    static KeyedValue<GroupVersion>* groupVersionKey(const SystemGroupLink& link);
    static KeyedValue<Group>* groupKey(const SystemGroupLink& link);
    // The name key of the link's group (GroupKeyCalls, which the group class implements), so
    // that a renamed group re-sorts its links at once. Null for a null handle, a link without
    // group or a group that does not implement it.
    static KeyedValue<String>* groupNameKey(const SystemGroupLink& link);

private:
    // The own columns, written and read in table order (generated from the description).
    void writeColumns(DatabaseObject& row);
    void readColumns(const DatabaseObject& row);
};
