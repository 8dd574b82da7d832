// The object cache's entry points while the process keeps no cache: objects stay without an
// entry. See repository/core/CacheSeam.h.
#include "repository/core/CacheSeam.h"

void cacheJoin(CacheControl*& /*entry*/, Persistent_proxy* /*object*/, const OBID& /*root*/) {}

void cacheRefresh(CacheControl* /*entry*/) {}

void cacheLeave(CacheControl*& /*entry*/, Persistent_proxy* /*object*/) {}

void cacheRemove(CacheControl* /*entry*/, Persistent_proxy* /*object*/) {}
