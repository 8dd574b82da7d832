// A client's active roles at one security level. See repository/core/Context.h.
#include "repository/core/Context.h"

#include "base/ExceptionHandler.h"
#include "base/Message.h"
#include "message/Messages112.h"
#include "orb/HandleKeyTraits.h"
#include "repository/core/FullName.h"
#include "repository/core/HandleAccess.h"
#include "repository/core/Role_proxy.h"
#include "repository/core/SecurityLevel_proxy.h"
#include "repository/core/ServerMessages.h"
#include "repository/core/UserRoleLink_proxy.h"
#include "repository/core/User_proxy.h"
#include "templates/AutoIndex.h"

namespace {

// A copy of roles under the same key function.
Context::RoleIndex* copyOf(Context::RoleIndex& roles) {
    // The key function must come along, since findRole looks roles up by name in the copy as it
    // would in the original.
    auto* copy = new Context::RoleIndex(roles.keyFunction());
    roles.copyTo(copy);
    return copy;
}

}  // namespace

// The index is copied, so activating or deactivating a role here leaves the caller's roles as they
// were.
Context::Context(CurrentClient* owner, Context* enclosing, const SecurityLevel& level, RoleIndex& roles)
    : owner_(owner), enclosing_(enclosing), level_(level), activeRoles_(copyOf(roles)) {
    registry().insert(this);
}

Context::Context(CurrentClient* owner, const Context& other)
    : owner_(owner), enclosing_(nullptr), level_(other.level_), activeRoles_(copyOf(*other.activeRoles_)) {
    registry().insert(this);
}

Context::~Context() {
    // Leaving first keeps the walk below from visiting the context that is being destroyed.
    registry().remove(this);
    // The contexts of the levels below stay; they lose their link to this one.
    IdentSetIter<Context> walk = allContexts();
    for (Context* context = walk.first(); context != nullptr; context = walk.next()) {
        // Without this a lower context would keep a dangling pointer to its enclosing one.
        if (context->enclosing_ == this) context->enclosing_ = nullptr;
    }
    delete activeRoles_;
}

IdentSet<Context>& Context::registry() {
    // Kept until the process ends: contexts may outlive any order of static destruction.
    static auto* contexts = new IdentSet<Context>(2);
    return *contexts;
}

IdentSetIter<Context> Context::allContexts() {
    return IdentSetIter<Context>(registry());
}

Role Context::findRole(const String& roleName) {
    return activeRoles_->find(roleName);
}

UserRoleLink Context::findLink(const String& roleName, const User& user) {
    if (user.isNull()) return UserRoleLink();
    // Only messages added after this mark end the search; errors already on the stack do not.
    const int mark = ExceptionHandler::instance().count();
    // The nearest level wins: with links of the same name at this level and at the one above, the
    // one here is returned and the other never looked at.
    for (SecurityLevel at = level_; !at.isNull(); at = at->superLevel()) {
        const UserRoleLink link = user->findRoleLink(at, roleName);
        // A failed look-up must not pass for a missing link, or the search would go on and answer
        // with a link from a higher level.
        if (ExceptionHandler::instance().count() > mark) return UserRoleLink();
        if (!link.isNull()) return link;
    }
    return UserRoleLink();
}

int Context::activate(const String& roleName, const User& user) {
    // A role that is already active counts as success before any link is looked up.
    if (!findRole(roleName).isNull()) return 0;
    const UserRoleLink link = findLink(roleName, user);
    // The link is also null after a failed look-up, so 112173 can follow the message which that
    // look-up raised.
    if (link.isNull()) {
        raiseNoLink(kLineActivateNoLink, roleName, user);
        // The cause is raised before the refusal, and insertRefusal fills in the message raised
        // here, not the 112173 before it.
        insertRefusal(raiseServerError(kMessageNotActivatedFor, kModule, kLineActivateRefused), roleName, user);
        return -1;
    }
    activeRoles_->add(link->role());
    return 0;
}

int Context::deactivate(const String& roleName, const User& user) {
    if (findRole(roleName).isNull()) {
        raiseServerError(kMessageNotActive, kModule, kLineNotActive);
        insertRefusal(raiseServerError(kMessageNotDeactivatedFor, kModule, kLineNotActiveRefused), roleName, user);
        return -1;
    }
    const UserRoleLink link = findLink(roleName, user);
    if (link.isNull()) {
        raiseNoLink(kLineDeactivateNoLink, roleName, user);
        insertRefusal(raiseServerError(kMessageNotDeactivatedFor, kModule, kLineDeactivateNoLinkRefused), roleName,
                      user);
        return -1;
    }
    // Only the nearest link's use counts: an AlwaysActive link at a higher level does not stop the
    // change when a nearer link has another use.
    if (link->use() == UserRoleLink::AlwaysActive) {
        raiseServerError(kMessageAlwaysActive, kModule, kLineAlwaysActive);
        insertRefusal(raiseServerError(kMessageNotDeactivatedFor, kModule, kLineAlwaysActiveRefused), roleName, user);
        return -1;
    }
    activeRoles_->remove(link->role());
    return 0;
}

void Context::replaceRole(const Role& oldRole, const Role& newRole) {
    // Whether oldRole was active is not checked; newRole is added in either case.
    activeRoles_->remove(oldRole);
    activeRoles_->add(newRole);
}

void Context::removeRole(const Role& role) {
    activeRoles_->remove(role);
}

void Context::insertRefusal(Message& message, const String& roleName, const User& user) {
    // A null user gives an empty name, so the message still gets its three arguments in order.
    const String userName = user.isNull() ? String() : user->userName();
    message << Role_proxy::roleFullName(roleName).text() << User_proxy::userFullName(userName).text()
            << objectHandle(level_.get());
}

void Context::raiseNoLink(int line, const String& roleName, const User& user) {
    // The text of 112067 is completed first, because it goes into 112173 as one single argument.
    FullName link(kMessageLinkOfText);
    link << objectHandle(user.get()) << roleName;
    raiseServerError(kMessageMissing, kModule, line) << link.text();
}
