// ItemKeeperCalls: what the property objects ask of the item keeper of their property texts:
// its project and configuration version, and the work item that declares an item in it; and
// what a work item asks of its owning keeper: whether it takes a scope, its version status,
// the context it looks definitions up in, and to forget a work item. The item keepers
// implement it; findDeclareItem has the signature of their ORB row, so one member answers
// both.
#pragma once

#include "repository/ConfigVersion.h"
#include "repository/Item.h"
#include "repository/Project.h"
#include "repository/WorkItem.h"

class ItemKeeperCalls {
public:
    virtual ~ItemKeeperCalls() = default;
    // The keeper's project.
    virtual Project project() = 0;
    // The keeper's configuration version; a null handle when it has none.
    virtual ConfigVersion configVersion() = 0;
    // The keeper's work item that declares or refers to item, declared with initialScope
    // when missing; a null handle on failure.
    virtual WorkItem findDeclareItem(const Item& item, Item::Scope initialScope) = 0;
    // 0 when the keeper takes declarations of scope, else -1 after the keeper's message.
    virtual int checkScope(Item::Scope scope) = 0;
    // The keeper's version status (1 working ... 5 activating).
    virtual int versionStatus() = 0;
    // The configuration version the keeper looks definitions up in; null when none.
    virtual ConfigVersion currentContext() = 0;
    // Takes workItem out of the keeper's work-item index, which then counts as not loaded.
    virtual void dropWorkItem(const WorkItem& workItem) = 0;
};
