// The phase lists of projects (module phasel). See repository/project/PhaseList_proxy.h.
#include "repository/project/PhaseList_proxy.h"

#include "database/Database.h"
#include "database/DatabaseObject.h"
#include "database/TableName.h"
#include "message/Messages112.h"
#include "orb/ClassRegistry.h"
#include "orb/ORB_object.h"
#include "repository/core/FullName.h"
#include "repository/core/HandleAccess.h"
#include "repository/core/MemberLoading.h"
#include "repository/core/ServerMessages.h"
#include "repository/core/TableText.h"
#include "repository/project/Phase_proxy.h"
#include "repository/project/Project_proxy.h"

#include <set>

namespace {

// Keeps a project's phases in an index by name and type, and derives their order from the previous
// and next links of the phases themselves. Selecting the list's row also loads the members through
// loadMembers, which fills the index. Searches and walks ask readable() first and answer empty or
// null when it refuses. Adding and removing change the base list's state before the index, and any
// failed step ends in one closing message.
constexpr char kPhaseListProjectCondition[] = "c_project = ";

}  // namespace

PhaseList_proxy::PhaseList_proxy(const OBID& id)
    : RepositoryObject_proxy(id, kNotFetched), index_(&Phase_proxy::nameKey, &Phase_proxy::typeKey) {}

PhaseList_proxy::PhaseList_proxy(const DatabaseObject& row, int read)
    : RepositoryObject_proxy(row), ControlledList_proxy(row, 0), index_(&Phase_proxy::nameKey, &Phase_proxy::typeKey) {
    if (read != 0) readRow(row);
}

PhaseList_proxy::PhaseList_proxy(const Project& project)
    : RepositoryObject_proxy(PhaseList_classInfo, tableOwnerIdOf(project)),
      ControlledList_proxy(PhaseList_classInfo, widened<ControlledObject>(project), tableOwnerIdOf(project)),
      index_(&Phase_proxy::nameKey, &Phase_proxy::typeKey) {}

PhaseList_proxy::~PhaseList_proxy() = default;

String PhaseList_proxy::listFullName(const Project& project) {
    FullName text(kMessagePhasesOf);
    text << objectHandle(project.get());
    return text.text();
}

String PhaseList_proxy::fullName() {
    return listFullName(project());
}

// The index goes too, as it would otherwise keep phases of a list whose cached state is gone.
void PhaseList_proxy::clearCache() {
    ControlledList_proxy::clearCache();
    index_.clear();
}

TableOwner* PhaseList_proxy::tableOwner() {
    const Project owner = project();
    if (owner.isNull()) return nullptr;
    // The project's table owner supplies the table id that loadMembers needs, so the project is
    // fetched before it is asked.
    if (owner.get()->stateWord() == kNotFetched) owner.get()->ensureLoaded();
    return owner.get()->tableOwner();
}

Project PhaseList_proxy::project() {
    const ControlledObject holder = owner();
    if (holder.isNull()) return Project();
    return handleAs<Project>(holder);
}

ORB_Sequence<ControlledObject> PhaseList_proxy::members() {
    return readable() ? asControlledObjects(index_.elements()) : ORB_Sequence<ControlledObject>();
}

Phase PhaseList_proxy::find(const String& name, const PhaseType& type) {
    if (!readable()) return Phase();
    // The name gets white space removed and is cut to the maximum length before the search, so
    // "Design Phase" is looked up as "DesignPhase".
    return index_.find(removeWhiteSpace(name, Phase_proxy::kMaxNameLength), type);
}

// Callers check readable() first. The phase besides is skipped: if the list holds A and a new
// phase N, both without neighbours, besides N gives A and not N. Null means no other phase is open
// at that end.
Phase PhaseList_proxy::endOf(bool head, const Phase& besides) {
    const ORB_Sequence<Phase> held = index_.elements();
    for (int32_t i = 0; i < held.length; ++i) {
        Phase_proxy* phase = held[i].get();
        if (phase == besides.get()) continue;
        if ((head ? phase->previous() : phase->next()).isNull()) return held[i];
    }
    return Phase();
}

Phase PhaseList_proxy::first() {
    return readable() ? endOf(true, Phase()) : Phase();
}

