// ConfigVersionList_proxy: the versions of one configuration, its owner (module configvl;
// table "configvl" followed by the project's table id, the controlled-list columns and none of
// its own). The members are not stored with the list: they are the rows of the project's
// "configv" table whose "c_object" is the configuration, read whenever the list's row is
// fetched into an index by version number, which refuses a second version of one number
// (112092).
//
// The list reads its rows through the entry "ConfigVersion" of RowKinds, setting the
// configuration versions' own kind when there is no entry yet; while that entry is set unset
// the members cannot be read: loading runs no statement and fails with 112159.
//
// Reading (members, versions, configVersions, find) needs the list loaded and read permission
// (8); otherwise it answers empty, adding no message of its own. find takes the number as
// given. The configuration adds its new versions (add); the versionable part takes them out
// (removeMember).
// Failures are raised with module configvl at the lines of the kLine constants below, naming the
// version and the list:
//     112159 (the versions could not be read; the list)
//     112147 (add refused: no permission, a number the index holds; the version, the list)
//     112156 (removal refused: no permission, not a member, no configuration version; the member,
//             the list)
// A null version or member is refused with ERROR 112173 ("ConfigVersion") before the closing
// message.
#pragma once

#include "base/VersionNumber.h"
#include "repository/Config.h"
#include "repository/ConfigVersion.h"
#include "repository/ConfigVersionList.h"
#include "repository/ConfigVersionList_operations.h"
#include "repository/Project.h"
#include "repository/version/VersionList_proxy.h"
#include "orb/HandleKeyTraits.h"
#include "templates/AutoIndex.h"

#include <typeinfo>

class ConfigVersionList_proxy : public VersionList_proxy, public virtual ConfigVersionList_operations {
public:
    // describeColumns: The row, generated from the description.
    // Generated: typeId with the row code, castTo and packObject with the class file.
    // tableName: "configvl" followed by the table id of the identifier.
    // tableBaseName: "configvl": the table engine's base name.
#include "repository/rows/ConfigVersionList_members.inc"
    using VersionIndex = AutoIndex<ConfigVersion, VersionNumber>;

    // An existing list, not yet fetched.
    explicit ConfigVersionList_proxy(const OBID& id);
    // The list of a result row; the row is read when read is not 0.
    ConfigVersionList_proxy(const DatabaseObject& row, int read);
    // A new list of config (not yet stored), in the configuration's tables.
    explicit ConfigVersionList_proxy(const Config& config);
    ~ConfigVersionList_proxy() override;

    // VersionList_proxy's, then the index is emptied.
    void clearCache() override;
    // The project's tables; null without a project.
    TableOwner* tableOwner() override;

    // The owner as a configuration; null when it is none.
    Config config() override;
    // The configuration's project.
    Project project() override;
    // The members in version-number order, after the read check.
    ORB_Sequence<ControlledObject> members() override;
    ORB_Sequence<Version> versions() override;
    ORB_Sequence<ConfigVersion> configVersions() override;
    // The version of exactly that number, after the read check; else null.
    ConfigVersion find(const VersionNumber& nr) override;
    // The members in index order as held, asking no right: for the versions' own walks.
    ORB_Sequence<ConfigVersion> indexedVersions();
    // Reads the configuration's versions into the emptied index in a level of its own: 0 or -1.
    int loadMembers() override;
    // The list's row, then its members: 0 or -1.
    int selectById() override;
    // A configuration version member leaves the list after the modify-list check: 0 or -1.
    int removeMember(const ControlledObject& member) override;

    // version joins the list (insert permission, new-child rights) and the index: 0 or -1.
    int add(const ConfigVersion& version);

    // The list of a fetched row: the proxy the ORB holds for its "c_id", else a new one, read
    // from the row when it is not yet fetched or stale.
    static ConfigVersionList fromRow(const DatabaseObject& row);
    static ConfigVersionList handleFromRow(ConfigVersionList_proxy* proxy, const DatabaseObject& row);

private:
    // Where this class raises its errors: its module and the raise sites' lines.
    static constexpr char kModule[] = "configvl";
    static constexpr int kLineNotRead = 124;  // 112159: the versions not read
    static constexpr int kLineNotAdded = 142;  // 112147: add refused
    static constexpr int kLineNotRemoved = 161;  // 112156: removal refused

    // The SELECT of the configuration's versions into the index: 0, or -1 after 112159.
    int selectMembers();
    // 112159 at kLineNotRead naming the list; -1.
    int notRead();

    VersionIndex index_;
};
