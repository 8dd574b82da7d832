// SystemCalls: what the system rename asks of a system beside its ORB interface: to take
// another item as the one that names it. The system class implements it.
#pragma once

class Item;

class SystemCalls {
public:
    virtual ~SystemCalls() = default;
    // After the modify check on the system and a check of its phase's versions, item names
    // the system and the system's name becomes the item's qualified name (separator '/');
    // the row is stored: 0 or -1.
    virtual int changeItem(const Item& item) = 0;
};
