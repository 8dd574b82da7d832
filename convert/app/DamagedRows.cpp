// The conversion's end at a nil mandatory reference. See convert/app/DamagedRows.h.
#include "convert/app/DamagedRows.h"

#include "base/ExceptionHandler.h"
#include "base/String.h"
#include "database/DatabaseObject.h"
#include "message/Messages195.h"
#include "orb/ORB_admin.h"
#include "orb/ORB_proxy.h"
#include "repository/core/Persistent_proxy.h"

#include <cstdlib>

namespace {

// The identifier column of every repository table.
constexpr char kIdColumn[] = "c_id";
constexpr char kUnknownTable[] = "?";

DamagedRows::EndRun& endAction() {
    static DamagedRows::EndRun end = nullptr;
    return end;
}

// The table of the object whose row this is: the one the object dictionary holds under the
// row's identifier (the object reading its row is there), else "?".
String tableOf(const OBID& id) {
    if (id.isNil()) return kUnknownTable;
    auto* object = dynamic_cast<Persistent_proxy*>(ORB_admin::findProxy(id));
    return object == nullptr ? String(kUnknownTable) : object->tableName();
}

}  // namespace

DamagedRows::DamagedRows(EndRun endRun) {
    endAction() = endRun;
    DatabaseObject::setNilReferenceAction(&endAtNilReference);
}

DamagedRows::~DamagedRows() {
    DatabaseObject::setNilReferenceAction(nullptr);
    endAction() = nullptr;
}

void DamagedRows::endAtNilReference(const DatabaseObject& row, const char* column) {
    const OBID id = row.findField(kIdColumn).obid();
    ExceptionHandler::instance().add(ERROR, kMessageRowNamesNoObject) << tableOf(id) << id.asString() << column;
    endAction()();
    std::abort();
}
