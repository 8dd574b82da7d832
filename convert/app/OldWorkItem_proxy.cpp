// The reader of the 6.1 work item table. See convert/app/OldWorkItem_proxy.h.
#include "convert/app/OldWorkItem_proxy.h"

#include "base/Date.h"
#include "convert/app/ReaderTables.h"
#include "database/DatabaseObject.h"
#include "orb/ClassRegistry.h"
#include "orb/OBID.h"
#include "repository/ItemProperties.h"
#include "repository/core/RepositoryObject_proxy.h"

void OldWorkItem_proxy::describe(DatabaseObject& row) {
    RepositoryObject_proxy::describeColumns(row);
    row.addOBIDColumn("c_owner");
    row.addOBIDColumn("c_item");
    // Described although newRow never gets it: convert reads it to link the properties to their
    // work item.
    row.addOBIDColumn("c_props");
    row.addShortColumn("c_scope");
    row.addShortColumn("c_reused");
    row.addDateColumn("c_createtime");
    row.addDateColumn("c_updatetime");
}

int OldWorkItem_proxy::convert(const DatabaseObject& oldRow, DatabaseObject& newRow) {
    const OBID workItem = oldRow.getOBID("c_id");
    // ownerOf depends on this record, so the work items must be converted before the property
    // rows. When work item W names properties P, ownerOf(P) answers W; before this line has run
    // for W, it does not.
    workItemsByProps().set(oldRow.getOBID("c_props"), workItem);
    newRow.set("c_id", workItem);
    newRow.set("c_owner", oldRow.getOBID("c_owner"));
    newRow.set("c_item", oldRow.getOBID("c_item"));
    newRow.set("c_scope", oldRow.getShort("c_scope"));
    newRow.set("c_reused", oldRow.getShort("c_reused"));
    newRow.set("c_createtime", oldRow.getDate("c_createtime"));
    newRow.set("c_updatetime", oldRow.getDate("c_updatetime"));
    return 0;
}

OBID OldWorkItem_proxy::ownerOf(const OBID& object) {
    // The class is tested first, so an object of another class is never looked up and cannot come
    // back as nil for want of a record.
    if (object.className != ItemProperties_classInfo.className) return object;
    return workItemsByProps().find(object);
}
