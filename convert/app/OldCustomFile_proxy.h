// OldCustomFile_proxy: the reader of the 6.1 custom file tables "customf"
// (repository/corporate/CustomFile_proxy.h), whose layout did not change: "c_id", "c_hasacl",
// "c_level", "c_name", "c_type", "c_versionl".
//
// A custom file whose level is a project moves into that project's tables
// (convert/app/ProjectTables.h) with its version list ("c_versionl" gets the project's table
// id). Its level is recorded in customFileLevels first, also for a project the conversion
// does not know, whose custom file is left out: so the readers of its versions, version lists
// and rights find the level and leave them out too. An empty type becomes the name. Custom
// files of the corporate, a configuration, a phase or a system stay where they are.
//
// Like every reader of a 6.1 table, the class has no instances.
#pragma once

class DatabaseObject;

class OldCustomFile_proxy {
public:
    OldCustomFile_proxy() = delete;

    // The 6.1 columns: those of the 7.1 table.
    static void describe(DatabaseObject& row);
    // 0; -2 for a custom file of an unknown project; -1 when its project cannot be fetched.
    static int convert(const DatabaseObject& oldRow, DatabaseObject& newRow);
};
