// The reader of the 6.1 configuration version table. See convert/app/OldConfigVersion_proxy.h.
#include "convert/app/OldConfigVersion_proxy.h"

#include "convert/app/OldVersion_proxy.h"
#include "database/DatabaseObject.h"
#include "repository/core/ControlledObject_proxy.h"
#include "repository/corporate/CustomLevelVersion_proxy.h"

// Describes the rows of a version table and carries them over into new rows. describe gathers the
// columns of the controlled object, the custom level and the old version, then adds the phase
// link; convert copies by column name and leaves the common version part to OldVersion_proxy.
void OldConfigVersion_proxy::describe(DatabaseObject& row) {
    ControlledObject_proxy::describeColumns(row);
    CustomLevelVersion_proxy::describeColumns(row);
    OldVersion_proxy::describe(row);
    row.addOBIDColumn("c_phasevlinkl");
}

// The getters name columns, so oldRow must hold those that describe sets up.
int OldConfigVersion_proxy::convert(const DatabaseObject& oldRow, DatabaseObject& newRow) {
    newRow.set("c_id", oldRow.getOBID("c_id"));
    newRow.set("c_hasacl", oldRow.getInt("c_hasacl"));
    newRow.set("c_customfvlinkl", oldRow.getOBID("c_customfvlinkl"));
    OldVersion_proxy::convert(oldRow, newRow);
    newRow.set("c_phasevlinkl", oldRow.getOBID("c_phasevlinkl"));
    return 0;
}
