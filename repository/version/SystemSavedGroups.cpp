// The saved-group operations of a system (module system). See
// repository/version/SystemSavedGroups.h.
#include "repository/version/SystemSavedGroups.h"

#include "base/ExceptionHandler.h"
#include "database/Database.h"
#include "database/DatabaseObject.h"
#include "message/Messages112.h"
#include "orb/ClassRegistry.h"
#include "repository/core/HandleAccess.h"
#include "repository/core/SelectedRows.h"
#include "repository/core/ServerMessages.h"
#include "repository/core/TableText.h"
#include "repository/core/TransactionOnLevel.h"
#include "repository/corporate/StoredName.h"
#include "repository/project/System_proxy.h"
#include "repository/version/SavedGroup_proxy.h"

// Lists, finds and destroys the saved groups of one system by working on the project's table
// itself. Each of the three operations opens a transaction level, does its work there and reports
// success only once the commit has gone through; an early return leaves the level uncommitted.
// Listing and finding select rows by the system's id, while removal goes through the saved group's
// own destroy. The system handle kept here supplies the table, the id in the conditions and the
// owner that a removal is checked against.
SystemSavedGroups::SystemSavedGroups(const System& system) : system_(system) {}

String SystemSavedGroups::table() {
    return tableText(SavedGroup_proxy::tableBaseName(), handleId(system_));
}

ORB_Sequence<SavedGroup> SystemSavedGroups::savedGroups() {
    TransactionOnLevel level;
    if (level.begin() != 0) return ORB_Sequence<SavedGroup>();
    ORB_Sequence<SavedGroup> found;
    // Rows gather in found as the query runs. On failure a new empty sequence is returned instead,
    // so a caller never gets a list that was cut short.
    if (appendSelectedRows<SavedGroup_proxy>(table(), "c_system = ", handleId(system_), found) != 0) {
        raiseServerError(kMessageNotRead, kModule, kLineListFailed) << objectHandle(system_.get());
        return ORB_Sequence<SavedGroup>();
    }
    if (level.commit() != 0) return ORB_Sequence<SavedGroup>();
    return found;
}

SavedGroup SystemSavedGroups::findSavedGroup(const String& name) {
    // The reduced name serves both the condition and the error text, so a message shows the key
    // that was really searched for.
    const String key = storedName(name);
    TransactionOnLevel level;
    if (level.begin() != 0) return SavedGroup();
    DatabaseObject row;
    SavedGroup_proxy::describeColumns(row);
    const String from = table();
    Database& db = theDatabase();
    Query* query = db.newSelect();
    db.selectRow(row);
    db.from(from.chars());
    db.where("c_name = ", key);
    db.where("and c_system = ", handleId(system_));
    SavedGroup found;
    // There are three outcomes. A result of 0 means a row was read; a failure with a negative
    // status is an error and raises; any other failure means no such row, so found stays null and
    // the level is still committed.
    if (db.execute(query) == 0) {
        row.rewind();
        found = SavedGroup_proxy::fromRow(row);
    } else if (db.status() < 0) {
        raiseServerError(kMessageNotRead, kModule, kLineFindFailed) << SavedGroup_proxy::fullName(key);
        return SavedGroup();
    }
    if (level.commit() != 0) return SavedGroup();
    return found;
}

int SystemSavedGroups::removeSavedGroup(const SavedGroup& savedGroup) {
    // Both handles are taken before the null check because every refusal below names them,
    // including the one for a missing saved group.
    const RepositoryObject group = objectHandle(savedGroup.get());
    const RepositoryObject system = objectHandle(system_.get());
    if (savedGroup.isNull()) {
        raiseServerError(kMessageMissing, kModule, kLineNoSavedGroup) << SavedGroup_classInfo.name;
        raiseServerError(kMessageLinkNotRemoved, kModule, kLineOtherSystemClosing) << group << system;
        return -1;
    }
    // The null test on the system comes first, so a saved group without a system cannot match a
    // null system_ and slip through. It also makes the later calls through system_ possible.
    if (system_.isNull() || savedGroup.get()->system() != system_) {
        raiseServerError(kMessageOtherOwner, kModule, kLineOtherSystem) << group << system;
        raiseServerError(kMessageLinkNotRemoved, kModule, kLineOtherSystemClosing) << group << system;
        return -1;
    }
    TransactionOnLevel level;
    if (level.begin() != 0) return -1;
    // The check runs before destroy, so a refused removal has not touched the saved group.
    if (system_.get()->checkModify() != 0) {
        raiseServerError(kMessageLinkNotRemoved, kModule, kLineNotModifiable) << group << system;
        return -1;
    }
    if (savedGroup.get()->destroy() != 0) {
        raiseServerError(kMessageLinkNotRemoved, kModule, kLineNotDestroyed) << group << system;
        return -1;
    }
    // A successful destroy still counts as a failure when the commit fails, and no message is
    // added here for that.
    return level.commit();
}
