// SystemList_proxy: the one list of the systems of a phase, its owner (module systeml; table
// "systeml" followed by the project's table id, the controlled-list columns and none of its
// own). The members are not stored with the list: they are the rows of the project's "system"
// table whose "c_phase" is the phase, read whenever the list's row is fetched into two indexes
// that one chain keeps in step: by name (the item's qualified name with '/'), then type, which
// heads the chain, and by item, then type. Either refuses a second system of one key pair
// (112093); loading goes on without it.
//
// Reading (members, systems, find) needs the list loaded and read permission (8); otherwise it
// answers empty, adding no message of its own. find by name first makes the name an item name
// (Item_proxy::checkName: white space removed; 112219 empty, 112220 a '/', 112221 longer than
// 80 characters), so a system whose item is qualified is found by its item only.
//
// Failures are raised with module systeml at the lines of the kLine constants below, naming the
// list by its text (112062 with the phase):
//     112159 (the database failed reading the systems; the list)
//     112147 (insert refused: no permission, a key pair the indexes hold; the system, the list)
//     112156 (remove refused: no permission, not a member; removeMember of a member that is no
//             system; the member, the list)
// A null system is refused with ERROR 112173 ("System") before the closing message.
#pragma once

#include "repository/Item.h"
#include "repository/Phase.h"
#include "repository/System.h"
#include "repository/SystemList.h"
#include "repository/SystemList_operations.h"
#include "repository/Types.h"
#include "repository/core/ControlledList_proxy.h"
#include "repository/project/PhaseMakers.h"
#include "orb/HandleKeyTraits.h"
#include "templates/AutoIndex2.h"
#include "templates/ORB_Sequence.h"

#include <typeinfo>

class SystemList_proxy : public virtual ControlledList_proxy,
                         public virtual SystemList_operations,
                         public SystemListCalls {
public:
    // describeColumns: The row, generated from the description.
    // tableName: "systeml" followed by the table id of the identifier.
    // tableBaseName: "systeml": the table engine's base name.
#include "repository/rows/SystemList_members.inc"
    using NameIndex = AutoIndex2<System, String, String>;
    using ItemIndex = AutoIndex2<System, Item, String>;

    // An existing list, not yet fetched.
    explicit SystemList_proxy(const OBID& id);
    // The list of a result row; the row is read when read is not 0.
    SystemList_proxy(const DatabaseObject& row, int read);
    // A new list of phase (not yet stored), in the phase's project's tables.
    explicit SystemList_proxy(const Phase& phase);
    ~SystemList_proxy() override;

    // Generated: typeId with the row code, castTo and packObject with the class file.
    using ControlledList_proxy::insert;

    // listFullName of the phase.
    String fullName() override;
    // ControlledList_proxy's, then both indexes are emptied.
    void clearCache() override;
    // The phase's project, fetched first when not yet fetched; null without one.
    TableOwner* tableOwner() override;

    // The owner as a phase; null when it is none.
    Phase phase() override;
    // The members in name-index order (name, then type), after the read check.
    ORB_Sequence<ControlledObject> members() override;
    ORB_Sequence<System> systems() override;
    // The system of the item name made of name and exactly that type; null when none, on
    // a refused name or without read right.
    System find(const String& name, const SystemType& type) override;
    // The system of that item and type; null when none or without read right.
    System find(const Item& item, const SystemType& type) override;
    // Reads the phase's systems into the emptied indexes: 0, or -1 after 112159.
    int loadMembers() override;
    // The list's row, then its members: 0 or -1.
    int selectById() override;
    // A system member: remove; anything else is refused: 0 or -1.
    int removeMember(const ControlledObject& member) override;

    // system joins the list (insert permission, new-child rights) and both indexes: 0 or -1.
    int insert(const System& system) override;
    // system leaves both indexes after the modify-list check; it is not destroyed: 0 or -1.
    int remove(const System& system);

    // The text of message 112062 with the phase: how messages name the list.
    static String listFullName(const Phase& phase);
    // The list of a fetched row: the proxy the ORB holds for its "c_id", else a new one, read
    // from the row when it is not yet fetched or stale.
    static SystemList fromRow(const DatabaseObject& row);
    static SystemList handleFromRow(SystemList_proxy* proxy, const DatabaseObject& row);

protected:
    // For the classes below that name the identity themselves.
    SystemList_proxy();

private:
    // Where this class raises its errors: its module and the raise sites' lines.
    static constexpr char kModule[] = "systeml";
    static constexpr int kLineNotRead = 135;  // 112159: the systems not read
    static constexpr int kLineNotInserted = 152;  // 112147: insert refused
    static constexpr int kLineNotRemoved = 169;  // 112156: remove refused
    static constexpr int kLineNotSystem = 185;  // 112156: removeMember of a member that is no system

    // Joins the item index to the chain of the name index.
    void linkIndexes();

    NameIndex names_;
    ItemIndex items_;
};
