// ItemKeeper_proxy: the base of every repository object that holds item declarations (module
// itemkeeper): system versions, saved group versions and diagrams. A declaration is a work
// item (WorkItem_proxy), a row of the project's "wrkitem" table whose "c_owner" is the keeper;
// a keeper holds at most one per item.
//
// The work-item index is a cache of the keeper's work items keyed by their item (the work
// item's item key, compared by the item object's identity; a second work item of an item is
// refused with 112092). Entries come from loading all of the keeper's rows, from fetching one
// item's family and from declaring; only indexLoaded 1 says the index is complete. Clearing
// the cache, dropping a work item and the start of every load set it back to 0. A work item
// holds its keeper and the index holds its work items, so the keeper lives until its cache is
// cleared.
//
// Its virtual operations continue the finder's order (slots 1 to 15) with: definedItems, the
// three declareItem, findDeclareItem and findDeclaration forms, import, export, refer,
// removeUnusedDeclarations, itemPropertyDiffs, versionStatus, isWorking, currentContext,
// ensureIndexLoaded, findWorkItem, declarationKeeper, destroy, checkScope,
// declarationBlocked, newItemSaver. What the concrete keepers answer themselves, and the
// declarations, copies, moves, put-away and property differences of later parts of the
// class, stay pure here. The concrete keepers are also property objects, whose row deletion
// leads to their destroy: each of them names which destroy its row deletion runs.
//
// The keeper answers the core's ItemKeeperCalls with its own members (configVersion is its
// current context). Failures are raised with module itemkeeper:
//     112159 (line 120 loadWorkItems: the keeper's rows could not be read; the text of
//             112027 naming the keeper)
// findWorkItem and fetchWorkItem push nothing of their own: a failing query leaves the
// database layer's messages and adds nothing to the index.
#pragma once

#include "repository/ConfigVersion.h"
#include "repository/Corporate.h"
#include "repository/Item.h"
#include "repository/ItemKeeper.h"
#include "repository/ItemKeeper_operations.h"
#include "repository/Project.h"
#include "repository/Types.h"
#include "repository/WorkItem.h"
#include "repository/core/ItemKeeperCalls.h"
#include "repository/core/ItemPropertyDiff.h"
#include "repository/files/ItemFinder_proxy.h"
#include "templates/AutoIndex.h"
#include "templates/ORB_Sequence.h"

#include <typeinfo>

class DatabaseObject;
class ItemSaver;
class Query;
class Message;
class PackedObject;
class TableOwner;
struct ORB_ClassInfo;

