// The version lists of groups (module groupvl). See repository/files/GroupVersionList_proxy.h.
#include "repository/files/GroupVersionList_proxy.h"

#include "database/Database.h"
#include "database/DatabaseObject.h"
#include "database/TableName.h"
#include "message/Messages112.h"
#include "orb/ClassRegistry.h"
#include "repository/core/HandleAccess.h"
#include "repository/core/MemberLoading.h"
#include "repository/core/ServerMessages.h"
#include "repository/core/TableText.h"
#include "repository/core/TransactionOnLevel.h"
#include "repository/files/GroupVersion_proxy.h"
#include "repository/files/Group_proxy.h"
#include "repository/files/RowKinds.h"
#include "repository/project/Project_proxy.h"
#include "repository/version/Version_proxy.h"

namespace {

constexpr char kGroupVersionTableBase[] = "groupv";
constexpr char kMemberClass[] = "GroupVersion";
constexpr char kOfGroupCondition[] = "c_object = ";

// The group versions' own key unless a caller installed another: the list needs no other
// object file's initialiser to read its members.
GroupVersionList_proxy::ConfigKey& installedConfigKey() {
    static GroupVersionList_proxy::ConfigKey key = &GroupVersion_proxy::configKey;
    return key;
}

// The group versions' own row kind unless the program set another entry (or emptied it): the
// list needs no other object file's initialiser to read its members either.
RowKinds::Kind groupVersionRowKind() {
    return RowKinds::findOrSet(kMemberClass,
                               {&GroupVersion_proxy::describeColumns, &objectFromRow<GroupVersion_proxy>});
}

// The index's first key, through what the group versions installed.
KeyedValue<Config>* groupVersionConfigKey(const GroupVersion& version) {
    const GroupVersionList_proxy::ConfigKey key = installedConfigKey();
    return key == nullptr ? nullptr : key(version);
}

KeyedValue<VersionNumber>* groupVersionNumberKey(const GroupVersion& version) {
    return Version_proxy::versionNumberKey(version);
}

ControlledObject groupVersionMember(const GroupVersion& version) {
    return widened<ControlledObject>(version);
}

}  // namespace

GroupVersionList_proxy::GroupVersionList_proxy(const OBID& id)
    : RepositoryObject_proxy(id, kNotFetched), VersionList_proxy(id),
      versionIndex_(&groupVersionConfigKey, &groupVersionNumberKey) {}

GroupVersionList_proxy::GroupVersionList_proxy(const DatabaseObject& row, int read)
    : RepositoryObject_proxy(row), VersionList_proxy(row, read),
      versionIndex_(&groupVersionConfigKey, &groupVersionNumberKey) {}

GroupVersionList_proxy::GroupVersionList_proxy(const Group& group)
    : VersionList_proxy(GroupVersionList_classInfo, handleAs<Versionable>(group)),
      versionIndex_(&groupVersionConfigKey, &groupVersionNumberKey) {}

GroupVersionList_proxy::~GroupVersionList_proxy() = default;

void GroupVersionList_proxy::setConfigKey(ConfigKey key) {
    installedConfigKey() = key;
}

GroupVersionList_proxy::ConfigKey GroupVersionList_proxy::configKey() {
    return installedConfigKey();
}

void GroupVersionList_proxy::clearCache() {
    VersionList_proxy::clearCache();
    versionIndex_.clear();
}

ORB_Sequence<GroupVersion> GroupVersionList_proxy::groupVersions() {
    return readable() ? versionIndex_.elements() : ORB_Sequence<GroupVersion>();
}

ORB_Sequence<ControlledObject> GroupVersionList_proxy::members() {
    return asControlledObjects(groupVersions());
}

ORB_Sequence<Version> GroupVersionList_proxy::versions() {
    const ORB_Sequence<GroupVersion> all = groupVersions();
    ORB_Sequence<Version> result;
    for (int32_t i = 0; i < all.length; ++i) {
        *result.at(result.length, 1) = widened<Version>(all[i]);
    }
    return result;
}

Group GroupVersionList_proxy::group() {
    const ControlledObject holder = owner();
    return handleAs<Group>(holder);
}

System GroupVersionList_proxy::system() {
    const Group owner = group();
    return owner.isNull() ? System() : owner.get()->system();
}

Project GroupVersionList_proxy::project() {
    const Group owner = group();
    return owner.isNull() ? Project() : owner.get()->project();
}

TableOwner* GroupVersionList_proxy::tableOwner() {
    const Project owner = project();
    return owner.isNull() ? nullptr : owner.get()->tableOwner();
}

// The members' failure is on the error stack; the row itself was read, so the fetch succeeds.
int GroupVersionList_proxy::selectById() {
    if (VersionList_proxy::selectById() != 0) return -1;
    loadMembers();
    return 0;
}

String GroupVersionList_proxy::memberTable() {
    const Project owner = project();
    TableOwner* tables = owner.isNull() ? nullptr : owner.get()->tableOwner();
    return tables == nullptr ? String() : ::tableName(kGroupVersionTableBase, tables->tableId());
}

int GroupVersionList_proxy::notRead() {
    raiseServerError(kMessageNotRead, kModule, kLineNotRead) << id().asString();
    return -1;
}

// The index is read afresh, so that loading twice (the row's select, then loadWithMembers)
// files no version twice. Each row's version joins it whatever the index answers: a refused
// one has the index's message on the stack.
int GroupVersionList_proxy::loadMembers() {
    TransactionOnLevel level;
    if (level.begin() != 0) return -1;
    const RowKinds::Kind kind = groupVersionRowKind();
    const String table = memberTable();
    if (!kind.isSet() || installedConfigKey() == nullptr || table.isEmpty()) return notRead();
    versionIndex_.clear();
    const auto fromRow = [&kind](const DatabaseObject& row) { return handleFromRow<GroupVersion>(kind, row); };
    const auto keep = [this](const GroupVersion& groupVersion) {
        versionIndex_.addAll(groupVersion);
    };
    if (selectMemberRows(kind.describeColumns, table, kOfGroupCondition, handleId(group()),
                         fromRow, keep) != 0) {
        return notRead();
    }
    return level.commit();
}

int GroupVersionList_proxy::add(const GroupVersion& version) {
    if (insert(groupVersionMember(version)) == 0 && versionIndex_.addAll(version) == 0) return 0;
    raiseServerError(kMessageNotInserted, kModule, kLineNotInserted) << objectHandle(version.get()) << id().asString();
    return -1;
}

// A member that is no group version of the list changes nothing.
int GroupVersionList_proxy::removeMember(const ControlledObject& member) {
    const GroupVersion version =
        refusedNull(member) ? GroupVersion() : handleAs<GroupVersion>(member);
    if (!version.isNull() && ControlledList_proxy::removeMember(member) == 0 && versionIndex_.removeAll(version) == 0) {
        return 0;
    }
    raiseServerError(kMessageNotRemoved, kModule, kLineNotRemoved) << objectHandle(member.get()) << id().asString();
    return -1;
}

GroupVersionList GroupVersionList_proxy::fromRow(const DatabaseObject& row) {
    const GroupVersionList list = ::fromRow<GroupVersionList>(GroupVersionList_classInfo, row);
    if (!list.isNull()) list.get()->touchCache();
    return list;
}

// The row code generated from the description (repository/generated/GroupVersionList.orb).
#include "repository/rows/GroupVersionList_row.inc"
