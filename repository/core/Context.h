// Context: the roles that are active for one client (CurrentClient) at one security level
// (module srvprinc). The client builds a context when it first needs its roles at a level,
// keeps it in its own list and deletes it; the context decides whether a role may be
// activated or deactivated for the client's user, from the user's role links at its level and
// the levels above it.
//
// Every context is filed in one process-wide registry while it lives, so that a role or a link
// that goes can be withdrawn from the contexts of every client (allContexts). The registry
// never owns a context.
//
// One thread: contexts and the registry are used on the scheduler's thread only.
#pragma once

#include "base/IdentSet.h"
#include "base/String.h"
#include "repository/Role.h"
#include "repository/SecurityLevel.h"
#include "repository/User.h"
#include "repository/UserRoleLink.h"
#include "repository/core/AccessClient.h"

class CurrentClient;
class Message;

class Context {
public:
    using RoleIndex = AccessClient::RoleIndex;

    // The context of owner at level, below enclosing (null at the top level), starting with a
    // copy of roles (which keeps its key function); it enters the registry.
    Context(CurrentClient* owner, Context* enclosing, const SecurityLevel& level, RoleIndex& roles);
    // A copy of other for the client owner: the same level and active roles, no enclosing
    // context; it enters the registry.
    Context(CurrentClient* owner, const Context& other);
    Context(const Context&) = delete;
    Context& operator=(const Context&) = delete;
    // Leaves the registry.
    ~Context();

    // The registry of every living context, made on first use.
    static IdentSet<Context>& registry();
    // A walk over every living context, of every client.
    static IdentSetIter<Context> allContexts();

    CurrentClient* owner() const { return owner_; }
    Context* enclosingContext() const { return enclosing_; }
    // Given by the owner of a copied context, whose copy starts without one.
    void setEnclosingContext(Context* enclosing) { enclosing_ = enclosing; }
    const SecurityLevel& level() const { return level_; }
    RoleIndex& activeRoles() { return *activeRoles_; }

    // The active role of that name, or a null handle.
    Role findRole(const String& roleName);
    // user's link to a role of that name at this level or, failing that, the nearest enclosing
    // level that has one; a null handle when none does or a look-up raised a message.
    UserRoleLink findLink(const String& roleName, const User& user);
    // Makes the role active when a link of user grants it (whatever the link's use): 0, or -1
    // with 112173 and 112120 when none does.
    int activate(const String& roleName, const User& user);
    // Takes the role out of the active roles: 0, or -1 with messages when it is not active
    // (112106), no link of user grants it (112173) or that link has use 3 (112107), each
    // followed by 112135.
    int deactivate(const String& roleName, const User& user);
    // Takes oldRole out of the active roles and adds newRole.
    void replaceRole(const Role& oldRole, const Role& newRole);
    void removeRole(const Role& role);

private:
    // Where this class raises its errors: its module and the raise sites' lines.
    static constexpr char kModule[] = "srvprinc";
    static constexpr int kLineActivateNoLink = 159;  // 112173: no link grants the role
    static constexpr int kLineActivateRefused = 160;  // 112120 after kLineActivateNoLink
    static constexpr int kLineNotActive = 178;  // 112106: the role is not active
    static constexpr int kLineNotActiveRefused = 179;  // 112135 after kLineNotActive
    static constexpr int kLineDeactivateNoLink = 191;  // 112173: no link grants the role
    static constexpr int kLineDeactivateNoLinkRefused = 192;  // 112135 after kLineDeactivateNoLink
    static constexpr int kLineAlwaysActive = 200;  // 112107: the link has use 3
    static constexpr int kLineAlwaysActiveRefused = 201;  // 112135 after kLineAlwaysActive

    // The three arguments of the second message of a refused change: the role's and the user's
    // full names, then the level.
    void insertRefusal(Message& message, const String& roleName, const User& user);
    // 112173 at line with the text of 112067 for user and roleName.
    void raiseNoLink(int line, const String& roleName, const User& user);

    CurrentClient* owner_;
    Context* enclosing_;
    SecurityLevel level_;
    RoleIndex* activeRoles_;  // owned
};
