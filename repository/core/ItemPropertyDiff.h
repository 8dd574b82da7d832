// ItemPropertyDiff: the property differences of one work item, the element of the answer of
// "itemPropertyDiffs": the lock-manager client's template over the repository's WorkItem and
// PropertyValue handles.
#pragma once

#include "repository/PropertyValue.h"
#include "repository/WorkItem.h"
#include "services/ItemPropertyDiff.h"

using ItemPropertyDiff = BasicItemPropertyDiff<WorkItem, PropertyValue>;
