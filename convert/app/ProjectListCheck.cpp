// The check that the corporate's project list yields every project row. See
// convert/app/ProjectListCheck.h.
#include "convert/app/ProjectListCheck.h"

#include "base/ExceptionHandler.h"
#include "base/String.h"
#include "convert/app/CorporateTableId.h"
#include "convert/app/OldProject_proxy.h"
#include "database/Database.h"
#include "database/DbTransaction.h"
#include "database/TableName.h"
#include "message/Messages195.h"
#include "orb/OBID.h"
#include "repository/project/Project_proxy.h"

#include <map>
#include <string>

namespace {


bool listed(const ORB_Sequence<Project>& projects, const OBID& id) {
    for (int32_t i = 0; i < projects.length; ++i) {
        if (projects[i].objectId() == id) return true;
    }
    return false;
}

// The 6.1 name of a project, else its 7.1 name.
String oldNameOr(const OBID& id, const String& name) {
    const String old = OldProject_proxy::oldName(id);
    return old.isEmpty() ? name : old;
}

// Runs check on the identifier and name of every row of the corporate's project table, in
// table-id order: 0 when check answered 0 for every row, -1 when it did not or when the table
// cannot be read.
template <class Check>
int checkProjectRows(Check check) {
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
    int failed = 0;
    while (db.fetch(query) == 0) failed += check(id, name) == 0 ? 0 : 1;
    if (db.status() != Database::kNoRow) return -1;
    return failed == 0 ? 0 : -1;
}

}  // namespace

int checkProjectNames() {
    std::map<std::string, OBID> first;
    return checkProjectRows([&first](const OBID& id, const String& name) {
        const auto taken = first.emplace(name.chars(), id);
        if (taken.second) return 0;
        ExceptionHandler::instance().add(ERROR, kMessageSameName)
            << oldNameOr(taken.first->second, name) << oldNameOr(id, name) << name;
        return -1;
    });
}

int checkProjectList(const ORB_Sequence<Project>& projects) {
    return checkProjectRows([&projects](const OBID& id, const String& name) {
        if (listed(projects, id)) return 0;
        ExceptionHandler::instance().add(ERROR, kMessageNotListed) << name << id.asString();
        return -1;
    });
}
