// SecurityLevel_proxy: a scope of the access control (module scrtlvl): the corporate is the
// top level and each project a level below it. It has no table of its own (its objects are
// the corporate's and the projects' rows) and shares its ControlledObject_proxy part, a
// virtual base, with the other bases of the corporate and the project.
//
// A level keeps the class records of its table owner ("controlc" followed by the owner's table
// id), read with one query on first use and kept until the level's row is read again, its
// cache is cleared or it is created; it finds and creates the user-role links of the level,
// and passes the client's role activation at the level to the client in force. The corporate
// and the project supply their table owner, their default class records, their sub-levels and
// the level above.
//
// Failures are raised with module scrtlvl at the lines of the kLine constants below; each
// operation says which messages it raises.
// The look-ups raise nothing of their own and answer empty results or null handles. A null
// user or role given to a look-up or a link's creation gets ERROR 112173 with its class name
// (no module or line); a creation then closes with its 112122.
#pragma once

#include "repository/ControlledClass.h"
#include "repository/SecurityLevel_operations.h"
#include "repository/core/ControlledObject_proxy.h"

#include <typeinfo>

class SecurityLevel_proxy : public virtual ControlledObject_proxy, public virtual SecurityLevel_operations {
public:
    using ClassIndex = AutoIndex<ControlledClass, String>;

    ~SecurityLevel_proxy() override;

    const std::type_info& typeId() const override { return typeid(SecurityLevel_proxy); }
    // Generated with the class file.
    void* castTo(const std::type_info& type) override;
    void packObject(PackedObject& image) override;

    // The class records in ascending class identifier; empty when they cannot be read.
    ORB_Sequence<ControlledClass> controlledClasses() override;
    // None here: the corporate answers its projects.
    ORB_Sequence<SecurityLevel> subLevels() override;
    // A null handle here: the project answers its corporate.
    SecurityLevel superLevel() override;
    // The record of exactly that class identifier, or a null handle.
    ControlledClass findControlledClass(const RepositoryId& classId) override;
    // The user's links at this level (User_proxy::roleLinks); empty for a null user.
    ORB_Sequence<UserRoleLink> roleLinks(const User& user) override;
    // The checked link of the user of that name (found through the level's corporate) and
    // role at this level, or the existing one; a null handle after 112173 and 112122.
    UserRoleLink createUserRoleLink(const String& userName, const Role& role, UserRoleLink::Use use) override;
    // The user's link at this level to that very role, or a null handle.
    UserRoleLink findUserRoleLink(const User& user, const Role& role) override;
    // The client's active roles at this level in name order; empty when it has none.
    ORB_Sequence<Role> effectiveRoles() override;
    // The client in force activates (deactivates) the role here: 0 or -1.
    int activate(const String& role) override;
    int deactivate(const String& role) override;

    // The level's own part of the row, for the corporate's and the project's row writers and
    // readers, which handle the shared controlled object part once themselves: writing adds
    // nothing, reading drops the class records.
    void writeRow(DatabaseObject& row) override;
    void readRow(const DatabaseObject& row) override;
    // The controlled object part, then the class records are dropped.
    void clearCache() override;
    // Drops the class records and makes the level's default ones: 0, or -1 after 112133 with
    // the level.
    // The row itself is the corporate's or the project's to insert.
    int create() override;
    // The client in force forgets its context of the level: 0.
    int destroy() override;
    // Nothing to merge into a level: 0.
    int copyRights(const RightsIndex& rights) override;
    // Makes and stores the level's default class records: 0, or -1 at the first failure.
    virtual int createControlledClasses() = 0;

    // The class records, read when absent; null after 112159 with message 112012 with the
    // level (no index is kept then).
    ClassIndex* controlledClassIndex();
    // The link of user and role at this level: the existing one unchanged, else a new one
    // stored with its permission check (check not 0) or without; each within a transaction
    // level. A null handle after 112122 with "UserRoleLink" and the level.
    UserRoleLink createUserRoleLinkLocal(const User& user, const Role& role, UserRoleLink::Use use, int check);
    // The same with the new link made under id, stored without the check.
    UserRoleLink createUserRoleLinkLocal(const OBID& id, const User& user, const Role& role, UserRoleLink::Use use);

protected:
    SecurityLevel_proxy() = default;
    // An existing level, not yet fetched.
    explicit SecurityLevel_proxy(const OBID& id) : RepositoryObject_proxy(id, kNotFetched) {}
    // The level of a result row; the row is read when read is not 0.
    SecurityLevel_proxy(const DatabaseObject& row, int read);
    // A new level of class cls in owner's tables.
    SecurityLevel_proxy(const ORB_ClassInfo& cls, const TableOwner& owner) : RepositoryObject_proxy(cls, owner) {}

private:
    // Where this class raises its errors: its module and the raise sites' lines.
    static constexpr char kModule[] = "scrtlvl";
    static constexpr int kLineCreate = 157;  // 112133: the default class records
    static constexpr int kLineClassIndex = 207;  // 112159: the class-record query failed
    static constexpr int kLineInsert = 248;  // 112122: inserting a link
    static constexpr int kLineCreateChecked = 253;  // 112122: creating a checked link
    static constexpr int kLineInsertWithId = 289;  // 112122: inserting a link of a given identifier
    static constexpr int kLineNoUser = 463;  // 112173: an unknown user name
    static constexpr int kLineNoUserLink = 464;  // 112122 after kLineNoUser, or a null role

    // Reads the class records into a new index (owned by the caller); null after 112159.
    ClassIndex* selectClasses();
    // Inside a transaction level: the existing link of user and role here, else a new one
    // (under *id when id is set) stored by insert (check 0) or create; line is the failure's.
    UserRoleLink storeLink(const OBID* id, const User& user, const Role& role, UserRoleLink::Use use, int check,
                           int line);
    void dropIndex();

    ClassIndex* index_ = nullptr;
};
