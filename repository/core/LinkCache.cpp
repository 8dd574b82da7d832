// The per-level link caches of users and roles. See repository/core/LinkCache.h.
#include "repository/core/LinkCache.h"

#include "base/String.h"
#include "database/Database.h"
#include "database/DatabaseObject.h"
#include "database/TableName.h"
#include "orb/HandleKeyTraits.h"
#include "repository/Corporate_operations.h"
#include "repository/core/HandleAccess.h"
#include "repository/core/Role_proxy.h"
#include "repository/core/SecurityLevel_proxy.h"
#include "repository/core/TableOwner.h"
#include "repository/core/UserRoleLink_proxy.h"
#include "repository/core/User_proxy.h"
#include "templates/AutoIndex.h"

#include <memory>

namespace {

// Reads the user-role links of one owner at one security level into an index ordered by the links'
// other end, and keeps that index until another level is asked for. LinkSide settles at compile
// time which end is the key and which column names the owner, so users and roles share one
// implementation. The free functions below destroy links level by level and stop at the first
// failure.
constexpr char kLinkTableBase[] = "usrolink";
constexpr int kNameLimit = 80;

// The two sides: the key of the links' other end, the link column naming the owner, a link's
// other end and its name.
template <class Key>
struct LinkSide;

// With User as the key the owner is a role, so the query filters on c_role while the index orders
// by the link's user; the Role side mirrors this.
template <>
struct LinkSide<User> {
    static constexpr auto key = &UserRoleLink_proxy::userKey;
    static constexpr char ownerColumn[] = "    c_role  = ";
    static User end(const UserRoleLink& link) { return link.get()->user(); }
    static String name(const User& user) { return user.get()->userName(); }
};

template <>
struct LinkSide<Role> {
    static constexpr auto key = &UserRoleLink_proxy::roleKey;
    static constexpr char ownerColumn[] = "    c_user  = ";
    static Role end(const UserRoleLink& link) { return link.get()->role(); }
    static String name(const Role& role) { return role.get()->roleName(); }
};

SecurityLevel levelOf(const Project& project) {
    return project.isNull() ? SecurityLevel() : SecurityLevel(partOf<SecurityLevel_proxy>(project));
}

}  // namespace

template <class Key>
LinkCache<Key>::~LinkCache() {
    drop();
}

template <class Key>
typename LinkCache<Key>::Index* LinkCache<Key>::at(const SecurityLevel& level, const OBID& ownerId) {
    // Only the level is compared, not ownerId, so one cache object must serve one owner for as
    // long as it holds an index.
    if (index_ != nullptr && level_ == level) return index_;
    Index* loaded = select(level, ownerId);
    if (loaded == nullptr) return nullptr;
    // The old index goes only after the new one has loaded, so a failed query leaves index and
    // level as they were. Pointers answered earlier by at() are invalid from here on.
    drop();
    index_ = loaded;
    level_ = level;
    return index_;
}

template <class Key>
void LinkCache<Key>::startEmpty(const SecurityLevel& level) {
    drop();
    index_ = new Index(LinkSide<Key>::key, 0, 1);
    level_ = level;
}

template <class Key>
void LinkCache<Key>::drop() {
    delete index_;
    index_ = nullptr;
    level_ = SecurityLevel();
}

template <class Key>
typename LinkCache<Key>::Index* LinkCache<Key>::select(const SecurityLevel& level, const OBID& ownerId) {
    auto index = std::make_unique<Index>(LinkSide<Key>::key, 0, 1);
    DatabaseObject row;
    UserRoleLink_proxy::describeColumns(row);
    // Each level's table owner has its own link table, told apart by the table id, which is 0 for
    // a level without a table owner.
    const String table = ::tableName(kLinkTableBase, static_cast<int>(tableOwnerIdOf(level)));
    Database& db = theDatabase();
    Query* query = db.newSelect();
    db.selectRow(row);
    db.from(table.chars());
    db.where(LinkSide<Key>::ownerColumn, ownerId);
    db.where("and c_level = ", handleId(level));
    while (db.fetch(query) == 0) {
        row.rewind();
        index->add(UserRoleLink_proxy::fromRow(row));
    }
    // The loop ends on any non-zero fetch, be it the end of the rows or an error; a negative
    // status marks the error, and the partly filled index is then freed.
    return db.status() >= 0 ? index.release() : nullptr;
}

template <class Key>
ORB_Sequence<UserRoleLink> LinkCache<Key>::linksOf(Index* index) {
    // A null index from a failed at() can be passed straight in, but then looks the same as an
    // owner without links.
    return index != nullptr ? index->elements() : ORB_Sequence<UserRoleLink>();
}

template <class Key>
ORB_Sequence<Key> LinkCache<Key>::endsOf(const ORB_Sequence<UserRoleLink>& links) {
    ORB_Sequence<Key> ends(links.length > 0 ? unsigned(links.length) : 0u);
    // Null ends are not skipped, so the end at position i belongs to links[i].
    for (int32_t i = 0; i < links.length; ++i) *ends.at(ends.length, 1) = LinkSide<Key>::end(links[i]);
    return ends;
}

template <class Key>
UserRoleLink LinkCache<Key>::findByName(const ORB_Sequence<UserRoleLink>& links, const String& name) {
    // Only the name asked for is stripped; the stored names are compared as they are.
    const String wanted = removeWhiteSpace(name, kNameLimit);
    for (int32_t i = 0; i < links.length; ++i) {
        const Key end = LinkSide<Key>::end(links[i]);
        if (!end.isNull() && LinkSide<Key>::name(end) == wanted) return links[i];
    }
    return UserRoleLink();
}

// The member definitions are in this source file, so another key type needs its own LinkSide and
// its own line here.
template class LinkCache<User>;
template class LinkCache<Role>;

SecurityLevel corporateLevel(const Corporate& corp) {
    return corp.isNull() ? SecurityLevel() : SecurityLevel(partOf<SecurityLevel_proxy>(corp));
}

int destroyLinks(const ORB_Sequence<UserRoleLink>& links) {
    for (int32_t i = 0; i < links.length; ++i) {
        // Links destroyed before a failure are not restored here.
        if (links[i].get()->destroy() != 0) return -1;
    }
    return 0;
}

int atEveryLinkLevel(const Corporate& corp, const std::function<int(const SecurityLevel&)>& destroyAt) {
    if (corp.isNull()) return -1;
    const ORB_Sequence<Project> projects = partOf<Corporate_operations>(corp)->projects();
    for (int32_t i = 0; i < projects.length; ++i) {
        // If the second of three projects fails, the third and the corporate's own level are not
        // tried.
        if (destroyAt(levelOf(projects[i])) != 0) return -1;
    }
    return destroyAt(corporateLevel(corp));
}
