// DeclarationCarrier: the last phase of renaming an item (module itemfinder). By then every
// collected reference follows the new names and the item changes list each replaced item
// with its counterpart; what remains are the declarations of the old items in the keepers
// that share the old definition.
//
// The affected keepers are the working keepers of the search finder's keeperList(), in its
// order: a keeper the searches marked counts by its mark, any other when its own definition
// of the renamed item is the old definition (two nulls the same). For each change, in order,
// every affected keeper that declares the old item gets a declaration of the counterpart
// chosen by the old declaration's scope:
//   1 phase            the counterpart's existing definition (seen from the search finder),
//                      else a new phase declaration here; it becomes the target;
//   2 phase reference  the existing definition when this keeper owns it (the target), else
//                      findDeclareItem with scope 2 (the target stays as it was);
//   3, 4               findDeclareItem with that scope; it becomes the target.
// The last target takes a copy of the old item's definition's properties, when the
// counterpart had no definition or the copy flag asks for it; a failed copy leaves its
// message and the carrying goes on. Then each affected keeper's declaration of the renamed
// item is removed with the declarations nested in it.
#pragma once

#include "repository/ConfigVersion.h"
#include "repository/Item.h"
#include "repository/ItemFinder.h"
#include "repository/ItemKeeper.h"
#include "repository/WorkItem.h"
#include "repository/files/RefsInContext.h"
#include "templates/ORB_Sequence.h"

#include <cstdint>

struct ItemChange;

struct DeclarationCarrier {
    ItemFinder searchFinder;
    // The old definition of ref; may be null.
    WorkItem definition;
    Item ref;
    ConfigVersion context;
    // Non-zero: an existing definition of a counterpart takes the old properties too.
    int copy;
    // The error stack's size when the rename began.
    int baseDepth;

    // Carries the declarations over for the changes from first on: 0, or -1 when the error
    // stack grew since baseDepth before anything was declared, when a declaration could not
    // be had or a removal failed (what was done before stays).
    int carry(const FinderMarks& marks, const ORB_Sequence<ItemChange>& changes, int32_t first) const;

private:
    // The working keepers that share the old definition, in keeperList() order.
    ORB_Sequence<ItemKeeper> affectedKeepers(const FinderMarks& marks) const;
    // The declarations of one change in every affected keeper: 0 or -1.
    int carryChange(const ORB_Sequence<ItemKeeper>& keepers, const ItemChange& change) const;
    // Removes every affected keeper's declaration of ref: 0 or -1.
    int removeOldDeclarations(const ORB_Sequence<ItemKeeper>& keepers) const;
};
