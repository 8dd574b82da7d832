// GroupVersionList_proxy: the version list of one group, its owner (module groupvl; table
// "groupvl" of the group's project, no column of its own). The members are not stored with the
// list: they are the rows of the project's "groupv" table whose "c_object" is the group, read
// into an index by configuration (by identity) and version number (as text, ordered by
// collation) whenever the list's row is fetched. The index refuses a second version of one
// configuration and number.
//
// The list reads its rows through the entry "GroupVersion" of RowKinds, setting the group
// versions' own kind when there is no entry yet; it reads a version's configuration key through
// GroupVersion_proxy::configKey unless setConfigKey installed another. With the entry set
// unset or with no key installed the members cannot be read and loading fails as a failed
// statement does. A failed loading leaves the list's row read, with what was read before the
// failure in the index until the cache is cleared.
//
// Reading the members (members, versions, groupVersions) needs the list loaded and read
// permission (8); otherwise the answer is empty and the list adds no message of its own. The
// group adds its new versions; the versioned object's version removal takes them out.
// Failures are raised with module groupvl at the lines of the kLine constants below, naming the
// list by its identifier:
//     112159 (loading: no group, project, row kind or configuration key, or the database failed)
//     112147 (add refused: no permission, a duplicate configuration and number after 112093, or no
//             version)
//     112156 (removal refused: no permission, not a member, or no group version; a null member
//             after 112173)
#pragma once

#include "repository/Config.h"
#include "repository/Group.h"
#include "repository/GroupVersion.h"
#include "repository/GroupVersionList.h"
#include "repository/GroupVersionList_operations.h"
#include "repository/Project.h"
#include "repository/System.h"
#include "repository/Version.h"
#include "repository/project/Config_proxy.h"
#include "repository/version/VersionList_proxy.h"
#include "orb/HandleKeyTraits.h"
#include "templates/AutoIndex2.h"
#include "templates/KeyedValue.h"
#include "templates/ORB_Sequence.h"

#include <typeinfo>

class DatabaseObject;
class PackedObject;

class GroupVersionList_proxy : public VersionList_proxy, public virtual GroupVersionList_operations {
public:
    using VersionIndex = AutoIndex2<GroupVersion, Config, VersionNumber>;
    // Where a group version keeps its configuration key (fetched first when it is not yet);
    // null for a null handle.
    using ConfigKey = KeyedValue<Config>* (*)(const GroupVersion& version);

    // An existing list, not yet fetched.
    explicit GroupVersionList_proxy(const OBID& id);
    // The list of a result row; the row is read when read is not 0.
    GroupVersionList_proxy(const DatabaseObject& row, int read);
    // A new list owned by group, in the group's tables (present, not yet stored).
    explicit GroupVersionList_proxy(const Group& group);
    ~GroupVersionList_proxy() override;

    // Generated: typeId with the row code, castTo and packObject with the class file.
    // tableName: "groupvl" followed by the table id of the identifier.
    // describeColumns, describeRow: The controlled list's columns.
    // tableBaseName: "groupvl": the table engine's base name.
#include "repository/rows/GroupVersionList_members.inc"

    // The version list's, then the index is emptied (also what unloading runs).
    void clearCache() override;
    // The members in index order (configuration, then version number), after the read check.
    ORB_Sequence<ControlledObject> members() override;
    // Reads the group's versions into the index in a transaction level of its own: 0 or -1.
    int loadMembers() override;
    // The check of the controlled list (modify right), then member leaves the index: 0 or -1.
    int removeMember(const ControlledObject& member) override;
    ORB_Sequence<Version> versions() override;
    ORB_Sequence<GroupVersion> groupVersions() override;
    // The owner as a group; null when it is none or the list cannot be loaded.
    Group group() override;
    // The group's; null without a group.
    System system() override;
    Project project() override;
    // The project's tables; null without a project.
    TableOwner* tableOwner() override;
    // The list's row, then its members; a failure of the members is reported, the row stays
    // read.
    int selectById() override;

    // version joins the list (insert right, new-child rights) and the index: 0 or -1.
    int add(const GroupVersion& version);

    // The list of a fetched row: the proxy the ORB holds for its "c_id", else a new one, read
    // from the row when it is not yet fetched or stale.
    static GroupVersionList fromRow(const DatabaseObject& row);
    // Installs where the group versions keep their configuration key (null: nowhere, so that
    // the members cannot be read); GroupVersion_proxy::configKey until then.
    static void setConfigKey(ConfigKey key);
    static ConfigKey configKey();

private:
    // Where this class raises its errors: its module and the raise sites' lines.
    static constexpr char kModule[] = "groupvl";
    static constexpr int kLineNotRead = 135;  // 112159: reading failed
    static constexpr int kLineNotInserted = 153;  // 112147: insert refused
    static constexpr int kLineNotRemoved = 172;  // 112156: removal refused

    // The group versions' table of the project; "" without a group or project.
    String memberTable();
    // 112159 at kLineNotRead naming the list; -1.
    int notRead();

    VersionIndex versionIndex_;
};
