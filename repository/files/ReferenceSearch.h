// ReferenceSearch: the queries of the references to one file or one file version, which the
// file property references and the system file references both keep in a table of their
// project with the columns "c_reffile", "c_reffilev" and "c_status": the references of a
// status to a target, and their number. A failed query raises 112159 with the search's module
// and line, naming what it looked for (the text of subjectMessage filled with the text of
// objectMessage).
#pragma once

#include "base/String.h"
#include "database/Database.h"
#include "database/DatabaseObject.h"
#include "repository/core/TransactionOnLevel.h"
#include "templates/ORB_Sequence.h"

class OBID;

struct ReferenceSearch {
    const char* column;  // "c_reffile = " or "c_reffilev = "
    int status;
    int subjectMessage;
    int objectMessage;
    const char* module;
    int failedLine;
};

// 112159 at the search's line.
void raiseReferenceSearchFailed(const ReferenceSearch& search);
// The search's WHERE clause for target in the current query.
void whereReferenceSearched(Database& db, const ReferenceSearch& search, const OBID& target);
// The number of references of the search for target in table; failed after 112159 when the
// table is "" or the count fails.
int countReferences(const String& table, const ReferenceSearch& search, const OBID& target, int failed);

// The references of the search for target in table, read through describe and fromRow in row
// order (rows that give no object left out), in a transaction level of their own; after
// 112159 those read before the failure.
template <class Handle>
ORB_Sequence<Handle> selectReferences(const String& table, const ReferenceSearch& search, const OBID& target,
                                      void (*describe)(DatabaseObject&), Handle (*fromRow)(const DatabaseObject&)) {
    ORB_Sequence<Handle> found;
    if (table.isEmpty()) {
        raiseReferenceSearchFailed(search);
        return found;
    }
    TransactionOnLevel level;
    if (level.begin() != 0) return found;
    DatabaseObject row;
    describe(row);
    Database& db = theDatabase();
    Query* query = db.newSelect();
    db.selectRow(row);
    db.from(table.chars());
    whereReferenceSearched(db, search, target);
    while (db.fetch(query) == 0) {
        row.rewind();
        const Handle reference = fromRow(row);
        if (!reference.isNull()) *found.at(found.length, 1) = reference;
    }
    if (db.status() < 0) {
        raiseReferenceSearchFailed(search);
        return found;
    }
    level.commit();
    return found;
}
