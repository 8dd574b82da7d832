// The reader of the 6.1 property values. See convert/app/OldPropertyValue_proxy.h.
#include "convert/app/OldPropertyValue_proxy.h"

#include "convert/app/ItemConverter.h"
#include "convert/app/OldWorkItem_proxy.h"
#include "database/DatabaseObject.h"
#include "orb/ClassRegistry.h"
#include "repository/CorporateGroup.h"
#include "repository/CorporateGroupVersion.h"
#include "repository/Project.h"
#include "repository/core/HandleAccess.h"
#include "repository/core/PropertyValue_proxy.h"
#include "repository/corporate/CorporateGroupVersion_proxy.h"
#include "repository/corporate/CorporateGroup_proxy.h"
#include "repository/project/Project_proxy.h"

#include <cstdint>

namespace {

// The table id of project, fetched first; keep when there is no project or its row cannot
// be fetched.
uint32_t projectTableId(const Project& project, uint32_t keep) {
    Project_proxy* proxy = loadedProxy(project);
    if (proxy == nullptr || proxy->stateWord() != ORB_proxy::kPresent) return keep;
    return tableOwnerIdOf(project);
}

// Whether the values of object live in its project's tables: a project, a corporate group or
// a corporate group version. project is then the object's project (a null handle when a group
// or version cannot be fetched or has none).
bool heldByProject(const OBID& object, Project& project) {
    const String& cls = object.className;
    if (cls == Project_classInfo.className) {
        project = Project(object);
    } else if (cls == CorporateGroup_classInfo.className) {
        const CorporateGroup group(object);
        if (!group.isNull()) project = group.get()->project();
    } else if (cls == CorporateGroupVersion_classInfo.className) {
        const CorporateGroupVersion version(object);
        if (!version.isNull()) project = version.get()->project();
    } else {
        return false;
    }
    return true;
}

}  // namespace

void OldPropertyValue_proxy::describe(DatabaseObject& row) {
    PropertyValue_proxy::describeColumns(row);
}

int OldPropertyValue_proxy::convert(const DatabaseObject& oldRow, DatabaseObject& newRow) {
    OBID id = oldRow.getOBID("c_id");
    const OBID object = oldRow.getOBID("c_object");
    Project project;
    if (heldByProject(object, project)) id.extra = projectTableId(project, id.extra);
    String name = oldRow.getString("c_name");
    String value = oldRow.getLongText("c_value");
    ItemConverter::renameProperty(name, value);
    newRow.set("c_id", id);
    newRow.set("c_diagram", oldRow.getOBID("c_diagram"));
    newRow.set("c_object", OldWorkItem_proxy::ownerOf(object));
    newRow.set("c_name", name);
    newRow.set("c_value", value);
    return 0;
}
