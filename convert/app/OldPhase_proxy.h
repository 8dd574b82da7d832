// OldPhase_proxy: the reader of the 6.1 phase table "phase" (repository/project/Phase_proxy.h),
// whose layout did not change: "c_id", "c_hasacl", "c_customfl", "c_project", "c_name",
// "c_type", "c_previous", "c_next", "c_versionl", "c_systeml". Phase names and types keep no
// '/' in release 7.1: each becomes '_' in a name and '-' in a type.
//
// Like every reader of a 6.1 table, the class has no instances.
#pragma once

class DatabaseObject;

class OldPhase_proxy {
public:
    OldPhase_proxy() = delete;

    // The 6.1 columns: those of the 7.1 table.
    static void describe(DatabaseObject& row);
    // Copies every column, the name and the type cleaned: 0.
    static int convert(const DatabaseObject& oldRow, DatabaseObject& newRow);
};
