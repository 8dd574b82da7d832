// The subgroup links of group versions. See repository/files/GroupGroupLink_proxy.h.
#include "repository/files/GroupGroupLink_proxy.h"

#include "orb/ClassRegistry.h"

// Gives GroupLink its subgroup form: a link starts from an identifier alone, from a result row, or
// as a new pair of group version and group, while the accessors and the two handles stay in the
// template.
GroupGroupLink_proxy::GroupGroupLink_proxy(const OBID& id) : RepositoryObject_proxy(id, kNotFetched) {}

GroupGroupLink_proxy::GroupGroupLink_proxy(const DatabaseObject& row, int read) : RepositoryObject_proxy(row) {
    if (read != 0) readRow(row);
}

// newLinkTableId loads the version before asking for its table owner, and gives table id 0 when
// the version is null or has none.
GroupGroupLink_proxy::GroupGroupLink_proxy(const GroupVersion& version, const Group& group)
    : RepositoryObject_proxy(GroupGroupLink_classInfo, newLinkTableId(version)), GroupLink(version, group) {}

GroupGroupLink_proxy::~GroupGroupLink_proxy() = default;

GroupGroupLink GroupGroupLink_proxy::fromRow(const DatabaseObject& row) {
    const GroupGroupLink link = ::fromRow<GroupGroupLink>(GroupGroupLink_classInfo, row);
    if (!link.isNull()) link.get()->touchCache();
    return link;
}

// The row code generated from the description (repository/generated/GroupGroupLink.orb).
#include "repository/rows/GroupGroupLink_row.inc"
