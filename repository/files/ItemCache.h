// ItemCache: the items a project has already found or created, by name, type and qualifier,
// so that looking an item up a second time needs no SQL statement. Items never change once
// created, so a cached item stays valid while its project object lives.
//
// The project's findItem and findCreateItem are its users: they ask the cache first and enter
// every item they read or create. Keys compare their names and types as exact texts and their
// qualifiers by object identity (an item of another project equal by name is another key); a
// key hashes by its name alone, so that items of one name share a hash chain. Every change of
// the cache logs its owner project as changed (inside a repository transaction into the object
// log, outside one as an immediate change notice). One thread.
#pragma once

#include "base/String.h"
#include "base/ValueDict.h"
#include "repository/Item.h"
#include "repository/Types.h"

#include <cstdint>

class Persistent_proxy;

class ItemCache {
public:
    // The look-up key of an item.
    struct Key {
        Key(const String& name, const ItemType& type, const Item& qualifier = Item());
        // The item's itemName(), itemType() and qualifier() (fetching it first when needed).
        explicit Key(const Item& item);

        bool operator==(const Key& other) const;
        // The name's string hash.
        static uint32_t hash(const Key& key);

        String name;
        ItemType type;
        Item qualifier;
    };

    // The dictionary is made for this many items.
    static constexpr unsigned kInitialSize = 1024;

    // The cache of a project, held as the project's persistent part, which is only logged as
    // changed; not owned (the project owns the cache).
    explicit ItemCache(Persistent_proxy* owner);
    ItemCache(const ItemCache&) = delete;
    ItemCache& operator=(const ItemCache&) = delete;
    // Deletes every entry, giving back its item and qualifier references.
    ~ItemCache();

    // The cached item of that key, or a null handle.
    Item find(const String& name, const ItemType& type, const Item& qualifier) const;
    // Enters the item under its key (an entry of an equal key takes it as its value), then
    // logs the owner as changed. A null item is not entered.
    void insert(const Item& item);
    // Removes the entry of the item's key and logs the owner as changed: 0; -1 with nothing
    // changed or logged when no entry has that key.
    int remove(const Item& item);

private:
    Persistent_proxy* owner_;
    ValueDict<Key, Item> items_;
};
