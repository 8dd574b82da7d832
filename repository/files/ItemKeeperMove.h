// ItemKeeperMove: the move of a declaration, with the declarations nested in it, into an item
// keeper (module itemkeeper). The keeper's declaration of the item (made when it has none)
// takes the moving one's scope and properties, and a phase declaration stays behind in its old
// keeper as a reference. Before anything changes the move is refused when this keeper is a
// version that may not be changed (112151 at 402), the declaration is marked by reuse (112242
// at 408), an unqualified item is declared here already (112289 at 441) and, when the usage
// checks are asked for, a file of the context is named after the item (112335 at 426) or the
// item is the old system version's own (112336 at 452). Properties that cannot be copied give
// 112132 at 480.
#pragma once

#include "repository/ItemKeeper.h"
#include "repository/WorkItem.h"

class ItemKeeper_proxy;

class ItemKeeperMove {
public:
    // The moves into keeper, which outlives the object.
    explicit ItemKeeperMove(ItemKeeper_proxy& keeper) : keeper_(keeper) {}

    // The declaration here after the move (declaration itself when it is this keeper's); null
    // after a message.
    WorkItem moveDeclaration(const WorkItem& declaration, int check);

private:
    // The checks before anything changes, existing becoming the keeper's declaration of the
    // item (null: none): 0, or -1 after the refusal's message.
    int checkMove(const ItemKeeper& oldKeeper, const WorkItem& declaration, int check, WorkItem& existing);
    int checkNoFileNamed(const ItemKeeper& oldKeeper, const WorkItem& declaration);
    int checkNotSystemItem(const ItemKeeper& oldKeeper, const WorkItem& declaration);

    ItemKeeper_proxy& keeper_;
};
