// NeutralKeeper: an item keeper over the program's placeholder whose item-finder and
// item-keeper operations answer neutral values (null handles, empty sequences, -1), for tests
// that need a keeper object and override only what they look at.
#pragma once

#include "repository/ItemKeeper_proxy.h"

class NeutralKeeper : public virtual ItemKeeper_proxy {
public:
    explicit NeutralKeeper(const OBID& id) : ORB_proxy(id, kPresent) {}

    ORB_Sequence<ItemKeeper> keepers() override { return ORB_Sequence<ItemKeeper>(); }
    WorkItem findDefinition(const String&, const ItemType&, const ConfigVersion&) override { return WorkItem(); }
    WorkItem findDefinition(const Item&, const String&, const ItemType&, const ConfigVersion&) override {
        return WorkItem();
    }
    WorkItem findDefinition(const Item&, const ConfigVersion&) override { return WorkItem(); }
    ItemFinder enclosingScope(const ConfigVersion&) override { return ItemFinder(); }
    int renameRefs(const Item&, const String&, int, const ConfigVersion&) override { return -1; }
    int renameRefs(const Item&, const String&, int, const ConfigVersion&, const ORB_Sequence<Diagram>&,
                   ORB_Sequence<ItemChange>&, ORB_Sequence<FileChange>&) override {
        return -1;
    }
    int getDecompositions(const Item&, const ConfigVersion&, Item::DecompositionFlags, const ORB_Sequence<String>&,
                          ORB_Sequence<SystemVersion>&, ORB_Sequence<FileVersion>&) override {
        return -1;
    }
    ORB_Sequence<WorkItem> definedItems() override { return ORB_Sequence<WorkItem>(); }
    WorkItem declareItem(const String&, const ItemType&, Item::Scope) override { return WorkItem(); }
    WorkItem declareItem(const Item&, const String&, const ItemType&, Item::Scope) override { return WorkItem(); }
    WorkItem declareItem(const Item&, Item::Scope) override { return WorkItem(); }
    WorkItem findDeclareItem(const String&, const ItemType&, Item::Scope) override { return WorkItem(); }
    WorkItem findDeclareItem(const Item&, const String&, const ItemType&, Item::Scope) override { return WorkItem(); }
    WorkItem findDeclareItem(const Item&, Item::Scope) override { return WorkItem(); }
    WorkItem findDeclaration(const String&, const ItemType&, const ConfigVersion&) override { return WorkItem(); }
    WorkItem findDeclaration(const Item&, const String&, const ItemType&, const ConfigVersion&) override {
        return WorkItem();
    }
    WorkItem findDeclaration(const Item&, const ConfigVersion&) override { return WorkItem(); }
    int import(const Item&) override { return -1; }
    int exportItem(const Item&, int) override { return -1; }
    int refer(const Item&, int) override { return -1; }
    int removeUnusedDeclarations() override { return -1; }
    ORB_Sequence<ItemPropertyDiff> itemPropertyDiffs(const ItemKeeper&, const ItemKeeper&) override {
        return ORB_Sequence<ItemPropertyDiff>();
    }
};
