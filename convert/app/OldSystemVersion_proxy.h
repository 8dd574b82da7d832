// OldSystemVersion_proxy: the reader of the 6.1 system version tables "systemv"
// (repository/version/SystemVersion_proxy.h), and the conversion of the items file of a
// deactivated version.
//
// The 6.1 row is "c_id", "c_hasacl", "c_customfvlinkl", the version columns
// (convert/app/OldVersion_proxy.h), "c_config", the six lists "c_sysfilinkl", "c_sysfirefl",
// "c_extlinkl", "c_sysgrlinkl", "c_syscplinkl", "c_proprefl", and "c_iscope" (short); the 7.1
// row stores the creator by name. Once the row is complete, a deactivated version (status 3)
// has its items file converted (ItemConverter) in the "items" of the directory of its system
// (convert/app/StoreDirectory.h), fetched through the object model (its row restored before).
// A deactivated version whose system has no directory is refused with ERROR 195026. Working
// and frozen versions have no file work.
//
// Like every reader of a 6.1 table, the class has no instances.
#pragma once

class DatabaseObject;

class OldSystemVersion_proxy {
public:
    OldSystemVersion_proxy() = delete;

    // The 6.1 columns.
    static void describe(DatabaseObject& row);
    // 0; -1 when the file work needs a directory it lacks or fails (the converter's messages).
    static int convert(const DatabaseObject& oldRow, DatabaseObject& newRow);
};
