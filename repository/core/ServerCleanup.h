// ServerCleanup: the method guard of a repository operation that also takes lock-manager
// locks. Besides what a MethodCleanup does (base/MethodCleanup.h), it releases, when the
// method ends, the locks handed to it: those added with onFailure set only when the method
// failed, then the others always.
//
//     ServerCleanup guard(112141);
//     guard.add(object.lock(LockClient::kWriteLock, reason), 1);  // kept only on success
//
// The lists hold lock numbers only. A failing release is ignored, and the messages it leaves
// are taken off the stack again, so that releasing cannot turn a successful method into a
// failed one; the remaining locks are still released.
#pragma once

#include "base/MethodCleanup.h"
#include "services/LockDescription.h"
#include "templates/ORB_Sequence.h"

class ServerCleanup : public MethodCleanup {
public:
    // A guard for catalogue number (0: no context message), both lists empty.
    explicit ServerCleanup(int number);
    // Releases the locks (failure locks first, only on failure), then the MethodCleanup part.
    ~ServerCleanup() override;

    // Appends lock to the failure locks when onFailure is non-zero, else to the locks.
    void add(LockId lock, int onFailure);

    const ORB_Sequence<LockId>& locks() const { return locks_; }
    const ORB_Sequence<LockId>& failureLocks() const { return failureLocks_; }

private:
    static void release(ORB_Sequence<LockId>& locks);

    ORB_Sequence<LockId> locks_;
    ORB_Sequence<LockId> failureLocks_;
};
