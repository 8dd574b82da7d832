// OldLevelCustomFileLink_proxy: the reader of the 6.1 level custom file link tables
// "lvlcflink" (repository/version/LevelCustomFileLink_proxy.h), whose layout did not change:
// "c_id", "c_hasacl", "c_levelv", "c_customf", "c_customfv".
//
// A link of a project (its level version "c_levelv" is the project) moves into that
// project's tables (convert/app/ProjectTables.h) together with what it links: "c_customf" and
// "c_customfv" get the project's table id, as the custom-file readers moved them. A link of
// an unknown project is left out; the links of other level versions stay where they are.
//
// Like every reader of a 6.1 table, the class has no instances.
#pragma once

class DatabaseObject;

class OldLevelCustomFileLink_proxy {
public:
    OldLevelCustomFileLink_proxy() = delete;

    // The 6.1 columns: those of the 7.1 table.
    static void describe(DatabaseObject& row);
    // 0; -2 for a link of an unknown project; -1 when its project cannot be fetched.
    static int convert(const DatabaseObject& oldRow, DatabaseObject& newRow);
};
