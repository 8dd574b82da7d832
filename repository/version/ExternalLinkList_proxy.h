// ExternalLinkList_proxy: the access-controlled list of the external links of one system
// version, its owner (module extlinkl; table "extlinkl" of the system version's project with
// the controlled list's four columns and none of its own). The members are not stored with
// the list: they are the rows of "extlink" of the project whose "c_systemv" is the system
// version, read by loadMembers into one index by name, then type (ExternalLink_proxy::nameKey,
// typeKey; texts compared exactly, in the collation of the C locale), no pair twice.
//
// Reading (externalLinks, members, find) needs the list loaded and read permission (8);
// otherwise it answers empty, adding no message of its own. find cuts the name it is given
// to its first 80 non-white-space characters, as names are cut when a link is made, and
// compares the type as given: a link stored with blanks in its name is listed but never
// found. The system version inserts and removes its links (removeMember); the link itself is
// created and destroyed by the system version.
//
// Failures are raised with module extlinkl at the lines of the kLine constants below, naming the
// list (and the link):
//     112159 (reading the links failed; the links read before stay in the index)
//     112147 (insert refused: no permission, a pair the index holds (112093 before it), or no link)
//     112156 (removal refused: no permission, not a member, or no link)
// A second stored link of one name and type stays out of the index with 112093, and loading
// goes on.
#pragma once

#include "repository/ExternalLink.h"
#include "repository/ExternalLinkList.h"
#include "repository/ExternalLinkList_operations.h"
#include "repository/Project.h"
#include "repository/System.h"
#include "repository/SystemVersion.h"
#include "repository/core/ControlledList_proxy.h"
#include "repository/core/FullName.h"
#include "orb/HandleKeyTraits.h"
#include "templates/AutoIndex2.h"

#include <typeinfo>

class ExternalLinkList_proxy : public virtual ControlledList_proxy, public virtual ExternalLinkList_operations {
public:
    using LinkIndex = AutoIndex2<ExternalLink, String, String>;

    // The longest name find looks for, in non-white-space characters.
    static constexpr int kNameLimit = 80;

    // An existing list, not yet fetched.
    explicit ExternalLinkList_proxy(const OBID& id);
    // The list of a result row; the row is read when read is not 0.
    ExternalLinkList_proxy(const DatabaseObject& row, int read);
    // A new list of the system version owner, in the tables of its table owner.
    explicit ExternalLinkList_proxy(const SystemVersion& owner);
    ~ExternalLinkList_proxy() override;

    // Generated: typeId with the row code, castTo and packObject with the class file.
    // tableName: "extlinkl" followed by the table id of the list's identifier.
    // tableBaseName: The table's base name, for the conversion's restore.
    // describeColumns: The controlled list's columns.
    // fromRow: The list of a fetched row: the proxy the ORB holds for its "c_id", else a new one.
#include "repository/rows/ExternalLinkList_members.inc"

    // fullName of the system version.
    String fullName() override;
    // ControlledList_proxy's, then the index is emptied.
    void clearCache() override;
    // The project of the system version; null without one.
    TableOwner* tableOwner() override;

    // The members in index order, after the read check; empty on failure.
    ORB_Sequence<ControlledObject> members() override;
    ORB_Sequence<ExternalLink> externalLinks() override;
    // After the read check, the member of the cut name and exactly that type; else null.
    ExternalLink find(const String& name, const String& type) override;
    // Reads the system version's links into the index, in a transaction level: 0 or -1.
    int loadMembers() override;
    // Fetching the list's row (again) reads its links too (loadMembers into an empty
    // index); when they cannot be read the list stays unfetched, so the next access tries
    // again.
    int load() override;
    int reload() override;

    // The owner as a system version (null when the list cannot be loaded), and its system
    // and project (the owner fetched first); no permission check.
    SystemVersion systemVersion() override;
    System system() override;
    Project project() override;

    // link joins the list (insert permission, new-child rights) and the index: 0 or -1.
    int insert(const ExternalLink& link);
    // member leaves the index after the modify-list check; it is not destroyed: 0 or -1.
    int removeMember(const ControlledObject& member) override;
    // The member of exactly that name and type, the list loaded first, without the read
    // check; null when there is none or the list cannot be loaded.
    ExternalLink member(const String& name, const String& type);

    // Message 112016 with the system version.
    static FullName fullName(const SystemVersion& systemVersion);

private:
    // Where this class raises its errors: its module and the raise sites' lines.
    static constexpr char kModule[] = "extlinkl";
    static constexpr int kLineNotRead = 141;  // 112159: reading failed
    static constexpr int kLineNotInserted = 159;  // 112147: insert refused
    static constexpr int kLineNotRemoved = 176;  // 112156: removal refused

    // The state after a fetch from state before answered after: the links read when the
    // row was just fetched.
    int withMembers(int before, int after);
    // Closes a refused insert or removal with message at line, naming member and the list.
    void refuse(int message, int line, const RepositoryObject& member);

    LinkIndex index_;
};
