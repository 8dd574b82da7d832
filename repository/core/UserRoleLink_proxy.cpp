// User-role links (module usrolink). See repository/core/UserRoleLink_proxy.h.
#include "repository/core/UserRoleLink_proxy.h"

#include "database/DatabaseObject.h"
#include "message/Messages112.h"
#include "orb/ClassRegistry.h"
#include "repository/core/AccessClient.h"
#include "repository/core/ActionName.h"
#include "repository/core/CurrentAccess.h"
#include "repository/core/HandleAccess.h"
#include "repository/core/Role_proxy.h"
#include "repository/core/SecurityLevel_proxy.h"
#include "repository/core/ServerMessages.h"
#include "repository/core/TableText.h"
#include "repository/core/Transaction.h"
#include "repository/core/User_proxy.h"
#include "templates/AutoIndex.h"

#include <cstdint>

namespace {

// A null handle gives the empty name, so code that compares two names has to rule out the empty
// one where two missing objects must not count as equal.
String nameOf(const User& user) {
    return user.isNull() ? String() : user.get()->userName();
}

String nameOf(const Role& role) {
    return role.isNull() ? String() : role.get()->roleName();
}

// Whether the column (a short) holds the use unchanged.
bool storable(int use) {
    // The bounds are those of a signed 16-bit number: 32767 passes, 32768 is refused rather than
    // cut off.
    return use >= INT16_MIN && use <= INT16_MAX;
}

}  // namespace

UserRoleLink_proxy::UserRoleLink_proxy() : user_(this), role_(this) {}

// Only the identifier is known here. The state kNotFetched makes the first getter fetch the
// remaining fields through ensureLoaded.
UserRoleLink_proxy::UserRoleLink_proxy(const OBID& id)
    : RepositoryObject_proxy(id, kNotFetched), user_(this), role_(this) {}

UserRoleLink_proxy::UserRoleLink_proxy(const DatabaseObject& row, int read)
    : RepositoryObject_proxy(row), user_(this), role_(this) {
    // With read 0 only the base class takes its part from the row, and the link's own fields stay
    // as constructed.
    if (read != 0) readRow(row);
}

UserRoleLink_proxy::UserRoleLink_proxy(const User& user, const Role& role, const SecurityLevel& level,
                                       UserRoleLink::Use use)
    : RepositoryObject_proxy(UserRoleLink_classInfo, tableOwnerIdOf(level)),
      user_(this, user),
      role_(this, role),
      level_(level),
      use_(use) {}

// For a link whose identifier already exists: the caller supplies all fields, hence the state
// kPresent instead of kNotFetched.
UserRoleLink_proxy::UserRoleLink_proxy(const OBID& id, const User& user, const Role& role,
                                       const SecurityLevel& level, UserRoleLink::Use use)
    : RepositoryObject_proxy(id, kPresent), user_(this, user), role_(this, role), level_(level), use_(use) {}

UserRoleLink_proxy::~UserRoleLink_proxy() {
    // The destructor body runs before the members are destroyed, so the level handle is given up
    // while user_ and role_ still exist.
    level_ = SecurityLevel();
}

FullName UserRoleLink_proxy::userRoleLinkFullName(const User& user, const Role& role) {
    FullName text(kMessageLinkOfText);
    text << objectHandle(user.get()) << objectHandle(role.get());
    return text;
}

// Takes an int because the stored number need not be one of the enumerators; such a number is
// shown as "?".
FullName UserRoleLink_proxy::useName(int use) {
    switch (use) {
        case UserRoleLink::ActivateOnRequest: return FullName(kMessageUseOnRequest);
        case UserRoleLink::ActiveByDefault: return FullName(kMessageUseByDefault);
        case UserRoleLink::AlwaysActive: return FullName(kMessageUseAlways);
        default: return FullName("?");
    }
}

String UserRoleLink_proxy::fullName() {
    // Uses the held values directly; unlike user() and role() it does not call ensureLoaded first.
    return userRoleLinkFullName(user_.value(), role_.value()).text();
}

// A link has no corporate of its own but answers with its user's; without a user, or after a
// failed load, the result is a null handle.
Corporate UserRoleLink_proxy::corporate() {
    const User owner = user();
    return owner.isNull() ? Corporate() : owner.get()->corporate();
}

void UserRoleLink_proxy::clearCache() {
    PropertyObject_proxy::clearCache();
    level_ = SecurityLevel();
    use_ = UserRoleLink::ActiveByDefault;
    user_.invalidateIndexes();
    role_.invalidateIndexes();
}

// A failed load answers 0, a value that use(newUse) refuses to set.
UserRoleLink::Use UserRoleLink_proxy::use() {
    return ensureLoaded() == 0 ? static_cast<UserRoleLink::Use>(use_) : static_cast<UserRoleLink::Use>(0);
}

