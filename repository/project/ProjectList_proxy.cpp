// The project lists of corporates (module projectl). See repository/project/ProjectList_proxy.h.
#include "repository/project/ProjectList_proxy.h"

#include "database/Database.h"
#include "database/DatabaseObject.h"
#include "database/TableName.h"
#include "message/Messages112.h"
#include "orb/ClassRegistry.h"
#include "repository/core/FullName.h"
#include "repository/core/HandleAccess.h"
#include "repository/core/MemberLoading.h"
#include "repository/core/ServerMessages.h"
#include "repository/core/TableText.h"
#include "repository/corporate/Corporate_proxy.h"
#include "repository/project/Project_proxy.h"

namespace {

// Holds a corporate's projects in an index by name that is rebuilt from the project rows whenever
// the list's own row is selected. The owner handle is turned into the corporate, whose table id
// picks the table and whose identifier picks the rows. Readers first pass the read check and then
// answer from the index alone. Inserting and removing ask the inherited list first and touch the
// index second, so the index is not changed here when the list refuses.
constexpr char kProjectListCorporateCondition[] = "c_corporate = ";

// The list's owner as the corporate; null when it is none.
Corporate ownerCorporate(const ControlledObject& owner) {
    if (owner.isNull()) return Corporate();
    // The proxy goes to its ORB_proxy base first and from there by dynamic_cast, so an owner of
    // another class becomes a null handle.
    return Corporate(dynamic_cast<Corporate_proxy*>(static_cast<ORB_proxy*>(owner.get())));
}

// The member as a project; null when it is none.
Project projectOf(const ControlledObject& member) {
    if (member.isNull()) return Project();
    return Project(dynamic_cast<Project_proxy*>(static_cast<ORB_proxy*>(member.get())));
}

// A null project is written as a question mark, because the refusal messages are also raised for a
// null handle, which has no fullName to call.
String listedProjectText(const Project& project) {
    return project.isNull() ? String("?") : project.get()->fullName();
}

}  // namespace

ProjectList_proxy::ProjectList_proxy(const OBID& id)
    : RepositoryObject_proxy(id, kNotFetched), index_(&Project_proxy::nameKey) {}

ProjectList_proxy::ProjectList_proxy(const DatabaseObject& row, int read)
    : RepositoryObject_proxy(row), ControlledList_proxy(row, 0), index_(&Project_proxy::nameKey) {
    if (read != 0) readRow(row);
}

ProjectList_proxy::ProjectList_proxy(const Corporate& corporate)
    : RepositoryObject_proxy(ProjectList_classInfo, tableOwnerIdOf(corporate)),
      ControlledList_proxy(ProjectList_classInfo, widened<ControlledObject>(corporate), tableOwnerIdOf(corporate)),
      index_(&Project_proxy::nameKey) {}

ProjectList_proxy::~ProjectList_proxy() = default;

String ProjectList_proxy::listFullName(const Corporate& corporate) {
    FullName text(kMessageListText);
    text << objectHandle(corporate.get());
    return text.text();
}

String ProjectList_proxy::fullName() {
    return listFullName(ownerCorporate(owner()));
}

void ProjectList_proxy::clearCache() {
    ControlledList_proxy::clearCache();
    index_.clear();
}

TableOwner* ProjectList_proxy::tableOwner() {
    const Corporate corp = ownerCorporate(owner());
    if (corp.isNull()) return nullptr;
    if (corp.get()->stateWord() == kNotFetched) corp.get()->ensureLoaded();
    return corp.get()->tableOwner();
}

ORB_Sequence<Project> ProjectList_proxy::projects() {
    return readable() ? index_.elements() : ORB_Sequence<Project>();
}

ORB_Sequence<SecurityLevel> ProjectList_proxy::securityLevels() {
    ORB_Sequence<SecurityLevel> levels;
    const ORB_Sequence<Project> held = projects();
    for (int32_t i = 0; i < held.length; ++i) {
        *levels.at(levels.length, 1) = widened<SecurityLevel>(held[i]);
    }
    return levels;
}

ORB_Sequence<ControlledObject> ProjectList_proxy::members() {
    return asControlledObjects(projects());
}

Project ProjectList_proxy::find(const String& name) {
    return readable() ? index_.find(removeWhiteSpace(name, Project_proxy::kMaxNameLength)) : Project();
}

int ProjectList_proxy::selectById() {
    if (ControlledList_proxy::selectById() != 0) return -1;
    // loadMembers only adds, so without this step projects that have gone from the table since the
    // last load would stay in the index.
    index_.clear();
    return loadMembers();
}

// A row whose name repeats another's stays out of the index, whose duplicate message is on
// the stack; the other rows load.
int ProjectList_proxy::loadMembers() {
    const Corporate corp = ownerCorporate(owner());
    // For a corporate with table id 7 this names the project table of id 7; the condition below
    // then keeps the rows whose c_corporate is that corporate, so both parts must come from the
    // same corp.
    const String table = ::tableName(Project_proxy::tableBaseName(), static_cast<int>(tableOwnerIdOf(corp)));
    const auto keep = [this](const Project& project) {
        if (!project.isNull()) index_.addAll(project);
    };
    if (selectMemberRows(&Project_proxy::describeColumns, table, kProjectListCorporateCondition, handleId(corp),
                         &Project_proxy::fromRow, keep) == 0) {
        return 0;
    }
    raiseServerError(kMessageNotRead, kModule, kLineNotRead) << fullName();
    return -1;
}

// Shared by insert and enter; answering -1 itself lets them return its result directly.
int ProjectList_proxy::refuseEntry(const Project& project) {
    raiseServerError(kMessageNotInserted, kModule, kLineNotInserted) << listedProjectText(project) << fullName();
    return -1;
}

int ProjectList_proxy::insert(const Project& project) {
    const ControlledObject member(static_cast<ControlledObject_proxy*>(project.get()));
    // The order matters: a null project is turned away before the list sees it, and the index
    // takes the project only after the list accepted it.
    if (!refusedNull(project) && ControlledList_proxy::insert(member) == 0 && index_.addAll(project) == 0) return 0;
    return refuseEntry(project);
}

int ProjectList_proxy::enter(const Project& project) {
    if (!refusedNull(project) && index_.addAll(project) == 0) return 0;
    return refuseEntry(project);
}

int ProjectList_proxy::removeMember(const ControlledObject& member) {
    if (ControlledList_proxy::removeMember(member) != 0) return -1;
    const Project project = projectOf(member);
    // projectOf gives null for a member of another class, which ends in -1 like a project the
    // index does not hold.
    return !project.isNull() && index_.removeAll(project) == 0 ? 0 : -1;
}

int ProjectList_proxy::remove(const Project& project) {
    const ControlledObject member(static_cast<ControlledObject_proxy*>(project.get()));
    // Uses removeMember, so a project leaves by the same checks whether it is removed as a project
    // or as a controlled object.
    if (!refusedNull(project) && removeMember(member) == 0) return 0;
    raiseServerError(kMessageNotRemoved, kModule, kLineNotRemoved) << listedProjectText(project) << fullName();
    return -1;
}

// The row code generated from the description (repository/generated/ProjectList.orb).
#include "repository/rows/ProjectList_row.inc"
