// ObjectCache: the ORB's object dictionary, every ORB_proxy of the process under its
// identifier.
//
// The ORB keeps exactly one proxy per identifier: a proxy enters the cache in its constructor
// and leaves it in its destructor; ORB_admin::findProxy and findOrCreateProxy look it up. Keys
// compare with OBID::compare (the extra word takes no part) and hash with OBID::hash. The cache
// does not own the proxies: its destructor frees only the table.
//
// Single-threaded, like the rest of the ORB.
#pragma once

#include "base/HashTable.h"

class OBID;
class ORB_proxy;

class ObjectCache : public HashTable {
public:
    // Room for this many proxies before the table grows.
    static constexpr unsigned kInitialSize = 2;

    ObjectCache() : HashTable(kInitialSize) {}
    ObjectCache(const ObjectCache&) = delete;
    ObjectCache& operator=(const ObjectCache&) = delete;
    ~ObjectCache() override;

    // Enters proxy under its identifier; a proxy already there under an equal identifier is
    // replaced (it stays alive but is no longer found).
    void enter(ORB_proxy* proxy);
    // The proxy of the identifier, or null.
    ORB_proxy* lookup(const OBID& id) const;
    // Takes the proxy of the identifier out of the table without deleting it; 0, or -1 when
    // none is there.
    int remove(const OBID& id);
    // Takes proxy out when it is the one entered under its identifier; 0, or -1.
    int removeProxy(const ORB_proxy* proxy);

    // Gives every proxy the state word 3 (stale: fetched again on next use).
    void invalidateAll();
    // For every proxy: a reference is taken, its dropCachedState called, the reference given
    // back. No proxy is deleted here, not even one that nothing held: the reset may run
    // within an operation of such a proxy. Answers 0.
    int resetAll();

    uint32_t hash(const void* key) const override;
    const void* keyOf(const void* entry) const override;
    int equal(const void* a, const void* b) const override;
    // Proxies are never copied: answers null.
    void* copy(void* entry, int mode) override;
    // Deletes the proxy through its virtual destructor (only for a mode above 0).
    void deleteEntry(void* entry, int mode) override;
};
