// The reader of the 6.1 corporate group table. See convert/app/OldCorporateGroup_proxy.h.
#include "convert/app/OldCorporateGroup_proxy.h"

#include "base/ExceptionHandler.h"
#include "database/Database.h"
#include "database/DatabaseObject.h"
#include "database/DbTransaction.h"
#include "message/Messages112.h"
#include "orb/OBID.h"
#include "repository/core/ControlledObject_proxy.h"
#include "repository/corporate/CorporateGroup_proxy.h"

namespace {

// The project table that the look-up reads.
constexpr char kProjectTable[] = "project0";

// Sets project to the project whose table id is tableId (nil when there is none): 0, or -1
// after 112163 naming the group when the query fails.
int findProject(long tableId, const String& groupName, OBID& project) {
    Database& db = theDatabase();
    Query* query = db.newSelect();
    db.select("c_id", &project);
    db.from(kProjectTable);
    db.where("c_tableid = ", tableId);
    if (db.execute(query) == 0 || db.status() == Database::kNoRow) return 0;
    ExceptionHandler::instance().add(ERROR, kMessageNotSelected)
        << CorporateGroup_proxy::fullName(groupName) << kProjectTable;
    return -1;
}

}  // namespace

void OldCorporateGroup_proxy::describe(DatabaseObject& row) {
    ControlledObject_proxy::describeColumns(row);
    row.addOBIDColumn("c_corporate");
    row.addOBIDColumn("c_svdgrp");
    row.addStringColumn("c_name");
}

int OldCorporateGroup_proxy::convert(const DatabaseObject& oldRow, DatabaseObject& newRow) {
    const OBID savedGroup = oldRow.getOBID("c_svdgrp");
    const String name = oldRow.getString("c_name");
    OBID project;
    {
        DbTransaction scope(theDatabase());
        if (scope.status() != 0) return -1;
        if (findProject(static_cast<long>(savedGroup.extra), name, project) != 0) return -1;
    }
    newRow.set("c_id", oldRow.getOBID("c_id"));
    newRow.set("c_hasacl", oldRow.getInt("c_hasacl"));
    newRow.set("c_corporate", oldRow.getOBID("c_corporate"));
    newRow.set("c_project", project);
    newRow.set("c_svdgrp", savedGroup);
    newRow.set("c_name", name);
    return 0;
}
