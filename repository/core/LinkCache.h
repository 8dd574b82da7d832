// LinkCache: the user-role links of one user or one role at one security level, read from the
// level's link table with one query and kept until another level is asked for. Reading its
// owner's row or clearing its cache drops it; a failed query keeps what it held. Key is the
// other end of the links, which the index orders them by: a user's cache is LinkCache<Role>,
// a role's LinkCache<User>.
#pragma once

#include "repository/SecurityLevel.h"
#include "repository/UserRoleLink.h"

class OBID;
template <class T, class K>
class AutoIndex;

template <class Key>
class LinkCache {
public:
    using Index = AutoIndex<UserRoleLink, Key>;

    LinkCache() = default;
    ~LinkCache();
    LinkCache(const LinkCache&) = delete;
    LinkCache& operator=(const LinkCache&) = delete;

    // The links at level (not null) of the owner ownerId, read when level is not the one held;
    // null when the query fails, the cache then holding what it held.
    Index* at(const SecurityLevel& level, const OBID& ownerId);
    // An empty cache for level: a new owner has no links yet.
    void startEmpty(const SecurityLevel& level);
    void drop();

private:
    // Reads the links into a new index (owned by the caller); null when the query fails.
    Index* select(const SecurityLevel& level, const OBID& ownerId);

    Index* index_ = nullptr;
    SecurityLevel level_;
};
