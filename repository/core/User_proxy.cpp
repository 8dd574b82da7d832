// Users (module user). See repository/core/User_proxy.h.
#include "repository/core/User_proxy.h"

#include "database/DatabaseObject.h"
#include "message/Messages112.h"
#include "orb/ClassRegistry.h"
#include "repository/Corporate_operations.h"
#include "repository/core/ActionName.h"
#include "repository/core/CurrentAccess.h"
#include "repository/core/HandleAccess.h"
#include "repository/core/RoleCreator.h"
#include "repository/core/Role_proxy.h"
#include "repository/core/SecurityLevel_proxy.h"
#include "repository/core/ServerMessages.h"
#include "repository/core/TableText.h"
#include "repository/core/UserRoleLink_proxy.h"
#include "templates/AutoIndex.h"

User_proxy::User_proxy() : name_(this) {}

User_proxy::User_proxy(const OBID& id) : RepositoryObject_proxy(id, kNotFetched), name_(this) {}

User_proxy::User_proxy(const DatabaseObject& row, int read) : RepositoryObject_proxy(row), name_(this) {
    if (read != 0) readRow(row);
}

// The corporate is kept at once, so create() can name the corporate's level before any row exists;
// the personal role stays null until create() links it.
User_proxy::User_proxy(const String& name, const Corporate& corp)
    : RepositoryObject_proxy(User_classInfo, tableOwnerIdOf(corp)), name_(this, name), corporate_(corp) {}

User_proxy::~User_proxy() = default;

FullName User_proxy::userFullName(const String& name) {
    FullName text(kMessageUserText);
    text << name;
    return text;
}

String User_proxy::fullName() {
    return userFullName(name_.value()).text();
}

Corporate User_proxy::corporate() {
    return ensureLoaded() == 0 ? corporate_ : Corporate();
}

String User_proxy::userName() {
    return ensureLoaded() == 0 ? name_.value() : String();
}

// Only a role that was found is kept. A null answer is not remembered, so the next call asks the
// corporate again, and a role made in the meantime is found.
Role User_proxy::personalRole() {
    if (!personalRole_.isNull()) return personalRole_;
    const Corporate corp = corporate();
    if (!corp.isNull()) personalRole_ = partOf<Corporate_operations>(corp)->findRole(userName());
    return personalRole_;
}

void User_proxy::writeRow(DatabaseObject& row) {
    PropertyObject_proxy::writeRow(row);
    writeColumns(row);
}

// The personal role and the links follow from the user's former state, so they are dropped
// whenever a row replaces it and are looked up again on demand.
void User_proxy::readRow(const DatabaseObject& row) {
    PropertyObject_proxy::readRow(row);
    readColumns(row);
    personalRole_ = Role();
    destroying_ = 0;
    links_.drop();
}

void User_proxy::clearCache() {
    PropertyObject_proxy::clearCache();
    corporate_ = Corporate();
    personalRole_ = Role();
    destroying_ = 0;
    links_.drop();
    name_.invalidateIndexes();
}

TableOwner* User_proxy::tableOwner() {
    return tableOwnerOfHandle(corporate());
}

// Null has two meanings here: a null level answers it silently, while a failed link query raises
// 112159 first.
User_proxy::LinkIndex* User_proxy::roleLinkIndex(const SecurityLevel& level) {
    if (level.isNull()) return nullptr;
    LinkIndex* index = links_.at(level, id());
    if (index != nullptr) return index;
    FullName text(kMessageUserLinksText);
    text << objectHandle(this);
    raiseServerError(kMessageNotRead, kModule, kLineLinkIndex) << text.text();
    return nullptr;
}

ORB_Sequence<UserRoleLink> User_proxy::roleLinks(const SecurityLevel& level) {
    if (ensureLoaded() != 0) return ORB_Sequence<UserRoleLink>();
    return LinkCache<Role>::linksOf(roleLinkIndex(level));
}

ORB_Sequence<Role> User_proxy::roles(const SecurityLevel& level) {
    return LinkCache<Role>::endsOf(roleLinks(level));
}

// Searches the links at exactly this level; a link at another level is not found.
UserRoleLink User_proxy::findRoleLink(const SecurityLevel& level, const String& role) {
    return LinkCache<Role>::findByName(roleLinks(level), role);
}

