// The row code of the row-code test's classes: Tray's own, and Plate's as the generator wrote
// it from Plate.orb.
#include "tests/generated/rows/RowProxies.h"

#include "database/DatabaseObject.h"

void Tray_proxy::describeColumns(DatabaseObject& row) {
    row.addOBIDColumn("c_id");
}

void Tray_proxy::writeRow(DatabaseObject& row) {
    row.add("c_id", id());
}

void Tray_proxy::readRow(const DatabaseObject& row) {
    row.nextOBID();
}

#include "rowcode/rows/Plate_row.inc"
