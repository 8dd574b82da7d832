// OldConfig_proxy: the reader of the 6.1 configuration table "config"
// (repository/project/Config_proxy.h), whose layout did not change: "c_id", "c_hasacl",
// "c_customfl", "c_project", "c_name", "c_versionl". A configuration name keeps no '/' in
// release 7.1: each becomes '_'.
//
// Like every reader of a 6.1 table, the class has no instances.
#pragma once

class DatabaseObject;

class OldConfig_proxy {
public:
    OldConfig_proxy() = delete;

    // The 6.1 columns: those of the 7.1 table.
    static void describe(DatabaseObject& row);
    // Copies every column, the name cleaned: 0.
    static int convert(const DatabaseObject& oldRow, DatabaseObject& newRow);
};