int User_proxy::create(int check) {
    // A user not yet stored has no links, so the cache starts empty at the corporate's level. It
    // takes corporate_ directly, as the constructor has just set it.
    links_.startEmpty(corporateLevel(corporate_));
    // The order matters: the permission check comes before anything is written, and the user's row
    // is stored before the personal-role link that names the user. With check 0 the first test
    // passes without asking for rights.
    if ((check == 0 || checkCreatePermission() == 0) && PropertyObject_proxy::create() == 0 &&
        createPersonalRole(check) == 0) {
        return 0;
    }
    raiseServerError(kMessageNotCreated, kModule, kLineCreate) << objectHandle(this);
    return -1;
}

int User_proxy::checkCreatePermission() {
    if (currentClientIsSuperUserAt(corporateLevel(corporate()))) return 0;
    raiseServerError(kMessageNoSuperUser, kModule, kLineCreateRefused);
    // The detail goes to the line after the constant's: a refused creation raises 112108 at 250
    // and 112105 at 251, then create() adds 112133 at 315.
    raiseServerError(kMessageRefused, kModule, kLineCreateRefused + 1)
        << actionName(Controlled::Create).text() << objectHandle(this) << userFullName(currentClientUserName()).text();
    return -1;
}

int User_proxy::checkDestroyPermission() {
    // The client is compared by name, so "SuperUser" is looked up only when the client is someone
    // else.
    if (currentClientUserName() == userName() || currentClientIsSuperUserAt(corporateLevel(corporate()))) return 0;
    raiseServerError(kMessageNoSuperUser, kModule, kLineDestroyRefused);
    raiseServerError(kMessageRefused, kModule, kLineDestroyRefused + 1)
        << actionName(Controlled::Destroy).text() << objectHandle(this) << userFullName(currentClientUserName()).text();
    return -1;
}

// A role that already bears the user's name is taken over instead of making a second one. The
// check flag is passed on to both the role and the link. A failure returns -1, and create() adds
// its own message to it.
int User_proxy::createPersonalRole(int check) {
    const Corporate corp = corporate();
    if (corp.isNull()) return -1;
    Role role = partOf<Corporate_operations>(corp)->findRole(userName());
    if (role.isNull()) {
        RoleCreator* creator = callsOf<RoleCreator>(corp);
        if (creator != nullptr) role = creator->createRole(userName(), check);
        // Catches both a corporate that offers no role creator and a creation that failed, since
        // role is null in either case.
        if (role.isNull()) return -1;
    }
    SecurityLevel_proxy* top = partOf<SecurityLevel_proxy>(corp);
    // The corporate is itself the top security level, so the link is made there. The personal role
    // is remembered only once the link exists.
    if (top->createUserRoleLinkLocal(User(this), role, UserRoleLink::AlwaysActive, check).isNull()) return -1;
    personalRole_ = role;
    return 0;
}

int User_proxy::destroyRoleLinks() {
    // Each level's links are read as its turn comes, which replaces the link cache, so the cache
    // does not hold the former level's links afterwards.
    return atEveryLinkLevel(corporate(), [this](const SecurityLevel& level) { return destroyLinks(roleLinks(level)); });
}

int User_proxy::destroy() {
    // Must be set before any link goes: the personal-role link may be destroyed only while this
    // flag is 1.
    destroying_ = 1;
    if (checkDestroyPermission() == 0 && destroyRoleLinks() == 0 && PropertyObject_proxy::destroy() == 0) return 0;
    raiseServerError(kMessageNotDestroyed, kModule, kLineDestroy) << objectHandle(this);
    // The user stays, so its personal-role link is protected again; after success the flag remains
    // 1.
    destroying_ = 0;
    return -1;
}

// The key is a member of the user's proxy, not a copy, so it is usable only while that proxy
// lives. Just the not-fetched state triggers a load; in other states the name is taken as it
// stands.
KeyedValue<String>* User_proxy::nameKey(const User& user) {
    if (user.isNull()) return nullptr;
    User_proxy* proxy = user.get();
    if (proxy->stateWord() == kNotFetched) proxy->ensureLoaded();
    return &proxy->name_;
}

// The row code generated from the description (repository/generated/User.orb).
#include "repository/rows/User_row.inc"
