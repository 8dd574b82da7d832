// Reports of changed and deleted objects, and file-system actions. See
// repository/core/Transaction.h.
#include "repository/core/Transaction.h"

#include "base/ExceptionHandler.h"
#include "database/Database.h"
#include "repository/core/FSAction.h"
#include "repository/core/FSActionLog.h"
#include "repository/core/Persistent_proxy.h"

namespace {

// A file-system action inside a transaction while no action log is installed.
constexpr int kMessageNoActionLog = 112980;

}  // namespace

bool Transaction::active() {
    return theDatabase().inTransaction() != 0;
}

void Transaction::logChanged(Persistent_proxy* object) {
    if (!active()) object->notifyChanged();
}

void Transaction::logDeleted(Persistent_proxy* object) {
    if (!active()) object->markDeleted();
}

int Transaction::doFSAction(const FSAction& action) {
    if (!active()) return action.execute();
    FSActionLog* log = FSActionLog::installed();
    if (log != nullptr) return log->add(action);
    ExceptionHandler::instance().add(ERROR, kMessageNoActionLog);
    return -1;
}

void Transaction::setLogDirectory(const String& directory) {
    FSActionLog* log = FSActionLog::installed();
    if (log != nullptr) log->logFileName(directory);
}
