// Carrying declarations over to renamed items. See repository/files/DeclarationCarrier.h.
#include "repository/core/HandleAccess.h"
#include "repository/files/DeclarationCarrier.h"

#include "base/ExceptionHandler.h"
#include "database/ChangeRecord.h"
#include "repository/PropertyObject.h"
#include "repository/core/PropertyObject_proxy.h"
#include "repository/files/ItemFinder_proxy.h"
#include "repository/files/ItemKeeper_proxy.h"
#include "repository/files/Item_proxy.h"
#include "repository/version/WorkItem_proxy.h"

namespace {

// Hands declarations over from renamed items to their counterparts and only then takes away the
// old declaration of ref. The list of affected keepers is fixed once in carry and shared by the
// later steps. For each change, carryChange asks declarationFor for a declaration per keeper and
// copies the properties once at the end. The removal has to come last, because scopes and
// properties are read from the old declarations. The first failing step ends the run with -1.
ItemFinder finderOf(const ItemKeeper& keeper) {
    return widened<ItemFinder>(keeper);
}

// The declaration of newItem that keeper gets for its declaration of the old item with scope,
// and the new target of the properties (left as it was where the scope keeps it).
WorkItem declarationFor(const ItemKeeper& keeper, int scope, const Item& newItem, const WorkItem& existing,
                        WorkItem& target) {
    // The return value is this keeper's declaration, null when it could not be had, while target
    // is shared by all keepers of one change. A phase keeper followed by a phase reference keeper
    // that does not own the definition therefore leaves target at the phase declaration.
    switch (scope) {
        case Item::PhaseScope:
            target = existing.isNull() ? keeper->declareItem(newItem, Item::PhaseScope) : existing;
            return target;
        case Item::PhaseRefScope:
            if (!existing.isNull() && existing->owner() == keeper) {
                target = existing;
                return target;
            }
            // The target is not set here because a reference has no properties of its own to
            // receive the copy.
            return keeper->findDeclareItem(newItem, Item::PhaseRefScope);
        default:
            target = keeper->findDeclareItem(newItem, static_cast<Item::Scope>(scope));
            return target;
    }
}

}  // namespace

int DeclarationCarrier::carry(const FinderMarks& marks, const ORB_Sequence<ItemChange>& changes,
                              int32_t first) const {
    const ORB_Sequence<ItemKeeper> keepers = affectedKeepers(marks);
    // affectedKeepers returns no status, so its failures show only as growth of the error stack.
    // Messages left since the rename began stop the run here as well.
    if (ExceptionHandler::instance().count() > baseDepth) return -1;
    for (int32_t i = first; i < changes.length; ++i) {
        if (carryChange(keepers, changes[i]) != 0) return -1;
    }
    return removeOldDeclarations(keepers);
}

ORB_Sequence<ItemKeeper> DeclarationCarrier::affectedKeepers(const FinderMarks& marks) const {
    ORB_Sequence<ItemKeeper> affected;
    const ORB_Sequence<ItemKeeper> all = searchFinder->keepers();
    for (int32_t i = 0; i < all.length; ++i) {
        const ItemKeeper& keeper = all[i];
        if (keeper.isNull() || keeper.get()->isWorking() == 0) continue;
        const int* mark = marks.lookup(finderOf(keeper));
        // A mark decides alone, even when it is 0; the definition is looked up only for a keeper
        // without a mark.
        const bool shares = mark != nullptr ? *mark != 0 : keeper.get()->findDefinition(ref, context) == definition;
        if (shares) *affected.at(affected.length, 1) = keeper;
    }
    return affected;
}

int DeclarationCarrier::carryChange(const ORB_Sequence<ItemKeeper>& keepers, const ItemChange& change) const {
    const Item oldItem(change.first);
    const Item newItem(change.second);
    // Looked up before the loop, so a declaration made for one keeper does not pass as an existing
    // definition for the next.
    const WorkItem existing = searchFinder->findDefinition(newItem, context);
    // With no existing definition this is 1 even when copy is 0; with one, copy decides.
    const int copyWanted = existing.isNull() ? 1 : copy;
    WorkItem target;
    for (int32_t i = 0; i < keepers.length; ++i) {
        const WorkItem declaration = keepers[i]->findDeclaration(oldItem, context);
        if (declaration.isNull()) continue;
        if (declarationFor(keepers[i], declaration->scope(), newItem, existing, target).isNull()) return -1;
    }
    // The target is still null when no keeper declares the old item, or when those that do got
    // only references to a definition they do not own.
    if (target.isNull() || copyWanted == 0) return 0;
    const WorkItem source = searchFinder->findDefinition(oldItem, context);
    // A failed copy leaves its message; the counterpart keeps its declaration all the same.
    if (!source.isNull()) target.get()->copyProperties(PropertyObject(source.get()));
    return 0;
}

int DeclarationCarrier::removeOldDeclarations(const ORB_Sequence<ItemKeeper>& keepers) const {
    for (int32_t i = 0; i < keepers.length; ++i) {
        const WorkItem declaration = keepers[i]->findDeclaration(ref, context);
        if (!declaration.isNull() && keepers[i].get()->removeDeclaration(declaration) != 0) return -1;
    }
    return 0;
}
