// The reader of the 6.1 configuration table. See convert/app/OldConfig_proxy.h.
#include "convert/app/OldConfig_proxy.h"

#include "convert/app/OldNames.h"
#include "database/DatabaseObject.h"
#include "repository/project/Config_proxy.h"

// Turns a 6.1 configuration row into a 7.1 row. describe lends the column set of the unchanged
// table, and convert copies the row column by column, sending only the name through cleanedName,
// so it has no failing path.
void OldConfig_proxy::describe(DatabaseObject& row) {
    Config_proxy::describeColumns(row);
}

int OldConfig_proxy::convert(const DatabaseObject& oldRow, DatabaseObject& newRow) {
    newRow.set("c_id", oldRow.getOBID("c_id"));
    newRow.set("c_hasacl", oldRow.getInt("c_hasacl"));
    newRow.set("c_customfl", oldRow.getOBID("c_customfl"));
    newRow.set("c_project", oldRow.getOBID("c_project"));
    newRow.set("c_name", cleanedName(oldRow.getString("c_name")));
    newRow.set("c_versionl", oldRow.getOBID("c_versionl"));
    return 0;
}
