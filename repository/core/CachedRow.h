// CachedRow: the object of a fetched row for the row loaders (fromRow) of the repository
// classes: the proxy the ORB holds for the row's "c_id", else the one the
// class's factory makes; a proxy not yet fetched or stale takes the row and joins or
// refreshes its cache entry, a fetched one is not read again. Null when no proxy of the class
// results.
#pragma once

#include "orb/ORB_Handle.h"
#include "repository/core/Persistent_proxy.h"

template <class Proxy>
Proxy* cachedProxyFromRow(const ORB_ClassInfo& descriptor, const DatabaseObject& row) {
    Proxy* proxy = ORB_typedProxy<Proxy>(descriptor, rowIdentifier(row));
    if (proxy == nullptr) return nullptr;
    if (proxy->stateWord() == ORB_proxy::kNotFetched || proxy->stateWord() == ORB_proxy::kStale) {
        proxy->readRow(row);
        proxy->touchCache();
    }
    return proxy;
}
