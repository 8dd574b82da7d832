// PhaseList_proxy: the one list of the phases of a project, its owner (module phasel; table
// "phasel" followed by the project's table id, the controlled-list columns and none of its
// own). The members are not stored with the list: they are the rows of the project's "phase"
// table whose "c_project" is the project, read whenever the list's row is fetched into an
// index by name, then type (Phase_proxy::nameKey, typeKey), which follows a changed name or
// type and refuses a second phase of one name and type (112093; loading goes on without it).
//
// Reading (members, phases, find, first, last) needs the list loaded and read permission (8);
// otherwise it answers empty, adding no message of its own. find strips every white-space
// character from the name and cuts it to 80 characters, as names were stored; the type is
// compared as given. first and last are the first phase in index order without a previous
// (next) phase; phases follows the chain from first, and stops before a phase it has given
// already (stored data whose chain comes back) with 112404.
//
// Failures are raised with module phasel at the lines of the kLine constants below, naming the
// list by its text (112038 with the project): 112159 (the database failed reading the phases;
// the list), 112147 (add refused: no permission, a name and type the index holds; the phase,
// the list), 112156 (remove refused: no permission, not a member; removeMember of a member
// that is no phase; the member, the list), 112404 (the chain comes back to a phase; the list,
// the phase).
// A null phase is refused with ERROR 112173 ("Phase") before the closing message.
#pragma once

#include "repository/Phase.h"
#include "repository/PhaseList.h"
#include "repository/PhaseList_operations.h"
#include "repository/Project.h"
#include "repository/core/ControlledList_proxy.h"
#include "orb/HandleKeyTraits.h"
#include "templates/AutoIndex2.h"

#include <typeinfo>

class PhaseList_proxy : public virtual ControlledList_proxy, public virtual PhaseList_operations {
public:
    // describeColumns: The row, generated from the description.
    // Generated: typeId with the row code, castTo and packObject with the class file.
    // tableName: "phasel" followed by the table id of the identifier.
    // tableBaseName: "phasel": the table engine's base name.
#include "repository/rows/PhaseList_members.inc"
    using PhaseIndex = AutoIndex2<Phase, String, String>;

    // An existing list, not yet fetched.
    explicit PhaseList_proxy(const OBID& id);
    // The list of a result row; the row is read when read is not 0.
    PhaseList_proxy(const DatabaseObject& row, int read);
    // A new list of project (not yet stored), in the project's tables.
    explicit PhaseList_proxy(const Project& project);
    ~PhaseList_proxy() override;

    // listFullName of the project.
    String fullName() override;
    // ControlledList_proxy's, then the index is emptied.
    void clearCache() override;
    // The project, fetched first when not yet fetched; null without one.
    TableOwner* tableOwner() override;

    // The owner as a project; null when it is none.
    Project project() override;
    // The members in index order (name, then type), after the read check.
    ORB_Sequence<ControlledObject> members() override;
    // The chain from first(), after the read check.
    ORB_Sequence<Phase> phases() override;
    // The phase of that name (white space removed, cut to 80) and exactly that type.
    Phase find(const String& name, const PhaseType& type) override;
    // The first phase in index order without a previous (first) or next (last) phase.
    Phase first() override;
    Phase last() override;
    // The first phase in index order other than besides without a previous (head) or next
    // phase: 0 with it (null when none), or -1 when the list cannot be read.
    int chainEnd(bool head, const Phase& besides, Phase& end);
    // Reads the project's phases into the emptied index: 0, or -1 after 112159.
    int loadMembers() override;
    // The list's row, then its members: 0 or -1.
    int selectById() override;
    // A phase member: remove; anything else is refused: 0 or -1.
    int removeMember(const ControlledObject& member) override;

    // phase joins the list (insert permission, new-child rights) and the index: 0 or -1.
    int add(const Phase& phase);
    // phase leaves the index after the modify-list check; it is not destroyed: 0 or -1.
    int remove(const Phase& phase);

    // The text of message 112038 with the project: how messages name the list.
    static String listFullName(const Project& project);
    // The list of a fetched row: the proxy the ORB holds for its "c_id", else a new one, read
    // from the row when it is not yet fetched or stale.
    static PhaseList fromRow(const DatabaseObject& row);
    static PhaseList handleFromRow(PhaseList_proxy* proxy, const DatabaseObject& row);

private:
    // Where this class raises its errors: its module and the raise sites' lines.
    static constexpr char kModule[] = "phasel";
    static constexpr int kLineNotRead = 129;  // 112159: the phases not read
    static constexpr int kLineNotAdded = 146;  // 112147: add refused
    static constexpr int kLineNotRemoved = 163;  // 112156: remove refused
    static constexpr int kLineNotPhase = 179;  // 112156: removeMember of a member that is no phase
    static constexpr int kLineChainCycle = 200;  // 112404: the chain comes back to a phase

    // The first member in index order other than besides without a previous (head) or next
    // phase; null when none.
    Phase endOf(bool head, const Phase& besides);

    PhaseIndex index_;
};
