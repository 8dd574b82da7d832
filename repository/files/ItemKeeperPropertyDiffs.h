// ItemKeeperPropertyDiffs: the differences of item properties between two item keepers
// (module itemkeeper): for every declaration of the other keeper whose item this keeper
// declares too, the differences of the other's properties against this keeper's, with the
// base keeper's declaration of the item as the common ancestor (a null base: none). A put-away
// base is loaded for it and put away again; a put-away keeper or other gives no differences.
//
// Failures are raised with module itemkeeper at the lines of the kLine constants below, every
// one closed by 112148 (the other keeper, this keeper).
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
    // 112148, which closes this keeper or other put away (after 112177), a null other (after
    // 112173), a put-away base that could not be loaded or put away again, and listing,
    // looking up or comparing that raised a message.
    ORB_Sequence<ItemPropertyDiff> itemPropertyDiffs(const ItemKeeper& other, const ItemKeeper& base);

private:
    // Where this class raises its errors: its module and the raise sites' lines.
    static constexpr char kModule[] = "itemkeeper";
    static constexpr int kLinePutAway = 620;  // 112177: this keeper is put away
    static constexpr int kLinePutAwayDiffs = 621;  // 112148 after kLinePutAway
    static constexpr int kLineOtherPutAway = 626;  // 112177: the other keeper is put away
    static constexpr int kLineOtherPutAwayDiffs = 627;  // 112148 after kLineOtherPutAway or 112173
    static constexpr int kLineBaseNotLoaded = 634;  // 112148: a put-away base not loaded
    static constexpr int kLineNoDiffs = 640;  // 112148: listing, looking up or comparing raised
    static constexpr int kLineBaseNotSaved = 646;  // 112148: the base not put away again

    // Appends the records of other's declarations to diffs: 0, or -1 when a message was pushed
    // since mark.
    int collectDiffs(const ItemKeeper& other, const ItemKeeper& base, int mark, ORB_Sequence<ItemPropertyDiff>& diffs);

    ItemKeeper_proxy& keeper_;
};