// A failed load gives a null handle, as in role() and level(), so callers test isNull() before
// they use the result.
User UserRoleLink_proxy::user() {
    return ensureLoaded() == 0 ? user_.value() : User();
}

Role UserRoleLink_proxy::role() {
    return ensureLoaded() == 0 ? role_.value() : Role();
}

SecurityLevel UserRoleLink_proxy::level() {
    return ensureLoaded() == 0 ? level_ : SecurityLevel();
}

TableOwner* UserRoleLink_proxy::tableOwner() {
    const SecurityLevel at = level();
    return at.isNull() ? nullptr : at.get()->tableOwner();
}

// A link is personal when user and role bear the same name, for example user "u1" with role "u1".
// Empty names are excluded, since a failed load makes both names empty and they would otherwise
// match.
int UserRoleLink_proxy::isPersonal() {
    const String userName = nameOf(user());
    return !userName.isEmpty() && userName == nameOf(role()) ? 1 : 0;
}

// Pushes two messages, the second at line + 1, so the number after each constant passed here
// belongs to this method too. The result is always -1, which lets the checks return the call
// directly.
int UserRoleLink_proxy::refuse(int action, int line) {
    raiseServerError(kMessageNoSuperUser, kModule, line);
    raiseServerError(kMessageRefused, kModule, line + 1)
        << actionName(static_cast<unsigned>(action)).text() << objectHandle(this)
        << User_proxy::userFullName(currentClientUserName()).text();
    return -1;
}

int UserRoleLink_proxy::checkCreatePermission() {
    const SecurityLevel at = level();
    const SecurityLevel above = at.isNull() ? SecurityLevel() : at.get()->superLevel();
    if (currentClientIsSuperUserAt(at)) {
        // A super user at the level may create any link at the top level, where there is no level
        // above. Further down a personal link is refused, even to a super user.
        if (above.isNull() || isPersonal() == 0) return 0;
        raiseServerError(kMessageBuiltIn, kModule, kLinePersonalBelowTop) << objectHandle(this);
        return -1;
    }
    // Other clients may create only links of their own, below the top level, and only when the
    // level above already links the same user and role with a use other than AlwaysActive. If that
    // link is AlwaysActive or absent, the request is refused.
    if (!above.isNull() && currentClientUserName() == nameOf(user())) {
        const UserRoleLink base = above.get()->findUserRoleLink(user(), role());
        if (!base.isNull() && base.get()->use() != UserRoleLink::AlwaysActive) return 0;
    }
    return refuse(Controlled::Create, kLineCreateRefused);
}

// The permission check lives here and not in insert(), so a direct call of insert() writes the
// link unchecked. On failure the specific reason is pushed first and the general message after it.
int UserRoleLink_proxy::create() {
    if (checkCreatePermission() != 0) {
        raiseServerError(kMessageNotCreated, kModule, kLineCreate) << objectHandle(this);
        return -1;
    }
    return insert();
}

int UserRoleLink_proxy::insert() {
    if (PropertyObject_proxy::create() == 0) return 0;
    raiseServerError(kMessageNotCreated, kModule, kLineInsert) << objectHandle(this);
    return -1;
}

int UserRoleLink_proxy::checkDestroyPermission() {
    return currentClientIsSuperUserAt(level()) ? 0 : refuse(Controlled::Destroy, kLineDestroyRefused);
}

int UserRoleLink_proxy::checkRemovable() {
    const User owner = user();
    // When the user itself is being destroyed its links must go as well, so neither the personal
    // link nor the last super user is protected then.
    if (!owner.isNull() && owner.get()->destroying() != 0) return 0;
    const Role granted = role();
    if (isPersonal() != 0) {
        raiseServerError(kMessageBuiltIn, kModule, kLinePersonalDestroy) << objectHandle(granted.get());
        return -1;
    }
    const SecurityLevel at = level();
    // Only a link to the super-user role at the top level needs the count below; any other link
    // may go at this point.
    if (at.isNull() || !at.get()->superLevel().isNull() || nameOf(granted) != Role_proxy::superUserName()) return 0;
    Role_proxy::LinkIndex* links = granted.get()->userLinkIndex(at);
    // The count still includes this link: with 2 one super user remains and the removal is
    // allowed, with 1 it is refused.
    if (links == nullptr || links->count() >= 2) return 0;
    raiseServerError(kMessageLastSuperUser, kModule, kLineLastSuperUser) << objectHandle(granted.get());
    return -1;
}

