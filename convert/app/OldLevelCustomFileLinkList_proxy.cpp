// The reader of the 6.1 level custom file link lists. See convert/app/OldLevelCustomFileLinkList_proxy.h.
#include "convert/app/OldLevelCustomFileLinkList_proxy.h"

#include "convert/app/ProjectTables.h"
#include "database/DatabaseObject.h"
#include "repository/core/ControlledList_proxy.h"

void OldLevelCustomFileLinkList_proxy::describe(DatabaseObject& row) {
    ControlledList_proxy::describeColumns(row);
}

int OldLevelCustomFileLinkList_proxy::convert(const DatabaseObject& oldRow, DatabaseObject& newRow) {
    // The owner is the project itself, whose row stays where it is.
    const bool ownerMoves = false;
    return convertListRow(oldRow, newRow, projectLevelOf(oldRow.getOBID("c_owner")), ownerMoves);
}
