// ComponentKinds: the decomposition bits of an item's decompositions (Item::decompComponents
// and the others) that read component item references, as the item and the item finder
// (repository/files/Item_proxy.h, repository/files/ItemFinder_proxy.h) look for them.
#pragma once

#include "repository/Item.h"

// The decomposition bits that read component item references.
constexpr int kComponentKinds = Item::decompComponents | Item::decompParents | Item::decompLeafs;
