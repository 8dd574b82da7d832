// Item keepers (module itemkeeper): the work-item index, declaring, removing, finding, taking
// over, moving, putting away and copying declarations; comparing them is delegated to the
// class beside it. See repository/files/ItemKeeper_proxy.h.
#include "repository/files/ItemKeeper_proxy.h"

#include "base/ErrorStack.h"
#include "base/Message.h"
#include "base/Messenger.h"
#include "database/Database.h"
#include "database/DatabaseObject.h"
#include "message/Messages112.h"
#include "message/Messages118.h"
#include "orb/ORB_object.h"
#include "repository/FileVersion_operations.h"
#include "repository/File_operations.h"
#include "repository/SavedGroupVersion.h"
#include "repository/System_operations.h"
#include "repository/Version.h"
#include "repository/core/FullName.h"
#include "repository/core/HandleAccess.h"
#include "repository/core/OBIDSet.h"
#include "repository/core/ProjectCalls.h"
#include "repository/core/SelectedRows.h"
#include "repository/core/ServerMessages.h"
#include "repository/core/TableOwner.h"
#include "repository/core/Transaction.h"
#include "repository/files/FileVersion_proxy.h"
#include "repository/files/File_proxy.h"
#include "repository/files/ItemKeeperPropertyDiffs.h"
#include "repository/files/ItemKeeperTexts.h"
#include "repository/files/ItemSaver.h"
#include "repository/files/Item_proxy.h"
#include "repository/project/Project_proxy.h"
#include "repository/project/System_proxy.h"
#include "repository/version/SystemVersion_proxy.h"
#include "repository/version/Version_proxy.h"
#include "repository/version/WorkItem_proxy.h"

#include <algorithm>
#include <memory>
#include <vector>

