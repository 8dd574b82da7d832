// The check that the corporate's project list yields every project row. See
// convert/app/ProjectListCheck.h.
#include "convert/app/ProjectListCheck.h"

#include "base/ExceptionHandler.h"
#include "base/String.h"
#include "database/Database.h"
#include "database/DbTransaction.h"
#include "database/TableName.h"
#include "orb/OBID.h"
#include "repository/project/Project_proxy.h"

namespace {

constexpr int kMessageNotListed = 195042;
// The table id of the corporate's own tables.
constexpr int kCorporateTables = 0;

bool listed(const ORB_Sequence<Project>& projects, const OBID& id) {
    for (int32_t i = 0; i < projects.length; ++i) {
        if (projects[i].objectId() == id) return true;
    }
    return false;
}

}  // namespace

int checkProjectList(const ORB_Sequence<Project>& projects) {
    Database& db = theDatabase();
    DbTransaction scope(db);
    if (scope.status() != 0) return -1;
    const String table = ::tableName(Project_proxy::tableBaseName(), kCorporateTables);
    OBID id;
    String name;
    Query* query = db.newSelect();
    db.select("c_id", &id);
    db.select("c_name", &name);
    db.from(table.chars());
    db.orderBy("c_tableid");
    int missing = 0;
    while (db.fetch(query) == 0) {
        if (listed(projects, id)) continue;
        ExceptionHandler::instance().add(ERROR, kMessageNotListed) << name << id.asString();
        ++missing;
    }
    if (db.status() != Database::kNoRow) return -1;
    return missing == 0 ? 0 : -1;
}
