// The naming rule of repository tables, shared by the table restore engine and the object
// model's persistent rows.
//
// The repository keeps one set of tables for the corporate (table id 0) and one per project
// or model (that owner's table id). A table's name is its class's base name immediately
// followed by the owner's table id in decimal without leading zeros: "role" and 12 give
// "role12", "corporate" and 0 give "corporate0". Dump files carry the same names with the
// extension "tbl".
#pragma once

#include "base/String.h"

// The decimal text of a table id ("%1d": no leading zeros, a '-' before a negative id).
String tableSuffix(int tableId);

// base followed by tableSuffix(tableId).
String tableName(const char* base, int tableId);
