// TableText: the table of an object's row: the class's base name followed by the table id
// that the object's identifier carries in its extra word (tableName, database/TableName.h).
#pragma once

#include "base/String.h"
#include "database/TableName.h"
#include "orb/OBID.h"

inline String tableText(const char* base, const OBID& id) {
    return tableName(base, static_cast<int>(id.extra));
}
