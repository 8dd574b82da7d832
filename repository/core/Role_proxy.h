// Role_proxy: a named set of permissions of the corporate (module role), one row of "role0"
// with the columns of its description, repository/generated/Role.orb. Rights are granted to roles (RoleRight),
// and users hold roles through user-role links, one per user, role and level.
//
// The role caches its user links at one security level at a time (keyed by the link's user),
// read with one query per level; asking for another level replaces the cache, reading the row
// or clearing the cache drops it, and a failed query keeps the previous one.
//
// Two names are built in: "SuperUser" (the role that passes every rights evaluation, needed at
// the corporate to create a role with the check or to destroy one) and "Guest" (the guest
// user's personal role). Neither can be destroyed.
//
// Failures are raised with module role at the lines of the kLine constants below: create and
// destroy without "SuperUser" at the corporate raise 112108 at their constant's line, then
// 112105 at the next (the action's name, the role and the client's user name as message
// 112066); 112109 for destroying a built-in role, 112133 (create), 112140 (destroy), 112159
// when the link query failed (message 112064 with the role).
#pragma once

#include "repository/Corporate.h"
#include "repository/Role_operations.h"
#include "repository/SecurityLevel.h"
#include "repository/core/FullName.h"
#include "repository/core/LinkCache.h"
#include "repository/core/PropertyObject_proxy.h"
#include "orb/HandleKeyTraits.h"
#include "templates/KeyedValue.h"

#include <typeinfo>

class Role_proxy : public virtual PropertyObject_proxy, public virtual Role_operations {
public:
    using LinkIndex = LinkCache<User>::Index;

    // An existing role, not yet fetched.
    explicit Role_proxy(const OBID& id);
    // The role of a result row; the row is read when read is not 0.
    Role_proxy(const DatabaseObject& row, int read);
    // A new role of corp (present, not yet stored) with a fresh identifier of class "Role".
    Role_proxy(const String& name, const Corporate& corp);
    ~Role_proxy() override;

    // Generated: typeId with the row code, castTo and packObject with the class file.
    // tableBaseName: "role": the table engine's base name.
    // describeColumns: The bases' columns, then the class's own (generated from the description).
    // fromRow: The role of a fetched "role" row: the proxy the ORB holds for its "c_id", else a new
    // one.
#include "repository/rows/Role_members.inc"

    // roleFullName of the name.
    String fullName() override;
    // "c_corporate"; a null handle when the role cannot be loaded.
    Corporate corporate() override;
    void writeRow(DatabaseObject& row) override;
    // Also drops the link cache.
    void readRow(const DatabaseObject& row) override;
    // Drops the fetched state, the corporate and the link cache; the name stays, its index
    // entries are told to re-file.
    void clearCache() override;
    // create(1).
    int create() override { return create(1); }
    // Stores the new role, with the "SuperUser" check unless check is 0: 0, or -1 after 112133.
    int create(int check);
    // Checks, then removes the role's links at every level, its rights, its properties and
    // row and its place in every context: 0, or -1 after 112140.
    int destroy() override;

    // The name; empty when the role cannot be loaded.
    String roleName() override;
    // The users (links) of the role at level in the cache's order; empty without links.
    ORB_Sequence<User> users(const SecurityLevel& level) override;
    ORB_Sequence<UserRoleLink> userLinks(const SecurityLevel& level) override;
    // The link whose user's name is exactly user without white space (at most 80 characters).
    UserRoleLink findUserLink(const SecurityLevel& level, const String& user) override;

    // The corporate's table owner; null when the role cannot be loaded.
    TableOwner* tableOwner() override;

    // The role's links at level (owned by the role), read when the cache holds another level;
    // null when the role cannot be loaded or the query failed.
    LinkIndex* userLinkIndex(const SecurityLevel& level);
    // Removes the role's rights on every object of level's sub-levels, then of level: 0 or -1.
    int dropRights(const SecurityLevel& level);
    // The "SuperUser" check for creating (destroying): 0, or -1 after 112108 and 112105.
    int checkCreatePermission();
    int checkDestroyPermission();
    // -1 after 112109 for "Guest" and "SuperUser", else 0.
    int checkNotBuiltIn();
    // Destroys the role's links at every project's level, then at the corporate's: 0 or -1.
    int destroyUserLinks();

    // The name key of role, fetched first when not yet fetched: the role indexes' key.
    static KeyedValue<String>* nameKey(const Role& role);
    // Message 112053 with the name: how messages name a role.
    static FullName roleFullName(const String& name);
    // The built-in names "Guest" and "SuperUser".
    static const String& guestName();
    static const String& superUserName();

protected:
    // For classes below, whose constructors name the identity.
    Role_proxy();

private:
    // Where this class raises its errors: its module and the raise sites' lines.
    static constexpr char kModule[] = "role";
    static constexpr int kLineLinkIndex = 247;  // 112159: the link query failed
    static constexpr int kLineCreateRefused = 273;  // 112108, then 112105 at the next line: create
    static constexpr int kLineDestroyRefused = 339;  // 112108, then 112105 at the next line: destroy
    static constexpr int kLineCreate = 303;  // 112133: create
    static constexpr int kLineBuiltIn = 321;  // 112109: destroying a built-in role
    static constexpr int kLineDestroy = 425;  // 112140: destroy

    // The own columns, written and read in table order (generated from the description).
    void writeColumns(DatabaseObject& row);
    void readColumns(const DatabaseObject& row);

    // The check of both permissions: action and the lines of the two messages.
    int checkSuperUser(int action, int line);
    // Destroys every link of the role at level: 0 or -1.
    int destroyLinksAt(const SecurityLevel& level);

    KeyedValue<String> name_;
    Corporate corporate_;
    LinkCache<User> links_;
};
