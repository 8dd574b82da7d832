// The reader of the 6.1 custom file lists. See convert/app/OldCustomFileList_proxy.h.
#include "convert/app/OldCustomFileList_proxy.h"

#include "convert/app/ProjectTables.h"
#include "database/DatabaseObject.h"
#include "repository/core/ControlledList_proxy.h"

void OldCustomFileList_proxy::describe(DatabaseObject& row) {
    ControlledList_proxy::describeColumns(row);
}

int OldCustomFileList_proxy::convert(const DatabaseObject& oldRow, DatabaseObject& newRow) {
    // The owner is the project itself, whose row stays where it is.
    const bool ownerMoves = false;
    return convertListRow(oldRow, newRow, projectLevelOf(oldRow.getOBID("c_owner")), ownerMoves);
}
