// ItemKeeperCalls: what the property objects ask of the item keeper of their property texts:
// its project and configuration version, and the work item that declares an item in it. The
// item keepers implement it; findDeclareItem has the signature of their ORB row, so one
// member answers both.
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
};
