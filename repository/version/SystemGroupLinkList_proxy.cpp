// The group link lists of system versions (module sysgrlinkl). See
// repository/version/SystemGroupLinkList_proxy.h.
#include "repository/version/SystemGroupLinkList_proxy.h"

#include "base/String.h"
#include "repository/corporate/StoredName.h"
#include "repository/files/Group_proxy.h"

namespace {

// Supplies what the shared version link list needs to handle group links: the class info, the
// joined rows and their WHERE pieces, plus a third index on the group's name. Each constructor
// attaches that index and the object index to the list's head before a row is read. The name
// lookup then goes through this index once the read check has passed.
RowKinds::Kind groupKind() { return RowKinds::find("Group"); }
RowKinds::Kind groupVersionKind() { return RowKinds::find("GroupVersion"); }

}  // namespace

const ORB_ClassInfo& SystemGroupLinkListKind::classInfo() {
    return SystemGroupLinkList_classInfo;
}

// The joined rows and the WHERE pieces after the owner's, blanks included.
const std::vector<VersionLinkJoin>& SystemGroupLinkListKind::joins() {
    // Holds the addresses of the kind functions, not their results, so building this table looks
    // up no row kind.
    static const std::vector<VersionLinkJoin> all = {
        {"groupie", "group", &groupKind},
        {"groupv", "groupv", &groupVersionKind},
    };
    return all;
}

const std::vector<const char*>& SystemGroupLinkListKind::conditions() {
    // Each piece opens with "and" because it continues the owner's condition. Without them every
    // link would pair with every group and group version row.
    static const std::vector<const char*> all = {
        "and groupie.c_id   = link.c_group",
        "and groupv.c_id    = link.c_groupv",
    };
    return all;
}

SystemGroupLinkList_proxy::SystemGroupLinkList_proxy(const OBID& id)
    : VersionLinkList(id), names_(&SystemGroupLink_proxy::groupNameKey) {
    names_.link(&head());
    linkObjectIndex();
}

SystemGroupLinkList_proxy::SystemGroupLinkList_proxy(const DatabaseObject& row, int read)
    : VersionLinkList(row), names_(&SystemGroupLink_proxy::groupNameKey) {
    names_.link(&head());
    linkObjectIndex();
    if (read != 0) readRow(row);
}

SystemGroupLinkList_proxy::SystemGroupLinkList_proxy(const SystemVersion& owner)
    : VersionLinkList(owner), names_(&SystemGroupLink_proxy::groupNameKey) {
    names_.link(&head());
    linkObjectIndex();
}

SystemGroupLinkList_proxy::~SystemGroupLinkList_proxy() = default;

SystemGroupLink SystemGroupLinkList_proxy::find(const String& name) {
    // Names that differ only in white space find the same link: "Main Group" and "MainGroup" give
    // one key.
    return readable() ? names_.find(storedName(name)) : SystemGroupLink();
}

// The row code generated from the description (repository/generated/SystemGroupLinkList.orb).
#include "repository/rows/SystemGroupLinkList_row.inc"
