// The moves of rows into a project's tables. See convert/app/ProjectTables.h.
#include "convert/app/ProjectTables.h"

#include "convert/app/ReaderTables.h"
#include "database/DatabaseObject.h"
#include "repository/Project.h"
#include "repository/core/HandleAccess.h"
#include "repository/project/Project_proxy.h"

namespace {

// Re-homes rows from the table they were read from into a project's tables by changing the extra
// word of their identifiers. convertListRow asks moveToProject, which takes the table id from
// projectTableId and records the move in the shared look-up tables for later readers.
constexpr char kProjectClassName[] = "Project";
// What projectTableId and moveToProject answer when a table id cannot be had.
constexpr int kFailed = -1;

}  // namespace

bool isProjectLevel(const OBID& level) {
    return level.className == kProjectClassName;
}

OBID projectLevelOf(const OBID& level) {
    return isProjectLevel(level) ? level : OBID::nil();
}

OBID inTables(const OBID& id, uint32_t tableId) {
    if (id.isNil()) return id;
    OBID moved = id;
    moved.extra = tableId;
    return moved;
}

int projectTableId(const OBID& project, uint32_t& tableId) {
    const Project handle(project);
    if (refusedNull(handle)) return kFailed;
    Project_proxy* proxy = loadedProxy(handle);
    if (proxy->stateWord() != ORB_proxy::kPresent) return kFailed;
    tableId = tableOwnerIdOf(handle);
    return 0;
}

// Both checks come before the two inserts, so a row that is left out or fails leaves no trace in
// either look-up table.
int moveToProject(const OBID& id, const OBID& project, uint32_t& tableId) {
    if (!convertedProjects().contains(project)) return kLeftOut;
    if (projectTableId(project, tableId) != 0) return kFailed;
    customFileLevels().insert(id, project);
    movedObjectIds().insert(id, inTables(id, tableId));
    return 0;
}

int convertListRow(const DatabaseObject& oldRow, DatabaseObject& newRow, const OBID& project, bool ownerMoves) {
    OBID id = oldRow.getOBID("c_id");
    OBID owner = oldRow.getOBID("c_owner");
    if (!project.isNil()) {
        uint32_t tableId = 0;
        const int moved = moveToProject(id, project, tableId);
        // Returning here leaves newRow untouched.
        if (moved != 0) return moved;
        id = inTables(id, tableId);
        // With table id 5, an owner whose extra word is 0 gets 5, as the id did; a nil owner stays
        // nil.
        if (ownerMoves) owner = inTables(owner, tableId);
    }
    newRow.set("c_id", id);
    newRow.set("c_hasacl", oldRow.getInt("c_hasacl"));
    newRow.set("c_owner", owner);
    newRow.set("c_hasncacl", oldRow.getInt("c_hasncacl"));
    return 0;
}
