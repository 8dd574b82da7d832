// The object cache's entry points that every persistent object calls.
//
// The object cache keeps the objects this process fetched coherent with what other processes
// commit: each cached root object holds a cache lock at the lock manager, parts join the
// entry of their owner, and a give-up from the lock manager unloads the entry's members.
// Persistent_proxy reaches the cache only through these four calls (touchCache joins or
// refreshes, unload leaves, the destructor removes). The cache itself (CacheControl) is
// built on top of them; until it is, they leave the entry field null and do nothing, so
// objects live uncached.
#pragma once

class CacheControl;
class OBID;
class Persistent_proxy;

// Makes object a member of the entry of root (the object's own identifier, or its owner's);
// entry is the object's entry field.
void cacheJoin(CacheControl*& entry, Persistent_proxy* object, const OBID& root);
// Renews the entry's cache lock when a give-up left it pending.
void cacheRefresh(CacheControl* entry);
// Takes object out of its entry while the whole cache is being reset.
void cacheLeave(CacheControl*& entry, Persistent_proxy* object);
// Removes object (being destroyed) from its entry.
void cacheRemove(CacheControl* entry, Persistent_proxy* object);
