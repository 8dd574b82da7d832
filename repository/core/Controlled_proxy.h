// Controlled_proxy: the base of every access-controlled repository object (module control).
// It keeps the object's own access list, the RoleRight rows of type 1 on the object (one per
// role, in the "roleright" table of the object's table owner), decides for the client in force
// whether an action is allowed (access), and adds, changes and removes rights. Its table
// carries "c_hasacl" after the columns of PropertyObject_proxy: 1 while the object has rights,
// which spares objects without any the query for them.
//
// The evaluation: a client holding "SuperUser" at the object's level may do anything; an
// object without rights allows everything; otherwise a prohibition for one of the client's
// roles wins, rights allowing the action to some roles restrict it to them, and an action no
// right allows stays open. "SuperUser" is never given a prohibition.
//
// The rights index is read with one query on first use and kept until the object's cache is
// cleared or its row read again; a failed read keeps no index. Failures are raised with module
// control at the lines of the kLine constants below, naming the object; each operation says
// which messages it raises. Besides them, WARNING 112110 (no module or line) per mask of
// modifyPermission naming unsupported actions. A null right or role given to addRight,
// removeRight, findRoleRight or createRight gets ERROR 112173 with its class name (no module
// or line) and the failure value; deleteRight and dropRight then close with their 112140.
#pragma once

#include "repository/Controlled_operations.h"
#include "repository/Role.h"
#include "repository/RoleRight.h"
#include "repository/core/FullName.h"
#include "repository/core/PropertyObject_proxy.h"

#include <typeinfo>

class Controlled_proxy : public virtual PropertyObject_proxy, public virtual Controlled_operations {
public:
    using RightsIndex = AutoIndex<RoleRight, Role>;
    // The right types: the object's own rights, and those a list gives its new members.
    static constexpr int kOwnRights = 1;
    static constexpr int kNewChildRights = 2;

    ~Controlled_proxy() override;

    const std::type_info& typeId() const override { return typeid(Controlled_proxy); }
    // castTo, packObject: Generated with the class file.
#include "repository/rows/Controlled_members.inc"

    // The PropertyObject_proxy part, then "c_hasacl"; reading also drops the rights index.
    void writeRow(DatabaseObject& row) override;
    void readRow(const DatabaseObject& row) override;
    void clearCache() override;
    // Inserts the row, then gives the creating user's personal role the right to change the
    // new object's rights: 0 or -1 (112133 when that role got no right).
    int create() override;
    // Deletes every right on the object (of any type), then the object: 0 or -1 (112140 when
    // deleting the rights failed).
    int destroy() override;

    // -1 here: the classes below decide.
    int checkPermission(int action) override;
    int checkPermission(Controlled::Action action) override { return checkPermission(static_cast<int>(action)); }
    int hasPermission(Controlled::Action action) override;

    // None here.
    Controlled::ActionMap supportedActions() override;
    // "c_hasacl"; 0 when the object cannot be loaded.
    int hasAcl() override;
    // A null handle here.
    SecurityLevel securityLevel() override;
    // The rights in index order; empty on failure (112159 when the rights cannot be read).
    ORB_Sequence<RoleRight> rights() override;
    // supportedActions() and-ed with action.
    int supports(Controlled::Action action) override;
    // The role's right of type 1 gains allowed and loses prohibited and undefined (masks cut
    // to the supported actions): 0 or -1; -1 without a message when two masks overlap.
    int modifyPermission(const String& roleName, Controlled::ActionMap allowed, Controlled::ActionMap prohibited,
                         Controlled::ActionMap undefined) override;
    // The right whose role has exactly that name; a null handle when there is none.
    RoleRight findRight(const String& role) override;

