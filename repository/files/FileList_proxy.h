// FileList_proxy: the files of one system, its owner (module filel; table "filel" of the
// system's project, the controlled-list columns and none of its own; the member loading is
// repository/core/MemberLoading.h's). The members are not stored with the list: they are the rows of "file" whose "c_system" is the system, read with
// the list's row into two indexes that one chain keeps in step: by name (the item's qualified
// name with '/'), then type, and by item, then type. Either refuses a second file of one key
// pair (112093); the load goes on without it.
//
// Reading (find, files, elements) needs the list loaded and read permission (8); otherwise it
// answers empty, adding no message of its own. find by name strips every white-space
// character from the name asked for and cuts it to 80 characters, as names were stored; the
// type is compared as given. A file leaves the list through remove, or through removeMember
// for a member given as a controlled object (a member of another class is refused).
//
// Failures are raised with module filel at the lines of the kLine constants below:
//     112159 (the database failed reading the members; the list. The indexes are emptied)
//     112147 (add refused: no permission, a duplicate key pair; the file, the list)
//     112156 (remove refused: no permission, not a member; removeMember of a member that is not a
//             file; the member, the list)
// A null file is refused with ERROR 112173 ("File") before the closing message, and the list
// stays as it was.
#pragma once

#include "repository/ControlledObject.h"
#include "repository/File.h"
#include "repository/FileList.h"
#include "repository/FileList_operations.h"
#include "repository/Item.h"
#include "repository/Project.h"
#include "repository/System.h"
#include "repository/Types.h"
#include "repository/core/ControlledList_proxy.h"
#include "orb/HandleKeyTraits.h"
#include "templates/AutoIndex2.h"
#include "templates/ORB_Sequence.h"

#include <typeinfo>

class FileList_proxy : public virtual ControlledList_proxy, public virtual FileList_operations {
public:
    using NameIndex = AutoIndex2<File, String, String>;
    using ItemIndex = AutoIndex2<File, Item, String>;

    // An existing list, not yet fetched.
    explicit FileList_proxy(const OBID& id);
    // The list of a result row; the row is read when read is not 0.
    FileList_proxy(const DatabaseObject& row, int read);
    // A new list of the system owner, in the system's project's tables.
    explicit FileList_proxy(const ControlledObject& owner);
    ~FileList_proxy() override;

    // Generated: typeId with the row code, castTo and packObject with the class file.
    // tableName: "filel" followed by the table id of the list's identifier.
    // tableBaseName: "filel": the table engine's base name.
    // describeColumns: The controlled-list columns.
    // fromRow: The list of a fetched row: the proxy the ORB holds for its "c_id", else a new one.
#include "repository/rows/FileList_members.inc"
    using FileList_operations::files;
    using FileList_operations::find;

    // Message 112019 with the system.
    String fullName() override;
    // ControlledList_proxy's, then both indexes are emptied.
    void clearCache() override;
    // The system's project; null without one.
    TableOwner* tableOwner() override;

    // The owner as a system; null when it is not one.
    System system() override;
    // The system's project, fetched first; null without a system.
    Project project() override;
    // The members in name-index order, after the read check.
    ORB_Sequence<ControlledObject> members() override;
    ORB_Sequence<File> files() override;
    // The member of that name (white space removed, cut to 80) and exactly that type, after
    // the read check; else a null handle.
    File find(const String& name, const FileType& type) override;
    // The member of that item and type, after the read check; else a null handle.
    File find(const Item& item, const FileType& type) override;
    // The list's row, then its members: 0 or -1.
    int selectById() override;
    // Reads the system's files into the emptied indexes: 0 or -1.
    int loadMembers() override;
    // A file member: remove; anything else is refused: 0 or -1.
    int removeMember(const ControlledObject& member) override;

    // file joins the list (insert permission, new-child rights) and both indexes: 0 or -1.
    int add(const File& file);
    // file leaves both indexes after the modify-list check; it is not destroyed: 0 or -1.
    int remove(const File& file);

private:
    // Where this class raises its errors: its module and the raise sites' lines.
    static constexpr char kModule[] = "filel";
    static constexpr int kLineNotRead = 136;  // 112159: the members not read
    static constexpr int kLineNotInserted = 154;  // 112147: add refused
    static constexpr int kLineNotRemoved = 171;  // 112156: remove refused
    static constexpr int kLineNotFile = 188;  // 112156: removeMember of a member that is not a file

    // Joins the item index to the chain of the name index.
    void linkIndexes();
    // The SELECT of the system's files into the indexes: 0, or -1 after 112159.
    int selectMembers();

    NameIndex names_;
    ItemIndex items_;
};
