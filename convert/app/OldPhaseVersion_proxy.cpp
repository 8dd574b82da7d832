// The reader of the 6.1 phase version table. See convert/app/OldPhaseVersion_proxy.h.
#include "convert/app/OldPhaseVersion_proxy.h"

#include "convert/app/OldVersion_proxy.h"
#include "database/DatabaseObject.h"
#include "repository/core/ControlledObject_proxy.h"
#include "repository/corporate/CustomLevelVersion_proxy.h"

// Declares the columns of a 6.1 phase version row and copies such a row into its 7.1 form. The
// shared column groups are declared by the classes they belong to, and OldVersion_proxy also
// converts its own group; the remaining identifiers pass unchanged.
void OldPhaseVersion_proxy::describe(DatabaseObject& row) {
    ControlledObject_proxy::describeColumns(row);
    CustomLevelVersion_proxy::describeColumns(row);
    OldVersion_proxy::describe(row);
    row.addOBIDColumn("c_config");
    row.addOBIDColumn("c_systemvlinkl");
}

int OldPhaseVersion_proxy::convert(const DatabaseObject& oldRow, DatabaseObject& newRow) {
    newRow.set("c_id", oldRow.getOBID("c_id"));
    newRow.set("c_hasacl", oldRow.getInt("c_hasacl"));
    // Keeps its extra word, unlike the same column of a project, which OldProject_proxy moves into
    // the project's tables.
    newRow.set("c_customfvlinkl", oldRow.getOBID("c_customfvlinkl"));
    OldVersion_proxy::convert(oldRow, newRow);
    newRow.set("c_config", oldRow.getOBID("c_config"));
    newRow.set("c_systemvlinkl", oldRow.getOBID("c_systemvlinkl"));
    return 0;
}
