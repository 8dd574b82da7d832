// LockTable: the locks, cache locks and lock clients that the stand-in server keeps as the
// lock manager. Memory only: a restart forgets everything, and clients learn it from -3.
//
// Holders are processes, keyed by pid and lower-cased host. A lock keeps every field of its
// description (object, type, pid, host, user, reason, time, flags). Types: 2 (read) is
// shared, 3 (write) and 7 (the transaction record) are exclusive; any other type is refused.
// A lock conflicts with another holder's lock on the same object when either is exclusive;
// a holder's own locks never conflict, and locking again with a type it holds on the object
// answers that lock. A conflict answers 0 with ERROR 116009 naming the holder.
//
// What a caller makes belongs to the caller's user (platform/standin/ServiceCaller.h): a lock
// to the user who took it, a client and its cache locks to the user who registered it. A lock,
// a set of locks or a holder's cache locks are released (or a lock upgraded) only by the
// holding process of that user (same pid) or by the stand-in's own user; any other caller is
// refused with 116020 and nothing changes. Reading stays open to every caller.
//
// Cache locks belong to registered lock clients (one per holder; registering again answers
// the same client) and never conflict: they record which process caches which object. The
// stand-in never calls a client back, so update, commit, rollback and refresh only check the
// locks they are given.
//
// Lock, cache-lock and client identifiers are 32-bit and never 0. Each kind counts up from a
// random start (locks and cache locks share one count, so an id names one of them), skipping
// ids in use: an id comes round again only after the count has gone full circle. At most
// maxLocks locks and cache locks together are held (ZQ_services_maxlocks, default 1000000).
//
// Holders on this host whose process has ended (the probe answers gone: kill(pid, 0) fails
// with ESRCH) are dropped, with their locks, cache locks and client, at every
// registerLockClient, before a conflict refuses a lock (the conflicting holders), and before
// the limit refuses one (all holders).
//
// Failures push ERRORs of module 116. Stored texts (host, user, reason, an object's class
// name) must pass ServiceText's check (116016, 116017). Single-threaded.
#pragma once

#include "base/String.h"
#include "orb/OBID.h"
#include "platform/standin/ServiceCaller.h"
#include "services/LockDescription.h"
#include "services/Types.h"

#include <cstdint>
#include <functional>
#include <map>
#include <set>
#include <vector>

// A registered lock client is a LockClientId (services/Types.h); 0 is none.

class LockTable {
public:
    // The lock types kept.
    static constexpr LockType kRead = 2;
    static constexpr LockType kWrite = 3;
    static constexpr LockType kTransaction = 7;
    // Results of update.
    static constexpr int kUpdated = 0;
    static constexpr int kCacheInvalid = -3;
    // The setting that bounds the locks held, and its default.
    static constexpr char kMaxLocksSetting[] = "ZQ_services_maxlocks";
    static constexpr uint32_t kDefaultMaxLocks = 1000000;

    // Whether the process pid of this host has ended.
    using ProcessGone = std::function<bool(int pid)>;

    struct Options {
        // The most locks and cache locks held together.
        uint32_t maxLocks = kDefaultMaxLocks;
        // The liveness probe; empty: systemProcessGone.
        ProcessGone processGone;
        // The lower-cased names under which this host's processes hold locks; empty: the
        // machine's host name and "localhost".
        std::vector<String> localHosts;
        // The first lock and client identifiers; 0: random.
        uint32_t firstLockId = 0;
        uint32_t firstClientId = 0;
    };

    explicit LockTable(Options options);
    LockTable(const LockTable&) = delete;
    LockTable& operator=(const LockTable&) = delete;

    // ZQ_services_maxlocks into maxLocks (the default when unset): 0, or -1 after 116019
    // when its value is no positive number.
    static int configuredMaxLocks(uint32_t& maxLocks);
    // true when kill(pid, 0) fails with ESRCH; a pid below 1 names no single process and is
    // never gone.
    static bool systemProcessGone(int pid);

