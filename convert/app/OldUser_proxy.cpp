// The reader of the 6.1 user table. See convert/app/OldUser_proxy.h.
#include "convert/app/OldUser_proxy.h"

#include "convert/app/ReaderTables.h"
#include "database/DatabaseObject.h"
#include "repository/core/User_proxy.h"

void OldUser_proxy::describe(DatabaseObject& row) {
    User_proxy::describeColumns(row);
}

int OldUser_proxy::convert(const DatabaseObject& oldRow, DatabaseObject& newRow) {
    // This must have run for the user rows before a version row is converted, because userName
    // answers from these records alone.
    userNames().insert(oldRow.getOBID("c_id"), oldRow.getString("c_name"));
    newRow = oldRow;
    return 0;
}

String OldUser_proxy::userName(const OBID& id) {
    if (id.isNil()) return String();
    // An unrecorded id is no failure: the version row is still converted, with an empty creator.
    const String* name = userNames().lookup(id);
    return name == nullptr ? String() : *name;
}
