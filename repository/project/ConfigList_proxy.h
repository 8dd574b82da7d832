// ConfigList_proxy: the one list of the configurations of a project, its owner (module
// configl; table "configl" followed by the project's table id, the controlled-list columns and
// none of its own). The members are not stored with the list: they are the rows of the
// project's "config" table whose "c_project" is the project, read whenever the list's row is
// fetched into an index by name (Config_proxy::nameKey), which follows a rename and refuses a
// second configuration of one name (112092; loading goes on without it).
//
// Reading (members, configs, find) needs the list loaded and read permission (8); otherwise
// it answers empty, adding no message of its own. find strips every white-space character
// from the name and cuts it to 80 characters, as names were stored; names are then compared
// byte for byte.
//
// Failures are raised with module configl at the lines of the kLine constants below, naming the
// list by its text (112003 with the project):
//     112159 (the database failed reading the configurations; the list)
//     112147 (add refused: no permission, a name the index holds; the configuration, the list)
//     112156 (remove refused: no permission, not a member; removeMember of a member that is no
//             configuration; the member, the list)
// A null configuration is refused with ERROR 112173 ("Config") before the closing message.
#pragma once

#include "repository/Config.h"
#include "repository/ConfigList.h"
#include "repository/ConfigList_operations.h"
#include "repository/Project.h"
#include "repository/core/ControlledList_proxy.h"
#include "repository/core/FullName.h"
#include "orb/HandleKeyTraits.h"
#include "templates/AutoIndex.h"

#include <typeinfo>

class ConfigList_proxy : public virtual ControlledList_proxy, public virtual ConfigList_operations {
public:
    // describeColumns: The row, generated from the description.
    // Generated: typeId with the row code, castTo and packObject with the class file.
    // tableName: "configl" followed by the table id of the identifier.
    // tableBaseName: "configl": the table engine's base name.
#include "repository/rows/ConfigList_members.inc"
    using ConfigIndex = AutoIndex<Config, String>;

    // An existing list, not yet fetched.
    explicit ConfigList_proxy(const OBID& id);
    // The list of a result row; the row is read when read is not 0.
    ConfigList_proxy(const DatabaseObject& row, int read);
    // A new list of project (not yet stored), in the project's tables.
    explicit ConfigList_proxy(const Project& project);
    ~ConfigList_proxy() override;

    // listFullName of the project.
    String fullName() override;
    // ControlledList_proxy's, then the index is emptied.
    void clearCache() override;
    // The project, fetched first when not yet fetched; null without one.
    TableOwner* tableOwner() override;

    // The owner as a project; null when it is none.
    Project project() override;
    // The members in name order, after the read check.
    ORB_Sequence<ControlledObject> members() override;
    ORB_Sequence<Config> configs() override;
    // The configuration of that name (white space removed, cut to 80), after the read check;
    // else null.
    Config find(const String& name) override;
    // Reads the project's configurations into the emptied index in a level of its own: 0 or
    // -1.
    int loadMembers() override;
    // The list's row, then its members: 0 or -1.
    int selectById() override;
    // A configuration member: remove; anything else is refused: 0 or -1.
    int removeMember(const ControlledObject& member) override;

    // config joins the list (insert permission, new-child rights) and the index: 0 or -1.
    int add(const Config& config);
    // config leaves the index after the modify-list check; it is not destroyed: 0 or -1.
    int remove(const Config& config);

    // Message 112003 with the project: how messages name the list.
    static FullName listFullName(const Project& project);
    // The list of a fetched row: the proxy the ORB holds for its "c_id", else a new one, read
    // from the row when it is not yet fetched or stale.
    static ConfigList fromRow(const DatabaseObject& row);
    static ConfigList handleFromRow(ConfigList_proxy* proxy, const DatabaseObject& row);

private:
    // Where this class raises its errors: its module and the raise sites' lines.
    static constexpr char kModule[] = "configl";
    static constexpr int kLineNotRead = 134;  // 112159: the configurations not read
    static constexpr int kLineNotAdded = 152;  // 112147: add refused
    static constexpr int kLineNotRemoved = 169;  // 112156: remove refused
    static constexpr int kLineNotConfig = 185;  // 112156: removeMember of a member that is no configuration

    // The SELECT of the project's configurations into the index: 0, or -1 after 112159.
    int selectMembers();

    ConfigIndex index_;
};
