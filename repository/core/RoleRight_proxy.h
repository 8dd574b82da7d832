// RoleRight_proxy: what one role may and may not do on one access-controlled object (module
// roleright): a mask of allowed and a mask of prohibited actions (Controlled::ActionMap). An
// action in neither mask is undefined for the role. Type 1 rights are the object's own, type
// 2 the rights a list hands to its new members. The row lives in "roleright" followed by the
// table id of the right's own identifier (that of its object's table owner), with the columns
// of its description, repository/generated/RoleRight.orb. A nil object or role reads as a null
// handle: such a right grants nothing to nobody.
//
// The role is the key of its object's rights index: a right's role never changes once read,
// and unloading keeps it so that the index stays ordered. The masks change only through
// modify and the single-action changes, each of which writes the row at once; modify keeps
// no action in both masks.
//
// The right raises no message of its own: a failed load has raised its message, and then the
// accessors answer 0 or a null handle, "access" answers AccessUnknown and the changes -1.
#pragma once

#include "repository/Controlled.h"
#include "repository/Role.h"
#include "repository/RoleRight_operations.h"
#include "repository/core/Access.h"
#include "repository/core/FullName.h"
#include "repository/core/RepositoryObject_proxy.h"
#include "orb/HandleKeyTraits.h"
#include "templates/KeyedValue.h"

#include <typeinfo>

class RoleRight_proxy : public virtual RepositoryObject_proxy, public virtual RoleRight_operations {
public:
    // An existing right, not yet fetched.
    explicit RoleRight_proxy(const OBID& id);
    // The right of a result row; the row is read when read is not 0.
    RoleRight_proxy(const DatabaseObject& row, int read);
    // A new right of role on object (present, not yet stored), with a fresh identifier in
    // the table of the object's table owner.
    RoleRight_proxy(const Controlled& object, const Role& role, int type, Controlled::ActionMap allowed,
                    Controlled::ActionMap prohibited);
    ~RoleRight_proxy() override;

    // Generated: typeId with the row code, castTo and packObject with the class file.
    // tableBaseName: "roleright": the table engine's base name.
    // describeColumns: The bases' columns, then the class's own (generated from the description).
    // fromRow: The right of a fetched "roleright" row: the proxy the ORB holds for its "c_id", else
    // a new one; handleFromRow then reads the row into it.
#include "repository/rows/RoleRight_members.inc"

    // roleRightFullName of the role and the object.
    String fullName() override;
    // The object's corporate; a null handle when the right cannot be loaded.
    Corporate corporate() override;

    // The type held, even when the right cannot be loaded.
    int type() override { return type_; }
    Controlled::ActionMap allowed() override;
    Controlled::ActionMap prohibited() override;
    Controlled object() override;
    Role role() override;

    // AccessAllowed when the action is allowed, else AccessProhibited when it is prohibited,
    // else AccessUndefined; the list actions are not widened here.
    Access access(Controlled::Action action) override;
    // Non-zero when the action is allowed; allowing modify (0x10) also allows the list
    // actions 0x20 and 0x40 unless modify is prohibited.
    int allows(Controlled::Action action) override;
    // Non-zero when the action is prohibited; prohibiting modify also prohibits 0x20 and 0x40.
    int prohibits(Controlled::Action action) override;
    // Whether "access" answers AccessUndefined.
    int undefines(Controlled::Action action) override;

    // The object's table owner; null when the right cannot be loaded.
    TableOwner* tableOwner() override;
    // State 1 with object, type and masks cleared; the role stays.
    void unload() override;

    // The allowed actions gain allowed and lose prohibited and undefined, the prohibited ones
    // the reverse; the row is written: 0, or -1 (without a message) when two masks share an
    // action, and -1 when the right cannot be loaded or the row not be written.
    int modify(Controlled::ActionMap allowed, Controlled::ActionMap prohibited, Controlled::ActionMap undefined);
    // Single-action changes, each writing the row when it changes something: 0 or -1. The
    // action's own bit leaves the other mask (a list action answered through modify's bit
    // leaves modify's bit where it is, so the masks stay apart).
    int allow(Controlled::Action action);
    int prohibit(Controlled::Action action);
    int undefine(Controlled::Action action);

    // The role key of right, fetched first when not yet fetched: the rights indexes' key.
    static KeyedValue<Role>* roleKey(const RoleRight& right);
    // Message 112055 with the role and then the object: how messages name a right.
    static FullName roleRightFullName(const Controlled& object, const Role& role);
    // Message 112099 for type 1, 112100 for type 2, else "?".
    static FullName typeName(int type);
    // The text of an "access" answer: 112080 allowed, 112081 undefined, 112082 prohibited,
    // 112083 unloadable, else "?".
    static FullName accessName(int access);

private:
    // The own columns, written and read in table order (generated from the description).
    void writeColumns(DatabaseObject& row);
    void readColumns(const DatabaseObject& row);

    // Writes the row after a mask change: 0 or -1.
    int storeMasks();

    Controlled object_;
    KeyedValue<Role> role_;
    int type_ = 0;
    Controlled::ActionMap allowed_ = 0;
    Controlled::ActionMap prohibited_ = 0;
};
