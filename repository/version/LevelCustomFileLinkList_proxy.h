// LevelCustomFileLinkList_proxy: the access-controlled list of the level-custom-file links of
// one custom level version, its owner (module lvlcflinkl; table "lvlcflinkl" of the level
// version's table owner with the controlled list's four columns and none of its own). The
// members are the rows of "lvlcflink" of the same tables whose "c_levelv" is the level
// version, read by loadMembers in one SELECT joined with their custom file and custom file
// version rows: a link whose file or version row is missing is left out without a word.
//
// Three indexes over one member set, none allowing equal keys: by custom file version (the
// chain's head, whose order members, links and customFileVersions answer), by custom file,
// and by the file's name, then type (texts compared exactly). So a level version selects at
// most one version of each file, and one file of each name and type. The keys are keyed
// values of the links and files: a renamed file is found under its new name at once.
//
// Reading (links, members, customFileVersions, the finds) needs the list loaded and read
// permission (8); otherwise it answers empty, adding no message of its own. The level version
// inserts and removes its links (insert, removeMember) and creates and destroys them itself.
// A link that joins a version's list gives its custom file version the version's current
// context (kept only while that custom file version is working); one that leaves clears it.
//
// Failures are raised with module lvlcflinkl at the lines of the kLine constants below, naming the
// list (and the link):
//     112159 (reading the links failed; the links read before stay in the indexes)
//     112147 (insert refused: no permission, a key an index holds (112092 for a version or file,
//             112093 for a name and type, before it), or no link)
//     112156 (removal refused: no permission, not a member, or no link)
// A second stored link of one version, file or name and type stays out of the indexes with
// the index's message, and loading goes on.
#pragma once

#include "repository/CustomFile.h"
#include "repository/CustomFileVersion.h"
#include "repository/CustomLevelVersion.h"
#include "repository/LevelCustomFileLink.h"
#include "repository/LevelCustomFileLinkList.h"
#include "repository/LevelCustomFileLinkList_operations.h"
#include "repository/core/ControlledList_proxy.h"
#include "repository/core/FullName.h"
#include "orb/HandleKeyTraits.h"
#include "templates/AutoIndex.h"
#include "templates/AutoIndex2.h"

#include <typeinfo>

class LevelCustomFileLinkList_proxy : public virtual ControlledList_proxy,
                                      public virtual LevelCustomFileLinkList_operations {
public:
    using VersionIndex = AutoIndex<LevelCustomFileLink, CustomFileVersion>;
    using FileIndex = AutoIndex<LevelCustomFileLink, CustomFile>;
    using NameIndex = AutoIndex2<LevelCustomFileLink, String, String>;

    // An existing list, not yet fetched.
    explicit LevelCustomFileLinkList_proxy(const OBID& id);
    // The list of a result row; the row is read when read is not 0.
    LevelCustomFileLinkList_proxy(const DatabaseObject& row, int read);
    // A new list of the level version owner, in the tables of its table owner.
    explicit LevelCustomFileLinkList_proxy(const CustomLevelVersion& owner);
    ~LevelCustomFileLinkList_proxy() override;

    // Generated: typeId with the row code, castTo and packObject with the class file.
    // tableName: "lvlcflinkl" followed by the table id of the list's identifier.
    // tableBaseName: The table's base name, for the conversion's restore.
    // describeColumns: The controlled list's columns.
    // fromRow: The list of a fetched row: the proxy the ORB holds for its "c_id", else a new one.
#include "repository/rows/LevelCustomFileLinkList_members.inc"

    // fullName of the level version.
    String fullName() override;
    // ControlledList_proxy's, then every index emptied.
    void clearCache() override;
    // The level version's table owner; null without one.
    TableOwner* tableOwner() override;

    // The owner as a custom level version; null when the list cannot be loaded.
    CustomLevelVersion customLevelVersion() override;
    // After the read check, the members in version-index order; empty on failure.
    ORB_Sequence<LevelCustomFileLink> links() override;
    ORB_Sequence<ControlledObject> members() override;
    // After the read check, the members ascending by file name, then type; empty on failure.
    ORB_Sequence<LevelCustomFileLink> linksByName();
    // After the read check, each member's custom file version in version-index order.
    ORB_Sequence<CustomFileVersion> customFileVersions() override;
    // After the read check, the member of that version, that file, or that file name and
    // type exactly (no white space removed); else null.
    LevelCustomFileLink find(const CustomFileVersion& version) override;
    LevelCustomFileLink find(const CustomFile& file) override;
    LevelCustomFileLink find(const String& name, const FileType& type) override;

    // Selecting the list's row (again) reads its links too.
    int selectById() override;
    // Reads the level version's links into the indexes, in a transaction level: 0 or -1.
    int loadMembers() override;
    // link joins the list (insert permission, new-child rights) and every index; its custom
    // file version then takes a version owner's current context: 0 or -1.
    int insert(const LevelCustomFileLink& link);
    // member leaves every index after the modify-list check, and its custom file version
    // loses its context; it is not destroyed: 0 or -1.
    int removeMember(const ControlledObject& member) override;

    // Message 112033 with the level version.
    static FullName fullName(const CustomLevelVersion& levelVersion);

private:
    // Where this class raises its errors: its module and the raise sites' lines.
    static constexpr char kModule[] = "lvlcflinkl";
    static constexpr int kLineNotRead = 171;  // 112159: reading failed
    static constexpr int kLineNotInserted = 189;  // 112147: insert refused
    static constexpr int kLineNotRemoved = 212;  // 112156: removal refused

    // Joins the file and name indexes to the version index's chain; the file index last, so
    // that it is asked first and a second version of a selected file is refused as a version
    // clash of that file, not as one of its name.
    void linkIndexes();
    // The SELECT of the joined rows into the indexes: 0, or -1 after 112159.
    int selectMembers();
    // Closes a refused insert or removal with message at line, naming member and the list.
    void refuse(int message, int line, const RepositoryObject& member);

    VersionIndex versions_;
    FileIndex files_;
    NameIndex names_;
};
