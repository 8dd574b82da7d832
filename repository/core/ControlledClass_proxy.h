// ControlledClass_proxy: the access record of one repository class at one security level
// (module controlc): the actions the objects of the class support there, and rights of its
// own that every action on those objects but changing rights must pass (ControlledObject_proxy).
// The records of a level are rows of "controlc" followed by the table id of the record's own
// identifier (that of the level's table owner), with the columns of its description,
// repository/generated/ControlledClass.orb: the class id is the class's registered ORB name,
// the actions 16 bits (written as the mask's low 16 bits, read back sign-extended).
//
// The class identifier is the key of the level's index of records: reading another value
// moves the record in every index that holds it. The record's own checks evaluate its rights
// at its own level and ask no other record. Accessors answer 0, a null handle or an empty text
// when the record cannot be loaded; the record raises no message of its own.
#pragma once

#include "orb/HandleKeyTraits.h"
#include "repository/ControlledClass.h"
#include "repository/ControlledClass_operations.h"
#include "repository/SecurityLevel.h"
#include "repository/core/Controlled_proxy.h"
#include "repository/core/FullName.h"
#include "templates/KeyedValue.h"

#include <typeinfo>

class ControlledClass_proxy : public virtual Controlled_proxy, public virtual ControlledClass_operations {
public:
    // An existing record, not yet fetched.
    explicit ControlledClass_proxy(const OBID& id);
    // The record of a result row; the row is read when read is not 0.
    ControlledClass_proxy(const DatabaseObject& row, int read);
    // A new record (present, not yet stored) in the table of the level's table owner.
    ControlledClass_proxy(const RepositoryId& classId, const String& name, int actions, const SecurityLevel& level);
    ~ControlledClass_proxy() override;

    // Generated: typeId with the row code, castTo and packObject with the class file.
    // tableBaseName: "controlc": the table engine's base name.
    // describeColumns: The bases' columns, then the class's own (generated from the description).
    // fromRow: The record of a fetched "controlc" row: the proxy the ORB holds for its "c_id", else
    // a new one; handleFromRow then reads the row into it.
#include "repository/rows/ControlledClass_members.inc"

    // controlledClassName of the name.
    String fullName() override;
    // The level's corporate.
    Corporate corporate() override;
    // The record's own rights at its own level, refusals reported: 0 or -1.
    int checkPermission(int action) override;
    using Controlled_proxy::checkPermission;
    // The same unreported: 1 or 0.
    int hasPermission(Controlled::Action action) override;
    // Name, actions and level cleared; the class-id key's index entries told it is stale.
    void clearCache() override;

    // The action mask, sign-extended from its 16 stored bits.
    Controlled::ActionMap supportedActions() override;
    SecurityLevel securityLevel() override;
    RepositoryId classId() override;
    String className() override;

    // The level's table owner; null without a level.
    TableOwner* tableOwner() override;

    // The class-id key of record, fetched first when not yet fetched: the level's index key.
    static KeyedValue<String>* classIdKey(const ControlledClass& record);
    // Message 112013 with the name: how messages name a class record.
    static FullName controlledClassName(const String& name);

private:
    // The own columns, written and read in table order (generated from the description).
    void writeColumns(DatabaseObject& row);
    void readColumns(const DatabaseObject& row);

    String name_;
    int actions_ = 0;
    SecurityLevel level_;
    KeyedValue<String> classId_;
};
