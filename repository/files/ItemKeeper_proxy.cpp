// Item keepers (module itemkeeper). See repository/files/ItemKeeper_proxy.h.
#include "repository/files/ItemKeeper_proxy.h"

#include "base/Message.h"
#include "database/Database.h"
#include "database/DatabaseObject.h"
#include "database/TableName.h"
#include "repository/Project_proxy.h"
#include "repository/core/FullName.h"
#include "repository/core/HandleAccess.h"
#include "repository/core/ProjectCalls.h"
#include "repository/core/ServerMessages.h"
#include "repository/core/TableOwner.h"
#include "repository/files/Item_proxy.h"
#include "repository/version/WorkItem_proxy.h"

#include <vector>

namespace {

constexpr char kModule[] = "itemkeeper";
constexpr char kWorkItemTable[] = "wrkitem";
constexpr char kItemTable[] = "item";
constexpr char kWorkItemAlias[] = "wi";
constexpr char kItemAlias[] = "i";

constexpr int kMessageKeeperName = 112027;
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

String ItemKeeper_proxy::keeperTable(const char* baseName) {
    const TableOwner* owner = tableOwner();
    const int tableId = owner == nullptr ? static_cast<int>(id().extra) : owner->tableId();
    return ::tableName(baseName, tableId);
}

int ItemKeeper_proxy::loadWorkItems() {
    clearCache();
    DatabaseObject row;
    WorkItem_proxy::describeColumns(row);
    Database& db = theDatabase();
    Query* query = db.newSelect();
    db.selectRow(row);
    db.from(keeperTable(kWorkItemTable).chars());
    db.where("c_owner = ", id());
    while (db.fetch(query) == 0) {
        row.rewind();
        const WorkItem workItem = WorkItem_proxy::fromRow(row);
        if (!workItem.isNull()) workItemIndex_.addAll(workItem);
    }
    if (db.status() < 0) {
        FullName text(kMessageKeeperName);
        text << ItemKeeper(this);
        raiseServerError(kMessageNotRead, kModule, kLineLoad) << text.text();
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
    db.from(keeperTable(kWorkItemTable).chars(), kWorkItemAlias);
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
    db.from(keeperTable(kItemTable).chars(), kItemAlias);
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

Message& operator<<(Message& message, const ItemKeeper& keeper) {
    if (keeper.isNull()) return message << "?";
    ItemKeeper_proxy* proxy = keeper.get();
    if (proxy->stateWord() == ORB_proxy::kNotFetched) proxy->fetched();
    return message << static_cast<const Persistent_proxy*>(proxy);
}
