// OldCustomFileList_proxy: the reader of the 6.1 custom file list tables "customfl"
// (repository/corporate/CustomFileList_proxy.h), whose layout did not change: the controlled
// list's "c_id", "c_hasacl", "c_owner", "c_hasncacl".
//
// The list of a project level moves into that project's tables (convert/app/ProjectTables.h),
// where the project's custom files are; a list of an unknown project is left out. The lists of
// the other levels stay where they are.
//
// Like every reader of a 6.1 table, the class has no instances.
#pragma once

class DatabaseObject;

class OldCustomFileList_proxy {
public:
    OldCustomFileList_proxy() = delete;

    // The 6.1 columns: those of the 7.1 table, the controlled list's.
    static void describe(DatabaseObject& row);
    // 0; -2 for a list of an unknown project; -1 when its project cannot be fetched.
    static int convert(const DatabaseObject& oldRow, DatabaseObject& newRow);
};
