// Reports of changed and deleted objects. See repository/core/Transaction.h.
#include "repository/core/Transaction.h"

#include "database/Database.h"
#include "repository/core/Persistent_proxy.h"

bool Transaction::active() {
    return theDatabase().inTransaction() != 0;
}

void Transaction::logChanged(Persistent_proxy* object) {
    if (!active()) object->notifyChanged();
}

void Transaction::logDeleted(Persistent_proxy* object) {
    if (!active()) object->markDeleted();
}
