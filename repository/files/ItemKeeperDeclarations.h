// ItemKeeperDeclarations: declaring items in an item keeper and removing its declarations
// (module itemkeeper). Declaring maps the item to its counterpart in the keeper's project and
// declares it with the scope, a nested item taking the scope of its qualifier's declaration
// (declared first when it has none or only a reference); an existing declaration of the
// item takes the scope. Declaring needs a working or activating keeper (112175 at 232); a
// clash with a declaration there is moves a phase definition in reach here for scope 1, else
// refuses with 112216 at 262. The look-up that declares finds the declaration in reach first
// and otherwise declares the item in the keeper that declares its qualifier, or in the
// keeper the scope names. Removing takes the nested declarations out first; a row that cannot
// go gives 112155 at 306.
#pragma once

#include "repository/ConfigVersion.h"
#include "repository/Item.h"
#include "repository/ItemKeeper.h"
#include "repository/WorkItem.h"

class ItemKeeper_proxy;
class OBIDSet;

class ItemKeeperDeclarations {
public:
    // The declarations of keeper, which outlives the object.
    explicit ItemKeeperDeclarations(ItemKeeper_proxy& keeper) : keeper_(keeper) {}

    // The keeper's declaration of item with scope; null after a message.
    WorkItem declareItem(const Item& given, Item::Scope scope);
    // The declaration of item in reach, else the item declared with initialScope; null after
    // a message.
    WorkItem findDeclareItem(const Item& item, Item::Scope initialScope);
    // 0 when item may be declared here with scope, else -1 after 112216.
    int checkNotDeclared(const Item& item, Item::Scope scope);
    // The keeper's declaration removed with those nested in it: 0 or -1.
    int removeDeclaration(const WorkItem& workItem);
    // Every declaration whose item is not among used destroyed: 0 or -1.
    int removeDeclarationsExcept(const OBIDSet& used);

private:
    // A declaration of item that clashes: the phase definition in reach moved here for
    // scope 1, else null after 112216.
    WorkItem blockedDeclaration(const Item& item, Item::Scope scope);
    // The keeper in which findDeclareItem declares a new item.
    ItemKeeper targetKeeper(const Item& item, const ConfigVersion& context, Item::Scope initialScope);

    ItemKeeper_proxy& keeper_;
};
