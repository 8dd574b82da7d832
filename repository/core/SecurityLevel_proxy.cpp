// Security levels (module scrtlvl). See repository/core/SecurityLevel_proxy.h.
#include "repository/core/SecurityLevel_proxy.h"

#include "base/ExceptionHandler.h"
#include "database/Database.h"
#include "database/DatabaseObject.h"
#include "database/TableName.h"
#include "message/Messages112.h"
#include "repository/Corporate_operations.h"
#include "repository/core/AccessClient.h"
#include "repository/core/ControlledClass_proxy.h"
#include "repository/core/HandleAccess.h"
#include "repository/core/Role_proxy.h"
#include "repository/core/ServerMessages.h"
#include "repository/core/Transaction.h"
#include "repository/core/TransactionOnLevel.h"
#include "repository/core/UserRoleLink_proxy.h"
#include "repository/core/User_proxy.h"
#include "templates/AutoIndex.h"

#include <memory>

namespace {

// Keeps the class records of one level in an index read on first use, and finds or creates the
// user-role links at that level. Class look-ups go through controlledClassIndex, which fills
// index_ with one query; dropIndex empties it again when the row is read, the cache is cleared or
// the level is created. The link creators all end in storeLink, which prefers an existing link and
// stores a new one inside a transaction level. Role activation is handed to the client in force.
constexpr char kClassTableBase[] = "controlc";
constexpr char kLinkClassName[] = "UserRoleLink";

}  // namespace

// This class is abstract, so the most derived class constructs the virtual base
// ControlledObject_proxy and the initializer written here is not run. The qualified readRow
// therefore handles the level's own part only.
SecurityLevel_proxy::SecurityLevel_proxy(const DatabaseObject& row, int read) : ControlledObject_proxy(row, 0) {
    if (read != 0) SecurityLevel_proxy::readRow(row);
}

SecurityLevel_proxy::~SecurityLevel_proxy() {
    dropIndex();
}

// Resetting the pointer makes a second drop harmless and lets the next controlledClassIndex query
// again. An index pointer obtained earlier dangles after this call, so callers must not keep one
// across readRow, clearCache or create.
void SecurityLevel_proxy::dropIndex() {
    delete index_;
    index_ = nullptr;
}

void SecurityLevel_proxy::writeRow(DatabaseObject&) {}

void SecurityLevel_proxy::readRow(const DatabaseObject&) {
    dropIndex();
}

void SecurityLevel_proxy::clearCache() {
    ControlledObject_proxy::clearCache();
    dropIndex();
}

SecurityLevel_proxy::ClassIndex* SecurityLevel_proxy::controlledClassIndex() {
    // A failed query leaves index_ null, so the next call runs the query, and raises its message,
    // again.
    if (index_ == nullptr) index_ = selectClasses();
    return index_;
}

SecurityLevel_proxy::ClassIndex* SecurityLevel_proxy::selectClasses() {
    TableOwner* owner = tableOwner();
    auto index = std::make_unique<ClassIndex>(&ControlledClass_proxy::classIdKey, 0, 1);
    DatabaseObject row;
    ControlledClass_proxy::describeColumns(row);
    // Without a table owner the table name is built with id 0.
    const String table = ::tableName(kClassTableBase, owner != nullptr ? owner->tableId() : 0);
    Database& db = theDatabase();
    Query* query = db.newSelect();
    db.selectRow(row);
    db.from(table.chars());
    while (db.fetch(query) == 0) {
        row.rewind();
        index->add(ControlledClass_proxy::fromRow(row));
    }
    // The loop ends on the first non-zero fetch, whether the rows ran out or the statement failed;
    // only a negative status means failure. The partly filled index is then freed by its
    // unique_ptr, so no incomplete set of classes is ever cached.
    if (db.status() >= 0) return index.release();
    FullName text(kMessageLevelText);
    text << objectHandle(this);
    raiseServerError(kMessageNotRead, kModule, kLineClassIndex) << text.text();
    return nullptr;
}

ORB_Sequence<ControlledClass> SecurityLevel_proxy::controlledClasses() {
    ClassIndex* index = controlledClassIndex();
    // A failed read looks like a level without classes here; only the raised message tells them
    // apart.
    return index != nullptr ? index->elements() : ORB_Sequence<ControlledClass>();
}

ORB_Sequence<SecurityLevel> SecurityLevel_proxy::subLevels() {
    return ORB_Sequence<SecurityLevel>();
}

SecurityLevel SecurityLevel_proxy::superLevel() {
    return SecurityLevel();
}

ControlledClass SecurityLevel_proxy::findControlledClass(const RepositoryId& classId) {
    ClassIndex* index = controlledClassIndex();
    return index != nullptr ? index->find(classId) : ControlledClass();
}

ORB_Sequence<UserRoleLink> SecurityLevel_proxy::roleLinks(const User& user) {
    if (refusedNull(user)) return ORB_Sequence<UserRoleLink>();
    return user.get()->roleLinks(SecurityLevel(this));
}

