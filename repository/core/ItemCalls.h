// ItemCalls: what the property item references ask of an item: its qualifying item. The
// item class implements it with the member that answers its image getter of that name.
#pragma once

#include "repository/Item.h"

class ItemCalls {
public:
    virtual ~ItemCalls() = default;
    // The item that qualifies this one's name; a null handle when there is none.
    virtual Item qualifier() = 0;
};
