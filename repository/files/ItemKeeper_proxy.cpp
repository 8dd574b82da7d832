// Item keepers (module itemkeeper): the work-item index, declaring, removing and finding
// declarations; taking over, moving, putting away, copying and comparing them are delegated
// to the classes beside it. See repository/files/ItemKeeper_proxy.h.
#include "repository/files/ItemKeeper_proxy.h"

#include "base/Message.h"
#include "database/Database.h"
#include "database/DatabaseObject.h"
#include "orb/ORB_object.h"
#include "repository/core/FullName.h"
#include "repository/core/HandleAccess.h"
#include "repository/core/OBIDSet.h"
#include "repository/core/ProjectCalls.h"
#include "repository/core/ServerMessages.h"
#include "repository/core/TableOwner.h"
#include "repository/core/Transaction.h"
#include "repository/files/ItemKeeperCopy.h"
#include "repository/files/ItemKeeperDeclarations.h"
#include "repository/files/ItemKeeperMove.h"
#include "repository/files/ItemKeeperPropertyDiffs.h"
#include "repository/files/ItemKeeperPutAway.h"
#include "repository/files/ItemKeeperTakeOver.h"
#include "repository/files/ItemKeeperTexts.h"
#include "repository/files/ItemSaver.h"
#include "repository/files/Item_proxy.h"
#include "repository/project/Project_proxy.h"
#include "repository/version/WorkItem_proxy.h"

#include <vector>

using namespace itemKeeperTexts;

namespace {

constexpr char kWorkItemTable[] = "wrkitem";
constexpr char kItemTable[] = "item";
constexpr char kWorkItemAlias[] = "wi";
constexpr char kItemAlias[] = "i";

constexpr int kMessageNotRead = 112159;

constexpr int kLineLoad = 120;

// The outermost item of item's qualifier chain (item itself without qualifier). A chain that
// comes back to an item it met (restored rows that qualify each other) has no outermost item:
// null then.
Item outermostOf(const Item& item) {
    std::vector<OBID> met;
    Item outer = item;
    for (Item next = item->qualifier(); !next.isNull(); next = next->qualifier()) {
        met.push_back(handleId(outer));
        for (const OBID& seen : met) {
            if (seen == handleId(next)) return Item();
        }
        outer = next;
    }
    return outer;
}

}  // namespace

ItemKeeper_proxy::ItemKeeper_proxy() : workItemIndex_(&WorkItem_proxy::itemKey) {}

ItemKeeper_proxy::ItemKeeper_proxy(const OBID& id, int state)
    : ItemFinder_proxy(id, state), workItemIndex_(&WorkItem_proxy::itemKey) {}

ItemKeeper_proxy::ItemKeeper_proxy(const DatabaseObject& row)
    : ItemFinder_proxy(row), workItemIndex_(&WorkItem_proxy::itemKey) {}

ItemKeeper_proxy::ItemKeeper_proxy(const ORB_ClassInfo& classInfo, const TableOwner& owner)
    : ItemFinder_proxy(classInfo, owner), workItemIndex_(&WorkItem_proxy::itemKey) {}

ItemKeeper_proxy::~ItemKeeper_proxy() = default;

WorkItem ItemKeeper_proxy::findDefinition(const String& name, const ItemType& type, const ConfigVersion& context) {
    return ItemFinder_proxy::findDefinition(name, type, context);
}

WorkItem ItemKeeper_proxy::findDefinition(const Item& qualifier, const String& name, const ItemType& type,
                                          const ConfigVersion& context) {
    return ItemFinder_proxy::findDefinition(qualifier, name, type, context);
}

WorkItem ItemKeeper_proxy::findDefinition(const Item& item, const ConfigVersion& context) {
    const ORB_Sequence<ItemKeeper> keepers = keeperList();
    for (int32_t i = 0; i < keepers.length; ++i) {
        if (keepers[i].isNull()) continue;
        const WorkItem declaration = keepers[i]->findWorkItem(item);
        if (!declaration.isNull() && declaration->scope() != Item::PhaseRefScope) return declaration;
    }
    // Nothing here, or only a reference: the definition lies further out.
    const ItemFinder outer = enclosingScope(context);
    return outer.isNull() ? WorkItem() : outer->findDefinition(item, context);
}

ORB_Sequence<ItemKeeper> ItemKeeper_proxy::keeperList() {
    ORB_Sequence<ItemKeeper> keepers;
    *keepers.at(keepers.length, 1) = ItemKeeper(this);
    return keepers;
}

int ItemKeeper_proxy::ensureIndexLoaded() {
    return indexLoaded_ != 0 ? 0 : loadWorkItems();
}

