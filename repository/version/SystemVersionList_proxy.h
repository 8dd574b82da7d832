// SystemVersionList_proxy: the version list of one system, its owner (module systemvl; table
// "systemvl" of the system's project, the controlled list's columns and none of its own). The
// members are the rows of the project's "systemv" table whose "c_object" is the system, read
// into an index by configuration and version number whenever the list's row is fetched; the
// index refuses a second version of one configuration and number (112093). The keys are the
// versions' keyed values, so a version whose configuration or number changes moves by itself.
//
// Reading the members (members, versions, systemVersions, find) needs the list loaded and read
// permission (8); otherwise the answer is empty or null and the list adds no message of its
// own. The system adds its new versions; the versioned object's version removal takes them
// out. Failures are raised with module systemvl at the lines of the kLine constants below, naming
// the list by its full name:
//     112159 (loading: the database failed, or a row gave no system version)
//     112147 (add refused: no permission, a duplicate configuration and number after 112093, or a
//             null version after 112173)
//     112156 (removal refused: no permission, not a member, or no system version; a null member
//             after 112173)
#pragma once

#include "base/VersionNumber.h"
#include "repository/Config.h"
#include "repository/Project.h"
#include "repository/System.h"
#include "repository/SystemVersion.h"
#include "repository/SystemVersionList.h"
#include "repository/SystemVersionList_operations.h"
#include "repository/Version.h"
#include "repository/version/VersionList_proxy.h"
#include "orb/HandleKeyTraits.h"
#include "templates/AutoIndex2.h"
#include "templates/ORB_Sequence.h"

#include <typeinfo>

class DatabaseObject;
class PackedObject;

class SystemVersionList_proxy : public VersionList_proxy, public virtual SystemVersionList_operations {
public:
    using VersionIndex = AutoIndex2<SystemVersion, Config, VersionNumber>;

    // An existing list, not yet fetched.
    explicit SystemVersionList_proxy(const OBID& id);
    // The list of a result row; the row is read when read is not 0.
    SystemVersionList_proxy(const DatabaseObject& row, int read);
    // A new list owned by system, in the system's tables (present, not yet stored).
    explicit SystemVersionList_proxy(const System& system);
    ~SystemVersionList_proxy() override;

    // Generated: typeId with the row code, castTo and packObject with the class file.
    // tableName: "systemvl" followed by the table id of the identifier.
    // tableBaseName: "systemvl": the table engine's base name.
    // describeColumns: The controlled list's columns.
    // fromRow: The list of a fetched row: the proxy the ORB holds for its "c_id", else a new one,
    // read from the row when it is not yet fetched or stale.
#include "repository/rows/SystemVersionList_members.inc"

    // The version list's, then the index is emptied (also what unloading runs).
    void clearCache() override;
    // The members in index order (configuration, then version number), after the read check.
    ORB_Sequence<ControlledObject> members() override;
    ORB_Sequence<Version> versions() override;
    ORB_Sequence<SystemVersion> systemVersions() override;
    // The members in index order as held, asking no right: for the system's own walks.
    ORB_Sequence<SystemVersion> indexedVersions();
    // The version of that configuration and number, after the read check; else null.
    SystemVersion find(const Config& config, const VersionNumber& nr) override;
    // Reads the system's versions into the index in a level of its own: 0 or -1.
    int loadMembers() override;
    // The list's row, then its members; a failure of the members is reported, the row stays
    // read.
    int selectById() override;
    // The check of the controlled list (modify right), then member leaves the index: 0 or -1.
    int removeMember(const ControlledObject& member) override;
    // The owner as a system; null when it is none or the list cannot be loaded.
    System system() override;
    // The system's; null without a system.
    Project project() override;
    // The project's tables; null without a project.
    TableOwner* tableOwner() override;

    // version joins the list (insert right, new-child rights) and the index: 0 or -1.
    int add(const SystemVersion& version);

private:
    // Where this class raises its errors: its module and the raise sites' lines.
    static constexpr char kModule[] = "systemvl";
    static constexpr int kLineNotRead = 131;  // 112159: reading failed
    static constexpr int kLineNotInserted = 149;  // 112147: insert refused
    static constexpr int kLineNotRemoved = 168;  // 112156: removal refused

    VersionIndex versionIndex_;
};
