// AccessClient: what the access evaluation asks of the client in force: whether it holds the
// role "SuperUser" at a security level, and its active roles there, indexed by role name.
// The per-client state of the corporate layer implements it and installs itself as the
// current one; with none installed the client holds no role anywhere.
#pragma once

#include "base/String.h"
#include "repository/Role.h"
#include "repository/SecurityLevel.h"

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

    // The client in force, or null.
    static AccessClient* current();
    // Installs client (null: none) and answers the one it replaces.
    static AccessClient* install(AccessClient* client);
};
