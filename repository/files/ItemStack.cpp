// The stack of the qualifier-forest walks. See repository/files/ItemStack.h.
#include "repository/files/ItemStack.h"

#include "repository/files/Item_proxy.h"

ItemStack::~ItemStack() {
    while (!isEmpty()) pop();
}

void ItemStack::push(const Item& item) {
    if (item.isNull()) return;
    Item_proxy* proxy = item.get();
    proxy->fetched();
    items_.append(proxy);
    proxy->addReference();
    ++top_;
}

Item ItemStack::pop() {
    if (isEmpty()) return Item();
    Item_proxy* proxy = items_[top_];
    items_.removeLast();
    --top_;
    // The handle counts its own reference before the stack's goes.
    const Item item(proxy);
    proxy->release();
    return item;
}
