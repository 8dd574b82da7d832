// The reader of the 6.1 custom files. See convert/app/OldCustomFile_proxy.h.
#include "convert/app/OldCustomFile_proxy.h"

#include "convert/app/ProjectTables.h"
#include "convert/app/ReaderTables.h"
#include "database/DatabaseObject.h"
#include "repository/corporate/CustomFile_proxy.h"

// Converts custom files and moves those of a project into the project's tables. Each such file's
// level is noted under its old identifier, which the readers of versions and version lists look
// up, so this reader has to run before them.
void OldCustomFile_proxy::describe(DatabaseObject& row) {
    CustomFile_proxy::describeColumns(row);
}

int OldCustomFile_proxy::convert(const DatabaseObject& oldRow, DatabaseObject& newRow) {
    OBID id = oldRow.getOBID("c_id");
    const OBID level = oldRow.getOBID("c_level");
    OBID versions = oldRow.getOBID("c_versionl");
    const String name = oldRow.getString("c_name");
    String type = oldRow.getString("c_type");
    if (isProjectLevel(level)) {
        // Must precede the rewriting of id: the dependent rows still name the file by its 6.1
        // identifier.
        customFileLevels().insert(id, level);
        uint32_t tableId = 0;
        const int moved = moveToProject(id, level, tableId);
        if (moved != 0) return moved;
        id = inTables(id, tableId);
        versions = inTables(versions, tableId);
    }
    // A file "phases" with an empty type gets the type "phases".
    if (type.isEmpty()) type = name;
    newRow.set("c_id", id);
    newRow.set("c_hasacl", oldRow.getInt("c_hasacl"));
    newRow.set("c_level", level);
    newRow.set("c_name", name);
    newRow.set("c_type", type);
    newRow.set("c_versionl", versions);
    return 0;
}
