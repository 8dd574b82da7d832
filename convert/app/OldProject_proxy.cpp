// The reader of the 6.1 project table. See convert/app/OldProject_proxy.h.
#include "convert/app/OldProject_proxy.h"

#include "base/String.h"
#include "base/ValueDict.h"
#include "orb/ORB_narrow.h"
#include "convert/app/OldNames.h"
#include "convert/app/ReaderTables.h"
#include "database/DatabaseObject.h"
#include "repository/core/ControlledObject_proxy.h"
#include "repository/corporate/CustomLevelVersion_proxy.h"
#include "repository/corporate/CustomLevel_proxy.h"
#include "repository/files/FSName.h"

#include <cstdint>

namespace {

// project id -> its 6.1 name, for every project read.
ValueDict<OBID, String>& oldNames() {
    // Built on first use and kept for the rest of the run. convert fills it and oldName reads it,
    // so a name can be found only once its project's row has been converted.
    static ValueDict<OBID, String> names(&ORB_hashOBID);
    return names;
}

// The identifier of column with the table id as its extra word.
OBID inProjectTables(const DatabaseObject& row, const char* column, long tableId) {
    OBID id = row.getOBID(column);
    // Only the extra word is replaced: with table id 7 the identifier comes out with extra 7,
    // whatever it held before.
    id.extra = static_cast<uint32_t>(tableId);
    return id;
}

}  // namespace

// Declares only what a 6.1 row holds. The status and the directory have no column here because
// convert makes them up for the new row.
void OldProject_proxy::describe(DatabaseObject& row) {
    ControlledObject_proxy::describeColumns(row);
    CustomLevel_proxy::describeColumns(row);
    CustomLevelVersion_proxy::describeColumns(row);
    row.addOBIDColumn("c_corporate");
    row.addLongColumn("c_tableid");
    row.addStringColumn("c_name");
    row.addOBIDColumn("c_configl");
    row.addOBIDColumn("c_phasel");
}

String OldProject_proxy::oldName(const OBID& project) {
    const String* name = oldNames().lookup(project);
    // A project not read yet and one whose 6.1 name was empty give the same answer.
    return name == nullptr ? String() : *name;
}

int OldProject_proxy::convert(const DatabaseObject& oldRow, DatabaseObject& newRow) {
    const String name = cleanedName(oldRow.getString("c_name"));
    const OBID project = oldRow.getOBID("c_id");
    convertedProjects().insert(project);
    // The name is stored uncleaned: for "a/b" this keeps "a/b" while the new row gets "a_b".
    oldNames().insert(project, oldRow.getString("c_name"));
    const long tableId = oldRow.getLong("c_tableid");
    newRow.set("c_id", project);
    newRow.set("c_hasacl", oldRow.getInt("c_hasacl"));
    // Of the lists named in this row, only the two custom-file ones change tables; c_configl and
    // c_phasel are copied with their extra word as it was.
    newRow.set("c_customfl", inProjectTables(oldRow, "c_customfl", tableId));
    newRow.set("c_customfvlinkl", inProjectTables(oldRow, "c_customfvlinkl", tableId));
    newRow.set("c_corporate", oldRow.getOBID("c_corporate"));
    newRow.set("c_tableid", tableId);
    newRow.set("c_name", name);
    newRow.set("c_configl", oldRow.getOBID("c_configl"));
    newRow.set("c_phasel", oldRow.getOBID("c_phasel"));
    newRow.set("c_status", kConvertedStatus);
    // Made from the identifier, so the directory does not depend on how the name was cleaned.
    newRow.set("c_directory", FSName(project));
    return 0;
}
