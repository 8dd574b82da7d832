// RoleCreator: what a user asks of its corporate beyond the corporate's ORB interface: the
// local creation of a role, with or without the permission checks. The corporate class
// implements it.
#pragma once

#include "base/String.h"
#include "repository/Role.h"

class RoleCreator {
public:
    virtual ~RoleCreator() = default;
    // A new role of that name entered in the corporate's role index and stored; check 0
    // skips the role's permission check. A null handle on failure, the reason raised.
    virtual Role createRole(const String& name, int check) = 0;
};
