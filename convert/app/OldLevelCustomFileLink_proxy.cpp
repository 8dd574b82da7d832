// The reader of the 6.1 level custom file links. See convert/app/OldLevelCustomFileLink_proxy.h.
#include "convert/app/OldLevelCustomFileLink_proxy.h"

#include "convert/app/ProjectTables.h"
#include "database/DatabaseObject.h"
#include "repository/version/LevelCustomFileLink_proxy.h"

// Declares the columns of a 6.1 link row and rewrites the row for 7.1. A link whose level version
// is a project has its own identifier and the two it links put into that project's tables; other
// links are copied unchanged.
void OldLevelCustomFileLink_proxy::describe(DatabaseObject& row) {
    LevelCustomFileLink_proxy::describeColumns(row);
}

int OldLevelCustomFileLink_proxy::convert(const DatabaseObject& oldRow, DatabaseObject& newRow) {
    OBID id = oldRow.getOBID("c_id");
    const OBID levelVersion = oldRow.getOBID("c_levelv");
    OBID file = oldRow.getOBID("c_customf");
    OBID version = oldRow.getOBID("c_customfv");
    if (isProjectLevel(levelVersion)) {
        uint32_t tableId = 0;
        const int moved = moveToProject(id, levelVersion, tableId);
        // Returns before the first set, so newRow gets no column from a link that is not moved.
        if (moved != 0) return moved;
        id = inTables(id, tableId);
        file = inTables(file, tableId);
        version = inTables(version, tableId);
    }
    newRow.set("c_id", id);
    newRow.set("c_hasacl", oldRow.getInt("c_hasacl"));
    // Keeps its table id even for a project, whose own row does not move.
    newRow.set("c_levelv", levelVersion);
    newRow.set("c_customf", file);
    newRow.set("c_customfv", version);
    return 0;
}
