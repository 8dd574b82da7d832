// ProjectList_proxy: the one list of the projects of a corporate, its owner (module projectl;
// table "projectl" followed by the table id of its identifier, the corporate's, with no column
// of its own). The members are not stored with the list: they are the rows of "project" of the
// corporate's table id whose "c_corporate" is the corporate, read by loadMembers each time the
// list's row is selected, into an index by name (Project_proxy::nameKey) that follows every
// rename and refuses a second project of one name (112092; loading goes on without it).
//
// Reading (find, projects, securityLevels, members) needs the list loaded and read permission
// (8); otherwise it answers empty, adding no message of its own. Names are looked up without
// white space and cut to 80 characters, as they were stored. The corporate inserts created
// projects (through ProjectClassMakers).
// Failures are raised with module projectl at the lines of the kLine constants below, naming the
// project and the list (message 112041 with the corporate):
//     112159 (the database failed reading the projects; the list alone)
//     112147 (insert or enter refused: no permission or a name the index holds)
//     112156 (remove refused: no permission or not in the index)
#pragma once

#include "repository/Corporate.h"
#include "repository/Project.h"
#include "repository/ProjectList.h"
#include "repository/ProjectList_operations.h"
#include "repository/SecurityLevel.h"
#include "orb/HandleKeyTraits.h"
#include "repository/core/ControlledList_proxy.h"
#include "templates/AutoIndex.h"

#include <typeinfo>

class ProjectList_proxy : public virtual ControlledList_proxy, public virtual ProjectList_operations {
public:
    // describeColumns: The row, generated from the description.
    // Generated: typeId with the row code, castTo and packObject with the class file.
    // tableName: "projectl" followed by the table id of the identifier.
    // tableBaseName: "projectl": the table engine's base name.
    // fromRow: The list of a row: the proxy the ORB holds for its identifier (or a new one), read
    // from the row and entered in the cache when it was not yet fetched or stale.
#include "repository/rows/ProjectList_members.inc"
    using ProjectIndex = AutoIndex<Project, String>;

    // An existing list, not yet fetched.
    explicit ProjectList_proxy(const OBID& id);
    // The list of a result row; the row is read when read is not 0.
    ProjectList_proxy(const DatabaseObject& row, int read);
    // The new list (not yet stored) of a corporate being created.
    explicit ProjectList_proxy(const Corporate& corporate);
    ~ProjectList_proxy() override;

    // listFullName of the corporate.
    String fullName() override;
    // ControlledList_proxy's, then the index is emptied.
    void clearCache() override;
    // The corporate's table owner, the corporate fetched first when not yet fetched.
    TableOwner* tableOwner() override;

    // The members in name order, after the read check: as projects, security levels and
    // controlled objects.
    ORB_Sequence<Project> projects() override;
    ORB_Sequence<SecurityLevel> securityLevels();
    ORB_Sequence<ControlledObject> members() override;
    // The project of the name without white space, cut to 80 characters, after the read
    // check; else a null handle.
    Project find(const String& name) override;
    // Reads the corporate's projects into the index: 0, or -1 after 112159.
    int loadMembers() override;
    // Selects the list's row, then reads the members afresh: 0 or -1.
    int selectById() override;
    // The modify-list check, then the member out of the index: 0 or -1.
    int removeMember(const ControlledObject& member) override;

    // project joins the list (insert permission, new-child rights) and the index: 0 or -1.
    int insert(const Project& project);
    // The list's part alone (the corporate enters the project in the index after it).
    using ControlledList_proxy::insert;
    // project joins the index alone (a project the corporate inserted already): 0 or -1.
    int enter(const Project& project);
    // project leaves the list; it is not destroyed: 0 or -1.
    int remove(const Project& project);

    // The text of message 112041 with the corporate: how messages name the list.
    static String listFullName(const Corporate& corporate);

private:
    // Where this class raises its errors: its module and the raise sites' lines.
    static constexpr char kModule[] = "projectl";
    static constexpr int kLineNotRead = 127;  // 112159: reading failed
    static constexpr int kLineNotInserted = 143;  // 112147: insert refused
    static constexpr int kLineNotRemoved = 175;  // 112156: removal refused

    // 112147 with the project and the list, -1.
    int refuseEntry(const Project& project);

    ProjectIndex index_;
};
