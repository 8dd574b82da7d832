// RunLockClient: the conversion's lock-manager client. It passes every call on to the client
// that was in use before it (the process's own, over the lock manager service), and ends the
// run at the first answer after which the object cache would be reset: a cache lock or a
// registration refused (0), or a lock client the lock manager no longer knows (-3 from
// refresh, update, commit or rollback). A refused or lost cache lock means the lock manager
// refused the run or is gone; the run cannot go on without its cache locks, and a reset in
// the middle of a fetch or an index rebuild would unload the very objects in use. So the
// answer is never handed back: ERROR 195062 is pushed (the call, the lock manager's host and
// the port of the broker through which it was found) on top of the lock manager's or the
// ORB's own messages, and the run's end action runs (it does not return).
//
// Installed for the whole run (LockClient::install), main thread only.
#pragma once

#include "repository/core/LockClient.h"

class RunLockClient : public LockClient {
public:
    using EndRun = void (*)();

    // Installs itself over the client in use; endRun must not return.
    explicit RunLockClient(EndRun endRun);
    ~RunLockClient() override;
    RunLockClient(const RunLockClient&) = delete;
    RunLockClient& operator=(const RunLockClient&) = delete;

    LockClientId registerLockClient(int pid, const String& host, const OBID& callBack) override;
    LockId createCacheLock(const OBID& objectId, LockClientId client) override;
    LockId lock(const OBID& objectId, LockType type, int pid, const String& host, const String& user,
                const String& reason) override;
    int unlock(LockId lock) override;
    int unlock(const OBID& objectId, int pid, const String& host) override;
    int update(const ORB_Sequence<LockId>& locks, int pid, const String& host) override;
    int commit(const ORB_Sequence<LockId>& locks) override;
    int rollback(const ORB_Sequence<LockId>& locks) override;
    int refresh(LockId lock) override;
    int releaseLocks(const ORB_Sequence<LockId>& locks) override;
    ORB_Sequence<LockId> findLocks(const LockDescription& desc) override;
    int removeLocksFor(int pid, const String& host) override;
    int installCallBack(LockCallBack* receiver) override;
    int uninstallCallBack() override;
    OBID callBackId() override;

    // "<host> (broker port <port>)" of the lock manager as this process finds it.
    static String lockManagerAddress();

private:
    // ERROR 195062 for call, then the end action.
    [[noreturn]] void endRun(const char* call);
    // status, unless it says the lock manager no longer knows this client.
    int checked(int status, const char* call);

    LockClient& next_;
    LockClient* previous_;
    EndRun endRun_;
};
