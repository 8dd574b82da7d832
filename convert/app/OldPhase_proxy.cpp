// The reader of the 6.1 phase table. See convert/app/OldPhase_proxy.h.
#include "convert/app/OldPhase_proxy.h"

#include "convert/app/OldNames.h"
#include "database/DatabaseObject.h"
#include "repository/project/Phase_proxy.h"

// Declares the columns of a 6.1 phase row through the 7.1 class, since both releases share them,
// and copies the row with only its two texts cleaned.
void OldPhase_proxy::describe(DatabaseObject& row) {
    Phase_proxy::describeColumns(row);
}

int OldPhase_proxy::convert(const DatabaseObject& oldRow, DatabaseObject& newRow) {
    newRow.set("c_id", oldRow.getOBID("c_id"));
    newRow.set("c_hasacl", oldRow.getInt("c_hasacl"));
    newRow.set("c_customfl", oldRow.getOBID("c_customfl"));
    newRow.set("c_project", oldRow.getOBID("c_project"));
    // The two texts are cleaned differently: "a/b" becomes "a_b" as a name but "a-b" as a type.
    newRow.set("c_name", cleanedName(oldRow.getString("c_name")));
    newRow.set("c_type", cleanedType(oldRow.getString("c_type")));
    // The neighbours are held by identifier, so changing the names breaks no link between phases.
    newRow.set("c_previous", oldRow.getOBID("c_previous"));
    newRow.set("c_next", oldRow.getOBID("c_next"));
    newRow.set("c_versionl", oldRow.getOBID("c_versionl"));
    newRow.set("c_systeml", oldRow.getOBID("c_systeml"));
    return 0;
}
