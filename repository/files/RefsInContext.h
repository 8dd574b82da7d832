// RefsInContext: the rename targets of one search, filed under the item finder in whose
// declarations each reference lives. One rename makes several collections that share its
// finder marks and its item map (both owned by the rename):
//   marks  1 for a finder that sees the same definition of the renamed item as the finder
//          that started the rename, 0 for one that does not;
//   items  every item an accepted target refers to, mapped to its counterpart under the new
//          name (null until the rename makes it).
// A target under a finder that is unmarked or marked 0 is destroyed at once and leaves no
// trace. The collection owns the targets it keeps; clearing destroys them and keeps the
// marks and the map. The passes walk the finders in the bag's order and each finder's
// targets in the order they were added.
#pragma once

#include "base/Bag.h"
#include "base/ValueDict.h"
#include "repository/Item.h"
#include "repository/ItemFinder.h"

#include <cstdint>

class NameChangeTarget;

using FinderMarks = ValueDict<ItemFinder, int>;
using RenameItemMap = ValueDict<Item, Item>;
using RenameTargetBag = Bag<ItemFinder, NameChangeTarget>;

class RefsInContext {
public:
    RefsInContext(FinderMarks* marks, RenameItemMap* items, unsigned size);
    RefsInContext(const RefsInContext&) = delete;
    RefsInContext& operator=(const RefsInContext&) = delete;
    ~RefsInContext();

    // The finder's mark becomes flag (replacing an earlier one).
    void mark(const ItemFinder& finder, int flag);
    // Takes target over: kept under finder when the finder is marked 1, else destroyed. A kept
    // target's referenced item enters the item map with a null counterpart when new.
    void add(const ItemFinder& finder, NameChangeTarget* target);
    // Destroys every target; the marks and the item map stay.
    void clear();

    const RenameTargetBag& targets() const { return targets_; }
    FinderMarks& marks() const { return *marks_; }
    RenameItemMap& items() const { return *items_; }

    // The identifier hashes of the two key kinds (the nil identifier's for a null handle).
    static uint32_t finderHash(const ItemFinder& finder);
    static uint32_t itemHash(const Item& item);

private:
    RenameTargetBag targets_;
    FinderMarks* marks_;
    RenameItemMap* items_;
};