    // A lock of the holder on object, owned by caller's user: its id, or 0 after 116010
    // (type), 116016/116017 (texts), 116009 (conflict) or 116011 (limit).
    LockId lock(const OBID& object, LockType type, int pid, const String& host,
                const String& user, const String& reason, const ServiceCaller& caller);
    // Locks on all objects or none: the ids in order, or empty after the first refusal.
    std::vector<LockId> lock(const std::vector<OBID>& objects, LockType type, int pid,
                             const String& host, const String& user, const String& reason,
                             const ServiceCaller& caller);
    // Releases a lock: 0, or -1 for an id that is no lock (116012) or a caller who may not
    // release it (116020).
    int unlock(LockId lock, const ServiceCaller& caller);
    // Releases every lock known among them: 0, or -1 (116012) when one is not. A caller who
    // may not release one of them releases none: -1 after 116020.
    int unlock(const std::vector<LockId>& locks, const ServiceCaller& caller);
    // Releases the holder's locks on the objects (none held is no error): 0, or -1 after
    // 116020 (nothing released) when the caller may not release one of them.
    int unlock(const OBID& object, int pid, const String& host, const ServiceCaller& caller);
    int unlock(const std::vector<OBID>& objects, int pid, const String& host,
               const ServiceCaller& caller);
    // Makes a read lock a write lock (an exclusive lock stays as it is) and, when reason is
    // not empty, replaces its reason: 0, or -1 after 116012, 116020, 116016/116017 or 116009.
    int upgrade(LockId lock, const String& reason, const ServiceCaller& caller);
    // Upgrades all or none: 0, or -1 after the first refusal.
    int upgrade(const std::vector<LockId>& locks, const String& reason, const ServiceCaller& caller);
    // Removes every lock and cache lock of the holder (its registration stays): 0, or -1
    // after 116020 (nothing removed) when the caller may not release one of them.
    int removeLocksFor(int pid, const String& host, const ServiceCaller& caller);

    // The holder's client, registered now for caller's user when it has none (its callback
    // replaced when it has): the id, or 0 after 116016/116017. Drops the gone holders first.
    LockClientId registerLockClient(int pid, const String& host, const OBID& callBack,
                                    const ServiceCaller& caller);
    // The holder's client, or 0 when it has none.
    LockClientId findLockClient(int pid, const String& host) const;

    // The locks (not cache locks) matching every field the mask names: equal fields, and for
    // the type shared bits (a query of type 3 finds read, write and transaction locks). In
    // id order.
    std::vector<LockId> findLocks(const LockDescription& description) const;
    // A lock from a description that gives at least object, type, pid and host (116018); the
    // other fields it gives are kept (the time defaults to now). Refusals as for lock.
    LockId setLock(const LockDescription& description, const ServiceCaller& caller);
    // Removes the locks findLocks answers: 0, or -1 after 116020 (nothing removed) when the
    // caller may not release one of them.
    int removeLocks(const LockDescription& description, const ServiceCaller& caller);
    // Every field of the lock into description, mask full: 0, or -1 (116012).
    int describeLock(LockId lock, LockDescription& description) const;
    // 1 when the lock matches as for findLocks, 0 when not, -1 (116012).
    int matchesLock(LockId lock, const LockDescription& description) const;

    // A cache lock of the client on object (the one it has there, when it has one): the id,
    // or 0 after 116013 (unknown client), 116016/116017 (class name) or 116011 (limit).
    LockId createCacheLock(const OBID& object, LockClientId client);
    // Cache locks on all objects or none.
    std::vector<LockId> createCacheLocks(const std::vector<OBID>& objects, LockClientId client);
    // Checks that every lock is a cache lock of the holder's client: kUpdated, or
    // kCacheInvalid after 116014 (the first that is not). With locked: the locks announced
    // (all of them), or empty.
    int update(const std::vector<LockId>& locks, int pid, const String& host);
    int update(const std::vector<LockId>& locks, int pid, const String& host,
               std::vector<LockId>& locked);
    int update(LockId lock, int pid, const String& host);
    // Check that every lock is a cache lock: 0, or -1 after 116015 (never -3).
    int commit(const std::vector<LockId>& locks);
    int rollback(const std::vector<LockId>& locks);
    int refresh(const std::vector<LockId>& locks);
    int commit(LockId lock);
    int rollback(LockId lock);
    int refresh(LockId lock);
    // Deletes the cache locks known among them: 0, or -1 (116015) when one is not. A caller
    // who may not release one of them releases none: -1 after 116020.
    int releaseLocks(const std::vector<LockId>& locks, const ServiceCaller& caller);