int ItemKeeper_proxy::destroy() {
    return 0;
}

void ItemKeeper_proxy::dropWorkItem(const WorkItem& workItem) {
    workItemIndex_.removeAll(workItem);
    indexLoaded_ = 0;
}

void ItemKeeper_proxy::clearCache() {
    workItemIndex_.clearAll();
    indexLoaded_ = 0;
}

ItemKeeper_proxy::WorkItemIndex& ItemKeeper_proxy::workItems() {
    if (indexLoaded_ == 0) loadWorkItems();
    return workItemIndex_;
}

int ItemKeeper_proxy::loadWorkItems() {
    clearCache();
    DatabaseObject row;
    WorkItem_proxy::describeColumns(row);
    Database& db = theDatabase();
    Query* query = db.newSelect();
    db.selectRow(row);
    db.from(finderTable(kWorkItemTable).chars());
    db.where("c_owner = ", id());
    while (db.fetch(query) == 0) {
        row.rewind();
        const WorkItem workItem = WorkItem_proxy::fromRow(row);
        if (!workItem.isNull()) workItemIndex_.addAll(workItem);
    }
    if (db.status() < 0) {
        raiseServerError(kMessageNotRead, kModule, kLineLoad) << keeperText(ItemKeeper(this));
        return -1;
    }
    indexLoaded_ = 1;
    return 0;
}

Item ItemKeeper_proxy::counterpartOf(const Item& item) {
    const Project owner = project();
    ProjectCalls* calls = callsOf<ProjectCalls>(owner);
    if (calls == nullptr) return Item();
    owner->fetched();
    return calls->findQualifiedItem(item);
}

WorkItem ItemKeeper_proxy::findWorkItem(const Item& item) {
    if (item.isNull()) return WorkItem();
    const Item resolved = counterpartOf(item);
    if (resolved.isNull()) return WorkItem();
    const WorkItem known = workItemIndex_.find(resolved);
    // A miss reads the counterpart: the keeper declares items of its own project only.
    return known.isNull() ? fetchWorkItem(resolved) : known;
}

void ItemKeeper_proxy::fileWhenNew(const WorkItem& workItem) {
    const KeyedValue<Item>* key = WorkItem_proxy::itemKey(workItem);
    if (key == nullptr || !workItemIndex_.find(key->value()).isNull()) return;
    workItemIndex_.addAll(workItem);
}

Query* ItemKeeper_proxy::selectWorkItems(DatabaseObject& row, bool distinct) {
    WorkItem_proxy::describeColumns(row);
    Database& db = theDatabase();
    Query* query = distinct ? db.newSelectDistinct() : db.newSelect();
    db.selectRow(row, kWorkItemAlias);
    db.from(finderTable(kWorkItemTable).chars(), kWorkItemAlias);
    return query;
}

WorkItem ItemKeeper_proxy::readDeclaration(const Item& item) {
    DatabaseObject row;
    Query* query = selectWorkItems(row, false);
    Database& db = theDatabase();
    db.where("wi.c_item = ", handleId(item));
    db.where("and wi.c_owner = ", id());
    if (db.execute(query) != 0) return WorkItem();
    row.rewind();
    const WorkItem workItem = WorkItem_proxy::fromRow(row);
    fileWhenNew(workItem);
    return workItem;
}

void ItemKeeper_proxy::readFamily(const Item& outermost) {
    DatabaseObject row;
    Query* query = selectWorkItems(row, true);
    Database& db = theDatabase();
    db.from(finderTable(kItemTable).chars(), kItemAlias);
    db.where("i.c_qualifier = ", handleId(outermost));
    db.where("and wi.c_item = i.c_id");
    db.where("and wi.c_owner = ", id());
    while (db.fetch(query) == 0) {
        row.rewind();
        fileWhenNew(WorkItem_proxy::fromRow(row));
    }
}

WorkItem ItemKeeper_proxy::fetchWorkItem(const Item& item) {
    const Item outermost = item.isNull() ? Item() : outermostOf(item);
    // Without an outermost item, or with one known already, the item is read alone.
    if (outermost.isNull() || !workItemIndex_.find(outermost).isNull()) return readDeclaration(item);
    readDeclaration(outermost);
    readFamily(outermost);
    return workItemIndex_.find(item);
}

// ---- declaring and removing (repository/files/ItemKeeperDeclarations.h) ----

ORB_Sequence<WorkItem> ItemKeeper_proxy::definedItems() {
    return workItems().elements();
}

