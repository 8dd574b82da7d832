// The lock-manager client in use, and the process's own client over the lock manager service.
// See repository/core/LockClient.h.
#include "repository/core/LockClient.h"

#include "base/String.h"
#include "repository/core/FailedAnswer.h"
#include "services/LockCallBack.h"
#include "services/LockManager_proxy.h"

namespace {

// Sends every call to the process's one lock-manager handle. When no handle can be had (its
// binding left its messages on the stack), each call answers its failure result.
class ServiceLockClient : public LockClient {
public:
    // The handle is asked for again on each call instead of being kept here. The answer 0 without
    // a handle equals the service's refusal, so callers need only one test.
    LockClientId registerLockClient(int pid, const String& host, const OBID& callBack) override {
        LockManager manager = LockManager::instance();
        return manager.isNull() ? 0 : manager->registerLockClient(pid, host, callBack);
    }
    LockId createCacheLock(const OBID& objectId, LockClientId client) override {
        LockManager manager = LockManager::instance();
        return manager.isNull() ? 0 : manager->createCacheLock(objectId, client);
    }
    LockId lock(const OBID& objectId, LockType type, int pid, const String& host, const String& user,
                const String& reason) override {
        LockManager manager = LockManager::instance();
        return manager.isNull() ? 0 : manager->lock(objectId, type, pid, host, user, reason);
    }
    int unlock(LockId lock) override {
        LockManager manager = LockManager::instance();
        return manager.isNull() ? kFailed : manager->unlock(lock);
    }
    int unlock(const OBID& objectId, int pid, const String& host) override {
        LockManager manager = LockManager::instance();
        return manager.isNull() ? kFailed : manager->unlock(objectId, pid, host);
    }
    int update(const ORB_Sequence<LockId>& locks, int pid, const String& host) override {
        LockManager manager = LockManager::instance();
        // The cast brings the service's answer to the int status that the interface promises, with
        // kFailed in its place when there is no handle.
        return manager.isNull() ? kFailed : static_cast<int>(manager->update(locks, pid, host));
    }
    int commit(const ORB_Sequence<LockId>& locks) override {
        LockManager manager = LockManager::instance();
        return manager.isNull() ? kFailed : manager->commit(locks);
    }
    int rollback(const ORB_Sequence<LockId>& locks) override {
        LockManager manager = LockManager::instance();
        return manager.isNull() ? kFailed : manager->rollback(locks);
    }
    int refresh(LockId lock) override {
        LockManager manager = LockManager::instance();
        return manager.isNull() ? kFailed : manager->refresh(lock);
    }
    int releaseLocks(const ORB_Sequence<LockId>& locks) override {
        LockManager manager = LockManager::instance();
        return manager.isNull() ? kFailed : manager->releaseLocks(locks);
    }
    ORB_Sequence<LockId> findLocks(const LockDescription& desc) override {
        LockManager manager = LockManager::instance();
        // An empty sequence also means that no lock matches, so only the messages on the error
        // stack tell a failure from an empty result.
        return manager.isNull() ? ORB_Sequence<LockId>() : manager->findLocks(desc);
    }
    int removeLocksFor(int pid, const String& host) override {
        LockManager manager = LockManager::instance();
        return manager.isNull() ? kFailed : manager->removeLocksFor(pid, host);
    }
    // The three call-back members go to LockCallBack's static functions and need no lock-manager
    // handle. Installing comes before registerLockClient, because callBackId, which names the
    // receiver in the registration, is nil until then.
    int installCallBack(LockCallBack* receiver) override { return LockCallBack::install(receiver); }
    int uninstallCallBack() override { return LockCallBack::uninstall(); }
    OBID callBackId() override { return LockCallBack::callBackId(); }
};

// Null stands for the process's own client. The pointer is not owned, so an installed client must
// outlive its use here.
LockClient* installed = nullptr;

}  // namespace

LockClient::~LockClient() = default;

LockClient& LockClient::instance() {
    // Being local, the service client is built on the first call, whether or not another client is
    // installed, and so is ready even for calls made during static initialisation. A reference
    // kept by a caller does not follow a later install.
    static ServiceLockClient service;
    return installed != nullptr ? *installed : service;
}

LockClient* LockClient::install(LockClient* client) {
    // The answer lets a caller put the earlier client back: the first install answers null, and
    // passing that null to a second install returns calls to the process's own client.
    LockClient* previous = installed;
    installed = client;
    return previous;
}
