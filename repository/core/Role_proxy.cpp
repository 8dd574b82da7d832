// Roles (module role). See repository/core/Role_proxy.h.
#include "repository/core/Role_proxy.h"

#include "database/Database.h"
#include "database/DatabaseObject.h"
#include "database/TableName.h"
#include "message/Messages112.h"
#include "orb/ClassRegistry.h"
#include "repository/core/AccessClient.h"
#include "repository/core/ActionName.h"
#include "repository/core/Controlled_proxy.h"
#include "repository/core/HandleAccess.h"
#include "repository/core/RoleRight_proxy.h"
#include "repository/core/SecurityLevel_proxy.h"
#include "repository/core/ServerMessages.h"
#include "repository/core/TableText.h"
#include "repository/core/UserRoleLink_proxy.h"
#include "repository/core/User_proxy.h"
#include "templates/AutoIndex.h"

namespace {

// Implements roles: their name and corporate, the cached links to their users at each security
// level, and their creation and removal. Links are read on demand through one index per level, and
// the user queries all pass through it. Creating with a check, and destroying, require the current
// client to hold the corporate's top level as a role. Destroying then works from the outside in:
// user links go first, next the rights that name the role, and the role itself last.
constexpr char kRoleRightTableBase[] = "roleright";

}  // namespace

Role_proxy::Role_proxy() : name_(this) {}

Role_proxy::Role_proxy(const OBID& id) : RepositoryObject_proxy(id, kNotFetched), name_(this) {}

Role_proxy::Role_proxy(const DatabaseObject& row, int read) : RepositoryObject_proxy(row), name_(this) {
    // During construction this call reaches Role_proxy::readRow, not an override in a further
    // derived class.
    if (read != 0) readRow(row);
}

Role_proxy::Role_proxy(const String& name, const Corporate& corp)
    : RepositoryObject_proxy(Role_classInfo, tableOwnerIdOf(corp)),
      name_(this, name),
      corporate_(corp) {}

Role_proxy::~Role_proxy() = default;

const String& Role_proxy::guestName() {
    // Built on first use and kept until the program ends, so the returned reference stays valid
    // and does not depend on the order of static initialisation.
    static const String name("Guest");
    return name;
}

const String& Role_proxy::superUserName() {
    static const String name("SuperUser");
    return name;
}

FullName Role_proxy::roleFullName(const String& name) {
    FullName text(kMessageRoleText);
    text << name;
    return text;
}

String Role_proxy::fullName() {
    return roleFullName(name_.value()).text();
}

Corporate Role_proxy::corporate() {
    return ensureLoaded() == 0 ? corporate_ : Corporate();
}

String Role_proxy::roleName() {
    return ensureLoaded() == 0 ? name_.value() : String();
}

void Role_proxy::writeRow(DatabaseObject& row) {
    // The base writes its columns before the role's own; readRow follows the same order, and the
    // two must stay in step.
    PropertyObject_proxy::writeRow(row);
    writeColumns(row);
}

void Role_proxy::readRow(const DatabaseObject& row) {
    PropertyObject_proxy::readRow(row);
    readColumns(row);
    // Links cached before this read may no longer fit the row, so they are dropped and looked up
    // again when next asked for.
    links_.drop();
}

void Role_proxy::clearCache() {
    PropertyObject_proxy::clearCache();
    corporate_ = Corporate();
    links_.drop();
    name_.invalidateIndexes();
}

TableOwner* Role_proxy::tableOwner() {
    return tableOwnerOfHandle(corporate());
}

Role_proxy::LinkIndex* Role_proxy::userLinkIndex(const SecurityLevel& level) {
    // These two cases answer null with no message raised here; only an index that cannot be had
    // gets the error below.
    if (level.isNull() || ensureLoaded() != 0) return nullptr;
    LinkIndex* index = links_.at(level, id());
    if (index != nullptr) return index;
    FullName text(kMessageRoleLinksText);
    text << objectHandle(this);
    raiseServerError(kMessageNotRead, kModule, kLineLinkIndex) << text.text();
    return nullptr;
}

ORB_Sequence<UserRoleLink> Role_proxy::userLinks(const SecurityLevel& level) {
    return LinkCache<User>::linksOf(userLinkIndex(level));
}

ORB_Sequence<User> Role_proxy::users(const SecurityLevel& level) {
    return LinkCache<User>::endsOf(userLinks(level));
}

UserRoleLink Role_proxy::findUserLink(const SecurityLevel& level, const String& user) {
    return LinkCache<User>::findByName(userLinks(level), user);
}

int Role_proxy::create(int check) {
    // A new role has no links yet, so the cache starts with an empty index at the corporate's
    // level. corporate_ is used directly because the constructor has set it.
    links_.startEmpty(corporateLevel(corporate_));
    // With check 0 the permission test is skipped altogether; otherwise a refusal keeps the base
    // create from running.
    if ((check == 0 || checkCreatePermission() == 0) && PropertyObject_proxy::create() == 0) return 0;
    raiseServerError(kMessageNotCreated, kModule, kLineCreate) << objectHandle(this);
    return -1;
}

