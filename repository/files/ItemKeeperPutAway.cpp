// An item keeper's declarations while its version is put away (module itemkeeper). See
// repository/files/ItemKeeperPutAway.h.
#include "repository/files/ItemKeeperPutAway.h"

#include "base/ErrorStack.h"
#include "repository/core/OBIDSet.h"
#include "repository/core/Transaction.h"
#include "repository/files/ItemKeeper_proxy.h"
#include "repository/files/ItemSaver.h"
#include "repository/files/Item_proxy.h"
#include "repository/version/WorkItem_proxy.h"

#include <algorithm>
#include <memory>
#include <vector>

// Carries a keeper's declarations between their rows and the keeper's item saver. saveItems writes
// them first and lets discardItems destroy the rows only after the write succeeded, while
// loadItems has the saver load them into the keeper. restoreWorkItem makes a single declaration
// from stored values. All of them work on the keeper's own index, which therefore has to match the
// rows after each step.
int ItemKeeperPutAway::loadItems() {
    const std::unique_ptr<ItemSaver> saver(keeper_.newItemSaver());
    return saver ? saver->load(ItemKeeper(&keeper_), ItemSaver::kRestoring) : -1;
}

int ItemKeeperPutAway::saveItems() {
    const int mark = errors().count();
    const ORB_Sequence<WorkItem> declarations = keeper_.definedItems();
    // definedItems returns a list even when reading failed; saving that one would lose
    // declarations, so a raised message stops here.
    if (errors().count() > mark) return -1;
    std::unique_ptr<ItemSaver> saver(keeper_.newItemSaver());
    if (!saver || saver->save(declarations) != 0) return -1;
    // The saver is deleted before the first row goes, so whatever its destructor does is finished
    // by then.
    saver.reset();
    return discardItems();
}

int ItemKeeperPutAway::discardItems() {
    keeper_.workItems();
    // workItems returns the index whether or not it could be filled; only the flag tells.
    if (keeper_.indexLoaded() == 0) return -1;
    const ORB_Sequence<WorkItem> all = keeper_.workItemIndex().elements();
    for (int32_t i = 0; i < all.length; ++i) {
        WorkItem_proxy* workItem = all[i].get();
        if (workItem->stateWord() == ORB_proxy::kNotFetched) workItem->fetched();
        if (workItem->destroy() != 0) return -1;
    }
    // Emptied, not unloaded: the keeper holds no declarations now.
    keeper_.workItemIndex().clearAll();
    return 0;
}

WorkItem ItemKeeperPutAway::restoreWorkItem(const OBID& id, const Item& item, Item::Scope scope, int32_t createTime,
                                            int32_t updateTime) {
    if (refusedNull(item) || keeper_.checkScope(scope) != 0 || keeper_.checkNotDeclared(item, scope) != 0) {
        return WorkItem();
    }
    const WorkItem made(new WorkItem_proxy(id, ItemKeeper(&keeper_), item, scope, createTime, updateTime));
    // The row is created first, so the index never gains a declaration whose creation failed.
    if (made.get()->create() != 0 || keeper_.workItemIndex().addAll(made) != 0) return WorkItem();
    Transaction::logChanged(&keeper_);
    return made;
}

int ItemKeeperPutAway::collectScopes(OBIDSet& used, const Item& item) {
    std::vector<OBID> walked;
    for (Item at = item; !at.isNull(); at = at->qualifier()) {
        const OBID id = handleId(at);
        // Restored rows that qualify each other would make the walk endless.
        if (std::find(walked.begin(), walked.end(), id) != walked.end()) break;
        walked.push_back(id);
        // An item already in used does not end the walk. For A qualified by B and B by C, a set
        // holding B still gains A and C.
        if (!used.contains(id)) used.insert(id);
    }
    return 0;
}
