// User_proxy: a named member of the corporate (module user), one row of "user0" with the
// columns of its description, repository/generated/User.orb. Every user has a personal role, the corporate's
// role of the user's name, linked to the user at the corporate with use 3.
//
// The user caches its role links at one security level at a time (keyed by the link's role),
// read with one query per level; asking for another level replaces the cache, reading the row
// or clearing the cache drops it, and a failed query keeps the previous one. Only a client
// holding "SuperUser" at the corporate may create a user; the user himself or such a client
// may destroy one. While a user is being destroyed (destroying() is 1) its personal-role link
// may go.
//
// Failures are raised with module user at the lines of the kLine constants below: 112159 (the
// link query failed; message 112051 with the user); create and destroy refused raise 112108
// at their constant's line, then 112105 at the next (the action's name, the user and the
// client's user name as message 112066); 112133 (create), 112140 (destroy).
#pragma once

#include "repository/Corporate.h"
#include "repository/SecurityLevel.h"
#include "repository/User_operations.h"
#include "repository/core/FullName.h"
#include "repository/core/LinkCache.h"
#include "repository/core/PropertyObject_proxy.h"
#include "orb/HandleKeyTraits.h"
#include "templates/KeyedValue.h"

#include <typeinfo>

class User_proxy : public virtual PropertyObject_proxy, public virtual User_operations {
public:
    using LinkIndex = LinkCache<Role>::Index;

    // An existing user, not yet fetched.
    explicit User_proxy(const OBID& id);
    // The user of a result row; the row is read when read is not 0.
    User_proxy(const DatabaseObject& row, int read);
    // A new user of corp (present, not yet stored) with a fresh identifier of class "User".
    User_proxy(const String& name, const Corporate& corp);
    ~User_proxy() override;

    // Generated: typeId with the row code, castTo and packObject with the class file.
    // tableBaseName: "user": the table engine's base name.
    // describeColumns: The bases' columns, then the class's own (generated from the description).
    // fromRow: The user of a fetched "user" row: the proxy the ORB holds for its "c_id", else a new
    // one.
#include "repository/rows/User_members.inc"

    // userFullName of the name.
    String fullName() override;
    // "c_corporate"; a null handle when the user cannot be loaded.
    Corporate corporate() override;
    void writeRow(DatabaseObject& row) override;
    // Also drops the personal role, the destroying flag and the link cache.
    void readRow(const DatabaseObject& row) override;
    // Drops the fetched state, corporate, personal role, flag and link cache; the name stays,
    // its index entries are told to re-file.
    void clearCache() override;
    // create(1).
    int create() override { return create(1); }
    // Stores the new user, its personal role (made unless the corporate has one of the name)
    // and the role's link with use 3 at the corporate; check 0 skips every permission check.
    // 0, or -1 after 112133.
    int create(int check);
    // The own user or a "SuperUser" at the corporate: the user's links at every project, then
    // at the corporate, then its properties and row: 0, or -1 after 112140.
    int destroy() override;

    // The name; empty when the user cannot be loaded.
    String userName() override;
    // The corporate's role of the user's name, asked for until found.
    Role personalRole() override;
    // The roles (links) of the user at that very level in the cache's order.
    ORB_Sequence<Role> roles(const SecurityLevel& level) override;
    ORB_Sequence<UserRoleLink> roleLinks(const SecurityLevel& level) override;
    // The link whose role's name is exactly role without white space (at most 80 characters).
    UserRoleLink findRoleLink(const SecurityLevel& level, const String& role) override;

    // The corporate's table owner; null when the user cannot be loaded.
    TableOwner* tableOwner() override;

    // The user's links at level (owned by the user), read when the cache holds another level;
    // null when the query failed.
    LinkIndex* roleLinkIndex(const SecurityLevel& level);
    // 1 from the start of destroy until it fails.
    int destroying() const { return destroying_; }

    // The name key of user, fetched first when not yet fetched: the user index's key.
    static KeyedValue<String>* nameKey(const User& user);
    // Message 112066 with the name: how messages name a user.
    static FullName userFullName(const String& name);

protected:
    // For classes below, whose constructors name the identity.
    User_proxy();

private:
    // Where this class raises its errors: its module and the raise sites' lines.
    static constexpr char kModule[] = "user";
    static constexpr int kLineLinkIndex = 224;  // 112159: the link query failed
    static constexpr int kLineCreateRefused = 250;  // 112108, then 112105 at the next line: create
    static constexpr int kLineDestroyRefused = 333;  // 112108, then 112105 at the next line: destroy
    static constexpr int kLineCreate = 315;  // 112133: create
    static constexpr int kLineDestroy = 386;  // 112140: destroy

    // The own columns, written and read in table order (generated from the description).
    void writeColumns(DatabaseObject& row);
    void readColumns(const DatabaseObject& row);

    int checkCreatePermission();
    int checkDestroyPermission();
    // The personal role found or made, linked with use 3 at the corporate: 0 or -1.
    int createPersonalRole(int check);
    // Destroys the user's links at every project's level, then at the corporate's: 0 or -1.
    int destroyRoleLinks();

    KeyedValue<String> name_;
    Corporate corporate_;
    Role personalRole_;
    LinkCache<Role> links_;
    int destroying_ = 0;
};
