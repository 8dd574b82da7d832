// OldLevelCustomFileLinkList_proxy: the reader of the 6.1 level custom file link list tables
// "lvlcflinkl" (repository/version/LevelCustomFileLinkList_proxy.h), whose layout did not
// change: the controlled list's "c_id", "c_hasacl", "c_owner", "c_hasncacl".
//
// The link list of a project moves into that project's tables (convert/app/ProjectTables.h);
// one of an unknown project is left out. The link lists of other level versions stay where
// they are.
//
// Like every reader of a 6.1 table, the class has no instances.
#pragma once

class DatabaseObject;

class OldLevelCustomFileLinkList_proxy {
public:
    OldLevelCustomFileLinkList_proxy() = delete;

    // The 6.1 columns: those of the 7.1 table, the controlled list's.
    static void describe(DatabaseObject& row);
    // 0; -2 for a list of an unknown project; -1 when its project cannot be fetched.
    static int convert(const DatabaseObject& oldRow, DatabaseObject& newRow);
};
