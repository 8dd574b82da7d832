// Declaring items in an item keeper and removing its declarations (module itemkeeper). See
// repository/files/ItemKeeperDeclarations.h.
#include "repository/files/ItemKeeperDeclarations.h"

#include "repository/core/OBIDSet.h"
#include "repository/core/ServerMessages.h"
#include "repository/core/Transaction.h"
#include "repository/files/ItemKeeperTexts.h"
#include "repository/files/Item_proxy.h"
#include "repository/version/WorkItem_proxy.h"

#include <vector>

using namespace itemKeeperTexts;

namespace {

// Declares items in a keeper and removes declarations from it, keeping nested items together with
// their qualifiers. declareItem works on its own keeper and recurses outwards through the
// qualifiers, while findDeclareItem first searches the keeper and the current context and then
// delegates to the keeper that targetKeeper picks. Removal runs the other way: removeDeclaration
// clears the nested declarations before it destroys the outer one. Failure shows as a null handle
// or -1, and a grown message stack reveals it where a call returns no status.
constexpr int kMessageNotRemoved = 112155;
constexpr int kMessageNotWorking = 112175;
constexpr int kMessageDeclared = 112216;

constexpr int kLineNotWorking = 232;
constexpr int kLineDeclared = 262;
constexpr int kLineNotRemoved = 306;

}  // namespace

// ---- declaring ----

WorkItem ItemKeeperDeclarations::declareItem(const Item& given, Item::Scope scope) {
    if (refusedNull(given)) return WorkItem();
    const int status = keeper_.versionStatus();
    if (status != kStatusWorking && status != kStatusActivating) {
        raiseServerError(kMessageNotWorking, kModule, kLineNotWorking) << ItemKeeper(&keeper_);
        return WorkItem();
    }
    const Item item = keeper_.localItem(given);
    if (item.isNull()) return WorkItem();
    const WorkItem known = keeper_.findWorkItem(item);
    // A declaration with another scope is not returned here; it runs on through the checks and has
    // its scope changed at the end.
    if (!known.isNull() && known->scope() == scope) return known;
    if (keeper_.declarationBlocked(item, scope) != 0) return blockedDeclaration(item, scope);
    const int mark = stackCount();
    const Item qualifier = item->qualifier();
    // A null qualifier is normal for an unqualified item, so the message count is what tells a
    // failed read.
    if (stackCount() > mark) return WorkItem();
    Item::Scope effective = scope;
    if (!qualifier.isNull()) {
        WorkItem outer = keeper_.findWorkItem(qualifier);
        // With C inside B inside A and none declared, declaring C recurses to B and then A, so A
        // is created first. A qualifier that is just a reference is declared again with the
        // requested scope.
        if (outer.isNull() || outer->scope() == Item::PhaseRefScope) outer = declareItem(qualifier, scope);
        if (outer.isNull()) return WorkItem();
        // A nested item is declared with its qualifier's scope.
        effective = outer->scope();
    }
    if (keeper_.checkScope(effective) != 0) return WorkItem();
    // Looked up again because declaring the qualifier may have changed the keeper since the first
    // lookup.
    const WorkItem present = keeper_.findWorkItem(item);
    if (present.isNull()) return keeper_.newDeclaration(item, effective);
    return present.get()->setScope(effective) == 0 ? present : WorkItem();
}

// A blocked phase declaration is answered by moving the definition found in the current context
// into this keeper; without a context or definition it ends in the message and null.
WorkItem ItemKeeperDeclarations::blockedDeclaration(const Item& item, Item::Scope scope) {
    if (scope == Item::PhaseScope) {
        const ConfigVersion context = keeper_.currentContext();
        const WorkItem definition = context.isNull() ? WorkItem() : keeper_.findDefinition(item, context);
        if (!definition.isNull()) return keeper_.moveDeclaration(definition, 1);
    }
    // Called for its message; the result is not needed, as null follows either way.
    checkNotDeclared(item, scope);
    return WorkItem();
}

