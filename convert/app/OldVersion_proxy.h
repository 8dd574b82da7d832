// OldVersion_proxy: the run of version columns that the 6.1 tables of versioned objects
// share, and their way into the 7.1 version columns (repository/version/Version_proxy.h).
//
// The 6.1 run is "c_object", "c_basev" (identifiers), "c_versionnr" (version text), "c_status"
// (short), "c_comments" (text), "c_creator" (the creating user's identifier), "c_createtime",
// "c_updatetime" and "c_freezetime" (dates). Release 7.1 stores the creator by name and adds
// "c_updator" after it; the conversion leaves "c_updator" empty. Like the readers it serves,
// the class has no instances.
#pragma once

class DatabaseObject;

class OldVersion_proxy {
public:
    OldVersion_proxy() = delete;

    // Appends the 6.1 version columns to row.
    static void describe(DatabaseObject& row);
    // Sets the 7.1 version columns of newRow from the 6.1 ones of oldRow: "c_creator" becomes
    // the user's name (OldUser_proxy::userName), the others are copied; "c_updator" is not
    // touched.
    static void convert(const DatabaseObject& oldRow, DatabaseObject& newRow);
};
