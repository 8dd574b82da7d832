// Queries of the references to a file or a file version. See repository/files/ReferenceSearch.h.
#include "repository/files/ReferenceSearch.h"

#include "base/Message.h"
#include "message/Messages112.h"
#include "orb/OBID.h"
#include "repository/core/FullName.h"
#include "repository/core/ServerMessages.h"


// Counts the references to one target and supplies the WHERE clause and failure message that the
// header's row-reading template uses too. Column, status and message numbers all come from the
// ReferenceSearch passed in. The clause goes into the current query, so a select must be open
// before it is added.
void raiseReferenceSearchFailed(const ReferenceSearch& search) {
    FullName object(search.objectMessage);
    FullName subject(search.subjectMessage);
    subject << object.text();
    raiseServerError(kMessageNotRead, search.module, search.failedLine) << subject.text();
}

void whereReferenceSearched(Database& db, const ReferenceSearch& search, const OBID& target) {
    db.where(search.column, target);
    db.where("and c_status = ", search.status);
}

int countReferences(const String& table, const ReferenceSearch& search, const OBID& target, int failed) {
    if (table.isEmpty()) {
        raiseReferenceSearchFailed(search);
        return failed;
    }
    int count = 0;
    Database& db = theDatabase();
    Query* query = db.newSelect();
    db.select("COUNT(*)", &count);
    db.from(table.chars());
    whereReferenceSearched(db, search, target);
    // A nonzero result alone is no failure: unless the database status is negative, count is
    // returned as it stands, 0 if nothing was read.
    if (db.execute(query) != 0 && db.status() < 0) {
        raiseReferenceSearchFailed(search);
        return failed;
    }
    return count;
}
