// The item property differences between item keepers (module itemkeeper). See
// repository/files/ItemKeeperPropertyDiffs.h.
#include "repository/files/ItemKeeperPropertyDiffs.h"

#include "base/ErrorStack.h"
#include "message/Messages112.h"
#include "repository/core/ServerMessages.h"
#include "repository/files/ItemKeeperTexts.h"
#include "repository/version/WorkItem_proxy.h"

// Compares the properties of the items that two keepers both declare, with a third keeper as
// optional ancestor. itemPropertyDiffs settles the state of the three keepers first, then
// collectDiffs walks the other keeper's declarations and appends the records. A put-away base is
// loaded before that walk and saved after it succeeded. Failures inside the walk show in the error
// count, which is compared with the mark taken just before it.
ORB_Sequence<ItemPropertyDiff> ItemKeeperPropertyDiffs::itemPropertyDiffs(const ItemKeeper& other,
                                                                          const ItemKeeper& base) {
    const ItemKeeper self(&keeper_);
    if (keeper_.versionStatus() == itemKeeperTexts::kStatusPutAway) {
        raiseServerError(kMessageNoWorkingFile, kModule, kLinePutAway) << self;
        raiseServerError(kMessageNoDiffs, kModule, kLinePutAwayDiffs) << other << self;
        return ORB_Sequence<ItemPropertyDiff>();
    }
    if (!other.isNull()) other.get()->fetched();
    // refusedNull stands first, so versionStatus is not asked of a null other; the block below
    // tests for null again because both cases end there.
    if (refusedNull(other) || other.get()->versionStatus() == itemKeeperTexts::kStatusPutAway) {
        if (!other.isNull()) raiseServerError(kMessageNoWorkingFile, kModule, kLineOtherPutAway) << other;
        raiseServerError(kMessageNoDiffs, kModule, kLineOtherPutAwayDiffs) << other << self;
        return ORB_Sequence<ItemPropertyDiff>();
    }
    if (!base.isNull()) base.get()->fetched();
    const bool loadBase = !base.isNull() && base.get()->versionStatus() == itemKeeperTexts::kStatusPutAway;
    if (loadBase && base.get()->loadItems() != 0) {
        raiseServerError(kMessageNoDiffs, kModule, kLineBaseNotLoaded) << other << self;
        return ORB_Sequence<ItemPropertyDiff>();
    }
    ORB_Sequence<ItemPropertyDiff> diffs;
    // The count is taken at the call, so messages already on the stack are no failure: with two
    // there, mark is 2 and only a third ends the walk.
    if (collectDiffs(other, base, errors().count(), diffs) != 0) {
        raiseServerError(kMessageNoDiffs, kModule, kLineNoDiffs) << other << self;
        return ORB_Sequence<ItemPropertyDiff>();
    }
    if (loadBase && base.get()->saveItems() != 0) {
        raiseServerError(kMessageNoDiffs, kModule, kLineBaseNotSaved) << other << self;
        return ORB_Sequence<ItemPropertyDiff>();
    }
    return diffs;
}

int ItemKeeperPropertyDiffs::collectDiffs(const ItemKeeper& other, const ItemKeeper& base, int mark,
                                          ORB_Sequence<ItemPropertyDiff>& diffs) {
    const ORB_Sequence<WorkItem> theirs = other.get()->definedItems();
    if (errors().count() > mark) return -1;
    for (int32_t i = 0; i < theirs.length; ++i) {
        const WorkItem& their = theirs[i];
        const Item item = their->item();
        const WorkItem mine = keeper_.findWorkItem(item);
        // The base is searched only for an item this keeper declares; otherwise common stays null
        // and the comparison has no ancestor.
        const WorkItem common = mine.isNull() || base.isNull() ? WorkItem() : base.get()->findWorkItem(item);
        if (errors().count() > mark) return -1;
        // Items that only the other keeper declares give no record.
        if (mine.isNull()) continue;
        ORB_Sequence<PropertyDiff> found =
            mine.get()->propertyDiffs(PropertyObject(their.get()), PropertyObject(common.get()));
        if (errors().count() > mark) return -1;
        // Declarations without differences are left out, so a position in diffs does not match one
        // in theirs.
        if (found.length > 0) *diffs.at(diffs.length, 1) = ItemPropertyDiff{their, found};
    }
    return 0;
}
