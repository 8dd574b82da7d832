// The object dictionary: proxies keyed by their identifiers.
#include "orb/ObjectCache.h"

#include "orb/OBID.h"
#include "orb/ORB_proxy.h"

#include <vector>

namespace {

// Every proxy of the table, so that a walk can act on them while the table changes.
std::vector<ORB_proxy*> snapshot(const HashTable& table) {
    std::vector<ORB_proxy*> proxies;
    proxies.reserve(table.count());
    HashTableIter walk(table);
    for (void* entry = walk.first(); entry != nullptr; entry = walk.next()) {
        proxies.push_back(static_cast<ORB_proxy*>(entry));
    }
    return proxies;
}

}  // namespace

ObjectCache::~ObjectCache() = default;

void ObjectCache::enter(ORB_proxy* proxy) {
    const unsigned slot = find(&proxy->id());
    if (entryAt(slot) != nullptr) removeAt(slot, 0);
    insertAt(find(&proxy->id()), proxy);
}

ORB_proxy* ObjectCache::lookup(const OBID& id) const {
    return static_cast<ORB_proxy*>(entryAt(find(&id)));
}

int ObjectCache::remove(const OBID& id) {
    const unsigned slot = find(&id);
    if (entryAt(slot) == nullptr) return -1;
    removeAt(slot, 0);
    return 0;
}

int ObjectCache::removeProxy(const ORB_proxy* proxy) {
    if (lookup(proxy->id()) != proxy) return -1;
    return remove(proxy->id());
}

void ObjectCache::invalidateAll() {
    for (ORB_proxy* proxy : snapshot(*this)) proxy->setStateWord(ORB_proxy::kStale);
}

// The references keep every proxy alive while the others drop their state (which may let go
// of handles on them). They are given back without deleting: a reset can run in the middle
// of an operation of a proxy that no handle holds (a fetch whose cache lock was refused), and
// that proxy must outlive the operation.
int ObjectCache::resetAll() {
    const std::vector<ORB_proxy*> proxies = snapshot(*this);
    for (ORB_proxy* proxy : proxies) proxy->addReference();
    for (ORB_proxy* proxy : proxies) proxy->dropCachedState();
    for (ORB_proxy* proxy : proxies) proxy->dropReference();
    return 0;
}

uint32_t ObjectCache::hash(const void* key) const {
    return static_cast<const OBID*>(key)->hash();
}

const void* ObjectCache::keyOf(const void* entry) const {
    return &static_cast<const ORB_proxy*>(entry)->id();
}

int ObjectCache::equal(const void* a, const void* b) const {
    return static_cast<const OBID*>(a)->compare(*static_cast<const OBID*>(b)) == 0;
}

void* ObjectCache::copy(void* /*entry*/, int /*mode*/) {
    return nullptr;
}

void ObjectCache::deleteEntry(void* entry, int /*mode*/) {
    delete static_cast<ORB_proxy*>(entry);
}
