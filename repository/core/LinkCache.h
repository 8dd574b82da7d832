// LinkCache: the user-role links of one user or one role at one security level, read from the
// level's link table with one query and kept until another level is asked for. Reading its
// owner's row or clearing its cache drops it; a failed query keeps what it held. Key is the
// other end of the links, which the index orders them by: a user's cache is LinkCache<Role>,
// a role's LinkCache<User>.
//
// Both sides also share what they do with their links: the links of an index and their other
// ends as sequences, the look-up of a link by its other end's name, and the destruction of
// links at one level and at every level of a corporate.
#pragma once

#include "repository/Corporate.h"
#include "repository/SecurityLevel.h"
#include "repository/UserRoleLink.h"
#include "templates/ORB_Sequence.h"

#include <functional>

class OBID;
class String;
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

    // The links of index in its order; empty for a null index.
    static ORB_Sequence<UserRoleLink> linksOf(Index* index);
    // The other ends of links in their order: the roles of a user's links, the users of a
    // role's.
    static ORB_Sequence<Key> endsOf(const ORB_Sequence<UserRoleLink>& links);
    // The first of links whose other end is named exactly name without white space (at most
    // 80 characters); a null handle when there is none.
    static UserRoleLink findByName(const ORB_Sequence<UserRoleLink>& links, const String& name);

private:
    // Reads the links into a new index (owned by the caller); null when the query fails.
    Index* select(const SecurityLevel& level, const OBID& ownerId);

    Index* index_ = nullptr;
    SecurityLevel level_;
};

// The corporate as the top security level (a null handle for a null corporate).
SecurityLevel corporateLevel(const Corporate& corp);
// Destroys each of links in order: 0, or -1 at the first that fails.
int destroyLinks(const ORB_Sequence<UserRoleLink>& links);
// destroyAt for the level of each of corp's projects, then for corp's own: 0, or -1 at the
// first that fails and for a null corporate.
int atEveryLinkLevel(const Corporate& corp, const std::function<int(const SecurityLevel&)>& destroyAt);
