// The method guard that releases locks. See repository/core/ServerCleanup.h.
#include "repository/core/ServerCleanup.h"

#include "base/ExceptionHandler.h"
#include "repository/core/LockClient.h"

ServerCleanup::ServerCleanup(int number) : MethodCleanup(number) {}

ServerCleanup::~ServerCleanup() {
    ExceptionHandler& errors = ExceptionHandler::instance();
    const bool methodFailed = failed();
    const int size = errors.count();
    if (methodFailed) release(failureLocks_);
    release(locks_);
    // The verdict was taken before releasing; what the releases pushed does not change it.
    if (errors.count() > size) errors.removeFrom(size);
}

void ServerCleanup::add(LockId lock, int onFailure) {
    ORB_Sequence<LockId>& list = onFailure != 0 ? failureLocks_ : locks_;
    *list.at(list.length, 1) = lock;
}

void ServerCleanup::release(ORB_Sequence<LockId>& locks) {
    LockClient& client = LockClient::instance();
    for (int32_t i = 0; i < locks.length; ++i) client.unlock(*locks.at(i, 0));
    locks.clear();
}
