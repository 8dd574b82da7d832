// CorporateRolesAndGroups: the roles and corporate groups of a corporate (module corporate):
// listing them in name order, finding one by name, creating a role (with or without the
// creator check) and a corporate group published by a saved group (the group of that name
// answered when the same saved group publishes it, 112245 when another one does), taking
// over a corporate group of another corporate's row, and removing a role or a group, which
// is put back into its index when its removal fails.
//
// Role and group names lose their white space and are cut to 80 characters. The indexes
// refuse a duplicate with 112092, then the operation's own message. Failures are raised with
// module corporate.
#pragma once

#include "base/String.h"
#include "repository/CorporateGroup.h"
#include "repository/Role.h"
#include "repository/SavedGroup.h"
#include "templates/ORB_Sequence.h"

class Corporate_proxy;
class DatabaseObject;

class CorporateRolesAndGroups {
public:
    // The roles and groups of corporate, which outlives the object.
    explicit CorporateRolesAndGroups(Corporate_proxy& corporate) : corporate_(corporate) {}

    // The operations of the same names of Corporate_proxy (see there).
    ORB_Sequence<Role> roles();
    Role findRole(const String& name);
    Role createRole(const String& name);
    Role createRole(const String& name, int check);
    int removeRole(const Role& role);
    ORB_Sequence<CorporateGroup> corporateGroups();
    CorporateGroup findCorporateGroup(const String& name);
    CorporateGroup createCorporateGroup(const SavedGroup& savedGroup, const String& name);
    CorporateGroup adoptCorporateGroup(DatabaseObject& row);
    int removeCorporateGroup(const CorporateGroup& cg);

private:
    // The steps of the removals after their checks: 0 or -1.
    int removeRoleSteps(const Role& role);
    int removeGroupSteps(const CorporateGroup& cg);

    Corporate_proxy& corporate_;
};