Phase PhaseList_proxy::last() {
    return readable() ? endOf(false, Phase()) : Phase();
}

// Unlike first and last, this separates an unreadable list (-1, end untouched) from a list without
// such an end (0, end null).
int PhaseList_proxy::chainEnd(bool head, const Phase& besides, Phase& end) {
    if (!readable()) return -1;
    end = endOf(head, besides);
    return 0;
}

ORB_Sequence<Phase> PhaseList_proxy::phases() {
    ORB_Sequence<Phase> chain;
    std::set<const Phase_proxy*> given;
    for (Phase at = first(); !at.isNull(); at = at.get()->next()) {
        // Stops a walk that would never end: with links A, B, C and back to B, the second B is
        // refused, the message names B, and A, B, C are returned.
        if (!given.insert(at.get()).second) {
            raiseServerError(kMessageChainCycle, kModule, kLineChainCycle) << fullName() << objectHandle(at.get());
            break;
        }
        *chain.at(chain.length, 1) = at;
    }
    return chain;
}

// Members are read only after the list's own row, because their table and condition both come from
// the project.
int PhaseList_proxy::selectById() {
    if (Persistent_proxy::selectById() != 0) return -1;
    return loadMembers();
}

// A second row of one name and type stays out of the index, whose message is on the stack.
int PhaseList_proxy::loadMembers() {
    // Emptied first, so that a repeated select does not meet its own earlier entries as
    // duplicates.
    index_.clear();
    TableOwner* tables = tableOwner();
    const String table = ::tableName(Phase_proxy::tableBaseName(), tables == nullptr ? 0 : tables->tableId());
    const auto keep = [this](const Phase& phase) {
        // The result of addAll is not used, so one refused phase does not stop the rows after it.
        if (!phase.isNull()) index_.addAll(phase);
    };
    if (selectMemberRows(&Phase_proxy::describeColumns, table, kPhaseListProjectCondition, handleId(project()),
                         &Phase_proxy::fromRow, keep) == 0) {
        return 0;
    }
    raiseServerError(kMessageNotRead, kModule, kLineNotRead) << fullName();
    return -1;
}

int PhaseList_proxy::add(const Phase& phase) {
    // The order matters: the index takes the phase only once the base list has accepted it, and
    // the first failing step skips the rest.
    if (!refusedNull(phase) && insert(widened<ControlledObject>(phase)) == 0 && index_.addAll(phase) == 0) return 0;
    raiseServerError(kMessageNotInserted, kModule, kLineNotAdded) << objectHandle(phase.get()) << fullName();
    return -1;
}

int PhaseList_proxy::remove(const Phase& phase) {
    // modify() has to succeed before the index is touched, so a refused change leaves the phase
    // findable.
    if (!refusedNull(phase) && modify() == 0 && index_.removeAll(phase) == 0) return 0;
    raiseServerError(kMessageNotRemoved, kModule, kLineNotRemoved) << objectHandle(phase.get()) << fullName();
    return -1;
}

int PhaseList_proxy::removeMember(const ControlledObject& member) {
    // A null member goes through remove, so that it is refused and reported in the same way as a
    // null phase.
    if (member.isNull()) return remove(Phase());
    // The cast gives null for a member that is not a phase, which is reported at a line of its
    // own.
    const Phase phase = handleAs<Phase>(member);
    if (!phase.isNull()) return remove(phase);
    raiseServerError(kMessageNotRemoved, kModule, kLineNotPhase) << objectHandle(member.get()) << fullName();
    return -1;
}

PhaseList PhaseList_proxy::fromRow(const DatabaseObject& row) {
    return handleFromRow(ORB_typedProxy<PhaseList_proxy>(PhaseList_classInfo, rowIdentifier(row)), row);
}

PhaseList PhaseList_proxy::handleFromRow(PhaseList_proxy* proxy, const DatabaseObject& row) {
    // A null proxy takes no row and yields a null handle.
    if (proxy != nullptr) proxy->takeRow(row);
    return PhaseList(proxy);
}

// The row code generated from the description (repository/generated/PhaseList.orb).
#include "repository/rows/PhaseList_row.inc"