WorkItem ItemKeeperDeclarations::findDeclareItem(const Item& item, Item::Scope initialScope) {
    if (refusedNull(item)) return WorkItem();
    const int mark = stackCount();
    // A declaration of its own is returned whatever its scope, so initialScope does not alter it.
    const WorkItem own = keeper_.findWorkItem(item);
    if (!own.isNull()) return own;
    const ConfigVersion context = keeper_.currentContext();
    const WorkItem found = context.isNull() ? WorkItem() : keeper_.findDeclaration(item, context);
    // Tested before the null check: a failed search also gives null, and taking it for undeclared
    // would declare the item a second time.
    if (stackCount() > mark) return WorkItem();
    if (found.isNull()) {
        const ItemKeeper target = targetKeeper(item, context, initialScope);
        return target.isNull() ? WorkItem() : target->declareItem(item, initialScope);
    }
    if (found->scope() == Item::PhaseRefScope && initialScope == Item::PhaseScope) {
        // The reference in reach becomes the phase definition.
        const ItemKeeper owner = found->owner();
        // The check runs on the keeper that owns the reference, which need not be this one, and
        // before the scope is changed.
        if (owner.isNull() || owner.get()->checkNotDeclared(item, Item::PhaseScope) != 0) return WorkItem();
        if (found.get()->setScope(Item::PhaseScope) != 0) return WorkItem();
    }
    return found;
}

ItemKeeper ItemKeeperDeclarations::targetKeeper(const Item& item, const ConfigVersion& context,
                                                Item::Scope initialScope) {
    const Item qualifier = item->qualifier();
    const WorkItem outer = qualifier.isNull() ? WorkItem() : keeper_.findDeclaration(qualifier, context);
    // A nested item goes where its qualifier is declared; the scope decides the keeper when there
    // is no qualifier or no declaration of it in reach.
    if (!outer.isNull()) return outer->owner();
    return keeper_.declarationKeeper(initialScope);
}

int ItemKeeperDeclarations::checkNotDeclared(const Item& item, Item::Scope scope) {
    if (keeper_.declarationBlocked(item, scope) == 0) return 0;
    raiseServerError(kMessageDeclared, kModule, kLineDeclared) << objectHandle(item.get()) << ItemKeeper(&keeper_);
    return -1;
}

// ---- removing ----

int ItemKeeperDeclarations::removeDeclaration(const WorkItem& workItem) {
    // Also applies to nested declarations through the recursion: one this keeper does not own
    // stops the removal with -1.
    if (workItem.isNull() || !keeper_.ownsDeclaration(workItem)) return -1;
    keeper_.dropWorkItem(workItem);
    // Read before the outer declaration is destroyed, since it is the outer one that is asked for
    // them.
    const ORB_Sequence<WorkItem> nested = workItem->qualifiedDeclarations();
    for (int32_t i = 0; i < nested.length; ++i) {
        if (removeDeclaration(nested[i]) != 0) return -1;
    }
    if (workItem.get()->destroy() != 0) {
        raiseServerError(kMessageNotRemoved, kModule, kLineNotRemoved)
            << objectOf(workItem) << keeperText(ItemKeeper(&keeper_));
        return -1;
    }
    return 0;
}

int ItemKeeperDeclarations::removeDeclarationsExcept(const OBIDSet& used) {
    const int mark = stackCount();
    const ORB_Sequence<WorkItem> all = keeper_.workItems().elements();
    std::vector<WorkItem> unused;
    for (int32_t i = 0; i < all.length; ++i) {
        // The set holds the ids of items, not of declarations. With items 1, 2 and 3 declared and
        // 2 in the set, the declarations of 1 and 3 go. They are gathered first, so the choice is
        // complete before the index changes.
        if (!used.contains(handleId(all[i]->item()))) unused.push_back(all[i]);
    }
    int result = 0;
    for (const WorkItem& workItem : unused) {
        // Taken out directly: the index stays as complete as it was.
        keeper_.workItemIndex().removeAll(workItem);
        // A failure is remembered but does not stop the loop, so the remaining unused declarations
        // are still tried.
        if (workItem.get()->destroy() != 0) result = -1;
    }
    if (!unused.empty()) Transaction::logChanged(&keeper_);
    // Messages raised while reading the declarations also give -1, even when each destroy
    // succeeded.
    return result != 0 || stackCount() > mark ? -1 : 0;
}
