// OldPropertyValue_proxy: the reader of the 6.1 property value tables "propval"
// (repository/core/PropertyValue_proxy.h), whose layout did not change: "c_id", "c_diagram",
// "c_object", "c_name", "c_value" (long text).
//
// By the class of the object that has the property, tested in this order:
//   "Project"                the value moves to that project's "propval" table: its "c_id"
//                            gets the project's table id;
//   "CorporateGroup"         it moves to the table of the group's project;
//   "CorporateGroupVersion"  it moves to the table of the project of the version's group;
//   "ItemProperties"         "c_object" becomes the work item that named the object
//                            (OldWorkItem_proxy::ownerOf; nil when none did);
// any other object keeps both. A value whose project cannot be had (no project, or one that
// cannot be fetched) stays in the table it was read from; the fetch's messages, if any, stay
// on the error stack for the driver. Name and value then pass through the item converter's
// rename rule (ItemConverter::renameProperty). The projects, groups and versions are reached
// through the object model; their rows are converted or restored before any "propval" table.
//
// Like every reader of a 6.1 table, the class has no instances.
#pragma once

class DatabaseObject;

class OldPropertyValue_proxy {
public:
    OldPropertyValue_proxy() = delete;

    // The 6.1 columns: those of the 7.1 table.
    static void describe(DatabaseObject& row);
    // Moves or re-points the value as above and renames it: 0, whatever a fetch answered.
    static int convert(const DatabaseObject& oldRow, DatabaseObject& newRow);
};
