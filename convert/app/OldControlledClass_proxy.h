// OldControlledClass_proxy: the reader of the 6.1 table of class access records "controlc"
// (repository/core/ControlledClass_proxy.h), whose layout did not change: "c_id", "c_hasacl",
// "c_classid", "c_name", "c_actions" (short), "c_level". Release 7.1 lets a project hold
// models, so the record of the class named exactly "Project" (the comparison is
// case-sensitive) gains the action bit 0x200; every other record is copied as it is.
//
// Like every reader of a 6.1 table, the class has no instances.
#pragma once

class DatabaseObject;

class OldControlledClass_proxy {
public:
    OldControlledClass_proxy() = delete;

    // The action bit the record of "Project" gains.
    static constexpr short kProjectModelAction = 0x200;

    // The 6.1 columns: those of the 7.1 table.
    static void describe(DatabaseObject& row);
    // Copies every column, the actions of "Project" with the bit added: 0.
    static int convert(const DatabaseObject& oldRow, DatabaseObject& newRow);
};
