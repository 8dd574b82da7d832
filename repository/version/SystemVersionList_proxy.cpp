// The version lists of systems (module systemvl). See repository/version/SystemVersionList_proxy.h.
#include "repository/version/SystemVersionList_proxy.h"

#include "database/Database.h"
#include "database/DatabaseObject.h"
#include "database/TableName.h"
#include "message/Messages112.h"
#include "orb/ClassRegistry.h"
#include "orb/ORB_object.h"
#include "repository/core/CachedRow.h"
#include "repository/core/HandleAccess.h"
#include "repository/core/MemberLoading.h"
#include "repository/core/ServerMessages.h"
#include "repository/core/TableOwner.h"
#include "repository/core/TableText.h"
#include "repository/core/TransactionOnLevel.h"
#include "repository/project/Config_proxy.h"
#include "repository/project/Project_proxy.h"
#include "repository/project/System_proxy.h"
#include "repository/version/SystemVersion_proxy.h"

namespace {

// Keeps the versions of one system in an index by configuration and number, which loadMembers
// fills from the database right after the list's row has been read. Readers go through
// systemVersions, which checks the read right before it hands out the index; members and versions
// only convert its answer. Changes pass the controlled list first and reach the index only when
// that agreed. The owning system is the start of the way to the project and its tables, and it is
// also the selection condition when the versions are loaded.
constexpr char kOfSystemCondition[] = "c_object = ";

}  // namespace

// RepositoryObject_proxy is a virtual base, so the most derived class has to initialise it: the id
// and the not-fetched mark must be given here, and whatever VersionList_proxy would pass to it
// does not count.
SystemVersionList_proxy::SystemVersionList_proxy(const OBID& id)
    : RepositoryObject_proxy(id, kNotFetched),
      VersionList_proxy(id),
      versionIndex_(&SystemVersion_proxy::configKey, &SystemVersion_proxy::versionNumberKey) {}

SystemVersionList_proxy::SystemVersionList_proxy(const DatabaseObject& row, int read)
    : RepositoryObject_proxy(row),
      VersionList_proxy(row, read),
      versionIndex_(&SystemVersion_proxy::configKey, &SystemVersion_proxy::versionNumberKey) {}

// The virtual base is not named here and so gets its default constructor; the class information
// and the owner reach the new list through VersionList_proxy.
SystemVersionList_proxy::SystemVersionList_proxy(const System& system)
    : VersionList_proxy(SystemVersionList_classInfo, widened<Versionable>(system)),
      versionIndex_(&SystemVersion_proxy::configKey, &SystemVersion_proxy::versionNumberKey) {}

SystemVersionList_proxy::~SystemVersionList_proxy() = default;

void SystemVersionList_proxy::clearCache() {
    VersionList_proxy::clearCache();
    versionIndex_.clear();
}

ORB_Sequence<SystemVersion> SystemVersionList_proxy::systemVersions() {
    return readable() ? versionIndex_.elements() : ORB_Sequence<SystemVersion>();
}

ORB_Sequence<SystemVersion> SystemVersionList_proxy::indexedVersions() {
    return ensureLoaded() == 0 ? versionIndex_.elements() : ORB_Sequence<SystemVersion>();
}

ORB_Sequence<ControlledObject> SystemVersionList_proxy::members() {
    return asControlledObjects(systemVersions());
}

ORB_Sequence<Version> SystemVersionList_proxy::versions() {
    const ORB_Sequence<SystemVersion> all = systemVersions();
    ORB_Sequence<Version> result;
    // Writing at the current length with a count of 1 appends one element, so the versions keep
    // their index order.
    for (int32_t i = 0; i < all.length; ++i) {
        *result.at(result.length, 1) = widened<Version>(all[i]);
    }
    return result;
}

SystemVersion SystemVersionList_proxy::find(const Config& config, const VersionNumber& nr) {
    return readable() ? versionIndex_.find(config, nr) : SystemVersion();
}

System SystemVersionList_proxy::system() {
    const ControlledObject holder = owner();
    return handleAs<System>(holder);
}

// A null handle is passed along the chain: without a system there is no project, and without a
// project tableOwner answers null.
Project SystemVersionList_proxy::project() {
    const System owner = system();
    return owner.isNull() ? Project() : owner.get()->project();
}

TableOwner* SystemVersionList_proxy::tableOwner() {
    const Project owner = project();
    return owner.isNull() ? nullptr : owner.get()->tableOwner();
}

// The members' failure is on the error stack; the row itself was read, so the fetch succeeds.
int SystemVersionList_proxy::selectById() {
    if (VersionList_proxy::selectById() != 0) return -1;
    // Runs after the row has been read, because the selection in loadMembers needs the owner that
    // system() takes from the list.
    loadMembers();
    return 0;
}

// The index is read afresh, so that loading twice files no version twice. A version refused
// by the index leaves the index's message and the reading goes on; a row that gives no
// system version at all ends it.
int SystemVersionList_proxy::loadMembers() {
    TransactionOnLevel level;
    if (level.begin() != 0) return -1;
    versionIndex_.clear();
    // The extra part of the list's own id also selects the versions' table, so the list and its
    // versions come from the same set of tables.
    const String table = ::tableName(SystemVersion_proxy::tableBaseName(), static_cast<int>(id().extra));
    DatabaseObject row;
    SystemVersion_proxy::describeColumns(row);
    Database& db = theDatabase();
    Query* query = db.newSelect();
    db.selectRow(row);
    db.from(table.chars());
    db.where(kOfSystemCondition, handleId(system()));
    bool made = true;
    while (made && db.fetch(query) == 0) {
        row.rewind();
        const SystemVersion version = SystemVersion_proxy::fromRow(row);
        made = !version.isNull();
        if (made) versionIndex_.addAll(version);
    }
    // Two endings count as failure: a row that gave no version, where the status may still be
    // good, and a negative status. The normal end of the rows is not negative. Versions read
    // before a failure stay in the index.
    if (!made || db.status() < 0) {
        raiseServerError(kMessageNotRead, kModule, kLineNotRead) << fullName();
        return -1;
    }
    return level.commit();
}

int SystemVersionList_proxy::add(const SystemVersion& version) {
    // The order matters: the null check comes before the handle is used, and the index is touched
    // only after the list accepted the version, so a version refused for lack of rights never gets
    // into the index.
    if (!refusedNull(version) && insert(widened<ControlledObject>(version)) == 0 && versionIndex_.addAll(version) == 0) return 0;
    raiseServerError(kMessageNotInserted, kModule, kLineNotInserted) << objectHandle(version.get()) << fullName();
    return -1;
}

// A member that is no system version of the list changes nothing.
int SystemVersionList_proxy::removeMember(const ControlledObject& member) {
    // A null member and a member of another class both end up as a null version here, so they
    // share the failure path below; the null member has its own message on the stack already.
    const SystemVersion version = refusedNull(member)
                                      ? SystemVersion()
                                      : handleAs<SystemVersion>(member);
    // The qualified call runs the controlled list's own check and removal; an unqualified call
    // would come back to this override.
    if (!version.isNull() && ControlledList_proxy::removeMember(member) == 0 &&
        versionIndex_.removeAll(version) == 0) {
        return 0;
    }
    raiseServerError(kMessageNotRemoved, kModule, kLineNotRemoved) << objectHandle(member.get()) << fullName();
    return -1;
}

// The row code generated from the description (repository/generated/SystemVersionList.orb).
#include "repository/rows/SystemVersionList_row.inc"
