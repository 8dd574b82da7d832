// The reader of the 6.1 custom file version lists. See convert/app/OldCustomFileVersionList_proxy.h.
#include "convert/app/OldCustomFileVersionList_proxy.h"

#include "convert/app/ProjectTables.h"
#include "convert/app/ReaderTables.h"
#include "database/DatabaseObject.h"
#include "repository/core/ControlledList_proxy.h"

// Converts version lists by giving each row to convertListRow with the project recorded for the
// owning file. The custom files must therefore be converted first, and ownerMoves is true because
// the owner changes tables too.
void OldCustomFileVersionList_proxy::describe(DatabaseObject& row) {
    ControlledList_proxy::describeColumns(row);
}

int OldCustomFileVersionList_proxy::convert(const DatabaseObject& oldRow, DatabaseObject& newRow) {
    const bool ownerMoves = true;
    return convertListRow(oldRow, newRow, lookedUpId(customFileLevels(), oldRow.getOBID("c_owner")), ownerMoves);
}
