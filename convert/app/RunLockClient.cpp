// The conversion's lock-manager client. See convert/app/RunLockClient.h.
#include "convert/app/RunLockClient.h"

#include "base/ExceptionHandler.h"
#include "base/Message.h"
#include "base/String.h"
#include "base/ZQEnvironment.h"
#include "convert/app/ServiceAddress.h"
#include "message/Messages195.h"
#include "orb/OBID.h"

#include <cstdlib>

namespace {

constexpr char kLockManagerIdKey[] = "ZQ_lockmanager_id";

}  // namespace

// Members are initialised in declaration order, so next_ takes the current client before install
// puts this object in its place. The other way round, next_ could refer to this object and every
// forwarded call would recurse. next_ is a reference, so that client must outlive this one.
RunLockClient::RunLockClient(EndRun endRun)
    : next_(LockClient::instance()), previous_(LockClient::install(this)), endRun_(endRun) {}

RunLockClient::~RunLockClient() {
    // Restores whatever install returned, without checking who is installed now, so a client
    // installed later must be removed first.
    LockClient::install(previous_);
}

// The lock manager's well-known identifier names its implementation; no handle is made here.
String RunLockClient::lockManagerAddress() {
    OBID manager;
    const ZQVar* setting = ZQUBEnvironment::instance()->getVar(kLockManagerIdKey);
    // A missing setting and text that fromString rejects both end as nil, which also discards
    // anything a failed parse left in manager.
    if (setting == nullptr || manager.fromString(setting->value()) != 0) manager = OBID::nil();
    return serviceAddress(manager);
}

void RunLockClient::endRun(const char* call) {
    // Pushed before endRun_, because nothing after that call is expected to run.
    ExceptionHandler::instance().add(ERROR, kMessageLockManagerLost) << call << lockManagerAddress();
    endRun_();
    // Keeps the [[noreturn]] promise even if the end action comes back.
    std::abort();
}

int RunLockClient::checked(int status, const char* call) {
    // Other failures are the caller's to handle: a status of -1 is returned unchanged, while -3
    // ends the run.
    if (status == kUnknownClient) endRun(call);
    return status;
}

LockClientId RunLockClient::registerLockClient(int pid, const String& host, const OBID& callBack) {
    const LockClientId client = next_.registerLockClient(pid, host, callBack);
    // Tested here and not through checked, which would let 0 pass as an ordinary status.
    if (client == 0) endRun("registerLockClient");
    return client;
}

LockId RunLockClient::createCacheLock(const OBID& objectId, LockClientId client) {
    const LockId lock = next_.createCacheLock(objectId, client);
    if (lock == 0) endRun("createCacheLock");
    return lock;
}

LockId RunLockClient::lock(const OBID& objectId, LockType type, int pid, const String& host, const String& user,
                           const String& reason) {
    // Unlike createCacheLock, a result of 0 goes back to the caller and the run continues.
    return next_.lock(objectId, type, pid, host, user, reason);
}

int RunLockClient::unlock(LockId lock) {
    return next_.unlock(lock);
}

int RunLockClient::unlock(const OBID& objectId, int pid, const String& host) {
    return next_.unlock(objectId, pid, host);
}

int RunLockClient::update(const ORB_Sequence<LockId>& locks, int pid, const String& host) {
    return checked(next_.update(locks, pid, host), "update");
}

int RunLockClient::commit(const ORB_Sequence<LockId>& locks) {
    return checked(next_.commit(locks), "commit");
}

int RunLockClient::rollback(const ORB_Sequence<LockId>& locks) {
    return checked(next_.rollback(locks), "rollback");
}

int RunLockClient::refresh(LockId lock) {
    return checked(next_.refresh(lock), "refresh");
}

int RunLockClient::releaseLocks(const ORB_Sequence<LockId>& locks) {
    // Not passed through checked, so even kUnknownClient is returned here.
    return next_.releaseLocks(locks);
}

ORB_Sequence<LockId> RunLockClient::findLocks(const LockDescription& desc) {
    return next_.findLocks(desc);
}

int RunLockClient::removeLocksFor(int pid, const String& host) {
    return next_.removeLocksFor(pid, host);
}

int RunLockClient::installCallBack(LockCallBack* receiver) {
    // The receiver is not kept here, so uninstallCallBack and callBackId ask the same next_.
    return next_.installCallBack(receiver);
}

int RunLockClient::uninstallCallBack() {
    return next_.uninstallCallBack();
}

OBID RunLockClient::callBackId() {
    return next_.callBackId();
}
