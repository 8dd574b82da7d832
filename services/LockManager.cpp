// The process's one lock-manager handle: bound on first use from the installation's
// well-known identifier (ZQ_lockmanager_id), probed once, and its connection pinned.
#include "services/LockManager_proxy.h"

#include "base/ExceptionHandler.h"
#include "base/ZQEnvironment.h"
#include "orb/ORB_admin.h"
#include "orb/RemoteImp.h"

namespace {

// The setting that holds the lock manager's identifier in its text form.
constexpr char kLockManagerIdKey[] = "ZQ_lockmanager_id";

// The bound handle; released at process exit by its destructor.
LockManager& boundHandle() {
    static LockManager handle;
    return handle;
}

// The lock manager's identifier as the setting gives it: 0, or -1 after ERROR 120015 with
// the text when the setting is missing or does not parse. Without that message a caller that
// judges the binding by the error stack's growth would go on with a null handle.
int wellKnownId(OBID& id) {
    const ZQVar* setting = ZQUBEnvironment::instance()->getVar(kLockManagerIdKey);
    const String text = setting == nullptr ? String() : setting->value();
    if (id.fromString(text) == 0) return 0;
    ExceptionHandler::instance().add(ERROR, 120015) << text;
    return -1;
}

}  // namespace

LockManager LockManager::instance() {
    LockManager& handle = boundHandle();
    if (!handle.isNull()) return handle;
    OBID id;
    if (wellKnownId(id) != 0) return handle;
    handle = id;
    if (handle.isNull()) return handle;
    // One pid() proves the lock manager can be reached; it is never asked again, even when
    // this probe failed, and its errors stay for the caller.
    ExceptionHandler& errors = ExceptionHandler::instance();
    const int before = errors.count();
    handle->pid();
    if (errors.count() > before) return handle;
    // Raised for good: the connection to the lock manager is never probed.
    if (RemoteImp* remote = ORB_admin::instance()->remoteImplementationFor(id)) remote->pin();
    return handle;
}

void LockManager::releaseInstance() {
    boundHandle() = nullptr;
}