class ItemKeeper_proxy : public virtual ItemFinder_proxy,
                         public virtual ItemKeeper_operations,
                         public virtual ItemKeeperCalls {
public:
    using WorkItemIndex = AutoIndex<WorkItem, Item>;

    const std::type_info& typeId() const override { return typeid(ItemKeeper_proxy); }
    // Generated with the class file: this object for the keeper's type identity, else the
    // finder part's answer; the image is the finder part, then the record "ItemKeeper".
    void* castTo(const std::type_info& type) override;
    void packObject(PackedObject& image) override;
    // The finder's name forms, which end in the item form below.
    WorkItem findDefinition(const String& name, const ItemType& type, const ConfigVersion& context) override;
    WorkItem findDefinition(const Item& qualifier, const String& name, const ItemType& type,
                            const ConfigVersion& context) override;
    // The keeper's own declaration of the item when its scope is not 2, else the definition
    // its enclosing scope in context finds; null when there is none.
    WorkItem findDefinition(const Item& item, const ConfigVersion& context) override;
    ~ItemKeeper_proxy() override;
    Corporate corporate() override = 0;
    // The project in which the keeper's items live (also the core's question).
    Project project() override = 0;
    // A sequence of one element, this keeper.
    ORB_Sequence<ItemKeeper> keeperList() override;
    ORB_Sequence<WorkItem> definedItems() override = 0;
    WorkItem declareItem(const String& name, const ItemType& type, Item::Scope scope) override = 0;
    WorkItem declareItem(const Item& qualifier, const String& name, const ItemType& type,
                         Item::Scope scope) override = 0;
    WorkItem declareItem(const Item& item, Item::Scope scope) override = 0;
    WorkItem findDeclareItem(const String& name, const ItemType& type, Item::Scope initalScope) override = 0;
    WorkItem findDeclareItem(const Item& qualifier, const String& name, const ItemType& type,
                             Item::Scope initialScope) override = 0;
    WorkItem findDeclareItem(const Item& item, Item::Scope initialScope) override = 0;
    WorkItem findDeclaration(const String& name, const ItemType& type, const ConfigVersion& context) override = 0;
    WorkItem findDeclaration(const Item& qualifier, const String& name, const ItemType& type,
                             const ConfigVersion& context) override = 0;
    WorkItem findDeclaration(const Item& item, const ConfigVersion& context) override = 0;
    int import(const Item& item) override = 0;
    int exportItem(const Item& item, int restricted) override = 0;
    int refer(const Item& item, int restricted) override = 0;
    int removeUnusedDeclarations() override = 0;
    ORB_Sequence<ItemPropertyDiff> itemPropertyDiffs(const ItemKeeper& other, const ItemKeeper& base) override = 0;
    // The keeper's version status (1 working ... 5 activating).
    int versionStatus() override = 0;
    // Non-zero while the keeper's version is working or activating.
    virtual int isWorking() = 0;
    // The configuration version the keeper looks definitions up in; may be null.
    ConfigVersion currentContext() override = 0;
    // 0 when the index is complete, else loadWorkItems()'s result.
    virtual int ensureIndexLoaded();
    // The keeper's work item of the item: the index's entry of the item's counterpart in the
    // keeper's project, else fetched; null for a null item or one without counterpart.
    virtual WorkItem findWorkItem(const Item& item);
    // The keeper that holds declarations of scope; null after a message.
    virtual ItemKeeper declarationKeeper(Item::Scope scope) = 0;
    // The keeper's part of a removal: deletes nothing and answers 0.
    virtual int destroy();
    // 0 when the keeper takes declarations of scope, else -1 after a message.
    int checkScope(Item::Scope scope) override = 0;
    // Non-zero when declaring item with scope clashes with a declaration there is.
    virtual int declarationBlocked(const Item& item, Item::Scope scope) = 0;
    // A new saver of the keeper's items file, which the caller deletes; null when none.
    virtual ItemSaver* newItemSaver() = 0;

    // The core's configuration version of the keeper: its current context.
    ConfigVersion configVersion() override { return currentContext(); }
    // Takes workItem out of every index of the chain; the index then counts as not loaded.
    void dropWorkItem(const WorkItem& workItem) override;

    // The index, loaded first while it is not complete; a failed load is left to the
    // caller, who may look at indexLoaded().
    WorkItemIndex& workItems();
    // Every work item of the keeper into the emptied index: 0, or -1 after 112159 with the
    // rows read so far kept and the index not complete. No rows is success.
    int loadWorkItems();
    // Reads the work item of item into the index: alone when the outermost item of its
    // qualifier chain has an entry already, else with the outermost item's and those of the
    // items it qualifies directly. The work item or null; indexLoaded is not changed.
    WorkItem fetchWorkItem(const Item& item);
    // Empties the index, which then counts as not loaded (the concrete keepers' cache
    // clearing calls it).
    void clearCache();
    // 1 while the index holds every work item of the keeper, else 0.
    int indexLoaded() const { return indexLoaded_; }
    // The index as it is, not loaded.
    WorkItemIndex& workItemIndex() { return workItemIndex_; }

protected:
    // The virtual bases are built by the most derived class; each leaves the index empty and
    // not loaded.
    ItemKeeper_proxy();
    ItemKeeper_proxy(const OBID& id, int state);
    explicit ItemKeeper_proxy(const DatabaseObject& row);
    ItemKeeper_proxy(const ORB_ClassInfo& classInfo, const TableOwner& owner);

private:
    // The keeper's project's table of base name.
    String keeperTable(const char* baseName);
    // The item of the keeper's project that corresponds to item; null when none.
    Item counterpartOf(const Item& item);
    // Files workItem unless the index has an entry for its item already.
    void fileWhenNew(const WorkItem& workItem);
    // Starts the SELECT (DISTINCT) of the work-item columns of row under "wi" from the
    // keeper's work-item table under "wi".
    Query* selectWorkItems(DatabaseObject& row, bool distinct);
    // The single-row query of item's work item, filed when new; null when no row came.
    WorkItem readDeclaration(const Item& item);
    // The work items of the items that outermost qualifies, each filed when new.
    void readFamily(const Item& outermost);

    int indexLoaded_ = 0;
    WorkItemIndex workItemIndex_;
};

// The keeper's text (its persistent object's name, fetched first when not yet), or "?" for a
// null keeper.
Message& operator<<(Message& message, const ItemKeeper& keeper);
