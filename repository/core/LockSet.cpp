// The write locks of the repository transaction. See repository/core/LockSet.h.
#include "repository/core/LockSet.h"

#include "base/String.h"
#include "repository/core/FailedAnswer.h"
#include "repository/core/RepositoryObject_proxy.h"

#include <vector>

uint32_t LockSet::objectHash(const RepositoryObject& object) {
    return object.isNull() ? OBID::nil().hash() : object.get()->id().hash();
}

LockSet::LockSet() : members_(&objectHash, kInitialSize) {}

LockSet::~LockSet() {
    unlockAll();
}

// A null handle names no object that could be locked.
int LockSet::lock(const RepositoryObject& object, const String& reason) {
    if (object.isNull()) return kFailed;
    if (members_.contains(object)) return 0;
    if (object->lockForWrite(reason) != 0) return kFailed;
    members_.insert(object);
    return 0;
}

int LockSet::unlockAll() {
    return unlockMembers(members_);
}

// The members are taken out of the set before the first unlock, so that an unlock that
// reaches the transaction again finds the set empty and the walk is never disturbed.
int LockSet::unlockMembers(ValueSet<RepositoryObject>& set) {
    if (set.count() == 0) return 0;
    std::vector<RepositoryObject> locked;
    locked.reserve(set.count());
    ValueSetIter<RepositoryObject> walk(set);
    for (RepositoryObject* member = walk.first(); member != nullptr; member = walk.next()) locked.push_back(*member);
    set.clear(kDeleteEntriesMode);
    int result = 0;
    for (const RepositoryObject& member : locked) {
        if (member->unlock() != 0) result = kFailed;
    }
    return result;
}
