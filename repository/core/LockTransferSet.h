// LockTransferSet: passes the write locks of objects being replaced to the objects that
// replace them, all together at the end of one operation (the renaming of the references to an
// item across diagrams, for one).
//
// For each replacement the caller names the old object (which it holds locked) and the new
// one, which the set opens for editing once, however many old objects it replaces. When the
// operation succeeds the caller commits the set, and destroying it then unlocks the old
// objects, so that the new ones keep their locks; destroyed without a commit it unlocks the
// new ones, and the old ones keep theirs.
//
// Both sets hold handles in a ValueSet<RepositoryObject> hashed as the transaction's LockSet
// hashes its members (one reference per member). Opening and unlocking go through the objects'
// own ORB methods edit and unlock (the messages are the objects'). One thread.
#pragma once

#include "base/ValueSet.h"
#include "repository/RepositoryObject.h"

class LockTransferSet {
public:
    // Both sets empty; the new objects are the ones released.
    LockTransferSet();
    LockTransferSet(const LockTransferSet&) = delete;
    LockTransferSet& operator=(const LockTransferSet&) = delete;
    // release(), then the sets go.
    ~LockTransferSet();

    // Records that to replaces from: nothing when they are the same object; otherwise from is
    // recorded (never locked here; a null handle is not) and to, unless recorded already, is
    // fetched when needed and opened with edit(). 0, or -1 when the edit failed or to is a
    // null handle (from stays recorded).
    int transfer(const RepositoryObject& from, const RepositoryObject& to);
    // The old objects become the ones released; a second call switches back to the new ones.
    void commit();
    // unlock() of every object of the released set in set order, fetched when needed; then
    // both sets are emptied. Every object is unlocked whatever the single results: -1 when one
    // unlock failed, else 0.
    int release();

    const ValueSet<RepositoryObject>& fromObjects() const { return fromObjects_; }
    const ValueSet<RepositoryObject>& toObjects() const { return toObjects_; }

private:
    ValueSet<RepositoryObject> fromObjects_;
    ValueSet<RepositoryObject> toObjects_;
    // One of the two sets.
    ValueSet<RepositoryObject>* released_;
};
