// The per-level link caches of users and roles. See repository/core/LinkCache.h.
#include "repository/core/LinkCache.h"

#include "database/Database.h"
#include "database/DatabaseObject.h"
#include "database/TableName.h"
#include "orb/HandleKeyTraits.h"
#include "repository/core/HandleAccess.h"
#include "repository/core/Role_proxy.h"
#include "repository/core/SecurityLevel_proxy.h"
#include "repository/core/TableOwner.h"
#include "repository/core/UserRoleLink_proxy.h"
#include "repository/core/User_proxy.h"
#include "templates/AutoIndex.h"

#include <memory>

namespace {

constexpr char kLinkTableBase[] = "usrolink";

int levelTableId(const SecurityLevel& level) {
    TableOwner* owner = level.get()->tableOwner();
    return owner != nullptr ? owner->tableId() : 0;
}

// The two sides: the key of the links' other end, and the link column naming the owner.
template <class Key>
struct LinkSide;

template <>
struct LinkSide<User> {
    static constexpr auto key = &UserRoleLink_proxy::userKey;
    static constexpr char ownerColumn[] = "    c_role  = ";
};

template <>
struct LinkSide<Role> {
    static constexpr auto key = &UserRoleLink_proxy::roleKey;
    static constexpr char ownerColumn[] = "    c_user  = ";
};

}  // namespace

template <class Key>
LinkCache<Key>::~LinkCache() {
    drop();
}

template <class Key>
typename LinkCache<Key>::Index* LinkCache<Key>::at(const SecurityLevel& level, const OBID& ownerId) {
    if (index_ != nullptr && level_ == level) return index_;
    Index* loaded = select(level, ownerId);
    if (loaded == nullptr) return nullptr;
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
    const String table = ::tableName(kLinkTableBase, levelTableId(level));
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
    return db.status() >= 0 ? index.release() : nullptr;
}

template class LinkCache<User>;
template class LinkCache<Role>;
