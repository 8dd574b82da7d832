// SystemCorporateLinkList_proxy: the access-controlled list of the corporate links of one
// system version, its owner (module syscplinkl; table "syscplinkl" of the system version's
// project with the controlled list's four columns and none of its own). The members are the
// rows of "syscplink" of the project whose "c_systemv" is the system version, one per
// corporate group version the system version reuses, read by loadMembers into two indexes:
// by corporate group version (the head, whose order every sequence answers) and by the
// corporate group's name. So a system version reuses at most one version of each corporate
// group.
//
// Reading (links, members, corporateGroupVersions, the finds) needs the list loaded and read
// permission (8); otherwise it answers empty, adding no message of its own. find(name) takes
// the name as Item_proxy::checkName makes it (a refused name: null, its message left);
// find(group) is find(name) with the group's name. Reuse inserts a stored link (insert), unuse
// removes one before destroying it (remove).
//
// Failures are raised with module syscplinkl at the lines of the kLine constants below, naming the
// list (and the link):
//     112159 (the selection of the links failed; those read before stay)
//     112147 (insert refused: no permission, a key an index holds (112092 before it), or no link)
//     112156 (removal refused: no permission, not a member, or no link)
// A stored link that an index refuses ends the reading with the index's message only; a row
// that gives no link is passed over.
#pragma once

#include "repository/CorporateGroup.h"
#include "repository/CorporateGroupVersion.h"
#include "repository/Project.h"
#include "repository/System.h"
#include "repository/SystemCorporateLink.h"
#include "repository/SystemCorporateLinkList.h"
#include "repository/SystemCorporateLinkList_operations.h"
#include "repository/SystemVersion.h"
#include "repository/core/ControlledList_proxy.h"
#include "repository/core/FullName.h"
#include "orb/HandleKeyTraits.h"
#include "templates/AutoIndex.h"

#include <typeinfo>

class SystemCorporateLinkList_proxy : public virtual ControlledList_proxy,
                                      public virtual SystemCorporateLinkList_operations {
public:
    using VersionIndex = AutoIndex<SystemCorporateLink, CorporateGroupVersion>;
    using NameIndex = AutoIndex<SystemCorporateLink, String>;

    // An existing list, not yet fetched.
    explicit SystemCorporateLinkList_proxy(const OBID& id);
    // The list of a result row; the row is read when read is not 0.
    SystemCorporateLinkList_proxy(const DatabaseObject& row, int read);
    // A new list of the system version owner, in the tables of its table owner.
    explicit SystemCorporateLinkList_proxy(const SystemVersion& owner);
    ~SystemCorporateLinkList_proxy() override;

    // Generated: typeId with the row code, castTo and packObject with the class file.
    // tableName: "syscplinkl" followed by the table id of the list's identifier.
    // tableBaseName: The table's base name, for the conversion's restore.
    // describeColumns: The controlled list's columns.
    // fromRow: The list of a fetched row: the proxy the ORB holds for its "c_id", else a new one.
#include "repository/rows/SystemCorporateLinkList_members.inc"

    // fullName of the system version.
    String fullName() override;
    // ControlledList_proxy's, then both indexes emptied.
    void clearCache() override;
    // The project of the system version; null without one.
    TableOwner* tableOwner() override;

    // After the read check, the members in head order (as links, controlled objects, or
    // their corporate group versions); empty on failure.
    ORB_Sequence<SystemCorporateLink> links() override;
    ORB_Sequence<ControlledObject> members() override;
    ORB_Sequence<CorporateGroupVersion> corporateGroupVersions() override;
    // After the read check, the member of that corporate group version; else null.
    SystemCorporateLink find(const CorporateGroupVersion& object) override;
    // After the name check and the read check, the member whose corporate group has that
    // name; else null.
    SystemCorporateLink find(const String& name) override;
    SystemCorporateLink find(const CorporateGroup& object) override;

    // Fetching the list's row (again) reads its links too; when they cannot be read the list
    // stays unfetched (the next access reads again).
    int load() override;
    int reload() override;
    // Reads the system version's links afresh into the indexes, in a transaction level: 0 or -1.
    int loadMembers() override;

    // The owner as a system version (null when the list cannot be loaded), and its system
    // and project (the owner fetched first); no permission check.
    SystemVersion systemVersion() override;
    System system() override;
    Project project() override;

    // link joins the list (insert permission, new-child rights) and both indexes: 0 or -1.
    int insert(const SystemCorporateLink& link);
    // link leaves both indexes after the modify-list check; it is not destroyed: 0 or -1.
    int remove(const SystemCorporateLink& link);
    int removeMember(const ControlledObject& member) override;

    // Message 112050 with the system version.
    static FullName fullName(const SystemVersion& systemVersion);

private:
    // Where this class raises its errors: its module and the raise sites' lines.
    static constexpr char kModule[] = "syscplinkl";
    static constexpr int kLineNotRead = 130;  // 112159: reading failed
    static constexpr int kLineNotInserted = 150;  // 112147: insert refused
    static constexpr int kLineNotRemoved = 170;  // 112156: removal refused

    // The state after a fetch from state before answered after: the links read when the row
    // was just fetched.
    int withMembers(int before, int after);
    // The SELECT of the system version's links into the indexes: 0 or -1.
    int selectMembers();
    // Closes a refused insert or removal with message at line, naming member and the list.
    void refuse(int message, int line, const RepositoryObject& member);

    VersionIndex versions_;
    NameIndex names_;
};
