// The item caches of the projects. See repository/files/ItemCache.h.
#include "repository/files/ItemCache.h"

#include "repository/core/Transaction.h"
#include "repository/files/Item_proxy.h"

// Keeps a project's items in a hash dictionary under name, type and qualifier; insertions and
// successful removals are logged for the owner, while look-ups change and log nothing.
ItemCache::Key::Key(const String& keyName, const ItemType& keyType, const Item& keyQualifier)
    : name(keyName), type(keyType), qualifier(keyQualifier) {}

ItemCache::Key::Key(const Item& item)
    : name(item->itemName()), type(item->itemType()), qualifier(item->qualifier()) {}

bool ItemCache::Key::operator==(const Key& other) const {
    return qualifier == other.qualifier && name == other.name && type == other.type;
}

uint32_t ItemCache::Key::hash(const Key& key) {
    // Equal keys have equal names and so equal hashes; type and qualifier are told apart by
    // operator== alone.
    return key.name.hash();
}

ItemCache::ItemCache(Persistent_proxy* owner) : owner_(owner), items_(&Key::hash, kInitialSize) {}

ItemCache::~ItemCache() = default;

Item ItemCache::find(const String& name, const ItemType& type, const Item& qualifier) const {
    const Item* found = items_.lookup(Key(name, type, qualifier));
    return found == nullptr ? Item() : *found;
}

void ItemCache::insert(const Item& item) {
    if (item.isNull()) return;
    items_.insert(Key(item), item);
    Transaction::logChanged(owner_);
}

int ItemCache::remove(const Item& item) {
    // The null test must come first, because building the key calls through the item's handle.
    if (item.isNull() || items_.removeKey(Key(item)) == 0) return -1;
    Transaction::logChanged(owner_);
    return 0;
}