int Role_proxy::checkSuperUser(int action, int line) {
    AccessClient* client = AccessClient::current();
    const SecurityLevel top = corporateLevel(corporate());
    // No current client, no top level and a client without that role all end in the same refusal.
    if (client != nullptr && !top.isNull() && client->hasRole(top) != 0) return 0;
    const String userName = client != nullptr ? client->clientName() : String();
    raiseServerError(kMessageNoSuperUser, kModule, line);
    // The second error takes the line after the first, so each line constant passed in needs the
    // next number left free.
    raiseServerError(kMessageRefused, kModule, line + 1)
        << actionName(static_cast<unsigned>(action)).text() << objectHandle(this)
        << User_proxy::userFullName(userName).text();
    return -1;
}

int Role_proxy::checkCreatePermission() {
    return checkSuperUser(Controlled::Create, kLineCreateRefused);
}

int Role_proxy::checkDestroyPermission() {
    return checkSuperUser(Controlled::Destroy, kLineDestroyRefused);
}

int Role_proxy::checkNotBuiltIn() {
    const String name = roleName();
    if (name != guestName() && name != superUserName()) return 0;
    raiseServerError(kMessageBuiltIn, kModule, kLineBuiltIn) << objectHandle(this);
    return -1;
}

int Role_proxy::destroyLinksAt(const SecurityLevel& level) {
    // userLinks answers a sequence and cannot report a failure, so the index is tested first;
    // otherwise an unreadable index could pass for a role without links.
    if (userLinkIndex(level) == nullptr) return -1;
    return destroyLinks(userLinks(level));
}

int Role_proxy::destroyUserLinks() {
    return atEveryLinkLevel(corporate(), [this](const SecurityLevel& level) { return destroyLinksAt(level); });
}

int Role_proxy::dropRights(const SecurityLevel& level) {
    if (level.isNull()) return -1;
    // Lower levels are finished before this level's query is opened, so the recursion never holds
    // a query of its own open at several levels.
    const ORB_Sequence<SecurityLevel> below = level.get()->subLevels();
    for (int32_t i = 0; i < below.length; ++i) {
        if (dropRights(below[i]) != 0) return -1;
    }
    DatabaseObject row;
    RoleRight_proxy::describeColumns(row);
    // The leading :: is needed because the member tableName() hides the free function. The rights
    // of each table owner have their own table: table id 7 gives "roleright" followed by 7.
    const String table = ::tableName(kRoleRightTableBase, static_cast<int>(tableOwnerIdOf(level)));
    Database& db = theDatabase();
    Query* query = db.newSelect();
    db.selectRow(row);
    db.from(table.chars());
    db.where("c_role = ", id());
    while (db.fetch(query) == 0) {
        // The same row object receives every fetch, so it is set back to its first column before
        // being read.
        row.rewind();
        const RoleRight right = RoleRight_proxy::fromRow(row);
        const Controlled object = right.isNull() ? Controlled() : right.get()->object();
        // A right without an object has no rights index to be taken from and is passed over. From
        // dropRight only a negative answer is a failure.
        if (object.isNull() || object.get()->dropRight(right) >= 0) continue;
        // Leaving the loop early means the query has not run to its end, so it is given up
        // explicitly.
        db.dropQuery(query);
        return -1;
    }
    // fetch ends the loop both at the last row and on an error; the status tells them apart.
    return db.status() < 0 ? -1 : 0;
}

int Role_proxy::destroy() {
    // The order matters: both checks come before anything is deleted, and the first step that
    // fails stops those after it.
    const bool done = checkDestroyPermission() == 0 && checkNotBuiltIn() == 0 && destroyUserLinks() == 0 &&
                      dropRights(corporateLevel(corporate())) == 0 && PropertyObject_proxy::destroy() == 0;
    if (done) {
        AccessClient* client = AccessClient::current();
        // The current client is told only after the removal has succeeded, so a failed destroy
        // leaves its roles alone.
        if (client != nullptr) client->roleRemoved(Role(this));
        return 0;
    }
    raiseServerError(kMessageNotDestroyed, kModule, kLineDestroy) << objectHandle(this);
    return -1;
}

KeyedValue<String>* Role_proxy::nameKey(const Role& role) {
    if (role.isNull()) return nullptr;
    Role_proxy* proxy = role.get();
    // The name has to be loaded before it can serve as an index key. The pointer returned lies
    // inside the proxy and lasts no longer than the role.
    if (proxy->stateWord() == kNotFetched) proxy->ensureLoaded();
    return &proxy->name_;
}

// The row code generated from the description (repository/generated/Role.orb).
#include "repository/rows/Role_row.inc"
