// ItemKeeperPutAway: an item keeper's declarations while its version is put away (module
// itemkeeper). They live only in the keeper's items file (repository/files/ItemSaver.h, made
// by the keeper's newItemSaver for each use and deleted on every path). saveItems writes them
// there and destroys the rows, leaving the index empty and complete, so that the keeper lists
// no declarations without a query; loadItems creates them again under their stored
// identifiers (restoreWorkItem). collectScopes gathers the items a declaration's qualifier
// chain needs.
#pragma once

#include "orb/OBID.h"
#include "repository/Item.h"
#include "repository/WorkItem.h"

#include <cstdint>

class ItemKeeper_proxy;
class OBIDSet;

class ItemKeeperPutAway {
public:
    // The put-away declarations of keeper, which outlives the object.
    explicit ItemKeeperPutAway(ItemKeeper_proxy& keeper) : keeper_(keeper) {}

    // The declarations of the items file brought back: 0 or -1.
    int loadItems();
    // The declarations written into the items file, then discarded: 0 or -1.
    int saveItems();
    // Every declaration destroyed, the index emptied and left complete: 0 or -1.
    int discardItems();
    // The items file's declaration of item under its stored identifier; null after a message.
    WorkItem restoreWorkItem(const OBID& id, const Item& item, Item::Scope scope, int32_t createTime,
                             int32_t updateTime);
    // item and every item up its qualifier chain added to used: 0.
    static int collectScopes(OBIDSet& used, const Item& item);

private:
    ItemKeeper_proxy& keeper_;
};
