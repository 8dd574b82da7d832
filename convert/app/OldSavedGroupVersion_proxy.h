// OldSavedGroupVersion_proxy: the reader of the 6.1 saved group version tables "svdgrpv"
// (repository/version/SavedGroupVersion_proxy.h), and the conversion of their items files.
//
// The 6.1 row is "c_id", "c_hasacl", "c_object" (the saved group), "c_versionnr" (int),
// "c_comments", "c_creator" (the user's identifier), "c_createtime" (date), "c_crpgrpv"; the
// 7.1 row stores the creator by name and has no "c_updator". Once the row is complete, every
// version, whatever its state, has its items file converted (ItemConverter) in the "items" of
// the directory of the saved group's system (convert/app/StoreDirectory.h), both fetched
// through the object model (their rows restored before). A version whose saved group has no
// system with a directory is refused with ERROR 195026.
//
// Like every reader of a 6.1 table, the class has no instances.
#pragma once

class DatabaseObject;

class OldSavedGroupVersion_proxy {
public:
    OldSavedGroupVersion_proxy() = delete;

    // The 6.1 columns.
    static void describe(DatabaseObject& row);
    // 0; -1 when the saved group's system has no directory or the item conversion fails (the
    // converter's messages).
    static int convert(const DatabaseObject& oldRow, DatabaseObject& newRow);
};
