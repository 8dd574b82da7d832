// ControlledList_proxy: the base of every list object of the repository (module controll). A
// list is a controlled object of its own that belongs to an owner (column "c_owner"): it takes
// its owner's corporate and security level, and for changing rights (1), reading (8) and
// modifying (0x10) the owner's access evaluation runs before the list's own. A refusal message
// the owner raised then stays on the stack even when the list's own rights allow the action,
// as a WARNING of the same number and text, so that it does not abort the work allowed.
//
// Besides its own rights the list keeps new-child rights (rights of type 2, flagged by
// "c_hasncacl"): every object that joins the list (insert) receives them as its own rights,
// and a member that is itself a list also as its new-child rights, so they pass down a tree of
// lists. They never count for the list itself. The new-child index is read with one query on
// first use and kept until the list's cache is cleared or its row read again.
//
// The list classes call insert before a member joins and modify() before other changes (a
// member leaving, for one); destroying a list destroys its members first. Failures are raised
// with module controll at the lines of the kLine constants below, naming the list: 112140
// (destroy: fetching the members raised a message, or a member's destruction failed), 112125
// (copyRights: no new-child index, or creating a new-child right failed), 112159 (reading the
// new-child rights failed; with message 112054).
#pragma once

#include "repository/ControlledList_operations.h"
#include "repository/ControlledObject.h"
#include "repository/core/ControlledObject_proxy.h"

#include <typeinfo>

class ControlledList_proxy : public virtual ControlledObject_proxy, public virtual ControlledList_operations {
public:
    ~ControlledList_proxy() override;

    const std::type_info& typeId() const override { return typeid(ControlledList_proxy); }
    // castTo, packObject: Generated with the class file.
#include "repository/rows/ControlledList_members.inc"

    // The ControlledObject_proxy part, then "c_owner" (mandatory on reading) and "c_hasncacl";
    // reading also drops the new-child index.
    void writeRow(DatabaseObject& row) override;
    void readRow(const DatabaseObject& row) override;
    // Forgets the owner, the flag and the new-child index too.
    void clearCache() override;
    // Starts with an empty new-child index, then ControlledObject_proxy's: 0 or -1.
    int create() override;
    // Destroys every member, then the list: 0 or -1.
    int destroy() override;

    // The owner's; a null handle when the list cannot be loaded.
    Corporate corporate() override;
    SecurityLevel securityLevel() override;
    // For 1, 8 and 0x10 the owner's evaluation first (its -1 decides, its 0 or 1 does not),
    // then the list's own rights.
    int access(Controlled::Action action, const SecurityLevel& level, int report) override;
    // Type 1 goes to the list's own rights, any other type to the new-child rights.
    int addRight(const RoleRight& right) override;
    int removeRight(const RoleRight& right) override;
    RoleRight findRoleRight(const Role& role, int type) override;
    // 1 when the list has new-child rights, else hasAcl().
    int hasAnyAcl() override;
    // Takes rights as new-child rights for roles that have none yet, then merges them into
    // the list's own rights: 0 or -1.
    int copyRights(const RightsIndex& rights) override;

    // "c_hasncacl"; -1 when the list cannot be loaded.
    int hasNewChildAcl() override;
    // The owner; a null handle when the list cannot be loaded.
    ControlledObject owner() override;
    // None here: each list class answers its members.
    ORB_Sequence<ControlledObject> members() override;
    // The new-child rights in index order; empty on failure.
    ORB_Sequence<RoleRight> newChildRights() override;
    // Changes, creates or deletes the role's new-child right (masks taken as given): 0 or -1;
    // -1 without a message when two masks overlap.
    int modifyNewChildRights(const String& roleName, Controlled::ActionMap allowed, Controlled::ActionMap prohibited,
                             Controlled::ActionMap undefined) override;
    // The new-child right whose role has exactly that name; a null handle when there is none.
    RoleRight findNewChildRight(const String& role) override;
    // Selects the list's row again, then loadMembers(): 0 or -1.
    virtual int loadWithMembers();
    // Reads the members: -1 here (the list classes read theirs).
    virtual int loadMembers();
    // The check and bookkeeping before a change other than a member joining: permission 0x40,
    // then the list is logged as changed: 0 or -1.
    virtual int modify();
    // The check and bookkeeping before member leaves the list: modify() here. A list that
    // keeps its members overrides it: this first, then the member out of its indexes.
    virtual int removeMember(const ControlledObject& member);

    // The check and bookkeeping before member joins: permission 0x20, member receives the
    // new-child rights, the list is logged as changed: 0 or -1. A null member is refused
    // with ERROR 112173 ("ControlledObject", no module or line) and nothing changes.
    int insert(const ControlledObject& member);
    // The new-child index, read on first use; null when the rights cannot be read.
    RightsIndex* newChildRightsIndex();

protected:
    ControlledList_proxy(const OBID& id, int state) : RepositoryObject_proxy(id, state) {}
    // The list of a result row; the row is read when read is not 0.
    ControlledList_proxy(const DatabaseObject& row, int read);
    // A new list of class cls owned by owner, in the owner's table owner (its table id).
    ControlledList_proxy(const ORB_ClassInfo& cls, const ControlledObject& owner);
    // A new list of class cls owned by owner, in the owner of table id tableId.
    ControlledList_proxy(const ORB_ClassInfo& cls, const ControlledObject& owner, uint32_t tableId)
        : RepositoryObject_proxy(cls, tableId), owner_(owner) {}
    ControlledList_proxy() = default;
    // Whether the list is loaded and the client may read it: the check before a list class
    // answers its members or looks one up.
    bool readable();

private:
    // Where this class raises its errors: its module and the raise sites' lines.
    static constexpr char kModule[] = "controll";
    static constexpr int kLineMembersFailed = 237;  // 112140: fetching the members raised
    static constexpr int kLineMemberNotDestroyed = 245;  // 112140: a member not destroyed
    static constexpr int kLineNoNewChildIndex = 265;  // 112125: no new-child index
    static constexpr int kLineNewChildRightFailed = 279;  // 112125: a new-child right not created
    static constexpr int kLineNewChildIndex = 465;  // 112159: the new-child rights not read

    // The own columns, written and read in table order (generated from the description).
    void writeColumns(DatabaseObject& row);
    void readColumns(const DatabaseObject& row);

    // Reads the new-child rights (owned by the caller); null after 112159.
    RightsIndex* selectNewChildRights();
    void dropNewChildIndex();

    ControlledObject owner_;
    int hasNewChildAcl_ = 0;
    RightsIndex* newChildIndex_ = nullptr;
};