    // What is held.
    size_t lockCount() const { return locks_.size(); }
    size_t cacheLockCount() const { return cacheLocks_.size(); }
    size_t clientCount() const { return clients_.size(); }

private:
    struct Holder {
        int pid;
        String host;  // lower case
        bool operator<(const Holder& other) const;
        bool operator==(const Holder& other) const;
    };
    struct Lock {
        LockDescription description;  // every field given, host lower case
        uid_t owner;                  // the user of the caller who took it
        Holder holder() const;
    };
    struct CacheLock {
        OBID object;
        LockClientId client;
    };
    struct Client {
        Holder holder;
        OBID callBack;
        uid_t owner;  // the user of the caller who registered it
        std::map<OBID, LockId> cacheLocks;
    };

    static Holder holderOf(int pid, const String& host);
    static bool exclusive(LockType type);
    static bool matches(const LockDescription& lock, const LockDescription& query);

    // Grants description's lock for owner (checked, conflicts and limit passed): its id.
    LockId grant(const LockDescription& description, uid_t owner);
    // Whether caller may release every one of the locks (cache locks: mayReleaseCached);
    // else false after 116020 for the first it may not. Ids that are none are passed over.
    bool mayRelease(const std::vector<LockId>& locks, const ServiceCaller& caller) const;
    bool mayReleaseCached(const std::vector<LockId>& locks, const ServiceCaller& caller) const;
    // The holder's locks on the objects.
    std::vector<LockId> heldOn(const std::vector<OBID>& objects, const Holder& holder) const;
    // Every lock and cache lock of the holder.
    std::vector<LockId> locksOf(const Holder& holder) const;
    std::vector<LockId> cacheLocksOf(const Holder& holder) const;
    // Removes every lock and cache lock of the holder.
    void removeAllOf(const Holder& holder);
    // The lock of the holder on description's object with its type, or 0.
    LockId heldAlready(const LockDescription& description) const;
    // The locks of others on the object that a lock of type would conflict with.
    std::vector<LockId> conflicts(const OBID& object, LockType type, const Holder& holder) const;
    // Checks type, texts, conflicts (dropping gone holders among them) and room for more
    // locks: true, or false after the message.
    bool admissible(const LockDescription& description);
    // Room for count more locks (dropping the gone holders first when there is none): true,
    // or false after 116011.
    bool roomFor(size_t count);
    bool isLocal(const String& host) const;
    bool gone(const Holder& holder) const;
    // Drops those holders whose process has ended; answers whether any was dropped.
    bool dropGone(const std::set<Holder>& holders);
    void dropGoneHolders();
    void dropHolder(const Holder& holder);
    void removeLock(LockId lock);
    void removeCacheLock(LockId lock);
    // Whether every lock is a cache lock; else false after 116015 for the first.
    bool allCacheLocks(const std::vector<LockId>& locks) const;
    LockId newLockId();
    LockClientId newClientId();

    Options options_;
    uint32_t nextLockId_;
    uint32_t nextClientId_;
    std::map<LockId, Lock> locks_;
    std::map<OBID, std::set<LockId>> locksByObject_;
    std::map<Holder, std::set<LockId>> locksByHolder_;
    std::map<LockId, CacheLock> cacheLocks_;
    std::map<LockClientId, Client> clients_;
    std::map<Holder, LockClientId> clientByHolder_;
};