namespace {

// Keeps one keeper's declarations in an index before the work-item table and builds declaring,
// finding, moving, copying and putting away on it. findWorkItem maps an item to the keeper's
// project, tries the index and reads rows on a miss; listing goes through workItems, which reads
// all rows first. The shared state is workItemIndex_ with indexLoaded_: zero means that the index
// may hold only some of the rows, so a miss proves nothing. Several calls report failure only by
// raising a message, so their callers compare the error count with a mark taken before.
constexpr char kKeeperWorkItemTable[] = "wrkitem";
constexpr char kKeptItemTable[] = "item";
constexpr char kKeeperWorkItemAlias[] = "wi";
constexpr char kKeptItemAlias[] = "i";

// The outermost item of item's qualifier chain (item itself without qualifier). A chain that
// comes back to an item it met (restored rows that qualify each other) has no outermost item:
// null then.
Item outermostOf(const Item& item) {
    // met holds the items passed so far, and outer stays one step behind next. For A qualified by
    // B and B by A, the first round records A and moves to B; the second records B, finds that
    // next is A again and gives null. An item that qualifies itself ends in the first round.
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

// The constructors give the index the same key function, so it is searched by item and not by the
// declaration's own identifier.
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

// Searches the keepers of keeperList in order, then the enclosing scope, which repeats the search
// further out. A reference does not count as a definition: with a PhaseRefScope declaration here
// and a PhaseScope one outside, the outer one is returned.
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

// The list holds this keeper alone, so findDefinition looks here once before it goes outwards.
ORB_Sequence<ItemKeeper> ItemKeeper_proxy::keeperList() {
    ORB_Sequence<ItemKeeper> keepers;
    *keepers.at(keepers.length, 1) = ItemKeeper(this);
    return keepers;
}

// A complete index costs no query; otherwise the result is that of loading.
int ItemKeeper_proxy::ensureIndexLoaded() {
    return indexLoaded_ != 0 ? 0 : loadWorkItems();
}

int ItemKeeper_proxy::destroy() {
    return 0;
}

// Besides taking the declaration out, this marks the index incomplete, so the next listing reads
// all rows again.
void ItemKeeper_proxy::dropWorkItem(const WorkItem& workItem) {
    workItemIndex_.removeAll(workItem);
    indexLoaded_ = 0;
}

// Both parts belong together: an empty index with the flag still set would mean that the keeper
// has no declarations, which is the state discardItems leaves on purpose.
void ItemKeeper_proxy::clearCache() {
    workItemIndex_.clearAll();
    indexLoaded_ = 0;
}

// The index comes back even when loading failed. A caller that must know looks at indexLoaded or
// at the error count afterwards.
ItemKeeper_proxy::WorkItemIndex& ItemKeeper_proxy::workItems() {
    if (indexLoaded_ == 0) loadWorkItems();
    return workItemIndex_;
}

// The index is emptied first so that no declaration survives whose row has gone. The flag is set
// only after the whole selection succeeded; after a failure the index may hold some rows, but it
// still counts as incomplete.
int ItemKeeper_proxy::loadWorkItems() {
    clearCache();
    const auto take = [this](const WorkItem& workItem) {
        if (!workItem.isNull()) workItemIndex_.addAll(workItem);
    };
    if (forEachSelectedRow<WorkItem_proxy>(finderTable(kKeeperWorkItemTable), "c_owner = ", id(), take) != 0) {
        raiseServerError(kMessageNotRead, kModule, kLineLoad) << itemKeeperTexts::keeperText(ItemKeeper(this));
        return -1;
    }
    indexLoaded_ = 1;
    return 0;
}

// Looks the item up in the keeper's project without creating it, so a mere search adds nothing
// there; localItem is the form that creates.
Item ItemKeeper_proxy::counterpartOf(const Item& item) {
    const Project owner = project();
    ProjectCalls* calls = callsOf<ProjectCalls>(owner);
    if (calls == nullptr) return Item();
    owner->fetched();
    return calls->findQualifiedItem(item);
}

// A null item and an item without counterpart in the project both give null before any work-item
// row is read.
WorkItem ItemKeeper_proxy::findWorkItem(const Item& item) {
    if (item.isNull()) return WorkItem();
    const Item resolved = counterpartOf(item);
    if (resolved.isNull()) return WorkItem();
    const WorkItem known = workItemIndex_.find(resolved);
    // A miss reads the counterpart: the keeper declares items of its own project only.
    return known.isNull() ? fetchWorkItem(resolved) : known;
}

// The object indexed first for an item stays. Reading the same row again adds no second object, so
// look-ups keep returning the handle that others may already hold.
void ItemKeeper_proxy::fileWhenNew(const WorkItem& workItem) {
    const KeyedValue<Item>* key = WorkItem_proxy::itemKey(workItem);
    if (key == nullptr || !workItemIndex_.find(key->value()).isNull()) return;
    workItemIndex_.addAll(workItem);
}

// Begins a query that the caller completes: the conditions are added to the same database object,
// so they have to follow this call before another query is begun there. The columns are described
// before the row is selected. distinct is asked for by readFamily, which joins the item table.
Query* ItemKeeper_proxy::selectWorkItems(DatabaseObject& row, bool distinct) {
    WorkItem_proxy::describeColumns(row);
    Database& db = theDatabase();
    Query* query = distinct ? db.newSelectDistinct() : db.newSelect();
    db.selectRow(row, kKeeperWorkItemAlias);
    db.from(finderTable(kKeeperWorkItemTable).chars(), kKeeperWorkItemAlias);
    return query;
}

WorkItem ItemKeeper_proxy::readDeclaration(const Item& item) {
    DatabaseObject row;
    Query* query = selectWorkItems(row, false);
    Database& db = theDatabase();
    db.where("wi.c_item = ", handleId(item));
    // Other keepers can declare the same item, so the item alone does not identify the row.
    db.where("and wi.c_owner = ", id());
    if (db.execute(query) != 0) return WorkItem();
    row.rewind();
    const WorkItem workItem = WorkItem_proxy::fromRow(row);
    fileWhenNew(workItem);
    return workItem;
}

// Reads in one query the declarations this keeper has of items qualified directly by outermost.
// The item table is joined because the qualifier is a column of the item, not of the declaration.
void ItemKeeper_proxy::readFamily(const Item& outermost) {
    DatabaseObject row;
    Query* query = selectWorkItems(row, true);
    Database& db = theDatabase();
    db.from(finderTable(kKeptItemTable).chars(), kKeptItemAlias);
    db.where("i.c_qualifier = ", handleId(outermost));
    db.where("and wi.c_item = i.c_id");
    db.where("and wi.c_owner = ", id());
    while (db.fetch(query) == 0) {
        row.rewind();
        fileWhenNew(WorkItem_proxy::fromRow(row));
    }
}

// A miss on a nested item reads the outermost item's declaration and its family too, so that later
// searches for its siblings are answered from the index. For B qualified by A with neither known,
// A is read first, then the declared items that A qualifies, and B is taken from the index.
WorkItem ItemKeeper_proxy::fetchWorkItem(const Item& item) {
    const Item outermost = item.isNull() ? Item() : outermostOf(item);
    // Without an outermost item, or with one known already, the item is read alone.
    if (outermost.isNull() || !workItemIndex_.find(outermost).isNull()) return readDeclaration(item);
    readDeclaration(outermost);
    readFamily(outermost);
    return workItemIndex_.find(item);
}

// ---- declaring and removing ----

// ---- declaring ----

WorkItem ItemKeeper_proxy::declareItem(const Item& given, Item::Scope scope) {
    if (refusedNull(given)) return WorkItem();
    const int status = versionStatus();
    if (status != itemKeeperTexts::kStatusWorking && status != itemKeeperTexts::kStatusActivating) {
        raiseServerError(kMessageNotWorking, kModule, kLineNotWorking) << ItemKeeper(this);
        return WorkItem();
    }
    // From here on the project's own item is used, created there when it is missing; given may
    // belong to another project.
    const Item item = localItem(given);
    if (item.isNull()) return WorkItem();
    const WorkItem known = findWorkItem(item);
    // Declaring again with the same scope changes nothing and needs no further check.
    if (!known.isNull() && known->scope() == scope) return known;
    if (declarationBlocked(item, scope) != 0) return blockedDeclaration(item, scope);
    // Reading the qualifier can raise a message. Without this test a null qualifier from a failed
    // read would pass for an unqualified item.
    const int mark = errors().count();
    const Item qualifier = item->qualifier();
    if (errors().count() > mark) return WorkItem();
    Item::Scope effective = scope;
    if (!qualifier.isNull()) {
        WorkItem outer = findWorkItem(qualifier);
        // The chain is declared from the outside in. For C in B in A with nothing declared, C asks
        // for B and B asks for A; A takes the scope given, B takes A's and C takes B's.
        if (outer.isNull() || outer->scope() == Item::PhaseRefScope) outer = declareItem(qualifier, scope);
        if (outer.isNull()) return WorkItem();
        // A nested item is declared with its qualifier's scope.
        effective = outer->scope();
    }
    // Checked only now, because the scope may have come from the qualifier and not from the
    // caller.
    if (checkScope(effective) != 0) return WorkItem();
    // The search is repeated because declaring the qualifier can move its definition here together
    // with the declarations nested in it. The item may thus be declared now although known was
    // null.
    const WorkItem present = findWorkItem(item);
    if (present.isNull()) return newDeclaration(item, effective);
    return present.get()->setScope(effective) == 0 ? present : WorkItem();
}

WorkItem ItemKeeper_proxy::blockedDeclaration(const Item& item, Item::Scope scope) {
    if (scope == Item::PhaseScope) {
        const ConfigVersion context = currentContext();
        const WorkItem definition = context.isNull() ? WorkItem() : findDefinition(item, context);
        // The move runs with the usage checks on, so a file named after the item or the old
        // system's own item still refuses it.
        if (!definition.isNull()) return moveDeclaration(definition, 1);
    }
    // Called for its message; null is returned whatever its result.
    checkNotDeclared(item, scope);
    return WorkItem();
}

WorkItem ItemKeeper_proxy::findDeclareItem(const Item& item, Item::Scope initialScope) {
    if (refusedNull(item)) return WorkItem();
    const int mark = errors().count();
    const WorkItem own = findWorkItem(item);
    // A declaration of the keeper's own is returned with the scope it has; initialScope matters
    // only further down.
    if (!own.isNull()) return own;
    const ConfigVersion context = currentContext();
    const WorkItem found = context.isNull() ? WorkItem() : findDeclaration(item, context);
    // A null found after a message means that the search failed, not that the item is undeclared,
    // so nothing may be declared on the strength of it.
    if (errors().count() > mark) return WorkItem();
    if (found.isNull()) {
        const ItemKeeper target = targetKeeper(item, context, initialScope);
        return target.isNull() ? WorkItem() : target->declareItem(item, initialScope);
    }
    if (found->scope() == Item::PhaseRefScope && initialScope == Item::PhaseScope) {
        // The reference in reach becomes the phase definition.
        const ItemKeeper owner = found->owner();
        // The owner is asked, not this keeper, because the scope changes there.
        if (owner.isNull() || owner.get()->checkNotDeclared(item, Item::PhaseScope) != 0) return WorkItem();
        if (found.get()->setScope(Item::PhaseScope) != 0) return WorkItem();
    }
    return found;
}

// A nested item goes to the keeper that declares its qualifier, even an enclosing one, so that
// both stay together. Without a qualifier, or with one declared nowhere in reach, the scope alone
// picks the keeper.
ItemKeeper ItemKeeper_proxy::targetKeeper(const Item& item, const ConfigVersion& context,
                                                Item::Scope initialScope) {
    const Item qualifier = item->qualifier();
    const WorkItem outer = qualifier.isNull() ? WorkItem() : findDeclaration(qualifier, context);
    if (!outer.isNull()) return outer->owner();
    return declarationKeeper(initialScope);
}

// Turns the silent answer of declarationBlocked into a message. declareItem asks
// declarationBlocked directly, because there a clash can still end in a move.
int ItemKeeper_proxy::checkNotDeclared(const Item& item, Item::Scope scope) {
    if (declarationBlocked(item, scope) == 0) return 0;
    raiseServerError(kMessageDeclared, kModule, kLineDeclared) << objectHandle(item.get()) << ItemKeeper(this);
    return -1;
}

// ---- removing ----

int ItemKeeper_proxy::removeDeclaration(const WorkItem& workItem) {
    // Null and another keeper's declaration are refused without a message.
    if (workItem.isNull() || !ownsDeclaration(workItem)) return -1;
    dropWorkItem(workItem);
    const ORB_Sequence<WorkItem> nested = workItem->qualifiedDeclarations();
    for (int32_t i = 0; i < nested.length; ++i) {
        // A nested declaration that fails ends the removal before the outer row is touched. As
        // ownership is tested at each level, a nested declaration of another keeper is such a
        // failure.
        if (removeDeclaration(nested[i]) != 0) return -1;
    }
    if (workItem.get()->destroy() != 0) {
        raiseServerError(kMessageLinkNotRemoved, kModule, kLineNotRemoved)
            << itemKeeperTexts::objectOf(workItem) << itemKeeperTexts::keeperText(ItemKeeper(this));
        return -1;
    }
    return 0;
}

int ItemKeeper_proxy::removeDeclarationsExcept(const OBIDSet& used) {
    // The mark covers the listing as well: rows that could not be read raise a message and make
    // the final result -1.
    const int mark = errors().count();
    const ORB_Sequence<WorkItem> all = workItems().elements();
    std::vector<WorkItem> unused;
    for (int32_t i = 0; i < all.length; ++i) {
        if (!used.contains(handleId(all[i]->item()))) unused.push_back(all[i]);
    }
    int result = 0;
    for (const WorkItem& workItem : unused) {
        // Taken out directly: the index stays as complete as it was.
        workItemIndex().removeAll(workItem);
        // One failure does not stop the others; it is remembered and returned after the loop.
        if (workItem.get()->destroy() != 0) result = -1;
    }
    // Logged even when a row failed, since others may have gone; with nothing unused the keeper
    // counts as unchanged.
    if (!unused.empty()) Transaction::logChanged(this);
    return result != 0 || errors().count() > mark ? -1 : 0;
}

// Gives what could be read; failure shows only as a raised message, which is why saveItems takes a
// mark before calling.
ORB_Sequence<WorkItem> ItemKeeper_proxy::definedItems() {
    return workItems().elements();
}

Item ItemKeeper_proxy::createdItem(const Item& qualifier, const String& name, const ItemType& type) {
    String itemName;
    // checkName fills itemName, and that text, not the name passed in, goes to the project.
    if (Item_proxy::checkName(name, itemName) != 0) return Item();
    const Project owner = project();
    if (refusedNull(owner)) return Item();
    return owner->findCreateItem(itemName, type, qualifier);
}

// Like counterpartOf, but the project creates the item when it has none, and a missing project is
// refused through refusedNull.
Item ItemKeeper_proxy::localItem(const Item& item) {
    const Project owner = project();
    if (refusedNull(owner)) return Item();
    ProjectCalls* calls = callsOf<ProjectCalls>(owner);
    if (calls == nullptr) return Item();
    owner->fetched();
    return calls->findCreateQualifiedItem(item);
}

WorkItem ItemKeeper_proxy::declareItem(const String& name, const ItemType& type, Item::Scope scope) {
    // A null qualifier stands for an unqualified item.
    return declareItem(Item(), name, type, scope);
}

WorkItem ItemKeeper_proxy::declareItem(const Item& qualifier, const String& name, const ItemType& type,
                                       Item::Scope scope) {
    const Item item = createdItem(qualifier, name, type);
    return item.isNull() ? WorkItem() : declareItem(item, scope);
}

// Makes the row and files it without looking for an existing declaration or checking the scope;
// declareItem and moveDeclaration have done their checks before they come here.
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
    const int mark = errors().count();
    const Item item = createdItem(qualifier, name, type);
    // A message counts as failure even when an item came back, so nothing is declared for it.
    if (item.isNull() || errors().count() > mark) return WorkItem();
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

// Compares identifiers, so two handles to the same keeper agree. workItem must not be null; the
// callers test that first.
bool ItemKeeper_proxy::ownsDeclaration(const WorkItem& workItem) {
    return handleId(workItem->owner()) == id();
}

// ---- finding ----

WorkItem ItemKeeper_proxy::findDeclaration(const String& name, const ItemType& type, const ConfigVersion& context) {
    return findDeclaration(Item(), name, type, context);
}

WorkItem ItemKeeper_proxy::findDeclaration(const Item& qualifier, const String& name, const ItemType& type,
                                           const ConfigVersion& context) {
    // The item is only looked up, so searching by name declares nothing; an unknown name gives
    // null.
    const Item item = namedItem(qualifier, name, type);
    return item.isNull() ? WorkItem() : findDeclaration(item, context);
}

// Unlike findDefinition, this accepts a reference: the nearest declaration of any scope wins, the
// keeper's own before those of enclosing keepers.
WorkItem ItemKeeper_proxy::findDeclaration(const Item& item, const ConfigVersion& context) {
    const WorkItem own = findWorkItem(item);
    if (!own.isNull()) return own;
    const ItemFinder outer = enclosingScope(context);
    // A finder that keeps no declarations (a phase version) ends the search.
    const ItemKeeper keeper = handleAs<ItemKeeper>(outer);
    return keeper.isNull() ? WorkItem() : keeper->findDeclaration(item, context);
}

// ---- declarations taken over ----

int ItemKeeper_proxy::copyDeclaration(const WorkItem& source, Item::Scope scope) {
    if (source.isNull()) return -1;
    // Nothing is left to copy, so the nested declarations are not visited either.
    if (ownsDeclaration(source)) return 0;
    const WorkItem copy = declareItem(source->item(), scope);
    if (copy.isNull()) return -1;
    // The test uses the scope the copy really got, which for a nested item is that of its
    // qualifier and may differ from the one asked for.
    if (copy->scope() != Item::PhaseRefScope && copy.get()->copyProperties(PropertyObject(source.get())) != 0) {
        return -1;
    }
    const ORB_Sequence<WorkItem> nested = source->qualifiedDeclarations();
    for (int32_t i = 0; i < nested.length; ++i) {
        // The scope asked for goes down unchanged; declareItem replaces it where a qualifier
        // decides.
        if (copyDeclaration(nested[i], scope) != 0) return -1;
    }
    return 0;
}

int ItemKeeper_proxy::referDeclaration(const WorkItem& source, Item::Scope scope) {
    if (source.isNull()) return -1;
    if (ownsDeclaration(source)) return 0;
    const Item item = source->item();
    // An existing declaration keeps its scope and properties; only a missing one is declared.
    if (findWorkItem(item).isNull() && declareItem(item, scope).isNull()) return -1;
    const ORB_Sequence<WorkItem> nested = source->qualifiedDeclarations();
    for (int32_t i = 0; i < nested.length; ++i) {
        if (referDeclaration(nested[i], scope) != 0) return -1;
    }
    return 0;
}

WorkItem ItemKeeper_proxy::takeOverDefinition(const WorkItem& source) {
    if (refusedNull(source)) {
        raiseServerError(kMessageNotCreated, kModule, kLineNotTakenOver) << itemKeeperTexts::objectOf(source);
        return WorkItem();
    }
    // A reference has no properties to give, and an own declaration needs no take-over, so both
    // end without a message.
    if (source->scope() == Item::PhaseRefScope || ownsDeclaration(source)) return WorkItem();
    const Item item = source->item();
    WorkItem definition = findDefinition(item, currentContext());
    // A reference is not enough to carry properties, so the item is declared here with the
    // source's scope.
    if (definition.isNull() || definition->scope() == Item::PhaseRefScope) {
        definition = declareItem(item, source->scope());
    }
    if (!definition.isNull() && definition.get()->copyProperties(PropertyObject(source.get())) == 0) {
        // Properties copied into an enclosing keeper's definition change something outside this
        // keeper, so that is reported as information and not raised as an error.
        if (!ownsDeclaration(definition)) {
            Messenger::report(Message::info(kMessageDefinitionChanged) << itemKeeperTexts::objectOf(definition));
        }
        return definition;
    }
    raiseServerError(kMessageNotCreated, kModule, kLineNotTakenOver) << itemKeeperTexts::objectOf(source);
    return WorkItem();
}

// ---- moving ----

WorkItem ItemKeeper_proxy::moveDeclaration(const WorkItem& declaration, int check) {
    if (refusedNull(declaration)) return WorkItem();
    const ItemKeeper oldKeeper = declaration->owner();
    // Compared by identifier; a declaration of this keeper passes without any check.
    if (handleId(oldKeeper) == id()) return declaration;
    WorkItem target;
    // target comes back as this keeper's declaration of the item or null, which decides between
    // updating and creating.
    if (checkMove(oldKeeper, declaration, check, target) != 0) return WorkItem();
    const Item item = declaration->item();
    const Item::Scope scope = declaration->scope();
    if (target.isNull()) {
        target = newDeclaration(item, scope);
        if (target.isNull()) return WorkItem();
    } else {
        // A refused scope leaves its messages and the move goes on.
        target.get()->setScope(scope);
    }
    // Looks at the scope the target ended up with, since setScope above may have been refused.
    if (target->scope() != Item::PhaseRefScope && target.get()->copyProperties(PropertyObject(declaration.get())) != 0) {
        raiseServerError(kMessageNotCopied, kModule, kLineNotCopied) << itemKeeperTexts::objectOf(declaration) << ItemKeeper(this);
        return WorkItem();
    }
    const ORB_Sequence<WorkItem> nested = declaration->qualifiedDeclarations();
    for (int32_t i = 0; i < nested.length; ++i) {
        // The nested declarations move before the source changes its scope, and each passes
        // checkMove on its own. The first refusal ends the move, and the source then keeps its
        // scope.
        if (moveDeclaration(nested[i], check).isNull()) return WorkItem();
    }
    // The phase definition now lives here: the old keeper keeps a reference to it.
    if (scope == Item::PhaseScope) declaration.get()->setScope(Item::PhaseRefScope);
    return target;
}

int ItemKeeper_proxy::checkMove(const ItemKeeper& oldKeeper, const WorkItem& declaration, int check,
                              WorkItem& existing) {
    const Version version = proxyAs<Version>(this);
    // A keeper that is no version skips this test.
    if (!version.isNull() && version.get()->checkModify() != 0) {
        raiseServerError(kMessageNotMoved, kModule, kLineNotMoved) << itemKeeperTexts::objectOf(declaration);
        return -1;
    }
    if (declaration->status() == itemKeeperTexts::kStatusMarked) {
        raiseServerError(kMessageMarked, kModule, kLineMarked)
            << FullName(kMessageMarkedText).text() << itemKeeperTexts::objectOf(declaration);
        return -1;
    }
    const Item item = declaration->item();
    existing = findWorkItem(item);
    // Non-zero check adds this test and the one for the system's item at the end; zero leaves both
    // out.
    if (check != 0 && checkNoFileNamed(oldKeeper, declaration) != 0) return -1;
    // For an unqualified item any declaration here is in the way, save a reference that a phase
    // definition is about to replace. A qualified item passes with its declaration, which the move
    // then updates.
    if (item->qualifier().isNull() && !existing.isNull() &&
        !(declaration->scope() == Item::PhaseScope && existing->scope() == Item::PhaseRefScope)) {
        const Item defined = existing->item();
        raiseServerError(kMessageDeclaredWithScope, kModule, kLineDefinedHere)
            << existing->scope() << defined->itemName() << defined->itemType() << ItemKeeper(this);
        return -1;
    }
    return check != 0 ? checkNotSystemItem(oldKeeper, declaration) : 0;
}

int ItemKeeper_proxy::checkNoFileNamed(const ItemKeeper& oldKeeper, const WorkItem& declaration) {
    Version version = handleAs<Version>(oldKeeper);
    // The old keeper's context is preferred; this keeper's serves when the old one is no version.
    // Without either the check passes.
    if (version.isNull()) version = proxyAs<Version>(this);
    const ConfigVersion context = version.isNull() ? ConfigVersion() : version->currentContext();
    if (context.isNull()) return 0;
    const Item item = declaration->item();
    ORB_Sequence<SystemVersion> systems;
    ORB_Sequence<FileVersion> files;
    // A search that failed refuses the move too; no message is added here.
    if (oldKeeper->getDecompositions(item, context, Item::decompFiles, ORB_Sequence<String>(), systems, files) != 0) {
        return -1;
    }
    if (files.length == 0) return 0;
    const File file = static_cast<FileVersion_operations*>(files[0].operator->())->file();
    const System system = file.isNull() ? System() : static_cast<File_operations*>(file.operator->())->system();
    const String systemName =
        system.isNull() ? String("?") : static_cast<RepositoryObject_proxy*>(system.operator->())->fullName();
    raiseServerError(kMessageFileNamed, kModule, kLineFileNamed) << objectHandle(item.get()) << systemName;
    return -1;
}

int ItemKeeper_proxy::checkNotSystemItem(const ItemKeeper& oldKeeper, const WorkItem& declaration) {
    const SystemVersion version = handleAs<SystemVersion>(oldKeeper);
    if (version.isNull()) return 0;
    const System system = static_cast<SystemVersion_operations*>(version.operator->())->system();
    const Item item = declaration->item();
    // The items are compared as handles; a version without a system cannot refuse.
    if (system.isNull() || static_cast<System_operations*>(system.operator->())->item() != item) return 0;
    raiseServerError(kMessageSystemItem, kModule, kLineSystemItem) << item->itemName();
    return -1;
}

// ---- putting declarations away ----

int ItemKeeper_proxy::loadItems() {
    const std::unique_ptr<ItemSaver> saver(newItemSaver());
    // The saver lives for this one load and is deleted on return, whether loading succeeded or
    // not. Without a saver the result is -1.
    return saver ? saver->load(ItemKeeper(this), ItemSaver::kRestoring) : -1;
}

int ItemKeeper_proxy::saveItems() {
    const int mark = errors().count();
    const ORB_Sequence<WorkItem> declarations = definedItems();
    // An incomplete list must not be written, because discardItems would afterwards destroy rows
    // that were never saved.
    if (errors().count() > mark) return -1;
    std::unique_ptr<ItemSaver> saver(newItemSaver());
    if (!saver || saver->save(declarations) != 0) return -1;
    // Deletes the saver before the rows go, so its work on the file is over by then.
    saver.reset();
    return discardItems();
}

int ItemKeeper_proxy::discardItems() {
    workItems();
    // Without the complete index some rows would be missed and left behind, so nothing is
    // destroyed.
    if (indexLoaded() == 0) return -1;
    const ORB_Sequence<WorkItem> all = workItemIndex().elements();
    for (int32_t i = 0; i < all.length; ++i) {
        WorkItem_proxy* workItem = all[i].get();
        if (workItem->stateWord() == ORB_proxy::kNotFetched) workItem->fetched();
        // Stops at the first row that cannot go and leaves the index filled; it is emptied only
        // when all are gone.
        if (workItem->destroy() != 0) return -1;
    }
    // Emptied, not unloaded: the keeper holds no declarations now.
    workItemIndex().clearAll();
    return 0;
}

WorkItem ItemKeeper_proxy::restoreWorkItem(const OBID& id, const Item& item, Item::Scope scope, int32_t createTime,
                                           int32_t updateTime) {
    // The tests run in this order because the later ones need an item that is not null.
    if (refusedNull(item) || checkScope(scope) != 0 || checkNotDeclared(item, scope) != 0) {
        return WorkItem();
    }
    const WorkItem made(new WorkItem_proxy(id, ItemKeeper(this), item, scope, createTime, updateTime));
    // Filed only after the row exists; a refusal by either call gives null.
    if (made.get()->create() != 0 || workItemIndex().addAll(made) != 0) return WorkItem();
    Transaction::logChanged(this);
    return made;
}

int ItemKeeper_proxy::collectScopes(OBIDSet& used, const Item& item) {
    std::vector<OBID> walked;
    for (Item at = item; !at.isNull(); at = at->qualifier()) {
        const OBID id = handleId(at);
        // Restored rows that qualify each other would make the walk endless.
        if (std::find(walked.begin(), walked.end(), id) != walked.end()) break;
        walked.push_back(id);
        // An item met before is not inserted twice, but the walk goes on, since its qualifiers may
        // still be missing from used.
        if (!used.contains(id)) used.insert(id);
    }
    return 0;
}

// ---- copying declarations ----

int ItemKeeper_proxy::copyItems(const ItemKeeper& other) {
    if (refusedNull(other)) {
        raiseServerError(kMessageNotCopied, kModule, kLineSourceUnread) << itemKeeperTexts::keeperText(other) << ItemKeeper(this);
        return -1;
    }
    ItemKeeper_proxy* source = other.get();
    source->fetched();
    const int status = source->versionStatus();
    // The status tells where the declarations are. Put away (3) means the file; marked (4) means
    // the file only for a saved group version; with any other status, such as working (1), the
    // rows are read.
    const bool fromFile =
        status == itemKeeperTexts::kStatusPutAway || (status == itemKeeperTexts::kStatusMarked && !handleAs<SavedGroupVersion>(other).isNull());
    return fromFile ? copyItemsFromFile(other) : copyItemsFromDatabase(other);
}

int ItemKeeper_proxy::copyItemsFromFile(const ItemKeeper& other) {
    const std::unique_ptr<ItemSaver> saver(other.get()->newItemSaver());
    if (!saver) {
        raiseServerError(kMessageNotCopied, kModule, kLineNoSourceFile) << itemKeeperTexts::keeperText(other) << ItemKeeper(this);
        return -1;
    }
    // The saver belongs to the other keeper, but it loads into this one; kCopying tells it apart
    // from the kRestoring load of loadItems.
    const int result = saver->load(ItemKeeper(this), ItemSaver::kCopying);
    if (result != 0) {
        raiseServerError(kMessageNotCopied, kModule, kLineSourceFileUnread) << itemKeeperTexts::keeperText(other)
                                                                            << ItemKeeper(this);
    }
    return result;
}

int ItemKeeper_proxy::copyItemsFromDatabase(const ItemKeeper& other) {
    const int mark = errors().count();
    const ORB_Sequence<WorkItem> sources = other.get()->workItems().elements();
    // A failed listing shows only in the error count; copying the part that was read would pass
    // for a complete copy.
    if (errors().count() > mark) {
        raiseServerError(kMessageNotCopied, kModule, kLineSourceUnread) << itemKeeperTexts::keeperText(other) << ItemKeeper(this);
        return -1;
    }
    workItems();
    // copyOneDeclaration searches the index without reading rows, so an incomplete index would
    // make declared items look undeclared.
    if (indexLoaded() == 0) return -1;
    for (int32_t i = 0; i < sources.length; ++i) {
        if (copyOneDeclaration(other, sources[i]) != 0) return -1;
    }
    // The declarations changed behind the index: the next use reads them again.
    clearCache();
    Transaction::logChanged(this);
    return 0;
}

// Maps the source's item into this project, finds or declares its target and copies properties and
// reuse mark. Each failure closes with the not-copied message, so the caller adds none.
int ItemKeeper_proxy::copyOneDeclaration(const ItemKeeper& other, const WorkItem& source) {
    const int mark = errors().count();
    const Item item = localItem(source->item());
    const Item::Scope scope = source->scope();
    // The index is enough here because copyItemsFromDatabase has loaded it completely.
    WorkItem target = item.isNull() ? WorkItem() : workItemIndex().find(item);
    if (item.isNull() || errors().count() > mark) {
        raiseServerError(kMessageNotCopied, kModule, kLineNotMapped) << itemKeeperTexts::keeperText(other) << ItemKeeper(this);
        return -1;
    }
    // A declaration found in the index keeps its scope; the source's scope counts only for a new
    // one.
    if (target.isNull()) target = declareItem(item, scope);
    if (target.isNull()) {
        raiseServerError(kMessageNotCopied, kModule, kLineCopyNotDeclared) << objectHandle(item.get())
                                                                           << ItemKeeper(this);
        return -1;
    }
    // A reference, here or there, carries no properties of its own.
    if (scope == Item::PhaseRefScope || target->scope() == Item::PhaseRefScope) return 0;
    // A marked target takes no properties: the first message names the declaration, the second the
    // item that was not copied.
    if (target->status() == itemKeeperTexts::kStatusMarked) {
        raiseServerError(kMessageMarked, kModule, kLineCopyMarked) << FullName(kMessageMarkedText).text()
                                                                   << itemKeeperTexts::objectOf(target);
        raiseServerError(kMessageNotCopied, kModule, kLineCopyMarkedItem) << objectHandle(item.get())
                                                                          << ItemKeeper(this);
        return -1;
    }
    // The reuse value is passed on only when it is not zero, and only after the properties were
    // copied.
    const int reused = source.get()->reused();
    if (target.get()->copyProperties(PropertyObject(source.get())) != 0 ||
        (reused != 0 && target.get()->addReuse(reused) != 0)) {
        raiseServerError(kMessageNotCopied, kModule, kLineCopyNotCopied) << objectHandle(item.get())
                                                                         << ItemKeeper(this);
        return -1;
    }
    return 0;
}

// ---- property differences: ItemKeeperPropertyDiffs', built around the keeper ----

ORB_Sequence<ItemPropertyDiff> ItemKeeper_proxy::itemPropertyDiffs(const ItemKeeper& other, const ItemKeeper& base) {
    return ItemKeeperPropertyDiffs(*this).itemPropertyDiffs(other, base);
}

// A null keeper prints as a question mark, so messages can name a keeper that is missing. One not
// fetched yet is fetched first, and the cast picks the overload for persistent objects.
Message& operator<<(Message& message, const ItemKeeper& keeper) {
    if (keeper.isNull()) return message << "?";
    ItemKeeper_proxy* proxy = keeper.get();
    if (proxy->stateWord() == ORB_proxy::kNotFetched) proxy->fetched();
    return message << static_cast<const Persistent_proxy*>(proxy);
}
