// OldWorkItem_proxy: the reader of the 6.1 work item table "wrkitem"
// (repository/version/WorkItem_proxy.h).
//
// In release 6.1 a work item named its item-properties object in "c_props"; release 7.1 has
// no such column, and the properties of an item-properties object belong to its work item.
// The 6.1 row is "c_id", "c_owner", "c_item", "c_props", "c_scope" and "c_reused" (shorts),
// "c_createtime" and "c_updatetime" (dates). The reader drops "c_props" after recording it
// with the work item in workItemsByProps (convert/app/ReaderTables.h); a later work item
// naming the same item-properties object replaces the earlier one. The property readers
// then re-point to the work item what referred to the item-properties object (ownerOf).
//
// Like every reader of a 6.1 table, the class has no instances.
#pragma once

class DatabaseObject;
class OBID;

class OldWorkItem_proxy {
public:
    OldWorkItem_proxy() = delete;

    // The 6.1 columns.
    static void describe(DatabaseObject& row);
    // Records the work item of "c_props" and copies the other columns: 0.
    static int convert(const DatabaseObject& oldRow, DatabaseObject& newRow);
    // The object a 6.1 property row names, as 7.1 names it: an object of class
    // "ItemProperties" becomes the work item recorded for it (nil when no work item named
    // it), any other object stays.
    static OBID ownerOf(const OBID& object);
};
