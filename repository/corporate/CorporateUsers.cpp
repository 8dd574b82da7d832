// The users of a corporate (module corporate). See repository/corporate/CorporateUsers.h.
#include "repository/corporate/CorporateUsers.h"

#include "base/ExceptionHandler.h"
#include "message/Messages112.h"
#include "repository/core/AccessClient.h"
#include "repository/core/FullName.h"
#include "repository/core/HandleAccess.h"
#include "repository/core/ServerMessages.h"
#include "repository/core/Transaction.h"
#include "repository/core/TransactionOnLevel.h"
#include "repository/core/User_proxy.h"
#include "repository/corporate/Corporate_proxy.h"
#include "templates/AutoIndex.h"

namespace {

// Finds, makes and removes a corporate's users through one index by key. Names are turned into
// keys first, and createUserLocal() is the single place where a user is made: it refuses empty and
// taken names, enters the user into the index, stores it and takes the entry back on failure.
// Giving a user "SuperUser" needs the user, the role and the link between them, in that order. The
// guest is remembered apart from the index, so dropping the index does not lose it.
constexpr char kSuperUser[] = "SuperUser";

String userText(const String& name) {
    return User_proxy::userFullName(name).text();
}

}  // namespace

CorporateUsers::CorporateUsers(Corporate_proxy& corporate)
    : corporate_(corporate), index_(corporate, "user", kMessageUserIndexText, kLineUserIndex) {}

ORB_Sequence<User> CorporateUsers::users() {
    if (corporate_.reachable() != 0) return ORB_Sequence<User>();
    auto* index = index_.get();
    return index == nullptr ? ORB_Sequence<User>() : index->elements();
}

User CorporateUsers::findUser(const String& name) {
    TransactionOnLevel level;
    if (level.begin() != 0 || corporate_.reachable() != 0) return User();
    return findUserInLevel(Corporate_proxy::userKey(name));
}

// Expects a finished key, not a raw name, and a transaction level already begun by the caller, as
// findUser() does.
User CorporateUsers::findUserInLevel(const String& key) {
    auto* index = index_.get();
    if (index == nullptr) {
        raiseServerError(kMessageNoIndex, kModule, kLineUserIndexMissing) << userText(key);
        return User();
    }
    return index->find(key);
}

User CorporateUsers::createUser(const String& name) {
    TransactionOnLevel level;
    if (level.begin() != 0) return User();
    return createUserLocal(name, 1);
}

User CorporateUsers::createUserLocal(const String& name, int checkCreator) {
    if (corporate_.reachable() != 0) return User();
    const String key = Corporate_proxy::userKey(name);
    // A name made up of white space alone ends up as an empty key, which must not become a user.
    if (key.isEmpty()) {
        raiseServerError(kMessageNotCreated, kModule, kLineEmptyUserName) << userText(key);
        return User();
    }
    ExceptionHandler& errors = ExceptionHandler::instance();
    const int before = errors.count();
    const User existing = findUser(key);
    // A null answer from findUser() means either a free name or a failed look-up, and only the
    // error count separates them. Going on after a failure could make a second user of a taken
    // name.
    if (errors.count() > before) {
        raiseServerError(kMessageNotCreated, kModule, kLineUserLookup) << userText(key);
        return User();
    }
    if (!existing.isNull()) {
        raiseServerError(kMessageExists, kModule, kLineUserExists);
        raiseServerError(kMessageNotCreated, kModule, kLineUserExistsClose) << userText(key);
        return User();
    }
    const User made(new User_proxy(key, Corporate(&corporate_)));
    Transaction::logChanged(&corporate_);
    if (index_.get()->addAll(made) != 0) {
        raiseServerError(kMessageNotCreated, kModule, kLineUserExistsClose) << userText(key);
        return User();
    }
    if (made.get()->create(checkCreator) == 0) return made;
    // The entry was added before the user was stored, so it has to go again; otherwise the index
    // would hold a user without a row.
    index_.get()->removeAll(made);
    return User();
}

