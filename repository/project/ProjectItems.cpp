// The items of a project (module project). See repository/project/ProjectItems.h.
#include "repository/project/ProjectItems.h"

#include "base/ExceptionHandler.h"
#include "database/Database.h"
#include "database/DatabaseObject.h"
#include "database/TableName.h"
#include "message/Messages112.h"
#include "repository/core/HandleAccess.h"
#include "repository/core/ServerMessages.h"
#include "repository/core/TransactionOnLevel.h"
#include "repository/files/ItemCache.h"
#include "repository/files/Item_proxy.h"
#include "repository/project/Project_proxy.h"

// Finds and creates the items of one project, looking in a cache first and in the project's item
// table next. Both finders begin with the operability test, handed in as a member pointer, and
// then translate the qualifier into this project through counterpart, which calls the finders in
// turn for an item of another project. Items read or inserted are put in the cache.
ProjectItems::ProjectItems(Project_proxy& project, Requirement requireOperable)
    : project_(project), requireOperable_(requireOperable), cache_(new ItemCache(&project)) {}

ProjectItems::~ProjectItems() = default;

// After this, lookups go to the table again until the new cache fills.
void ProjectItems::clearCache() {
    cache_.reset(new ItemCache(&project_));
}

Item ProjectItems::findItem(const String& name, const ItemType& type, Item qual) {
    String key;
    if ((project_.*requireOperable_)() != 0 || Item_proxy::checkName(name, key) != 0) return Item();
    const Item qualifier = findQualifiedItem(qual);
    // A null qualifier is valid and means an unqualified item. One that was given but has no
    // counterpart here must stop the search, which would otherwise look for an unqualified item of
    // the same name.
    if (!qual.isNull() && qualifier.isNull()) return Item();
    const Item cached = cache_->find(key, type, qualifier);
    if (!cached.isNull()) return cached;
    TransactionOnLevel level;
    if (level.begin() != 0) return Item();
    ExceptionHandler& errors = ExceptionHandler::instance();
    const int before = errors.count();
    const Item found = selectItem(key, type, qualifier);
    // A null result without a new error just means that no such item exists, and the level is
    // still committed.
    if (errors.count() > before) return Item();
    return level.commit() == 0 ? found : Item();
}

Item ProjectItems::selectItem(const String& key, const ItemType& type, const Item& qualifier) {
    const String table = ::tableName(Item_proxy::tableBaseName(), project_.TableOwner::tableId());
    DatabaseObject row;
    Item_proxy::describeColumns(row);
    Database& db = theDatabase();
    db.newSelect();
    db.selectRow(row);
    db.from(table.chars());
    db.where("c_name = ", key);
    db.where("and c_type = ", String(type));
    db.where("and c_qualifier = ", handleId(qualifier));
    db.execute();
    if (db.status() < 0) {
        raiseServerError(kMessageNoIndex, kModule, kLineItemRead) << Item_proxy::itemText(key, type, qualifier);
        return Item();
    }
    // Any status above 0 means that no row matched: the item is absent, which raises no message.
    if (db.status() != 0) return Item();
    const Item found = Item_proxy::fromRow(row);
    cache_->insert(found);
    return found;
}

Item ProjectItems::findCreateItem(const String& name, const ItemType& type, Item qual) {
    String key;
    if ((project_.*requireOperable_)() != 0 || Item_proxy::checkName(name, key) != 0) return Item();
    const Item qualifier = findCreateQualifiedItem(qual);
    if (!qual.isNull() && qualifier.isNull()) return Item();
    const Item found = findItem(name, type, qualifier);
    if (!found.isNull()) return found;
    // Built with the checked key and not the name as given, because the cache and the table are
    // searched by that key.
    const Item made(new Item_proxy(Item_classInfo, Project(&project_), qualifier, key, type));
    // The row comes first, so a failed insert leaves no item in the cache that the table lacks.
    if (made.get()->insertRow() != 0) return Item();
    cache_->insert(made);
    return made;
}

Item ProjectItems::findQualifiedItem(const Item& item) {
    return counterpart(item, false);
}

Item ProjectItems::findCreateQualifiedItem(const Item& item) {
    return counterpart(item, true);
}

// The qualifier chain is translated from the outermost qualifier inwards; each level asks the
// project's own finder, which translates the item's qualifier again (from the cache).
Item ProjectItems::counterpart(const Item& item, bool create) {
    Item_proxy* proxy = loadedProxy(item);
    if (proxy == nullptr) return Item();
    // An item of this project is its own counterpart, which also ends the recursion.
    if (proxy->project().get() == &project_) return item;
    const Item qualifier = proxy->qualifier();
    // For C qualified by B qualified by A, A is translated first, then B, then C. When only
    // finding, one missing level ends the search; when creating, missing levels are made on the
    // way.
    if (!qualifier.isNull() && counterpart(qualifier, create).isNull()) return Item();
    const String name = proxy->itemName();
    const ItemType type = proxy->itemType();
    return create ? findCreateItem(name, type, qualifier) : findItem(name, type, qualifier);
}
