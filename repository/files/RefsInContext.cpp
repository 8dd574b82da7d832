// The rename targets of one search. See repository/files/RefsInContext.h.
#include "repository/files/RefsInContext.h"

#include "repository/core/HandleAccess.h"
#include "repository/core/NameChangeTarget.h"
#include "repository/files/ItemFinder_proxy.h"
#include "repository/files/Item_proxy.h"

// Keeps or destroys rename targets by the mark of their finder, and records which items the kept
// ones refer to. A finder must therefore be marked before its targets are added. Marks and item
// map are borrowed and must stay alive while targets are added.
RefsInContext::RefsInContext(FinderMarks* marks, RenameItemMap* items, unsigned size)
    : targets_(&finderHash, size), marks_(marks), items_(items) {}

RefsInContext::~RefsInContext() {
    clear();
}

void RefsInContext::mark(const ItemFinder& finder, int flag) {
    marks_->insert(finder, flag);
}

void RefsInContext::add(const ItemFinder& finder, NameChangeTarget* target) {
    const int* flag = marks_->lookup(finder);
    if (flag == nullptr || *flag == 0) {
        delete target;
        return;
    }
    targets_.insert(finder, target);
    const Item item = target->referencedItem();
    // Inserting without this lookup would put null over a counterpart already set through another
    // collection of the same rename.
    if (items_->lookup(item) == nullptr) items_->insert(item, Item());
}

void RefsInContext::clear() {
    targets_.clear(kDeleteValuesMode);
}

uint32_t RefsInContext::finderHash(const ItemFinder& finder) {
    return handleId(finder).hash();
}

uint32_t RefsInContext::itemHash(const Item& item) {
    return handleId(item).hash();
}
