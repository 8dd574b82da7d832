// StandInLockManager: the lock manager of the stand-in server, served over TCP: the generated
// served table of "LockManager" calls it (LockManager_serving) on the object attached to the
// lock manager's stub, and it answers from a LockTable (platform/standin/LockTable.h) with the
// caller of each request as the kernel vouches for it (platform/standin/ServiceCaller.h), so
// that only a lock's holder or the stand-in's own user releases it. Ids and holders as the
// table gives them; it never calls a lock client back. With the refusal fault set
// (platform/standin/FaultInjection.h), every request for a lock, an upgrade, a cache lock or a
// registration is refused with its failure value.
//
// StandInLockManager_proxy is the served stub: its image adds the "LockManager" record that
// the client stub seeks after the server administration's records.
// Single-threaded, on the thread of the ORB's scheduler.
#pragma once

#include "platform/standin/LockTable.h"
#include "platform/standin/StandInServer.h"
#include "services/LockManager_proxy.h"
#include "services/LockManager_serving.h"

class StandInLockManager_proxy : public LockManager_proxy {
public:
    // The stub of id, entered in the dictionary.
    explicit StandInLockManager_proxy(const OBID& id);
    ~StandInLockManager_proxy() override;
    // The administration's image, then the "LockManager" record.
    void packObject(PackedObject& image) override;
};

class StandInLockManager : public StandInServer, public LockManager_serving {
public:
    // The lock manager of stub over table (not owned; it outlives this object).
    StandInLockManager(LockManager_proxy* stub, LockTable& table);
    ~StandInLockManager() override;

    const std::type_info& typeId() const override;
    void* castTo(const std::type_info& type) override;
    int shutdown() override;

    LockId lock(const OBID& objectId, LockType type, int pid, const String& host,
                const String& user, const String& reason) override;
    ORB_Sequence<LockId> lock(const ORB_Sequence<OBID>& objectIds, LockType type, int pid,
                              const String& host, const String& user,
                              const String& reason) override;
    int unlock(LockId lock) override;
    int unlock(const ORB_Sequence<LockId>& locks) override;
    int unlock(const OBID& objectId, int pid, const String& host) override;
    int unlock(const ORB_Sequence<OBID>& objectIds, int pid, const String& host) override;
    int upgrade(LockId lock, const String& reason) override;
    int upgrade(const ORB_Sequence<LockId>& locks, const String& reason) override;
    int removeLocksFor(int pid, const String& host) override;
    LockClientId registerLockClient(int pid, const String& host, const OBID& callBack) override;
    LockClientId findLockClient(int pid, const String& host) override;
    ORB_Sequence<LockId> findLocks(const LockDescription& desc) override;
    LockId setLock(const LockDescription& desc) override;
    int removeLocks(const LockDescription& desc) override;
    int describeLock(LockId id, LockDescription& desc) override;
    int matchesLock(LockId id, const LockDescription& desc) override;
    LockId createCacheLock(const OBID& objectId, LockClientId client) override;
    ORB_Sequence<LockId> createCacheLocks(const ORB_Sequence<OBID>& objectIds,
                                          LockClientId client) override;
    LockUpdateResult update(const ORB_Sequence<LockId>& locks, int pid,
                            const String& host) override;
    LockUpdateResult update(const ORB_Sequence<LockId>& locks, int pid, const String& host,
                            ORB_Sequence<LockId>& locked) override;
    int commit(const ORB_Sequence<LockId>& locks) override;
    int refresh(const ORB_Sequence<LockId>& locks) override;
    int rollback(const ORB_Sequence<LockId>& locks) override;
    int releaseLocks(const ORB_Sequence<LockId>& locks) override;
    LockUpdateResult update(LockId lock, int pid, const String& host) override;
    int commit(LockId lock) override;
    int refresh(LockId lock) override;
    int rollback(LockId lock) override;

private:
    LockTable& table_;
};
