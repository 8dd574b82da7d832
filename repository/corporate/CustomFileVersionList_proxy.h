// CustomFileVersionList_proxy: the versions of one custom file, its owner (module customfvl;
// table "customfvl" of the file's level's table owner, the controlled-list columns and none of
// its own). The members are the rows of "customfv" whose "c_object" is the file, read with the
// list's row into an index by version number that refuses a second version of one number.
//
// Reading (members, versions, customFileVersions, find) needs the list loaded and read
// permission (8); otherwise it answers empty, adding no message of its own. find compares the
// number text exactly ("1a" is not "1A").
//
// Failures are raised with module customfvl at the lines of the kLine constants below:
//     112159 (the database failed reading the versions; the list. The index is emptied)
//     112147 (add refused: no permission, a number the index holds (112092 before it), a null
//             version; the version, the list)
//     112156 (removeMember refused: no permission, not a member, not a custom file version or
//             null; the member, the list)
#pragma once

#include "base/VersionNumber.h"
#include "repository/CustomFile.h"
#include "repository/CustomFileVersion.h"
#include "repository/CustomFileVersionList.h"
#include "repository/CustomFileVersionList_operations.h"
#include "repository/version/VersionList_proxy.h"
#include "orb/HandleKeyTraits.h"
#include "templates/AutoIndex.h"

#include <typeinfo>

class CustomFileVersionList_proxy : public VersionList_proxy, public virtual CustomFileVersionList_operations {
public:
    // describeColumns: The row, generated from the description.
    // Generated: typeId with the row code, castTo and packObject with the class file.
    // tableName: "customfvl" followed by the table id of the list's identifier.
    // tableBaseName: "customfvl": the table engine's base name; the row is ControlledList_proxy's.
#include "repository/rows/CustomFileVersionList_members.inc"
    using VersionIndex = AutoIndex<CustomFileVersion, VersionNumber>;

    // An existing list, not yet fetched.
    explicit CustomFileVersionList_proxy(const OBID& id);
    // The list of a result row; the row is read when read is not 0.
    CustomFileVersionList_proxy(const DatabaseObject& row, int read);
    // A new list of file, in the file's tables.
    explicit CustomFileVersionList_proxy(const CustomFile& file);
    ~CustomFileVersionList_proxy() override;

    // VersionList_proxy's, then the index is emptied.
    void clearCache() override;
    // The file's table owner; null without a file.
    TableOwner* tableOwner() override;

    // The owner as a custom file; null when it is not one.
    CustomFile customFile() override;
    // The versions in number order, after the read check.
    ORB_Sequence<ControlledObject> members() override;
    ORB_Sequence<Version> versions() override;
    ORB_Sequence<CustomFileVersion> customFileVersions() override;
    // The version of exactly that number, after the read check; else a null handle.
    CustomFileVersion find(const VersionNumber& nr) override;
    // Reads the file's versions into the emptied index: 0 or -1.
    int loadMembers() override;
    // The list's row, then its members: a list read from the database holds what its row's
    // owner holds. 0 or -1.
    int selectById() override;
    // A custom file version member leaves the list after the modify-list check: 0 or -1.
    int removeMember(const ControlledObject& member) override;

    // version joins the list (insert permission, new-child rights) and the index: 0 or -1.
    int add(const CustomFileVersion& version);

    // The list of a fetched row: the proxy the ORB holds for its "c_id", else a new one.
    static CustomFileVersionList fromRow(const DatabaseObject& row);
    // Reads row into proxy when it is not yet fetched or stale (joining the cache).
    static CustomFileVersionList handleFromRow(CustomFileVersionList_proxy* proxy, const DatabaseObject& row);

private:
    // Where this class raises its errors: its module and the raise sites' lines.
    static constexpr char kModule[] = "customfvl";
    static constexpr int kLineNotRead = 140;  // 112159: the versions not read
    static constexpr int kLineNotAdded = 165;  // 112147: add refused
    static constexpr int kLineNotRemoved = 190;  // 112156: removeMember refused

    // The SELECT of the file's versions into the index: 0, or -1 after 112159.
    int selectMembers();

    VersionIndex index_;
};
