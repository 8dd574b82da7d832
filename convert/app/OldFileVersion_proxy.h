// OldFileVersion_proxy: the reader of the 6.1 file version tables "filev"
// (repository/files/FileVersion_proxy.h), and the conversion of the stored file of a
// deactivated version.
//
// The 6.1 row is "c_id", "c_hasacl", the version columns (convert/app/OldVersion_proxy.h),
// "c_config", "c_incorporate" and "c_iscope" (shorts); the 7.1 row stores the creator by name.
// Once the row is complete, a deactivated version (status 3) has its 6.1 history version moved
// into the compressed store (FileConverter::convert) in the directory of the file's system;
// a diagram version (identifier of class "Graph" or "Matrix") also has the one in that
// directory's "items" (convert/app/StoreDirectory.h). The file's system and class are read
// from the file's row (restored before) and the system is fetched through the object model;
// the file object itself is fetched only when its row cannot be read or its item or one of
// the item's qualifiers has no row (a damaged repository), with the fetch's messages: the
// missing row is reported and the table goes on. A deactivated version whose file has no
// system with a directory is refused with ERROR 195026. Working and frozen versions have no
// file work.
//
// Like every reader of a 6.1 table, the class has no instances.
#pragma once

class DatabaseObject;

class OldFileVersion_proxy {
public:
    OldFileVersion_proxy() = delete;

    // The 6.1 columns.
    static void describe(DatabaseObject& row);
    // 0; -1 when the file work needs a directory it lacks or fails (the converter's messages).
    static int convert(const DatabaseObject& oldRow, DatabaseObject& newRow);
};
