// OldPropertyItemRef_proxy: the reader of the 6.1 table of property item references "propitr"
// (repository/core/PropertyItemRef_proxy.h), whose layout did not change: "c_id", "c_object",
// "c_property", "c_item", "c_namebegin", "c_namelen", "c_scope" (ints), "c_itype" (text),
// "c_qual". A reference on an item-properties object moves to the work item that named it
// (OldWorkItem_proxy::ownerOf), or gets a nil "c_object" when none did; it is inserted in
// either case.
//
// Like every reader of a 6.1 table, the class has no instances.
#pragma once

class DatabaseObject;

class OldPropertyItemRef_proxy {
public:
    OldPropertyItemRef_proxy() = delete;

    // The 6.1 columns: those of the 7.1 table.
    static void describe(DatabaseObject& row);
    // Copies every column, "c_object" as 7.1 names it: 0.
    static int convert(const DatabaseObject& oldRow, DatabaseObject& newRow);
};
