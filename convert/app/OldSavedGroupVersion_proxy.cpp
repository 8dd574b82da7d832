// The reader of the 6.1 saved group versions. See convert/app/OldSavedGroupVersion_proxy.h.
#include "convert/app/OldSavedGroupVersion_proxy.h"

#include "convert/TableObjects.h"
#include "convert/app/ItemConverter.h"
#include "convert/app/OldUser_proxy.h"
#include "convert/app/StoreDirectory.h"
#include "database/DatabaseObject.h"
#include "repository/SavedGroup.h"
#include "repository/System.h"
#include "repository/core/ControlledObject_proxy.h"
#include "repository/project/System_proxy.h"
#include "repository/version/SavedGroup_proxy.h"

namespace {

// Converts the items file of version of the saved group: 0 or -1.
int convertSavedGroupItems(const OBID& savedGroup, const OBID& version) {
    // The saved group and its system stay loaded for the table's next versions.
    const SavedGroup group = TableObjects::kept(SavedGroup(savedGroup));
    // group.get() is reached only when the group is not null. Otherwise a default System is
    // passed, so that a missing group and a system without a directory both end in the one test
    // below.
    const String directory =
        systemDirectoryText(group.isNull() ? System() : TableObjects::kept(group.get()->system()));
    // Tested before the converter is built, so that no items path is formed from an empty
    // directory.
    if (directory.isEmpty()) return refusedWithoutDirectory(version);
    ItemConverter items(itemsDirectoryText(directory), savedGroup, version);
    // Any result but 0 becomes -1, the one failure value convert passes on.
    return items.convert() == 0 ? 0 : -1;
}

}  // namespace

void OldSavedGroupVersion_proxy::describe(DatabaseObject& row) {
    ControlledObject_proxy::describeColumns(row);
    row.addOBIDColumn("c_object");
    // An int here, not the version text of OldVersion_proxy, so the shared run of version columns
    // does not fit this table and its columns are added one by one.
    row.addIntColumn("c_versionnr");
    row.addStringColumn("c_comments");
    row.addOBIDColumn("c_creator");
    row.addDateColumn("c_createtime");
    row.addOBIDColumn("c_crpgrpv");
}

int OldSavedGroupVersion_proxy::convert(const DatabaseObject& oldRow, DatabaseObject& newRow) {
    const OBID id = oldRow.getOBID("c_id");
    const OBID savedGroup = oldRow.getOBID("c_object");
    newRow.set("c_id", id);
    newRow.set("c_hasacl", oldRow.getInt("c_hasacl"));
    newRow.set("c_object", savedGroup);
    newRow.set("c_versionnr", oldRow.getInt("c_versionnr"));
    newRow.set("c_comments", oldRow.getString("c_comments"));
    // The user rows must have been converted before this one, or the creator is stored as an empty
    // name.
    newRow.set("c_creator", OldUser_proxy::userName(oldRow.getOBID("c_creator")));
    newRow.set("c_createtime", oldRow.getDate("c_createtime"));
    newRow.set("c_crpgrpv", oldRow.getOBID("c_crpgrpv"));
    // The file work decides the result of the row: on -1 newRow is already filled.
    return convertSavedGroupItems(savedGroup, id);
}
