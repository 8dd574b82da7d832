// OldUser_proxy: the reader of the 6.1 user table "user" (repository/core/User_proxy.h),
// whose layout did not change: "c_id", "c_name", "c_corporate". Each row is copied whole;
// on the way the reader records the user's name under its identifier in userNames
// (convert/app/ReaderTables.h), where the version readers find the names of the creators.
// A second row of the same identifier replaces the name.
//
// Like every reader of a 6.1 table, the class has no instances: TableConverter
// (convert/TableConverter.h) calls its describe and convert.
#pragma once

#include "base/String.h"

class DatabaseObject;
class OBID;

class OldUser_proxy {
public:
    OldUser_proxy() = delete;

    // The 6.1 columns: those of the 7.1 user table.
    static void describe(DatabaseObject& row);
    // Records the name, then newRow becomes a copy of oldRow: 0.
    static int convert(const DatabaseObject& oldRow, DatabaseObject& newRow);
    // The name recorded for the user id; the empty text for the nil identifier or an id that
    // no user row had.
    static String userName(const OBID& id);
};
