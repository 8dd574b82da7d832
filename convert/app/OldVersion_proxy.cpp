// The 6.1 version columns and their 7.1 form. See convert/app/OldVersion_proxy.h.
#include "convert/app/OldVersion_proxy.h"

#include "base/Date.h"
#include "base/VersionNumber.h"
#include "convert/app/OldUser_proxy.h"
#include "database/DatabaseObject.h"

// Adds to what row already holds: OldSystemVersion_proxy calls it between its own columns, so a
// column added here enters the row of every reader that calls it.
void OldVersion_proxy::describe(DatabaseObject& row) {
    row.addOBIDColumn("c_object");
    row.addOBIDColumn("c_basev");
    row.addVersionColumn("c_versionnr");
    row.addShortColumn("c_status");
    row.addStringColumn("c_comments");
    row.addOBIDColumn("c_creator");
    row.addDateColumn("c_createtime");
    row.addDateColumn("c_updatetime");
    row.addDateColumn("c_freezetime");
}

void OldVersion_proxy::convert(const DatabaseObject& oldRow, DatabaseObject& newRow) {
    newRow.set("c_object", oldRow.getOBID("c_object"));
    newRow.set("c_basev", oldRow.getOBID("c_basev"));
    newRow.set("c_versionnr", oldRow.getVersion("c_versionnr"));
    // The status keeps its number, which is why OldSystemVersion_proxy can compare the old row's
    // value with Version_proxy::kDeactivated.
    newRow.set("c_status", oldRow.getShort("c_status"));
    newRow.set("c_comments", oldRow.getString("c_comments"));
    // The column changes its type here, from identifier to text, so the 6.1 description cannot
    // serve for newRow.
    newRow.set("c_creator", OldUser_proxy::userName(oldRow.getOBID("c_creator")));
    newRow.set("c_createtime", oldRow.getDate("c_createtime"));
    newRow.set("c_updatetime", oldRow.getDate("c_updatetime"));
    newRow.set("c_freezetime", oldRow.getDate("c_freezetime"));
}
