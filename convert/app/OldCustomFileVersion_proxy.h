// OldCustomFileVersion_proxy: the reader of the 6.1 custom file version tables "customfv"
// (repository/corporate/CustomFileVersion_proxy.h), and the conversion of their stored
// contents.
//
// The 6.1 row is "c_id", "c_hasacl" and the version columns (convert/app/OldVersion_proxy.h);
// the 7.1 row stores the creator by name. A version follows its custom file: when the
// custom-file reader recorded a project as the file's level (customFileLevels), the version
// moves into that project's tables (convert/app/ProjectTables.h) and so do its "c_object" and
// a "c_basev" that is not nil; the version of a file of an unknown project is left out.
//
// Once the row is complete, the version's contents, through the custom file of "c_object"
// (its row converted before; one that cannot be fetched fails the row with the fetch's
// messages) and its level's directory (CustomLevel_proxy::levelDirectory):
//   deactivated (status 3)             its 6.1 history version moves into the compressed store
//                                      (FileConverter::convert, the level directory's text);
//   another status, a file "phases"    its working file, FSName of the version in the level
//                                      directory, has its phase names rewritten into its
//                                      waiting file, put in place once the whole run has
//                                      succeeded (FileConverter::stagePhaseNames);
//   any other                          nothing.
// A version whose file work needs a directory that the level lacks (the level cannot be had
// or has only the base's ".") is refused with ERROR 195026 (convert/app/StoreDirectory.h):
// nothing is done in the process's current directory.
//
// Like every reader of a 6.1 table, the class has no instances.
#pragma once

class DatabaseObject;

class OldCustomFileVersion_proxy {
public:
    OldCustomFileVersion_proxy() = delete;

    // The 6.1 columns.
    static void describe(DatabaseObject& row);
    // 0; -2 for a version of a file of an unknown project; -1 when its project or its file
    // cannot be fetched, or its file work needs a directory it lacks or fails (the
    // converter's messages).
    static int convert(const DatabaseObject& oldRow, DatabaseObject& newRow);
};
