// OldGroupVersion_proxy: the reader of the 6.1 group version table "groupv"
// (repository/files/GroupVersion_proxy.h). The 6.1 row is "c_id", "c_hasacl", the version
// columns (convert/app/OldVersion_proxy.h) and "c_config"; only the version columns change
// (the creator by name).
//
// Like every reader of a 6.1 table, the class has no instances.
#pragma once

class DatabaseObject;

class OldGroupVersion_proxy {
public:
    OldGroupVersion_proxy() = delete;

    // The 6.1 columns.
    static void describe(DatabaseObject& row);
    // Copies every column, the version columns converted: 0.
    static int convert(const DatabaseObject& oldRow, DatabaseObject& newRow);
};