Item ItemKeeper_proxy::createdItem(const Item& qualifier, const String& name, const ItemType& type) {
    String itemName;
    if (Item_proxy::checkName(name, itemName) != 0) return Item();
    const Project owner = project();
    if (refusedNull(owner)) return Item();
    return owner->findCreateItem(itemName, type, qualifier);
}

Item ItemKeeper_proxy::localItem(const Item& item) {
    const Project owner = project();
    if (refusedNull(owner)) return Item();
    ProjectCalls* calls = callsOf<ProjectCalls>(owner);
    if (calls == nullptr) return Item();
    owner->fetched();
    return calls->findCreateQualifiedItem(item);
}

WorkItem ItemKeeper_proxy::declareItem(const String& name, const ItemType& type, Item::Scope scope) {
    return declareItem(Item(), name, type, scope);
}

WorkItem ItemKeeper_proxy::declareItem(const Item& qualifier, const String& name, const ItemType& type,
                                       Item::Scope scope) {
    const Item item = createdItem(qualifier, name, type);
    return item.isNull() ? WorkItem() : declareItem(item, scope);
}

WorkItem ItemKeeper_proxy::newDeclaration(const Item& item, Item::Scope scope) {
    const WorkItem made(new WorkItem_proxy(ItemKeeper(this), item, scope));
    if (made.get()->create() != 0) return WorkItem();
    // A refusal leaves the index's message.
    if (workItemIndex_.addAll(made) != 0) return WorkItem();
    Transaction::logChanged(this);
    return made;
}

WorkItem ItemKeeper_proxy::findDeclareItem(const String& name, const ItemType& type, Item::Scope initalScope) {
    return findDeclareItem(Item(), name, type, initalScope);
}

WorkItem ItemKeeper_proxy::findDeclareItem(const Item& qualifier, const String& name, const ItemType& type,
                                           Item::Scope initialScope) {
    const int mark = stackCount();
    const Item item = createdItem(qualifier, name, type);
    if (item.isNull() || stackCount() > mark) return WorkItem();
    return findDeclareItem(item, initialScope);
}

int ItemKeeper_proxy::import(const Item& /*item*/) {
    return -1;
}

int ItemKeeper_proxy::exportItem(const Item& /*item*/, int /*restricted*/) {
    return -1;
}

int ItemKeeper_proxy::refer(const Item& /*item*/, int /*restricted*/) {
    return -1;
}

int ItemKeeper_proxy::removeUnusedDeclarations() {
    return -1;
}

bool ItemKeeper_proxy::ownsDeclaration(const WorkItem& workItem) {
    return handleId(workItem->owner()) == id();
}

// ---- finding ----

WorkItem ItemKeeper_proxy::findDeclaration(const String& name, const ItemType& type, const ConfigVersion& context) {
    return findDeclaration(Item(), name, type, context);
}

WorkItem ItemKeeper_proxy::findDeclaration(const Item& qualifier, const String& name, const ItemType& type,
                                           const ConfigVersion& context) {
    const Item item = namedItem(qualifier, name, type);
    return item.isNull() ? WorkItem() : findDeclaration(item, context);
}

WorkItem ItemKeeper_proxy::findDeclaration(const Item& item, const ConfigVersion& context) {
    const WorkItem own = findWorkItem(item);
    if (!own.isNull()) return own;
    const ItemFinder outer = enclosingScope(context);
    // A finder that keeps no declarations (a phase version) ends the search.
    const ItemKeeper keeper = handleAs<ItemKeeper>(outer);
    return keeper.isNull() ? WorkItem() : keeper->findDeclaration(item, context);
}

// ---- declarations taken over (repository/files/ItemKeeperTakeOver.h) ----

// ---- moving (repository/files/ItemKeeperMove.h) ----

// ---- putting declarations away (repository/files/ItemKeeperPutAway.h) ----

int ItemKeeper_proxy::collectScopes(OBIDSet& used, const Item& item) {
    return ItemKeeperPutAway::collectScopes(used, item);
}

// ---- copying declarations (repository/files/ItemKeeperCopy.h) ----

// ---- property differences (repository/files/ItemKeeperPropertyDiffs.h) ----

Message& operator<<(Message& message, const ItemKeeper& keeper) {
    if (keeper.isNull()) return message << "?";
    ItemKeeper_proxy* proxy = keeper.get();
    if (proxy->stateWord() == ORB_proxy::kNotFetched) proxy->fetched();
    return message << static_cast<const Persistent_proxy*>(proxy);
}

// The forwarders to the delegates, generated from the description (repository/generated/ItemKeeper.orb).
#include "repository/forwards/ItemKeeper_forwards.inc"
