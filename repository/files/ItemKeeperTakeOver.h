// ItemKeeperTakeOver: one declaration of another keeper taken over by an item keeper (module
// itemkeeper): copied with its properties (none for a reference) and its nested declarations,
// referred to (the item and the nested ones declared here, without properties), or carried as
// the definition in reach of the keeper, declared here with the source's scope when there is
// none or only a reference. A definition of an enclosing keeper that takes the properties is
// reported with 118002 on standard output; a failed take-over gives 112133 at 380.
#pragma once

#include "repository/Item.h"
#include "repository/WorkItem.h"

class ItemKeeper_proxy;

class ItemKeeperTakeOver {
public:
    // The take-overs of keeper, which outlives the object.
    explicit ItemKeeperTakeOver(ItemKeeper_proxy& keeper) : keeper_(keeper) {}

    // 0 (also for the keeper's own declaration) or -1; a null source is -1 without a message.
    int copyDeclaration(const WorkItem& source, Item::Scope scope);
    int referDeclaration(const WorkItem& source, Item::Scope scope);
    // The definition carrying source's properties; null without a message for a reference or
    // the keeper's own declaration, null after 112133 on failure.
    WorkItem takeOverDefinition(const WorkItem& source);

private:
    ItemKeeper_proxy& keeper_;
};
