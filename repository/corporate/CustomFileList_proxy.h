// CustomFileList_proxy: the custom files of one custom level, its owner (module customfl;
// table "customfl" of the level's table owner, the controlled-list columns and none of its
// own). The members are not stored with the list: they are the rows of "customf" whose
// "c_level" is the level, read with the list's row into an index by name, then type, that
// refuses a second file of one name and type (112093; the load goes on without it).
//
// Reading (find, customFiles, members) needs the list loaded and read permission (8);
// otherwise it answers empty, adding no message of its own. find strips every white-space
// character from the name asked for and cuts it to 80 characters, as names were stored; the
// type is compared as given. A file leaves the list through remove, or through removeMember
// for a member given as a controlled object (a member of another class is refused).
//
// Failures are raised with module customfl at the lines of the kLine constants below:
//     112159 (the database failed reading the members; the list. The index is emptied)
//     112147 (insert refused: no permission, a duplicate name and type; the file, the list)
//     112156 (remove refused: no permission, not a member; removeMember of a member that is not a
//             custom file; the member, the list)
// A null file is refused with ERROR 112173 ("CustomFile") before the closing message, and the
// list stays as it was.
#pragma once

#include "repository/CustomFile.h"
#include "repository/CustomFileList.h"
#include "repository/CustomFileList_operations.h"
#include "repository/CustomLevel.h"
#include "repository/core/ControlledList_proxy.h"
#include "repository/core/FullName.h"
#include "orb/HandleKeyTraits.h"
#include "templates/AutoIndex2.h"

#include <typeinfo>

class CustomFileList_proxy : public virtual ControlledList_proxy, public virtual CustomFileList_operations {
public:
    // describeColumns: The row, generated from the description.
    // Generated: typeId with the row code, castTo and packObject with the class file.
    // tableName: "customfl" followed by the table id of the list's identifier.
    // tableBaseName: "customfl": the table engine's base name; the row is ControlledList_proxy's.
#include "repository/rows/CustomFileList_members.inc"
    using FileIndex = AutoIndex2<CustomFile, String, String>;

    // An existing list, not yet fetched.
    explicit CustomFileList_proxy(const OBID& id);
    // The list of a result row; the row is read when read is not 0.
    CustomFileList_proxy(const DatabaseObject& row, int read);
    // A new list of the level owner, in the level's table owner.
    explicit CustomFileList_proxy(const CustomLevel& owner);
    ~CustomFileList_proxy() override;

    // Message 112014 with the level.
    String fullName() override;
    // ControlledList_proxy's, then the index is emptied.
    void clearCache() override;
    // The level's table owner; null without a level.
    TableOwner* tableOwner() override;

    // The owner as a custom level; null when it is not one.
    CustomLevel customLevel() override;
    // The members in index order, after the read check.
    ORB_Sequence<ControlledObject> members() override;
    ORB_Sequence<CustomFile> customFiles() override;
    // The member of that name (white space removed, cut to 80) and exactly that type, after
    // the read check; else a null handle.
    CustomFile find(const String& name, const FileType& type) override;
    // Reads the level's custom files into the emptied index: 0 or -1.
    int loadMembers() override;
    // The list's row, then its members: a list read from the database holds what its row's
    // owner holds. 0 or -1.
    int selectById() override;
    // A custom file member: remove; anything else is refused: 0 or -1.
    int removeMember(const ControlledObject& member) override;

    // file joins the list (insert permission, new-child rights) and the index: 0 or -1.
    int insert(const CustomFile& file);
    // file leaves the index after the modify-list check; it is not destroyed: 0 or -1.
    int remove(const CustomFile& file);

    // Message 112014 with the level.
    static FullName fullName(const CustomLevel& level);
    // The list of a fetched row: the proxy the ORB holds for its "c_id", else a new one.
    static CustomFileList fromRow(const DatabaseObject& row);
    // Reads row into proxy when it is not yet fetched or stale (joining the cache).
    static CustomFileList handleFromRow(CustomFileList_proxy* proxy, const DatabaseObject& row);

private:
    // Where this class raises its errors: its module and the raise sites' lines.
    static constexpr char kModule[] = "customfl";
    static constexpr int kLineNotRead = 136;  // 112159: the members not read
    static constexpr int kLineInsert = 154;  // 112147: insert refused
    static constexpr int kLineRemove = 171;  // 112156: remove refused
    static constexpr int kLineNotCustomFile = 188;  // 112156: removeMember of a member that is no custom file

    // The SELECT of the level's files into the index: 0, or -1 after 112159.
    int selectMembers();

    FileIndex index_;
};
