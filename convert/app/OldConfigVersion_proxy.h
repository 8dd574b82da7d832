// OldConfigVersion_proxy: the reader of the 6.1 configuration version table "configv"
// (repository/project/ConfigVersion_proxy.h). The 6.1 row is "c_id", "c_hasacl",
// "c_customfvlinkl", the version columns (convert/app/OldVersion_proxy.h) and
// "c_phasevlinkl"; only the version columns change (the creator by name).
//
// Like every reader of a 6.1 table, the class has no instances.
#pragma once

class DatabaseObject;

class OldConfigVersion_proxy {
public:
    OldConfigVersion_proxy() = delete;

    // The 6.1 columns.
    static void describe(DatabaseObject& row);
    // Copies every column, the version columns converted: 0.
    static int convert(const DatabaseObject& oldRow, DatabaseObject& newRow);
};
