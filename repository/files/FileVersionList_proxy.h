// FileVersionList_proxy: the version list of one file, its owner (module filevl; table
// "filevl" of the file's project, the controlled list's columns and none of its own). The
// members are the rows of the project's "filev" table whose "c_object" is the file, read into
// an index by configuration (by identity) and version number whenever the list's row is
// fetched; the index refuses a second version of one configuration and number (112093). The
// keys are the versions' keyed values, so a version whose configuration or number changes
// moves by itself.
//
// Reading the members (members, versions, fileVersions, find) needs the list loaded and read
// permission (8); otherwise the answer is empty or null and the list adds no message of its
// own. The file adds its new versions; the versioned object's version removal takes them out.
// Failures are raised with module filevl at the lines of the kLine constants below, naming the list
// by its full name:
//     112159 (loading: the database failed)
//     112147 (add refused: no permission, a duplicate configuration and number after 112093, or a
//             null version after 112173)
//     112156 (removal refused: no permission, not a member, or no file version; a null member after
//             112173)
#pragma once

#include "base/VersionNumber.h"
#include "repository/Config.h"
#include "repository/File.h"
#include "repository/FileVersion.h"
#include "repository/FileVersionList.h"
#include "repository/FileVersionList_operations.h"
#include "repository/Project.h"
#include "repository/System.h"
#include "repository/Version.h"
#include "repository/version/VersionList_proxy.h"
#include "orb/HandleKeyTraits.h"
#include "templates/AutoIndex2.h"
#include "templates/ORB_Sequence.h"

#include <typeinfo>

class DatabaseObject;
class PackedObject;

class FileVersionList_proxy : public VersionList_proxy, public virtual FileVersionList_operations {
public:
    using VersionIndex = AutoIndex2<FileVersion, Config, VersionNumber>;

    // An existing list, not yet fetched.
    explicit FileVersionList_proxy(const OBID& id);
    // The list of a result row; the row is read when read is not 0.
    FileVersionList_proxy(const DatabaseObject& row, int read);
    // A new list owned by file, in the file's tables (present, not yet stored).
    explicit FileVersionList_proxy(const File& file);
    ~FileVersionList_proxy() override;

    // Generated: typeId with the row code, castTo and packObject with the class file.
    // tableName: "filevl" followed by the table id of the identifier.
    // tableBaseName: "filevl": the table engine's base name.
    // describeColumns: The controlled list's columns.
    // fromRow: The list of a fetched row: the proxy the ORB holds for its "c_id", else a new one,
    // read from the row when it is not yet fetched or stale.
#include "repository/rows/FileVersionList_members.inc"

    // The version list's, then the index is emptied (also what unloading runs).
    void clearCache() override;
    // The members in index order (configuration, then version number), after the read check.
    ORB_Sequence<ControlledObject> members() override;
    ORB_Sequence<Version> versions() override;
    ORB_Sequence<FileVersion> fileVersions() override;
    // The version of that configuration and number, after the read check; else null.
    FileVersion find(const Config& config, const VersionNumber& nr) override;
    // Reads the file's versions into the index: 0 or -1.
    int loadMembers() override;
    // The list's row, then its members; a failure of the members is reported, the row stays
    // read.
    int selectById() override;
    // The check of the controlled list (modify right), then member leaves the index: 0 or -1.
    int removeMember(const ControlledObject& member) override;
    // The owner as a file; null when it is none or the list cannot be loaded.
    File file() override;
    // The file's; null without a file.
    System system() override;
    Project project() override;
    // The project's tables; null without a project.
    TableOwner* tableOwner() override;

    // version joins the list (insert right, new-child rights) and the index: 0 or -1.
    int add(const FileVersion& version);

private:
    // Where this class raises its errors: its module and the raise sites' lines.
    static constexpr char kModule[] = "filevl";
    static constexpr int kLineNotRead = 140;  // 112159: reading failed
    static constexpr int kLineNotInserted = 160;  // 112147: insert refused
    static constexpr int kLineNotRemoved = 180;  // 112156: removal refused

    VersionIndex versionIndex_;
};
