// The reader of the 6.1 system versions. See convert/app/OldSystemVersion_proxy.h.
#include "convert/app/OldSystemVersion_proxy.h"

#include "convert/TableObjects.h"
#include "convert/app/ItemConverter.h"
#include "convert/app/OldVersion_proxy.h"
#include "convert/app/StoreDirectory.h"
#include "database/DatabaseObject.h"
#include "repository/System.h"
#include "repository/core/ControlledObject_proxy.h"
#include "repository/project/System_proxy.h"
#include "repository/corporate/CustomLevelVersion_proxy.h"
#include "repository/version/Version_proxy.h"

namespace {

// The lists of a system version, after its configuration, in the stored order.
constexpr const char* kLists[] = {"c_sysfilinkl", "c_sysfirefl",  "c_extlinkl",
                                  "c_sysgrlinkl", "c_syscplinkl", "c_proprefl"};

// Converts the items file of the deactivated version of system: 0 or -1.
int convertSystemItems(const OBID& system, const OBID& version) {
    // The system stays loaded for the table's next versions.
    const String directory = systemDirectoryText(TableObjects::kept(System(system)));
    if (directory.isEmpty()) return refusedWithoutDirectory(version);
    ItemConverter items(itemsDirectoryText(directory), system, version);
    return items.convert() == 0 ? 0 : -1;
}

}  // namespace

void OldSystemVersion_proxy::describe(DatabaseObject& row) {
    ControlledObject_proxy::describeColumns(row);
    CustomLevelVersion_proxy::describeColumns(row);
    OldVersion_proxy::describe(row);
    row.addOBIDColumn("c_config");
    for (const char* list : kLists) row.addOBIDColumn(list);
    row.addShortColumn("c_iscope");
}

int OldSystemVersion_proxy::convert(const DatabaseObject& oldRow, DatabaseObject& newRow) {
    const OBID id = oldRow.getOBID("c_id");
    newRow.set("c_id", id);
    newRow.set("c_hasacl", oldRow.getInt("c_hasacl"));
    newRow.set("c_customfvlinkl", oldRow.getOBID("c_customfvlinkl"));
    OldVersion_proxy::convert(oldRow, newRow);
    newRow.set("c_config", oldRow.getOBID("c_config"));
    for (const char* list : kLists) newRow.set(list, oldRow.getOBID(list));
    newRow.set("c_iscope", oldRow.getShort("c_iscope"));
    if (oldRow.getShort("c_status") != Version_proxy::kDeactivated) return 0;
    return convertSystemItems(oldRow.getOBID("c_object"), id);
}