UserRoleLink SecurityLevel_proxy::findUserRoleLink(const User& user, const Role& role) {
    if (refusedNull(user) || refusedNull(role) || ensureLoaded() != 0) return UserRoleLink();
    // roleLinks returns a sequence even when it fails, so a grown message count is what reveals
    // the failure. Earlier messages on the stack do not count, because the comparison starts from
    // mark.
    const int mark = ExceptionHandler::instance().count();
    const ORB_Sequence<UserRoleLink> links = roleLinks(user);
    if (ExceptionHandler::instance().count() > mark) return UserRoleLink();
    for (int32_t i = 0; i < links.length; ++i) {
        if (links[i].get()->role() == role) return links[i];
    }
    return UserRoleLink();
}

UserRoleLink SecurityLevel_proxy::createUserRoleLinkLocal(const User& user, const Role& role, UserRoleLink::Use use,
                                                          int check) {
    return storeLink(nullptr, user, role, use, check, check == 0 ? kLineInsert : kLineCreateChecked);
}

UserRoleLink SecurityLevel_proxy::createUserRoleLinkLocal(const OBID& id, const User& user, const Role& role,
                                                          UserRoleLink::Use use) {
    return storeLink(&id, user, role, use, 0, kLineInsertWithId);
}

UserRoleLink SecurityLevel_proxy::storeLink(const OBID* id, const User& user, const Role& role, UserRoleLink::Use use,
                                            int check, int line) {
    if (refusedNull(user) || refusedNull(role)) {
        raiseServerError(kMessageLinkNotCreated, kModule, line) << kLinkClassName << objectHandle(this);
        return UserRoleLink();
    }
    TransactionOnLevel level;
    // A failed begin, like a failed commit at the end, gives a null handle without adding 112122
    // here.
    if (level.begin() != 0) return UserRoleLink();
    const UserRoleLink existing = findUserRoleLink(user, role);
    // An existing link is returned as it is, even when its use differs from the one asked for.
    if (!existing.isNull()) return existing;
    const SecurityLevel self(this);
    UserRoleLink_proxy* made = id != nullptr ? new UserRoleLink_proxy(*id, user, role, self, use)
                                             : new UserRoleLink_proxy(user, role, self, use);
    const UserRoleLink link(made);
    if ((check == 0 ? made->insert() : made->create()) != 0) {
        raiseServerError(kMessageLinkNotCreated, kModule, line) << kLinkClassName << objectHandle(this);
        return UserRoleLink();
    }
    // Done only after the link is stored: the role's clearCache drops its cached user links, which
    // would otherwise lack the new one. User and role are both logged as changed before the level
    // commits.
    user.get()->clearCache();
    Transaction::logChanged(user.get());
    role.get()->clearCache();
    Transaction::logChanged(role.get());
    return level.commit() == 0 ? link : UserRoleLink();
}

UserRoleLink SecurityLevel_proxy::createUserRoleLink(const String& userName, const Role& role,
                                                     UserRoleLink::Use use) {
    if (refusedNull(role)) {
        raiseServerError(kMessageLinkNotCreated, kModule, kLineNoUserLink) << kLinkClassName << objectHandle(this);
        return UserRoleLink();
    }
    if (ensureLoaded() != 0) return UserRoleLink();
    const Corporate corp = corporate();
    Corporate_operations* corpOps = partOf<Corporate_operations>(corp);
    const User user = corpOps == nullptr ? User() : corpOps->findUser(userName);
    if (user.isNull()) {
        raiseServerError(kMessageMissing, kModule, kLineNoUser) << User_proxy::userFullName(userName).text();
        raiseServerError(kMessageLinkNotCreated, kModule, kLineNoUserLink) << kLinkClassName << objectHandle(this);
        return UserRoleLink();
    }
    return createUserRoleLinkLocal(user, role, use, 1);
}

ORB_Sequence<Role> SecurityLevel_proxy::effectiveRoles() {
    AccessClient* client = AccessClient::current();
    // With no client in force, or no role index for this level, the answer is an empty sequence.
    AccessClient::RoleIndex* roles = client != nullptr ? client->effectiveRoles(SecurityLevel(this)) : nullptr;
    return roles != nullptr ? roles->elements() : ORB_Sequence<Role>();
}

int SecurityLevel_proxy::activate(const String& role) {
    AccessClient* client = AccessClient::current();
    return client != nullptr ? client->activate(SecurityLevel(this), role) : -1;
}

int SecurityLevel_proxy::deactivate(const String& role) {
    AccessClient* client = AccessClient::current();
    return client != nullptr ? client->deactivate(SecurityLevel(this), role) : -1;
}

int SecurityLevel_proxy::create() {
    // Dropped before the default records are made, so that no index read earlier can hide them
    // from later look-ups.
    dropIndex();
    if (createControlledClasses() == 0) return 0;
    raiseServerError(kMessageNotCreated, kModule, kLineCreate) << objectHandle(this);
    return -1;
}

int SecurityLevel_proxy::destroy() {
    AccessClient* client = AccessClient::current();
    if (client != nullptr) client->forgetLevel(SecurityLevel(this));
    return 0;
}

int SecurityLevel_proxy::copyRights(const RightsIndex&) {
    return 0;
}
