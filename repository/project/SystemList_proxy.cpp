// The system lists of phases (module systeml). See repository/project/SystemList_proxy.h.
#include "repository/project/SystemList_proxy.h"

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
#include "repository/files/Item_proxy.h"
#include "repository/project/Phase_proxy.h"
#include "repository/project/Project_proxy.h"
#include "repository/project/System_proxy.h"

namespace {

// Holds the systems of one phase in memory and finds them by name and type or by item and type.
// The two indexes are chained, so adding, removing and clearing are called on the name index
// alone. Fetching the list by its identifier also loads its members, from a table chosen through
// the phase's project. Look-ups first ask whether the list is readable, and changes reach the
// indexes only after the base class has accepted them.
constexpr char kSystemListPhaseCondition[] = "c_phase = ";

// Relies on the implicit conversion to the base pointer, so it serves for the phase that owns the
// list as well as for the systems put into it.
ControlledObject systemListAsControlled(ControlledObject_proxy* proxy) {
    return ControlledObject(proxy);
}

}  // namespace

SystemList_proxy::SystemList_proxy()
    : names_(&System_proxy::nameKey, &System_proxy::typeKey), items_(&System_proxy::itemKey, &System_proxy::typeKey) {
    linkIndexes();
}

SystemList_proxy::SystemList_proxy(const OBID& id)
    : RepositoryObject_proxy(id, kNotFetched),
      names_(&System_proxy::nameKey, &System_proxy::typeKey),
      items_(&System_proxy::itemKey, &System_proxy::typeKey) {
    linkIndexes();
}

SystemList_proxy::SystemList_proxy(const DatabaseObject& row, int read)
    : RepositoryObject_proxy(row),
      ControlledList_proxy(row, 0),
      names_(&System_proxy::nameKey, &System_proxy::typeKey),
      items_(&System_proxy::itemKey, &System_proxy::typeKey) {
    linkIndexes();
    // With read 0 the row goes to the base constructors only, and the list's own columns are not
    // taken from it here.
    if (read != 0) readRow(row);
}

SystemList_proxy::SystemList_proxy(const Phase& phase)
    : RepositoryObject_proxy(SystemList_classInfo, tableOwnerIdOf(phase)),
      ControlledList_proxy(SystemList_classInfo, systemListAsControlled(phase.get()), tableOwnerIdOf(phase)),
      names_(&System_proxy::nameKey, &System_proxy::typeKey),
      items_(&System_proxy::itemKey, &System_proxy::typeKey) {
    linkIndexes();
}

// The item index goes first: it leaves the chain before the name index is destroyed.
SystemList_proxy::~SystemList_proxy() = default;

// Each constructor must call this: without the link, calls on names_ would leave items_ unchanged
// and the two look-ups would disagree.
void SystemList_proxy::linkIndexes() {
    items_.link(&names_);
}

String SystemList_proxy::listFullName(const Phase& phase) {
    FullName text(kMessageSystemListText);
    text << objectHandle(phase.get());
    return text.text();
}

String SystemList_proxy::fullName() {
    return listFullName(phase());
}

void SystemList_proxy::clearCache() {
    ControlledList_proxy::clearCache();
    names_.clearAll();
}

// Climbs from the phase to its project. A missing phase or project gives null, which loadMembers
// turns into table id 0.
TableOwner* SystemList_proxy::tableOwner() {
    Phase_proxy* owner = loadedProxy(phase());
    Project_proxy* project = owner == nullptr ? nullptr : loadedProxy(owner->project());
    return project == nullptr ? nullptr : project->tableOwner();
}

Phase SystemList_proxy::phase() {
    const ControlledObject holder = owner();
    if (holder.isNull()) return Phase();
    return handleAs<Phase>(holder);
}

ORB_Sequence<System> SystemList_proxy::systems() {
    // An empty sequence can mean an unreadable list as well as a phase without systems.
    return readable() ? names_.elements() : ORB_Sequence<System>();
}

ORB_Sequence<ControlledObject> SystemList_proxy::members() {
    return asControlledObjects(systems());
}

System SystemList_proxy::find(const String& name, const SystemType& type) {
    String key;
    // checkName fills key, and the search uses that rather than the name as passed. A rejected
    // name gives the same null handle as a system that isn't there.
    if (Item_proxy::checkName(name, key) != 0 || !readable()) return System();
    return names_.find(key, type);
}

System SystemList_proxy::find(const Item& item, const SystemType& type) {
    return readable() ? items_.find(item, type) : System();
}

int SystemList_proxy::selectById() {
    // If the list's own row can't be read, the members are not tried and the indexes keep their
    // contents.
    if (Persistent_proxy::selectById() != 0) return -1;
    return loadMembers();
}

// Read inside whatever transaction the caller runs: loading opens no level of its own. A
// second row of one key pair stays out of the indexes, whose message is on the stack.
int SystemList_proxy::loadMembers() {
    // Emptying first makes a repeated load replace the members instead of meeting its own earlier
    // entries as duplicates. After a failed read the old members are therefore gone.
    names_.clearAll();
    TableOwner* tables = tableOwner();
    const String table = ::tableName(System_proxy::tableBaseName(), tables == nullptr ? 0 : tables->tableId());
    // The result of addAll is deliberately unused: a duplicate key pair doesn't stop the remaining
    // rows, and the load can still return 0.
    const auto keep = [this](const System& system) {
        if (!system.isNull()) names_.addAll(system);
    };
    if (selectMemberRows(&System_proxy::describeColumns, table, kSystemListPhaseCondition, handleId(phase()),
                         &System_proxy::fromRow, keep) == 0) {
        return 0;
    }
    raiseServerError(kMessageNotRead, kModule, kLineNotRead) << fullName();
    return -1;
}

int SystemList_proxy::insert(const System& system) {
    // The order matters: null is refused before the handle is used, and the indexes change only
    // once the base insertion has succeeded, so a refused system can't be found here.
    if (!refusedNull(system) && ControlledList_proxy::insert(systemListAsControlled(system.get())) == 0 &&
        names_.addAll(system) == 0) {
        return 0;
    }
    raiseServerError(kMessageNotInserted, kModule, kLineNotInserted) << objectHandle(system.get()) << fullName();
    return -1;
}

int SystemList_proxy::remove(const System& system) {
    // modify must succeed before the indexes are touched, so a list that can't be changed keeps
    // its entry.
    if (!refusedNull(system) && modify() == 0 && names_.removeAll(system) == 0) return 0;
    raiseServerError(kMessageNotRemoved, kModule, kLineNotRemoved) << objectHandle(system.get()) << fullName();
    return -1;
}

int SystemList_proxy::removeMember(const ControlledObject& member) {
    // Null is passed on so that it gets the same refusal and message as in remove; a member that
    // is not a system is reported at a line of its own.
    if (member.isNull()) return remove(System());
    const System system = handleAs<System>(member);
    if (!system.isNull()) return remove(system);
    raiseServerError(kMessageNotRemoved, kModule, kLineNotSystem) << objectHandle(member.get()) << fullName();
    return -1;
}

SystemList SystemList_proxy::fromRow(const DatabaseObject& row) {
    return handleFromRow(ORB_typedProxy<SystemList_proxy>(SystemList_classInfo, rowIdentifier(row)), row);
}

SystemList SystemList_proxy::handleFromRow(SystemList_proxy* proxy, const DatabaseObject& row) {
    // A proxy that could not be obtained skips the row and yields a null handle.
    if (proxy != nullptr) proxy->takeRow(row);
    return SystemList(proxy);
}

// The row code generated from the description (repository/generated/SystemList.orb).
#include "repository/rows/SystemList_row.inc"
