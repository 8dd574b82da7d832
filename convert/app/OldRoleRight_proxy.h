// OldRoleRight_proxy: the reader of the 6.1 role right tables "roleright"
// (repository/core/RoleRight_proxy.h), whose layout did not change: "c_id", "c_object",
// "c_role", "c_type", "c_allowed", "c_prohibited".
//
// A right follows its object, by the class of "c_object":
//   the custom-file family ("CustomFile", "CustomFileList", "CustomFileVersion",
//   "CustomFileVersionList", "LevelCustomFileLink", "LevelCustomFileLinkList"), when the
//   custom-file readers recorded a project as the object's level (customFileLevels): the right
//   moves into that project's tables and names the object as it was moved (movedObjectIds; nil
//   when it was not moved); without a recorded level it stays as it is;
//   "Project": the right moves into that project's tables and keeps its object;
//   any other class: the right stays as it is.
// A right of an unknown project (not in convertedProjects) is left out. The right itself is
// not recorded as moved: nothing refers to a right.
//
// Like every reader of a 6.1 table, the class has no instances.
#pragma once

class DatabaseObject;

class OldRoleRight_proxy {
public:
    OldRoleRight_proxy() = delete;

    // The 6.1 columns: those of the 7.1 table.
    static void describe(DatabaseObject& row);
    // 0; -2 for a right of an unknown project; -1 when its project cannot be fetched.
    static int convert(const DatabaseObject& oldRow, DatabaseObject& newRow);
};
