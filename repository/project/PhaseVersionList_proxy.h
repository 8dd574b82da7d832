// PhaseVersionList_proxy: the versions of one phase, its owner (module phasevl; table
// "phasevl" followed by the project's table id, the controlled-list columns and none of its
// own). The members are not stored with the list: they are the rows of the project's "phasev"
// table whose "c_object" is the phase, read whenever the list's row is fetched into an index
// by configuration (by identity), then version number, which refuses a second version of one
// configuration and number (112093).
//
// The list reads its rows through the entry "PhaseVersion" of RowKinds, setting the phase
// versions' own kind when there is no entry yet, and a version's configuration key through
// the version (PhaseVersionCalls::configKey); while that entry is set unset the members cannot
// be read: loading runs no statement and fails with 112159.
//
// Reading (members, versions, phaseVersions, find) needs the list loaded and read permission
// (8); otherwise it answers empty, adding no message of its own. The phase adds its new
// versions (insert); the phase's versionable part takes them out (removeMember).
// Failures are raised with module phasevl at the lines of the kLine constants below, naming the
// version and the list (112068 with the phase):
//     112159 (the versions could not be read; the list)
//     112147 (insert refused: no permission, a configuration and number the index holds; the
//             version, the list)
//     112156 (removal refused: no permission, not a member, no phase version)
// A null version is refused with ERROR 112173 ("PhaseVersion") before the closing message.
#pragma once

#include "base/VersionNumber.h"
#include "repository/Config.h"
#include "repository/Phase.h"
#include "repository/PhaseVersion.h"
#include "repository/PhaseVersionList.h"
#include "repository/PhaseVersionList_operations.h"
#include "repository/Project.h"
#include "repository/version/VersionList_proxy.h"
#include "orb/HandleKeyTraits.h"
#include "templates/AutoIndex2.h"

#include <typeinfo>

class PhaseVersionList_proxy : public VersionList_proxy, public virtual PhaseVersionList_operations {
public:
    // describeColumns: The row, generated from the description.
    // Generated: typeId with the row code, castTo and packObject with the class file.
    // tableName: "phasevl" followed by the table id of the identifier.
    // tableBaseName: "phasevl": the table engine's base name.
#include "repository/rows/PhaseVersionList_members.inc"
    using VersionIndex = AutoIndex2<PhaseVersion, Config, VersionNumber>;

    // An existing list, not yet fetched.
    explicit PhaseVersionList_proxy(const OBID& id);
    // The list of a result row; the row is read when read is not 0.
    PhaseVersionList_proxy(const DatabaseObject& row, int read);
    // A new list of phase (not yet stored), in the phase's tables.
    explicit PhaseVersionList_proxy(const Phase& phase);
    ~PhaseVersionList_proxy() override;

    // VersionList_proxy's, then the index is emptied.
    void clearCache() override;
    // The project's tables; null without a project.
    TableOwner* tableOwner() override;

    // The owner as a phase; null when it is none.
    Phase phase() override;
    // The phase's project.
    Project project() override;
    // The members in index order (configuration, then number), after the read check.
    ORB_Sequence<ControlledObject> members() override;
    ORB_Sequence<Version> versions() override;
    ORB_Sequence<PhaseVersion> phaseVersions() override;
    // The version of exactly that configuration and number, after the read check; else null.
    PhaseVersion find(const Config& config, const VersionNumber& nr) override;
    // The members in index order as held, asking no right: for the phase's own walks.
    ORB_Sequence<PhaseVersion> indexedVersions();
    // The members of config (the same object) in index order, asking no right.
    ORB_Sequence<PhaseVersion> versionsOf(const Config& config);
    // Reads the phase's versions into the emptied index in a level of its own: 0 or -1.
    int loadMembers() override;
    // The list's row, then its members: 0 or -1.
    int selectById() override;
    // A phase version member leaves the list after the modify-list check: 0 or -1.
    int removeMember(const ControlledObject& member) override;

    // version joins the list (insert permission, new-child rights) and the index: 0 or -1.
    int insert(const PhaseVersion& version);
    // The list's part alone.
    using ControlledList_proxy::insert;

    // The list of a fetched row: the proxy the ORB holds for its "c_id", else a new one, read
    // from the row when it is not yet fetched or stale.
    static PhaseVersionList fromRow(const DatabaseObject& row);
    static PhaseVersionList handleFromRow(PhaseVersionList_proxy* proxy, const DatabaseObject& row);

private:
    // Where this class raises its errors: its module and the raise sites' lines.
    static constexpr char kModule[] = "phasevl";
    static constexpr int kLineNotRead = 132;  // 112159: reading failed
    static constexpr int kLineNotInserted = 150;  // 112147: insert refused
    static constexpr int kLineNotRemoved = 169;  // 112156: removal refused

    // The SELECT of the phase's versions into the index: 0, or -1 after 112159.
    int selectMembers();
    // 112159 at kLineNotRead naming the list; -1.
    int notRead();

    VersionIndex index_;
};
