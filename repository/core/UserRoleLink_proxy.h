// UserRoleLink_proxy: one role granted to one user at one security level (module usrolink),
// with a use: 1 ActivateOnRequest, 2 ActiveByDefault, 3 AlwaysActive. The row lives in
// "usrolink" followed by the table id of the level's table owner, with the columns of its
// description, repository/generated/UserRoleLink.orb. A link
// whose role bears its user's name is the user's personal-role link.
//
// The link decides who may create it (a "SuperUser" at its level, though not a personal-role
// link below the top level; else the client's own link based on a link of the level above
// whose use is not 3), destroy it (a "SuperUser" at its level; never the personal-role link
// while its user stays, nor the last top-level "SuperUser" link) and change its use (the
// client's own link of use 1 or 2, else a "SuperUser" at its level; never the personal-role
// link's; the column holds a short, so a use outside -32768 to 32767 is refused like 0).
//
// Failures are raised with module usrolink at the lines of the kLine constants below; each
// operation says which messages it raises. A refusal for want of "SuperUser" raises 112108 at
// its constant's line, then 112105 (the action, the link, the client's user) at the next.
#pragma once

#include "repository/Corporate.h"
#include "repository/Role.h"
#include "repository/SecurityLevel.h"
#include "repository/User.h"
#include "repository/UserRoleLink_operations.h"
#include "repository/core/FullName.h"
#include "repository/core/PropertyObject_proxy.h"
#include "orb/HandleKeyTraits.h"
#include "templates/KeyedValue.h"

#include <typeinfo>

class UserRoleLink_proxy : public virtual PropertyObject_proxy, public virtual UserRoleLink_operations {
public:
    // An existing link, not yet fetched.
    explicit UserRoleLink_proxy(const OBID& id);
    // The link of a result row; the row is read when read is not 0.
    UserRoleLink_proxy(const DatabaseObject& row, int read);
    // A new link (present, not yet stored) with a fresh identifier in the level's table owner.
    UserRoleLink_proxy(const User& user, const Role& role, const SecurityLevel& level, UserRoleLink::Use use);
    // A new link under a given identifier, present.
    UserRoleLink_proxy(const OBID& id, const User& user, const Role& role, const SecurityLevel& level,
                       UserRoleLink::Use use);
    ~UserRoleLink_proxy() override;

    // Generated: typeId with the row code, castTo and packObject with the class file.
    // tableBaseName: "usrolink": the table engine's base name.
    // describeColumns: The bases' columns, then the class's own (generated from the description).
    // fromRow: The link of a fetched "usrolink" row: the proxy the ORB holds for its "c_id", else a
    // new one.
#include "repository/rows/UserRoleLink_members.inc"

    // userRoleLinkFullName of the user and the role.
    String fullName() override;
    // The user's corporate; a null handle when the link cannot be loaded.
    Corporate corporate() override;
    // State 1, level null, use 2; the user and role keys' index entries are told to re-file.
    void clearCache() override;
    // The creation check, then insert: 0, or -1 after 112133 with the link (after 112109 for a
    // personal-role link below the top level, or 112108 and 112105 when refused).
    int create() override;
    // Stores the new link without a check: 0, or -1 after 112133.
    int insert();
    // The destroy checks, then the link leaves the role's and the user's link indexes and the
    // contexts, then its properties and row go: 0, or -1 after 112140 with the link (after
    // 112109 for a personal-role link, 112249 for the last top-level "SuperUser" link, or
    // 112108 and 112105 when refused). Also the ORB's "destroy()".
    int destroy() override;

    // The stored values; 0 or null handles when the link cannot be loaded.
    UserRoleLink::Use use() override;
    User user() override;
    Role role() override;
    SecurityLevel level() override;
    // Changes the use and writes the row: 0, or -1 after 112164 with the link (after 112109
    // with the role for a personal-role link, or 112108 and 112105 when refused). Use 3 on the
    // client's own link activates the role at the level at once.
    int use(UserRoleLink::Use newUse) override;

    // The level's table owner; null without a level.
    TableOwner* tableOwner() override;

    // Whether the role bears the user's name.
    int isPersonal();

    // The user (role) key of link, fetched first when not yet fetched: the link indexes' keys.
    static KeyedValue<User>* userKey(const UserRoleLink& link);
    static KeyedValue<Role>* roleKey(const UserRoleLink& link);
    // Message 112067 with the user, then the role: how messages name a link.
    static FullName userRoleLinkFullName(const User& user, const Role& role);
    // Message 112101, 112102 or 112103 for uses 1 to 3, else "?".
    static FullName useName(int use);

protected:
    // For classes below, whose constructors name the identity.
    UserRoleLink_proxy();

private:
    // Where this class raises its errors: its module and the raise sites' lines.
    static constexpr char kModule[] = "usrolink";
    static constexpr int kLinePersonalBelowTop = 251;  // 112109: a personal-role link below the top
    static constexpr int kLineCreateRefused = 277;  // 112108, then 112105 at the next line: create
    static constexpr int kLineInsert = 294;  // 112133: inserting
    static constexpr int kLineCreate = 310;  // 112133: the creation check
    static constexpr int kLineDestroyRefused = 328;  // 112108, then 112105 at the next line: destroy
    static constexpr int kLinePersonalDestroy = 360;  // 112109: destroying a personal-role link
    static constexpr int kLineLastSuperUser = 374;  // 112249: the last top-level "SuperUser" link
    static constexpr int kLineDestroyCheck = 395;  // 112140: a destroy check
    static constexpr int kLineLeave = 406;  // 112140: leaving an index or the contexts
    static constexpr int kLineRemoveRow = 412;  // 112140: removing the row
    static constexpr int kLineUseRefused = 436;  // 112108, then 112105 at the next line: use
    static constexpr int kLinePersonalUse = 463;  // 112109: changing a personal-role link's use
    static constexpr int kLineUseCheck = 588;  // 112164: a use check or an unstorable use
    static constexpr int kLineUseWrite = 595;  // 112164: writing the use

    // The own columns, written and read in table order (generated from the description).
    void writeColumns(DatabaseObject& row);
    void readColumns(const DatabaseObject& row);

    int checkCreatePermission();
    int checkDestroyPermission();
    int checkRemovable();
    int checkUsePermission();
    int checkNotPersonal();
    // 112108, then 112105 with the action's name, the link and the client's user name; -1.
    int refuse(int action, int line);
    // Steps of destroy after the checks: leaving the indexes and the contexts.
    int leaveIndexes();

    KeyedValue<User> user_;
    KeyedValue<Role> role_;
    SecurityLevel level_;
    int use_ = 0;
};
