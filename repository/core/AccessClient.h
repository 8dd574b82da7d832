// AccessClient: what the access control asks of the client in force: whether it holds the
// role "SuperUser" at a security level, its active roles there (indexed by role name), its
// user name and user, and the changes of its access contexts that roles, users, links and
// levels cause. The per-client state of the corporate layer implements it and installs itself
// as the current one; with none installed the client holds no role anywhere.
#pragma once

#include "base/String.h"
#include "repository/Corporate.h"
#include "repository/Role.h"
#include "repository/SecurityLevel.h"
#include "repository/User.h"
#include "repository/UserRoleLink.h"

template <class T, class K>
class AutoIndex;

class AccessClient {
public:
    using RoleIndex = AutoIndex<Role, String>;

    virtual ~AccessClient() = default;
    // Non-zero when the client's active roles at level include "SuperUser"; 0 for a null level.
    virtual int hasRole(const SecurityLevel& level) = 0;
    // The client's active roles at level by name (not owned); null when it has none there.
    virtual RoleIndex* effectiveRoles(const SecurityLevel& level) = 0;
    // The user name of the client's principal (lower-cased login name), as refusals name it.
    virtual String clientName() = 0;
    // The client's user in corp; a null handle with the reason raised when it has none.
    virtual User currentUser(const Corporate& corp) = 0;
    // Activates (deactivates) the named role in the client's context of level and of the
    // levels below it: 0, or -1 with the reason raised.
    virtual int activate(const SecurityLevel& level, const String& role) = 0;
    virtual int deactivate(const SecurityLevel& level, const String& role) = 0;
    // Forgets the client's context of level: 0.
    virtual int forgetLevel(const SecurityLevel& level) = 0;
    // Every context loses role from its active roles: 0.
    virtual int roleRemoved(const Role& role) = 0;
    // The contexts of the link's level lose its role where no other link grants it now that
    // link goes: 0, or -1 when the client has no user in the link's corporate.
    virtual int roleLinkRemoved(const UserRoleLink& link) = 0;

    // The client in force, or null.
    static AccessClient* current();
    // Installs client (null: none) and answers the one it replaces.
    static AccessClient* install(AccessClient* client);
};
