// OldPhaseVersion_proxy: the reader of the 6.1 phase version table "phasev"
// (repository/project/PhaseVersion_proxy.h). The 6.1 row is "c_id", "c_hasacl",
// "c_customfvlinkl", the version columns (convert/app/OldVersion_proxy.h), "c_config" and
// "c_systemvlinkl"; only the version columns change (the creator by name).
//
// Like every reader of a 6.1 table, the class has no instances.
#pragma once

class DatabaseObject;

class OldPhaseVersion_proxy {
public:
    OldPhaseVersion_proxy() = delete;

    // The 6.1 columns.
    static void describe(DatabaseObject& row);
    // Copies every column, the version columns converted: 0.
    static int convert(const DatabaseObject& oldRow, DatabaseObject& newRow);
};