    // 1 allowed, 0 refused (with 112105 when a role of the client prohibits the action, 112104
    // when only other roles are allowed it, when report is set), -1 undecidable; the client's
    // roles count at level.
    virtual int access(Controlled::Action action, const SecurityLevel& level, int report);
    // Puts right into the rights index, with "c_hasacl" 1 and the row written: 0 or -1.
    virtual int addRight(const RoleRight& right);
    // Takes right out of the rights index, with "c_hasacl" 0 and the row written when it was
    // the last: 0 or -1.
    virtual int removeRight(const RoleRight& right);
    // The right of role in the rights index (type not consulted here), or a null handle.
    virtual RoleRight findRoleRight(const Role& role, int type);
    // Whether any access list applies to the object: hasAcl() here.
    virtual int hasAnyAcl();

    // A new stored right of role on the object, or a null handle (112133 when adding failed).
    RoleRight createRight(const Role& role, int type, Controlled::ActionMap allowed, Controlled::ActionMap prohibited);
    // Removes the right and deletes its row: 0 or -1 (112140 with the right).
    int deleteRight(const RoleRight& right);
    // Removes the right of a role going away; the actions only it allowed pass to
    // "SuperUser": 0, 1 (actions were handed over) or -1 (112140 with the right).
    int dropRight(const RoleRight& right);
    // Changes, creates or deletes the named role's right of type: 0 or -1. 112125 when refused,
    // after 112173 for an unknown role, or when changing, deleting or creating the right
    // failed.
    int setRight(const String& roleName, Controlled::ActionMap allowed, Controlled::ActionMap prohibited,
                 Controlled::ActionMap undefined, int type);
    // The rights index, read on first use; null when the rights cannot be read.
    RightsIndex* rightsIndex();

protected:
    Controlled_proxy(const OBID& id, int state) : RepositoryObject_proxy(id, state) {}
    // The object of a result row; the row is read when read is not 0.
    Controlled_proxy(const DatabaseObject& row, int read);
    // A new object of class cls in the owner of table id tableId.
    Controlled_proxy(const ORB_ClassInfo& cls, uint32_t tableId) : RepositoryObject_proxy(cls, tableId) {}
    Controlled_proxy() = default;
    // Reads the object's stored rights of type into a new index (owned by the caller); null
    // after 112159, raised with module and line.
    RightsIndex* readRights(int type, const char* module, int line);

private:
    // Where this class raises its errors: its module and the raise sites' lines.
    static constexpr char kModule[] = "control";
    static constexpr int kLineProhibited = 492;  // 112105: a role of the client prohibits it
    static constexpr int kLineAllowedToOthers = 512;  // 112104: allowed to other roles only
    static constexpr int kLineSetRefused = 565;  // 112125: setRight refused
    static constexpr int kLineUnknownRole = 577;  // 112173: an unknown role
    static constexpr int kLineAfterUnknownRole = 578;  // 112125 after kLineUnknownRole
    static constexpr int kLineModifyFailed = 587;  // 112125: changing the right failed
    static constexpr int kLineDeleteFailed = 591;  // 112125: deleting the right failed
    static constexpr int kLineCreateFailed = 599;  // 112125: creating the right failed
    static constexpr int kLineCreate = 244;  // 112133: the creator's role got no right
    static constexpr int kLineAddFailed = 297;  // 112133: createRight: adding failed
    static constexpr int kLineDestroy = 266;  // 112140: deleting the rights failed
    static constexpr int kLineDeleteRight = 316;  // 112140: deleteRight
    static constexpr int kLineDropRight = 354;  // 112140: dropRight
    static constexpr int kLineRightsIndex = 631;  // 112159: reading the rights failed

    // The own columns, written and read in table order (generated from the description).
    void writeColumns(DatabaseObject& row);
    void readColumns(const DatabaseObject& row);

    // The own rights (owned by the caller), empty without reading when the object has none;
    // null after 112159.
    RightsIndex* selectRights();
    // Whether the client in force holds "SuperUser" at level.
    static bool clientIsSuperUser(const SecurityLevel& level);
    // Message 112104 for action refused to the client while allowed to other roles.
    void reportAllowedToOthers(Controlled::Action action);
    void dropIndex();

    int hasAcl_ = 0;
    RightsIndex* index_ = nullptr;
};
