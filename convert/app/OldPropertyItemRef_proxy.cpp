// The reader of the 6.1 property item references. See convert/app/OldPropertyItemRef_proxy.h.
#include "convert/app/OldPropertyItemRef_proxy.h"

#include "convert/app/OldWorkItem_proxy.h"
#include "database/DatabaseObject.h"
#include "repository/core/PropertyItemRef_proxy.h"

// Declares the columns of a 6.1 property item reference through the 7.1 class and copies each row,
// changing only the object that the reference belongs to.
void OldPropertyItemRef_proxy::describe(DatabaseObject& row) {
    PropertyItemRef_proxy::describeColumns(row);
}

int OldPropertyItemRef_proxy::convert(const DatabaseObject& oldRow, DatabaseObject& newRow) {
    newRow.set("c_id", oldRow.getOBID("c_id"));
    // No class test is needed here: ownerOf swaps an item-properties object for its work item, or
    // nil if none named it, and gives any other object back unchanged.
    newRow.set("c_object", OldWorkItem_proxy::ownerOf(oldRow.getOBID("c_object")));
    newRow.set("c_property", oldRow.getOBID("c_property"));
    newRow.set("c_item", oldRow.getOBID("c_item"));
    newRow.set("c_namebegin", oldRow.getInt("c_namebegin"));
    newRow.set("c_namelen", oldRow.getInt("c_namelen"));
    newRow.set("c_scope", oldRow.getInt("c_scope"));
    newRow.set("c_itype", oldRow.getString("c_itype"));
    newRow.set("c_qual", oldRow.getOBID("c_qual"));
    return 0;
}
