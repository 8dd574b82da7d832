// ItemStack: a last-in, first-out stack of items, with which the walks over the qualifier
// forest (Item_proxy::subItems) keep the items still to visit.
//
// The stack holds one counted reference on every item it holds, from push until pop (or
// until the stack goes). One thread.
#pragma once

#include "base/QZList.h"
#include "repository/Item.h"

class Item_proxy;

class ItemStack {
public:
    ItemStack() = default;
    ItemStack(const ItemStack&) = delete;
    ItemStack& operator=(const ItemStack&) = delete;
    // Gives back the references of the items still held.
    ~ItemStack();

    // Fetches the item when it is not yet fetched and puts it on top; a null item is left out.
    void push(const Item& item);
    // Takes the top item off: a null handle when the stack is empty.
    Item pop();
    bool isEmpty() const { return top_ < 0; }

private:
    QZList<Item_proxy> items_;
    // The index of the top element, -1 when empty.
    int top_ = -1;
};
