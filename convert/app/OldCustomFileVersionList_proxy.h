// OldCustomFileVersionList_proxy: the reader of the 6.1 custom file version list tables
// "customfvl" (repository/corporate/CustomFileVersionList_proxy.h), whose layout did not
// change: the controlled list's "c_id", "c_hasacl", "c_owner" (the custom file),
// "c_hasncacl".
//
// The list follows its custom file: when the custom-file reader recorded a project as the
// file's level (customFileLevels), the list moves into that project's tables
// (convert/app/ProjectTables.h) and names its file as it was moved ("c_owner" gets the
// project's table id), or is left out with the file when the project is unknown.
//
// Like every reader of a 6.1 table, the class has no instances.
#pragma once

class DatabaseObject;

class OldCustomFileVersionList_proxy {
public:
    OldCustomFileVersionList_proxy() = delete;

    // The 6.1 columns: those of the 7.1 table, the controlled list's.
    static void describe(DatabaseObject& row);
    // 0; -2 for a list of an unknown project; -1 when its project cannot be fetched.
    static int convert(const DatabaseObject& oldRow, DatabaseObject& newRow);
};
