// The reader of the 6.1 class access records. See convert/app/OldControlledClass_proxy.h.
#include "convert/app/OldControlledClass_proxy.h"

#include "database/DatabaseObject.h"
#include "repository/core/ControlledClass_proxy.h"

namespace {

// The record whose actions grow.
constexpr char kProjectRecord[] = "Project";

}  // namespace

// Borrows the column description of the 7.1 table, so a change to that table's columns would also
// change what is read from the 6.1 one.
void OldControlledClass_proxy::describe(DatabaseObject& row) {
    ControlledClass_proxy::describeColumns(row);
}

int OldControlledClass_proxy::convert(const DatabaseObject& oldRow, DatabaseObject& newRow) {
    const String name = oldRow.getString("c_name");
    short actions = oldRow.getShort("c_actions");
    // The bit is or-ed in, so a record that already has it stays the same: 0x1f becomes 0x21f, and
    // 0x21f remains 0x21f. The or yields an int, hence the cast.
    if (name == kProjectRecord) actions = static_cast<short>(actions | kProjectModelAction);
    newRow.set("c_id", oldRow.getOBID("c_id"));
    newRow.set("c_hasacl", oldRow.getInt("c_hasacl"));
    newRow.set("c_classid", oldRow.getString("c_classid"));
    newRow.set("c_name", name);
    newRow.set("c_actions", actions);
    newRow.set("c_level", oldRow.getOBID("c_level"));
    return 0;
}
