// The object cache: keeps the repository objects this process fetched coherent with what
// other processes commit.
//
// Objects are grouped into entries (CacheControl). An object normally forms its own entry,
// keyed by its own identifier; parts of a larger object join the entry of their owner, so that
// one cache lock at the lock manager covers the whole owner. Every entry with a root holds a
// cache lock under this process's lock-client registration. When another client commits a
// change under that lock, the lock manager calls the process back (CacheCallBack::giveUp) and
// every member of the entry is unloaded and its observers told; the next fetch of a member
// renews the lock (refresh). The repository commit announces, commits or rolls back the
// locks of the entries it changed and releases the locks of entries that lost their last
// member; a lock the lock manager hands again to a new entry of the same root before that
// release is the new entry's and is not released.
//
// A cache lock the lock manager refuses, or an answer -3 (the lock manager no longer knows
// this client), resets the whole cache: every object the ORB holds is unloaded, every entry
// goes, the call-back is removed and the registration forgotten; the next object to join
// starts again with a new registration. A refused cache lock pushes ERROR 112170 with the
// identifier text of the root, a lost registration at a refresh the same with that of the
// entry's first member (an entry keeps no root; its root joins it first), no module or line.
// No failure ever clears the error stack, so the caller's messages and the failure stay
// visible to every check of its growth; a request in progress is marked failed.
//
// Every lock-manager call goes through LockClient (repository/core/LockClient.h). The module
// is named cachectl. One thread: the give-up arrives as an ORB request served whenever the
// process waits on the ORB, so an invalidation can run in the middle of other work.
#pragma once

#include "base/QZList.h"
#include "repository/core/LockClient.h"
#include "services/LockCallBack.h"
#include "templates/ORB_Sequence.h"

class OBID;
class Persistent_proxy;

// The receiver of the lock manager's give-up calls.
class CacheCallBack : public LockCallBack {
public:
    ~CacheCallBack() override;
    // Invalidates the entry of the object the ORB holds under the cache lock's identifier
    // (the root of the entry); an identifier this process does not hold is ignored.
    void giveUp(const OBID& cacheLock) override;
};

class CacheControl {
public:
    CacheControl(const CacheControl&) = delete;
    CacheControl& operator=(const CacheControl&) = delete;

    // Makes object a member of the entry of root; entry is the object's entry field. Under
    // its own identifier the object gets a new entry (none when making it raised an error);
    // under another the root must be held by the ORB, else two lines "Object not cached -> "
    // and "required for -> " go to standard output and the object stays without an entry.
    static void join(CacheControl*& entry, Persistent_proxy* object, const OBID& root);
    // The object's entry, joining it under its own identifier first when it has none (null
    // when that failed).
    static CacheControl* entryOf(Persistent_proxy* object);
    // Appends a member.
    static void add(CacheControl* entry, Persistent_proxy* object);
    // Removes a member (no effect for another object); the entry goes with its last member,
    // its lock queued for release.
    static void remove(CacheControl* entry, Persistent_proxy* object);
    // An unloaded object leaves its entry only while the whole cache is being reset.
    static void leave(CacheControl*& entry, Persistent_proxy* object);
    // Renews the entry's cache lock when a give-up left it pending.
    static void refresh(CacheControl* entry);
    // Queues the entry's lock as changed in the running transaction (once).
    static void markChanged(CacheControl* entry);
    // Invalidates the object's entry, if it has one.
    static void invalidateObject(Persistent_proxy* object);
    // Marks the entry for refresh, then unloads every member and tells its observers, holding
    // a handle on each meanwhile.
    static void invalidate(CacheControl* entry);

    // The lock manager's int result, or 0 when there was nothing to send. update announces
    // the changed locks (for the current caller), commit makes them final, rollback abandons
    // them; releaseLocks deletes the queued released locks. Each empties its list.
    static int updateLocks();
    static int commitLocks();
    static int rollbackLocks();
    static int releaseLocks();
    // Empties the changed list without a call: for a transaction that ends before its locks
    // were announced.
    static void forgetChangedLocks();
    // Unloads every object the ORB holds (every entry goes), removes the call-back and
    // forgets the registration and both lock lists.
    static void reset();

    LockId lock() const { return lock_; }
    const QZList<Persistent_proxy>& members() const { return members_; }
    int refreshPending() const { return refreshPending_; }

    // The registration of this process (0: none), whether a reset is running, the queued
    // changed and released locks.
    static LockClientId clientId();
    static bool resetting();
    static const ORB_Sequence<LockId>& changedLocks();
    static const ORB_Sequence<LockId>& releasedLocks();

private:
    // A new entry for root, with its cache lock (see the .cpp).
    explicit CacheControl(const OBID& root);
    ~CacheControl() = default;

    LockId lock_ = 0;
    QZList<Persistent_proxy> members_;
    int refreshPending_ = 0;
};
