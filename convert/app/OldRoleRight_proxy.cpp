// The reader of the 6.1 role rights. See convert/app/OldRoleRight_proxy.h.
#include "convert/app/OldRoleRight_proxy.h"

#include "convert/app/ProjectTables.h"
#include "convert/app/ReaderTables.h"
#include "database/DatabaseObject.h"
#include "repository/core/RoleRight_proxy.h"

#include <algorithm>
#include <iterator>

namespace {

// The classes whose objects the custom-file readers move with their level.
constexpr const char* kCustomFamily[] = {"CustomFile",          "CustomFileList",           "CustomFileVersion",
                                         "CustomFileVersionList", "LevelCustomFileLink", "LevelCustomFileLinkList"};

bool isCustomFamily(const OBID& object) {
    return std::any_of(std::begin(kCustomFamily), std::end(kCustomFamily),
                       [&](const char* name) { return object.className == name; });
}

// The project whose tables the right on object goes to, nil for none; object becomes the
// object as it was moved.
OBID rightsProject(OBID& object) {
    if (isProjectLevel(object)) return object;
    if (!isCustomFamily(object)) return OBID::nil();
    const OBID project = lookedUpId(customFileLevels(), object);
    if (!project.isNil()) object = lookedUpId(movedObjectIds(), object);
    return project;
}

}  // namespace

void OldRoleRight_proxy::describe(DatabaseObject& row) {
    RoleRight_proxy::describeColumns(row);
}

int OldRoleRight_proxy::convert(const DatabaseObject& oldRow, DatabaseObject& newRow) {
    OBID id = oldRow.getOBID("c_id");
    OBID object = oldRow.getOBID("c_object");
    const OBID project = rightsProject(object);
    if (!project.isNil()) {
        if (!convertedProjects().contains(project)) return kLeftOut;
        uint32_t tableId = 0;
        if (projectTableId(project, tableId) != 0) return -1;
        id = inTables(id, tableId);
    }
    newRow.set("c_id", id);
    newRow.set("c_object", object);
    newRow.set("c_role", oldRow.getOBID("c_role"));
    newRow.set("c_type", oldRow.getInt("c_type"));
    newRow.set("c_allowed", oldRow.getInt("c_allowed"));
    newRow.set("c_prohibited", oldRow.getInt("c_prohibited"));
    return 0;
}
