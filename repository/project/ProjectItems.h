// ProjectItems: the items of a project (module project): finding an item by name (white
// space removed), type and qualifier, first in the project's item cache, then in its item
// table, creating it (and the counterparts of its qualifier chain) when missing, and the
// counterpart here of another project's item, its qualifier chain translated from the
// outermost qualifier inwards. Each operation needs an operable project: it asks the
// project's own requirement, which the project gives the part and keeps private.
//
// The project holds its items with their cache: every item found or created, by name, type and
// qualifier (repository/files/ItemCache.h), emptied whenever the project's cache is cleared.
#pragma once

#include "base/String.h"
#include "repository/Item.h"
#include "repository/Types.h"

#include <memory>

class ItemCache;
class Project_proxy;

class ProjectItems {
public:
    // The project's member that answers 0 when the project is operable, else -1 after its
    // message.
    using Requirement = int (Project_proxy::*)();

    // The items of project, which holds the object, with an empty cache; each operation asks
    // requireOperable of project first.
    ProjectItems(Project_proxy& project, Requirement requireOperable);
    ~ProjectItems();

    // The operations of the same names of Project_proxy (see there).
    Item findItem(const String& name, const ItemType& type, Item qual);
    Item findCreateItem(const String& name, const ItemType& type, Item qual);
    Item findQualifiedItem(const Item& item);
    Item findCreateQualifiedItem(const Item& item);

    // An empty cache in place of the one held.
    void clearCache();

private:
    // Where this class raises its errors: its module and the raise sites' lines.
    static constexpr char kModule[] = "project";
    static constexpr int kLineItemRead = 1681;  // 112143: the item table could not be read

    // The item of the key read from the item table into the cache; null when none or on failure.
    Item selectItem(const String& key, const ItemType& type, const Item& qualifier);
    // The counterpart walk of findQualifiedItem (create 0) and findCreateQualifiedItem.
    Item counterpart(const Item& item, bool create);

    Project_proxy& project_;
    Requirement requireOperable_;
    std::unique_ptr<ItemCache> cache_;
};
