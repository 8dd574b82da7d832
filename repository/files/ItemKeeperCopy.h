// ItemKeeperCopy: the copy of another keeper's declarations into an item keeper (module
// itemkeeper). The counterpart of each item in this keeper's project is declared with the
// source's scope where there is none yet, and the source's properties and reuse count are
// carried over (not for references). A source that is put away (or a saved group version that
// is marked) is read from its items file; otherwise the keeper's index is cleared afterwards
// and the keeper logged. Every failure ends with 112132: 560 a put-away source has no items
// file, 564 its file could not be read, 572 the source's declarations could not be read (or no
// source was given), 580 an item could not be mapped, 586 declaring, 594 after 112242 at 592
// the declaration here is marked by reuse, 598 copying the properties or the reuse count.
#pragma once

#include "repository/ItemKeeper.h"
#include "repository/WorkItem.h"

class ItemKeeper_proxy;

class ItemKeeperCopy {
public:
    // The copies into keeper, which outlives the object.
    explicit ItemKeeperCopy(ItemKeeper_proxy& keeper) : keeper_(keeper) {}

    // other's declarations given to the keeper: 0 or -1 after 112132.
    int copyItems(const ItemKeeper& other);

private:
    // The copy from other's items file, and from the database.
    int copyItemsFromFile(const ItemKeeper& other);
    int copyItemsFromDatabase(const ItemKeeper& other);
    // One declaration of the source other copied into the keeper: 0 or -1 after 112132.
    int copyOneDeclaration(const ItemKeeper& other, const WorkItem& source);

    ItemKeeper_proxy& keeper_;
};
