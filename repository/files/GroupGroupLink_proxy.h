// GroupGroupLink_proxy: a group placed explicitly in a group version as its subgroup (table
// "grpgrlink", member column "c_subgroup"). No operation makes new ones: they come from restored
// tables only. See repository/files/GroupLink.h.
#pragma once

#include "repository/Group.h"
#include "repository/files/Group_proxy.h"
#include "repository/GroupGroupLink.h"
#include "repository/GroupGroupLink_operations.h"
#include "repository/files/GroupLink.h"

#include <typeinfo>

class PackedObject;

struct GroupGroupLinkKind {
    using Member = Group;
    using Operations = GroupGroupLink_operations;
};

class GroupGroupLink_proxy : public GroupLink<GroupGroupLinkKind> {
public:
    // An existing link, not yet fetched, both handles null.
    explicit GroupGroupLink_proxy(const OBID& id);
    // The link of a result row; the row is read when read is not 0.
    GroupGroupLink_proxy(const DatabaseObject& row, int read);
    // A new link of version (fetched first) to group, in the group version's project (present,
    // not yet stored).
    GroupGroupLink_proxy(const GroupVersion& version, const Group& group);
    ~GroupGroupLink_proxy() override;

    // Generated: typeId with the row code, castTo and packObject with the class file.
    // tableBaseName, describeColumns, describeRow, tableName, writeRow, readRow: The row, generated
    // from the description.
#include "repository/rows/GroupGroupLink_members.inc"

    // The subgroup; null when the link cannot be loaded.
    Group subgroup() override { return member(); }

    // The link of a fetched row: the proxy the ORB holds for its "c_id", else a new one, read
    // from the row when it is not yet fetched or stale.
    static GroupGroupLink fromRow(const DatabaseObject& row);

private:
    // The own columns, written and read in table order (generated from the description).
    void writeColumns(DatabaseObject& row);
    void readColumns(const DatabaseObject& row);
};