// Takes the link out of the role's index, then the user's, then tells the current client, stopping
// at the first failure. A negative result of remove is a failure, and having no current client is
// not.
int UserRoleLink_proxy::leaveIndexes() {
    const UserRoleLink self(this);
    const SecurityLevel at = level();
    const Role granted = role();
    const User owner = user();
    if (granted.isNull() || owner.isNull()) return -1;
    Role_proxy::LinkIndex* roleLinks = granted.get()->userLinkIndex(at);
    if (roleLinks == nullptr || roleLinks->remove(self) < 0) return -1;
    User_proxy::LinkIndex* userLinks = owner.get()->roleLinkIndex(at);
    if (userLinks == nullptr || userLinks->remove(self) < 0) return -1;
    AccessClient* client = AccessClient::current();
    return client != nullptr ? client->roleLinkRemoved(self) : 0;
}

int UserRoleLink_proxy::destroy() {
    if (ensureLoaded() != 0) return -1;
    // Leaving the indexes releases their references: the link lives on until the end.
    const UserRoleLink self(this);
    if (checkDestroyPermission() != 0 || checkRemovable() != 0) {
        raiseServerError(kMessageNotDestroyed, kModule, kLineDestroyCheck) << objectHandle(this);
        return -1;
    }
    // User and role are logged before their indexes change. In a transaction they thereby join the
    // object log, whose objects are unloaded on an abort or a failed commit, so the shortened
    // indexes do not outlast a rollback.
    if (!user_.value().isNull()) Transaction::logChanged(user_.value().get());
    if (!role_.value().isNull()) Transaction::logChanged(role_.value().get());
    if (leaveIndexes() != 0) {
        raiseServerError(kMessageNotDestroyed, kModule, kLineLeave) << objectHandle(this);
        return -1;
    }
    // The base class destroys the link last, because the checks and leaveIndexes() still need its
    // user, role and level.
    if (PropertyObject_proxy::destroy() != 0) {
        raiseServerError(kMessageNotDestroyed, kModule, kLineRemoveRow) << objectHandle(this);
        return -1;
    }
    return 0;
}

// Users may change their own link while its present use is ActivateOnRequest or ActiveByDefault.
// Once it is AlwaysActive, or when the link is another user's, only a super user at the level may.
// The present use decides, not the wanted one.
int UserRoleLink_proxy::checkUsePermission() {
    const bool own = currentClientUserName() == nameOf(user());
    if (own && (use_ == UserRoleLink::ActivateOnRequest || use_ == UserRoleLink::ActiveByDefault)) return 0;
    return currentClientIsSuperUserAt(level()) ? 0 : refuse(Controlled::Reserve, kLineUseRefused);
}

int UserRoleLink_proxy::checkNotPersonal() {
    if (isPersonal() == 0) return 0;
    raiseServerError(kMessageBuiltIn, kModule, kLinePersonalUse) << objectHandle(role().get());
    return -1;
}

int UserRoleLink_proxy::use(UserRoleLink::Use newUse) {
    if (ensureLoaded() != 0) return -1;
    const int wanted = static_cast<int>(newUse);
    // All checks run before use_ is touched, so a refused call leaves the link as it was. A wanted
    // use of 0 or one outside the column's range adds only the general message.
    if (checkUsePermission() != 0 || checkNotPersonal() != 0 || wanted == 0 || !storable(wanted)) {
        raiseServerError(kMessageStatusNotChanged, kModule, kLineUseCheck) << objectHandle(this);
        return -1;
    }
    use_ = wanted;
    if (updateRow() != 0) {
        raiseServerError(kMessageStatusNotChanged, kModule, kLineUseWrite) << objectHandle(this);
        return -1;
    }
    // The other uses end here with the row written. AlwaysActive also takes effect at once, but
    // only if the link belongs to the current client's user in this corporate; the result is then
    // that of the activation.
    if (wanted != UserRoleLink::AlwaysActive) return 0;
    AccessClient* client = AccessClient::current();
    const User current = client != nullptr ? client->currentUser(corporate()) : User();
    if (current.isNull() || !(current == user_.value()) || level_.isNull()) return 0;
    return level_.get()->activate(nameOf(role()));
}

// Only a link in state kNotFetched is loaded; in any other state the key is taken as it stands.
// The pointer leads into the link's proxy, so it must not be used after that proxy is gone.
KeyedValue<User>* UserRoleLink_proxy::userKey(const UserRoleLink& link) {
    if (link.isNull()) return nullptr;
    UserRoleLink_proxy* proxy = link.get();
    if (proxy->stateWord() == kNotFetched) proxy->ensureLoaded();
    return &proxy->user_;
}

KeyedValue<Role>* UserRoleLink_proxy::roleKey(const UserRoleLink& link) {
    if (link.isNull()) return nullptr;
    UserRoleLink_proxy* proxy = link.get();
    if (proxy->stateWord() == kNotFetched) proxy->ensureLoaded();
    return &proxy->role_;
}

// The row code generated from the description (repository/generated/UserRoleLink.orb).
#include "repository/rows/UserRoleLink_row.inc"
