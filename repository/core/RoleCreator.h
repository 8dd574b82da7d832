// RoleCreator: what the core asks of its corporate beyond the corporate's ORB interface: the
// local creation of a role, with or without the permission checks (for a user), and the guest
// user (for the client state). The corporate class implements it.
#pragma once

#include "base/String.h"
#include "repository/Role.h"
#include "repository/User.h"

class RoleCreator {
public:
    virtual ~RoleCreator() = default;
    // A new role of that name entered in the corporate's role index and stored; check 0
    // skips the role's permission check. A null handle on failure, the reason raised.
    virtual Role createRole(const String& name, int check) = 0;
    // The corporate's user named "Guest", or a null handle (the reason raised when the users
    // cannot be read).
    virtual User guestUser() = 0;
};
