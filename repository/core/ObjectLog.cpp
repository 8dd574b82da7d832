// The object log of the repository transaction. See repository/core/ObjectLog.h.
#include "repository/core/ObjectLog.h"

#include "base/IdentSet.h"
#include "base/RefCounted.h"
#include "repository/core/CacheControl.h"
#include "repository/core/FailedAnswer.h"
#include "repository/core/Persistent_proxy.h"

#include <vector>

namespace {

// The sets start sized for two objects, as most transactions change one or two.
constexpr unsigned kInitialSize = 2;

using ObjectSet = IdentSet<Persistent_proxy>;

ObjectSet& changedSet() {
    static ObjectSet set(kInitialSize);
    return set;
}

ObjectSet& deletedSet() {
    static ObjectSet set(kInitialSize);
    return set;
}

std::vector<Persistent_proxy*> membersOf(const ObjectSet& set) {
    std::vector<Persistent_proxy*> members;
    members.reserve(set.count());
    IdentSetIter<Persistent_proxy> walk(set);
    for (Persistent_proxy* object = walk.first(); object != nullptr; object = walk.next()) members.push_back(object);
    return members;
}

// store() of each member; a stored member with a cache entry queues its lock.
int storeMembers(const ObjectSet& set) {
    for (Persistent_proxy* object : membersOf(set)) {
        if (object->store() < 0) return kFailed;
        if (object->cacheEntry() != nullptr) CacheControl::markChanged(object->cacheEntry());
    }
    return 0;
}

void unloadMembers(const ObjectSet& set) {
    for (Persistent_proxy* object : membersOf(set)) object->unload();
}

}  // namespace

int ObjectLog::logChanged(Persistent_proxy* object) {
    if (changedSet().contains(object)) return 0;
    static_cast<RefCounted*>(object)->addReference();
    changedSet().insert(object);
    return 0;
}

// The changed set's reference passes to the deleted set; when the deleted set holds the object
// already, it has a reference of its own there and the changed set's one is given up.
int ObjectLog::logDeleted(Persistent_proxy* object) {
    if (changedSet().remove(object) == 1) {
        if (deletedSet().insert(object) == 0) static_cast<RefCounted*>(object)->release();
        return 0;
    }
    if (deletedSet().contains(object)) return 0;
    static_cast<RefCounted*>(object)->addReference();
    deletedSet().insert(object);
    return 0;
}

int ObjectLog::storeAll() {
    if (storeMembers(changedSet()) != 0) return kFailed;
    return storeMembers(deletedSet());
}

int ObjectLog::unloadAll() {
    unloadMembers(changedSet());
    unloadMembers(deletedSet());
    return 0;
}

void ObjectLog::committed() {
    for (Persistent_proxy* object : membersOf(changedSet())) object->notifyChanged();
    for (Persistent_proxy* object : membersOf(deletedSet())) object->markDeleted();
}

// Both sets are emptied before any reference goes, since deleting an object may run code
// that logs again.
void ObjectLog::clear() {
    std::vector<Persistent_proxy*> held = membersOf(changedSet());
    const std::vector<Persistent_proxy*> deleted = membersOf(deletedSet());
    held.insert(held.end(), deleted.begin(), deleted.end());
    changedSet().clear(0);
    deletedSet().clear(0);
    for (Persistent_proxy* object : held) static_cast<RefCounted*>(object)->release();
}
