// CorporateRolesAndGroups: the roles and corporate groups of a corporate (module corporate):
// listing them in name order, finding one by name, creating a role (with or without the
// creator check) and a corporate group published by a saved group (the group of that name
// answered when the same saved group publishes it, 112245 when another one does), taking
// over a corporate group of another corporate's row, and removing a role or a group, which
// is put back into its index when its removal fails.
//
// The corporate holds its roles and groups: the indexes of its roles and of its corporate
// groups by name, each read on first use and dropped whenever the corporate's row is read or
// its cache cleared.
//
// Role and group names lose their white space and are cut to 80 characters. The indexes
// refuse a duplicate with 112092, then the operation's own message. Failures are raised with
// module corporate.
#pragma once

#include "base/String.h"
#include "repository/CorporateGroup.h"
#include "repository/Role.h"
#include "repository/SavedGroup.h"
#include "repository/corporate/CorporateIndex.h"
#include "templates/ORB_Sequence.h"

class CorporateGroup_proxy;
class Corporate_proxy;
class DatabaseObject;
class Role_proxy;

class CorporateRolesAndGroups {
public:
    // The roles and groups of corporate, which holds the object.
    explicit CorporateRolesAndGroups(Corporate_proxy& corporate);

    // The operations of the same names of Corporate_proxy (see there).
    ORB_Sequence<Role> roles();
    Role findRole(const String& name);
    Role createRole(const String& name);
    Role createRole(const String& name, int check);
    int removeRole(const Role& role);
    ORB_Sequence<CorporateGroup> corporateGroups();
    CorporateGroup findCorporateGroup(const String& name);
    int removeCorporateGroup(const CorporateGroup& cg);
    // The group of that name published by savedGroup, made when missing, in a transaction
    // level of its own; null on failure (112245 when another saved group publishes it).
    CorporateGroup createCorporateGroup(const SavedGroup& savedGroup, const String& name);
    // A group of another corporate's row made one of this corporate; null on failure. Nothing
    // in the system calls it; it completes the corporate's interface.
    CorporateGroup adoptCorporateGroup(DatabaseObject& row);

    // Both indexes read again at their next use.
    void dropIndexes();
    // An empty group index, for a new corporate (its roles are read as they are made).
    void startEmptyGroups() { groups_.startEmpty(); }

private:
    // Where this class raises its errors: its module and the raise sites' lines.
    static constexpr char kModule[] = "corporate";
    static constexpr int kLineRoleIndex = 851;  // 112159: the role index not read
    static constexpr int kLineGroupIndex = 885;  // 112159: the group index not read
    static constexpr int kLineGroupTaken = 709;  // 112245: another saved group publishes the name
    static constexpr int kLineGroupIndexMissing = 2042;  // 112143: no group index
    static constexpr int kLineGroupNotRemoved = 2088;  // 112155: the group not removed
    static constexpr int kLineRoleIndexMissing = 2180;  // 112143: no role index
    static constexpr int kLineRoleLookup = 2213;  // 112133: the role look-up failed
    static constexpr int kLineRoleExists = 2219;  // 112172: the role exists
    static constexpr int kLineRoleExistsClose = 2220;  // 112133 after kLineRoleExists
    static constexpr int kLineRoleNotRemoved = 2256;  // 112155: the role not removed

    // The steps of the removals after their checks: 0 or -1.
    int removeRoleSteps(const Role& role);
    int removeGroupSteps(const CorporateGroup& cg);

    Corporate_proxy& corporate_;
    CorporateIndex<Role, Role_proxy> roles_;
    CorporateIndex<CorporateGroup, CorporateGroup_proxy> groups_;
};
