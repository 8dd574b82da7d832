// LockClient: the one way the object model talks to the lock manager.
//
// The lock manager is a separate process that grants object locks to clients (processes),
// keeps each registered client's cache locks and calls the client back ("giveUp") when
// another client changes an object under one of them. Every call the object model makes of it
// goes through the LockClient installed here: the program's client sends the calls to the
// lock manager service, tests install a recording double. Results follow the service stub:
// a lock or registration number (0 refused), an int status (0 success, -1 failure, -3 for a
// lock client the lock manager no longer knows) or a sequence; a failed call leaves its
// messages on the error stack.
//
// While no client is installed, the process's own client is used: it sends through the
// process's lock-manager handle, and when no handle can be bound (the binding leaves its
// messages on the stack) it answers the failure result (0, -1 or an empty sequence).
//
// One thread.
#pragma once

#include "orb/OBID.h"
#include "services/LockDescription.h"
#include "services/Types.h"
#include "templates/ORB_Sequence.h"

class LockCallBack;
class String;

// LockClientId (services/Types.h): the number under which the lock manager keeps a client's
// cache locks; 0 is none.

class LockClient {
public:
    // Lock types the object model takes.
    static constexpr LockType kReadLock = 2;
    static constexpr LockType kWriteLock = 3;
    static constexpr LockType kTransactionRecordLock = 7;
    // The status of a call for a client the lock manager no longer knows.
    static constexpr int kUnknownClient = -3;

    LockClient() = default;
    LockClient(const LockClient&) = delete;
    LockClient& operator=(const LockClient&) = delete;
    virtual ~LockClient();

    // The installed client, or the process's own over the lock manager service.
    static LockClient& instance();
    // Installs client (not owned; null: none) and answers the previous one.
    static LockClient* install(LockClient* client);

    // Registers this process with its call-back object; the client number.
    virtual LockClientId registerLockClient(int pid, const String& host, const OBID& callBack) = 0;
    // A new cache lock on the object for the client; 0 when refused.
    virtual LockId createCacheLock(const OBID& objectId, LockClientId client) = 0;
    // A lock of type on the object for the caller; 0 when refused.
    virtual LockId lock(const OBID& objectId, LockType type, int pid, const String& host,
                        const String& user, const String& reason) = 0;
    // Releases one lock / the caller's locks on the object: 0 or -1.
    virtual int unlock(LockId lock) = 0;
    virtual int unlock(const OBID& objectId, int pid, const String& host) = 0;
    // The process is about to change the objects of these cache locks: 0, or a refusal.
    virtual int update(const ORB_Sequence<LockId>& locks, int pid, const String& host) = 0;
    // The announced changes are final / abandoned.
    virtual int commit(const ORB_Sequence<LockId>& locks) = 0;
    virtual int rollback(const ORB_Sequence<LockId>& locks) = 0;
    // Renews a cache lock that the client gave up.
    virtual int refresh(LockId lock) = 0;
    // Deletes these cache locks.
    virtual int releaseLocks(const ORB_Sequence<LockId>& locks) = 0;
    // The locks that match the description.
    virtual ORB_Sequence<LockId> findLocks(const LockDescription& desc) = 0;
    // Removes every lock of the client.
    virtual int removeLocksFor(int pid, const String& host) = 0;

    // Makes the process reachable for the lock manager's give-up calls, which go to receiver
    // (not owned): 0, or -1 with the errors on the stack.
    virtual int installCallBack(LockCallBack* receiver) = 0;
    // Makes it unreachable again: 0 or -1.
    virtual int uninstallCallBack() = 0;
    // The identifier that registerLockClient names the call-back by; nil while none is
    // installed.
    virtual OBID callBackId() = 0;
};
