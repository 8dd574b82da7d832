// The transfer of write locks from replaced objects to their replacements. See
// repository/core/LockTransferSet.h.
#include "repository/core/LockTransferSet.h"

#include "repository/core/LockSet.h"
#include "repository/core/RepositoryObject_proxy.h"

LockTransferSet::LockTransferSet()
    : fromObjects_(&LockSet::objectHash, LockSet::kInitialSize),
      toObjects_(&LockSet::objectHash, LockSet::kInitialSize),
      released_(&toObjects_) {}

LockTransferSet::~LockTransferSet() {
    release();
}

int LockTransferSet::transfer(const RepositoryObject& from, const RepositoryObject& to) {
    if (from == to) return 0;
    // Recorded before the checks on to, so old objects sharing a replacement all count: after A to
    // C and B to C, C was opened once and a committed release unlocks both A and B.
    if (!from.isNull()) fromObjects_.insert(from);
    if (to.isNull()) return -1;
    if (toObjects_.contains(to)) return 0;
    if (to->edit() != 0) return -1;
    toObjects_.insert(to);
    return 0;
}

void LockTransferSet::commit() {
    released_ = released_ == &toObjects_ ? &fromObjects_ : &toObjects_;
}

int LockTransferSet::release() {
    // The other set is emptied below without unlocking, so its objects keep their locks. A further
    // call without new transfers, such as the destructor's, finds nothing and returns 0.
    const int result = LockSet::unlockMembers(*released_);
    fromObjects_.clear(kDeleteEntriesMode);
    toObjects_.clear(kDeleteEntriesMode);
    return result;
}
