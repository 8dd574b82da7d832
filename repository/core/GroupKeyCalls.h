// GroupKeyCalls: the keyed value of a group that the indexes of other classes follow (the
// system version's group link list): the group's name. The group class implements this
// beside its ORB interface; callers reach it with callsOf. The answer is the group's own
// attribute (not a copy), after the group was fetched when its state is 1.
#pragma once

#include "repository/Types.h"
#include "templates/KeyedValue.h"

class GroupKeyCalls {
public:
    virtual ~GroupKeyCalls() = default;
    // The group's name.
    virtual KeyedValue<String>& nameKey() = 0;
};
