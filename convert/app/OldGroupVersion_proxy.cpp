// The reader of the 6.1 group version table. See convert/app/OldGroupVersion_proxy.h.
#include "convert/app/OldGroupVersion_proxy.h"

#include "convert/app/OldVersion_proxy.h"
#include "database/DatabaseObject.h"
#include "repository/core/ControlledObject_proxy.h"

// Declares the columns of a 6.1 group version row and copies such a row into its 7.1 form by
// column name. OldVersion_proxy handles the version columns in both steps; the other columns pass
// unchanged.
void OldGroupVersion_proxy::describe(DatabaseObject& row) {
    ControlledObject_proxy::describeColumns(row);
    OldVersion_proxy::describe(row);
    row.addOBIDColumn("c_config");
}

int OldGroupVersion_proxy::convert(const DatabaseObject& oldRow, DatabaseObject& newRow) {
    newRow.set("c_id", oldRow.getOBID("c_id"));
    newRow.set("c_hasacl", oldRow.getInt("c_hasacl"));
    OldVersion_proxy::convert(oldRow, newRow);
    newRow.set("c_config", oldRow.getOBID("c_config"));
    return 0;
}