User CorporateUsers::currentUser() {
    if (corporate_.reachable() != 0) return User();
    return AccessClient::current()->currentUser(Corporate(&corporate_));
}

User CorporateUsers::guestUser() {
    // Only a guest that was found is remembered. After a failed look-up guest_ stays null, so the
    // next call searches again and raises again.
    if (!guest_.isNull()) return guest_;
    const Corporate self(&corporate_);
    guest_ = self->findUser(String(kGuestName));
    if (guest_.isNull()) raiseServerError(kMessageMissing, kModule, kLineNoGuest) << userText(String(kGuestName));
    return guest_;
}

// The link needs both its ends, so the user and the role are made before it. The guest comes last
// and goes straight into guest_, which lets guestUser() answer without a look-up.
int CorporateUsers::createInitialUsers() {
    const User user = createUserLocal(AccessClient::current()->clientName(), 0);
    if (user.isNull()) return -1;
    const Role superUser = corporate_.createRole(String(kSuperUser), 0);
    if (superUser.isNull()) return -1;
    if (corporate_.createUserRoleLinkLocal(user, superUser, UserRoleLink::ActiveByDefault, 0).isNull()) return -1;
    guest_ = createUserLocal(String(kGuestName), 0);
    return guest_.isNull() ? -1 : 0;
}

User CorporateUsers::ensureSuperUser(const String& name) {
    TransactionOnLevel level;
    if (level.begin() != 0) return User();
    User user = findUser(name);
    if (user.isNull()) user = createUserLocal(name, 0);
    if (user.isNull()) return User();
    // A user known only by its id is loaded before linkSuperUser() searches its role links.
    if (user.get()->stateWord() == ORB_proxy::kNotFetched) user.get()->ensureLoaded();
    return linkSuperUser(user);
}

// Leaves a user that already holds the role at this level untouched, so repeated calls add no
// second link. The role itself must exist; it is not made here, as createInitialUsers() does for a
// new corporate.
User CorporateUsers::linkSuperUser(const User& user) {
    if (!user.get()->findRoleLink(corporate_.securityLevel(), String(kSuperUser)).isNull()) return user;
    const Role superUser = corporate_.findRole(String(kSuperUser));
    if (superUser.isNull()) {
        raiseServerError(kMessageMissing, kModule, kLineNoSuperUserRole) << userText(String(kSuperUser));
        return User();
    }
    if (corporate_.createUserRoleLinkLocal(user, superUser, UserRoleLink::ActiveByDefault, 0).isNull()) return User();
    return user;
}

int CorporateUsers::removeUser(const User& user) {
    if (refusedNull(user)) {
        raiseServerError(kMessageLinkNotRemoved, kModule, kLineUserNotRemoved) << objectHandle(user.get()) << corporate_.id().asString();
        return -1;
    }
    // The refusals come before destroy(), so a refused removal has changed neither the row nor the
    // index.
    if (user == currentUser()) {
        raiseServerError(kMessageRemoveSelf, kModule, kLineRemoveCurrentUser);
        return -1;
    }
    // The guest is the user named "Guest"; asking guestUser() would raise where there is none.
    if (user.get()->userName() == kGuestName) {
        raiseServerError(kMessageBuiltIn, kModule, kLineRemoveGuest) << objectHandle(user.get());
        return -1;
    }
    if (user.get()->destroy() != 0) {
        raiseServerError(kMessageLinkNotRemoved, kModule, kLineUserNotRemoved) << objectHandle(user.get()) << corporate_.id().asString();
        return -1;
    }
    // The index entry goes only after the user is destroyed, so a failed destroy() needs no entry
    // put back, unlike the removal of a role.
    if (auto* index = index_.get()) index->removeAll(user);
    Transaction::logChanged(&corporate_);
    return 0;
}
