// SelectedRows: the one statement and loop by which an operation reads the rows of one class
// that one condition picks from one table, for the operations that answer a class's objects as
// a sequence or keep them in an index. The statement selects the row the class describes
// (Proxy::describeColumns) from the table where the condition holds for the value; each
// fetched row becomes its handle (Proxy::fromRow), handed on in fetch order. The caller raises
// its own message (with its raise line and text) when the answer is -1, and begins and commits
// its own transaction level.
#pragma once

#include "base/String.h"
#include "database/Database.h"
#include "database/DatabaseObject.h"
#include "orb/OBID.h"
#include "templates/ORB_Sequence.h"

// Selects the rows of table where condition (a text ending in "= ") holds for value and calls
// take with the handle of each, null ones included. 0, or -1 when the statement failed.
template <class Proxy, class Take>
int forEachSelectedRow(const String& table, const char* condition, const OBID& value, Take take) {
    DatabaseObject row;
    Proxy::describeColumns(row);
    Database& db = theDatabase();
    Query* query = db.newSelect();
    db.selectRow(row);
    db.from(table.chars());
    db.where(condition, value);
    while (db.fetch(query) == 0) {
        row.rewind();
        take(Proxy::fromRow(row));
    }
    return db.status() < 0 ? -1 : 0;
}

// The same rows appended to into, null handles included. 0, or -1 when the statement failed.
template <class Proxy, class Handle>
int appendSelectedRows(const String& table, const char* condition, const OBID& value, ORB_Sequence<Handle>& into) {
    return forEachSelectedRow<Proxy>(table, condition, value,
                                     [&into](const Handle& fetched) { *into.at(into.length, 1) = fetched; });
}
