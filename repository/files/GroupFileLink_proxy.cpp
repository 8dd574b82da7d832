// The file links of group versions. See repository/files/GroupFileLink_proxy.h.
#include "repository/files/GroupFileLink_proxy.h"

#include "orb/ClassRegistry.h"

// Gives a file's place in a group version its three beginnings: an identifier alone leaves the
// link unfetched, a result row is read at once only on request, and a new link starts from both
// handles. fromRow turns fetched rows into links.
GroupFileLink_proxy::GroupFileLink_proxy(const OBID& id) : RepositoryObject_proxy(id, kNotFetched) {}

GroupFileLink_proxy::GroupFileLink_proxy(const DatabaseObject& row, int read) : RepositoryObject_proxy(row) {
    if (read != 0) readRow(row);
}

GroupFileLink_proxy::GroupFileLink_proxy(const GroupVersion& version, const File& file)
    : RepositoryObject_proxy(GroupFileLink_classInfo, newLinkTableId(version)), GroupLink(version, file) {}

GroupFileLink_proxy::~GroupFileLink_proxy() = default;

GroupFileLink GroupFileLink_proxy::fromRow(const DatabaseObject& row) {
    // The leading :: is needed, since this member's own name hides the global template.
    const GroupFileLink link = ::fromRow<GroupFileLink>(GroupFileLink_classInfo, row);
    if (!link.isNull()) link.get()->touchCache();
    return link;
}

// The row code generated from the description (repository/generated/GroupFileLink.orb).
#include "repository/rows/GroupFileLink_row.inc"
