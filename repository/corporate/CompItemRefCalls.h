// CompItemRefCalls: what the rename target of component item references (CompRefChanger) asks
// of a reference beside its ORB interface: to point at another item. The component item
// reference class implements it.
#pragma once

class Item;

class CompItemRefCalls {
public:
    virtual ~CompItemRefCalls() = default;
    // The reference names item (and its qualifier item becomes item's qualifier when it has
    // one) at nameBegin with nameLength in its label's text; the row is stored: 0, or -1 with
    // the reference's messages.
    virtual int rebind(const Item& item, int nameBegin, int nameLength) = 0;
};
