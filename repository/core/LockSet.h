// LockSet: repository objects locked for write on behalf of the running repository
// transaction, so that the locks can be given back together.
//
// The transaction keeps one process-wide set. Operations that change objects beyond the one
// they were called on (removing a version, renaming references, taking a snapshot) lock those
// objects through it with a reason text; every commit and abort of the transaction ends with
// unlockAll. An object is locked once, however often it is added.
//
// The members are handles in a ValueSet<RepositoryObject>, hashed by the identifier's hash and
// equal when they are the same object; the set holds one reference per member. Locking and
// unlocking go through the objects' own ORB methods lockForWrite and unlock (module lockset;
// the messages are the objects'). One thread.
#pragma once

#include "base/ValueSet.h"
#include "repository/RepositoryObject.h"

class String;

class LockSet {
public:
    LockSet();
    LockSet(const LockSet&) = delete;
    LockSet& operator=(const LockSet&) = delete;
    // unlockAll(), then the set goes.
    ~LockSet();

    // An object already in the set: 0 and nothing else; a null handle: -1. Otherwise the
    // object is fetched when needed and locked with lockForWrite(reason); -1 leaves the set
    // unchanged, 0 adds it.
    int lock(const RepositoryObject& object, const String& reason);
    // unlock() of every member in set order, fetched when needed; then the set is emptied.
    // Every member is unlocked and released whatever the single results: -1 when one unlock
    // failed, else 0 (0 at once for an empty set).
    int unlockAll();

    unsigned count() const { return members_.count(); }
    bool contains(const RepositoryObject& object) const { return members_.contains(object); }

    // The hash of the lock sets' members: the identifier's hash (the nil identifier's for a
    // null handle).
    static uint32_t objectHash(const RepositoryObject& object);
    // The table size the lock sets start with: two objects, as an operation seldom locks more.
    static constexpr unsigned kInitialSize = 2;
    // Takes every member out of set, then unlocks each (fetched when needed): -1 when one
    // unlock failed, else 0. The set is empty before the first unlock, so that an unlock that
    // reaches the set again finds nothing to walk.
    static int unlockMembers(ValueSet<RepositoryObject>& set);

private:
    ValueSet<RepositoryObject> members_;
};
