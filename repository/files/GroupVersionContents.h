// GroupVersionContents: the explicit members of a group version (module groupv) and the rows
// that link it: its member files and member subgroups, read from the version's member indexes,
// their link rows ("grpfilink", "grpgrlink"), the system versions that link the version
// ("sysgrlink") and their links, the changes of the explicit members and the look-up of an
// explicit member's version in a system version.
//
// Reading needs the row loaded and right 8 (the system versions that link the version
// excepted); changing needs the modify check. A subgroup is never added here (112334); a file
// of another system stands for its namesake in the version's own system. Removing a member
// takes it out of its index and deletes its link row; a member the index holds without a link
// row only leaves the index. The messages and their lines are those listed in
// repository/files/GroupVersion_proxy.h (200 to 260).
#pragma once

#include "base/String.h"
#include "orb/OBID.h"
#include "repository/File.h"
#include "repository/FileVersion.h"
#include "repository/Group.h"
#include "repository/GroupFileLink.h"
#include "repository/GroupGroupLink.h"
#include "repository/GroupVersion.h"
#include "repository/SystemGroupLink.h"
#include "repository/SystemVersion.h"
#include "repository/Types.h"
#include "templates/ORB_Sequence.h"

class DatabaseObject;
class GroupVersion_proxy;

class GroupVersionContents {
public:
    // The contents of version, which outlives the object.
    explicit GroupVersionContents(GroupVersion_proxy& version) : version_(version) {}

    // The explicit members in their index's order, after the read check; empty on failure.
    ORB_Sequence<File> explicitFiles();
    ORB_Sequence<Group> explicitSubgroups();
    // The link rows of the version in the database's order, after the read check; empty after
    // 112159 when the query fails.
    ORB_Sequence<GroupFileLink> fileLinks();
    ORB_Sequence<GroupGroupLink> subgroupLinks();
    // The system versions that link the version, and their links; no right is asked. Empty
    // after 112159 when the query fails.
    ORB_Sequence<SystemVersion> systemVersions();
    ORB_Sequence<SystemGroupLink> systemVersionLinks();

    // The rows of the project's table of tableBase naming the version, each through fromRow,
    // in the database's order, after the read check; empty after 112159 at line when the
    // query fails.
    template <class Handle>
    ORB_Sequence<Handle> rowsNamingVersion(const char* tableBase, void (*describe)(DatabaseObject&),
                                           Handle (*fromRow)(const DatabaseObject&), int line);

    // -1 after 112334, whatever the group.
    int addExplicitSubgroup();
    // The changes of the explicit members after the change check: 0 or -1.
    int removeExplicitSubgroup(const Group& group);
    int addExplicitFile(const File& file);
    int removeExplicitFile(const File& file);
    // The version that systemVersion holds of the explicit subgroup or file, after the read
    // check; null when there is none.
    GroupVersion findExplicitSubgroupVersion(const SystemVersion& systemVersion, const String& name);
    GroupVersion findExplicitSubgroupVersion(const SystemVersion& systemVersion, const Group& group);
    FileVersion findExplicitFileVersion(const SystemVersion& systemVersion, const String& name, const FileType& type);
    FileVersion findExplicitFileVersion(const SystemVersion& systemVersion, const File& file);

private:
    // The link of the version to member (its class's fromRow over the row of table whose
    // member column is column): 0 with link set, 1 when there is none, or -1.
    template <class Link>
    int selectLink(const char* tableBase, const char* column, const OBID& member, Link& link);
    // Takes member out of index and deletes link's row: 0, or -1 after 112155.
    template <class Index, class Handle, class Link>
    int dropLink(Index& index, const Handle& member, const Link& link);

    GroupVersion_proxy& version_;
};
