// ItemKeeperPropertyDiffs: the differences of item properties between two item keepers
// (module itemkeeper): for every declaration of the other keeper whose item this keeper
// declares too, the differences of the other's properties against this keeper's, with the
// base keeper's declaration of the item as the common ancestor (a null base: none). A put-away
// base is loaded for it and put away again; a put-away keeper or other gives no differences.
//
// Failures are raised with module itemkeeper, every one closed by 112148:
//     112177 (620 itemPropertyDiffs: this keeper is put away, 626 the other keeper is)
//     112148 (621, 627 after 112177, 627 also after 112173 for a null other; 634 a put-away
//             base could not be loaded; 640 listing, looking up or comparing raised a message;
//             646 the base could not be put away again: the other keeper, this keeper)
#pragma once

#include "repository/ItemKeeper.h"
#include "repository/core/ItemPropertyDiff.h"
#include "templates/ORB_Sequence.h"

class ItemKeeper_proxy;

class ItemKeeperPropertyDiffs {
public:
    // The comparisons of keeper, which outlives the object.
    explicit ItemKeeperPropertyDiffs(ItemKeeper_proxy& keeper) : keeper_(keeper) {}

    // One record per declaration of other with differences, in other's order; empty after
    // 112148.
    ORB_Sequence<ItemPropertyDiff> itemPropertyDiffs(const ItemKeeper& other, const ItemKeeper& base);

private:
    // Where this class raises its errors: its module and the raise sites' lines.
    static constexpr char kModule[] = "itemkeeper";
    static constexpr int kLinePutAway = 620;
    static constexpr int kLinePutAwayDiffs = 621;
    static constexpr int kLineOtherPutAway = 626;
    static constexpr int kLineOtherPutAwayDiffs = 627;
    static constexpr int kLineBaseNotLoaded = 634;
    static constexpr int kLineNoDiffs = 640;
    static constexpr int kLineBaseNotSaved = 646;

    // Appends the records of other's declarations to diffs: 0, or -1 when a message was pushed
    // since mark.
    int collectDiffs(const ItemKeeper& other, const ItemKeeper& base, int mark, ORB_Sequence<ItemPropertyDiff>& diffs);

    ItemKeeper_proxy& keeper_;
};
