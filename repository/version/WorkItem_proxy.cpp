// Work items (module wrkitem). See repository/version/WorkItem_proxy.h.
#include "repository/version/WorkItem_proxy.h"

#include "database/Database.h"
#include "database/DatabaseObject.h"
#include "database/TableName.h"
#include "message/Messages112.h"
#include "orb/ClassRegistry.h"
#include "repository/ConfigVersion.h"
#include "repository/PropertyValue.h"
#include "repository/core/HandleAccess.h"
#include "repository/core/ItemKeeperCalls.h"
#include "repository/core/PropertyValue_proxy.h"
#include "repository/core/ServerMessages.h"
#include "repository/core/TableOwner.h"
#include "repository/core/TableText.h"
#include "repository/core/TransactionOnLevel.h"
#include "repository/files/ItemKeeper_proxy.h"
#include "repository/files/Item_proxy.h"
#include "repository/files/RowKinds.h"
#include "repository/project/Project_proxy.h"
#include "repository/version/ItemProperties_proxy.h"
#include "templates/AutoIndex.h"

namespace {

// Implements the declaration of an item in a keeper: it ties item_ to owner_ with a scope, a reuse
// count and two times. Most getters call ensureLoaded first and answer an empty value when that
// fails. What the declaration does not store itself, such as project, corporate, tables and usual
// status, is asked of the keeper, which is fetched before the question. Changes set the members
// and then write them with updateRow. A scope change also runs down through the declarations whose
// items this item qualifies.
constexpr char kWorkItemItemTableBase[] = "item";
constexpr char kWorkItemTableAlias[] = "wi";
// The conditions in qualifiedDeclarations spell out this alias and "wi" as literal text, so a
// change here must be made there too.
constexpr char kWorkItemItemAlias[] = "item";

// The version status a reused declaration reports: marked.
constexpr int kReusedWorkItemStatus = 4;

// The keeper's own calls; null for a null handle.
ItemKeeperCalls* keeperCalls(const ItemKeeper& keeper) {
    return callsOf<ItemKeeperCalls>(keeper);
}

// The keeper fetched when it is not yet; null for a null handle.
ItemKeeper_proxy* fetchedKeeper(const ItemKeeper& keeper) {
    if (keeper.isNull()) return nullptr;
    ItemKeeper_proxy* proxy = keeper.get();
    proxy->fetched();
    return proxy;
}

// The keeper's project, the keeper fetched first; null without keeper or project.
Project keeperProjectOf(const ItemKeeper& keeper) {
    // The null test comes before the fetch, so a null keeper ends here with a null project, which
    // keeperTableIdOf in turn answers with 0.
    ItemKeeperCalls* calls = keeperCalls(keeper);
    if (calls == nullptr) return Project();
    fetchedKeeper(keeper);
    return calls->project();
}

TableOwner* keeperProjectTablesOf(const Project& project) {
    return project.isNull() ? nullptr : project->tableOwner();
}

// The table id of the keeper's project's tables; 0 without one.
uint32_t keeperTableIdOf(const ItemKeeper& keeper) {
    const TableOwner* owner = keeperProjectTablesOf(keeperProjectOf(keeper));
    return owner == nullptr ? 0 : static_cast<uint32_t>(owner->tableId());
}

PropertyValue_proxy* loadedValue(const PropertyValue& value) {
    // A null handle passes through as null, which sameValues counts as a difference.
    PropertyValue_proxy* proxy = value.get();
    if (proxy != nullptr && proxy->stateWord() == ORB_proxy::kNotFetched) proxy->ensureLoaded();
    return proxy;
}

// The keepers' queries read work items through this entry.
const bool kWorkItemRowKindSet = [] {
    // Runs during this source's static initialization, so the registration needs no explicit call.
    RowKinds::set(WorkItem_classInfo.className,
                  {&WorkItem_proxy::describeColumns, &objectFromRow<WorkItem_proxy>});
    return true;
}();

}  // namespace

// Only the identifier is known, hence kNotFetched: the other members are filled once a getter
// calls ensureLoaded.
WorkItem_proxy::WorkItem_proxy(const OBID& id) : RepositoryObject_proxy(id, kNotFetched), item_(this) {}

WorkItem_proxy::WorkItem_proxy(const DatabaseObject& row, int read) : RepositoryObject_proxy(row), item_(this) {
    if (read != 0) readRow(row);
}

WorkItem_proxy::WorkItem_proxy(const ORB_ClassInfo& classInfo, const TableOwner& tableOwner, const ItemKeeper& owner,
                               const Item& item, Item::Scope scope)
    : RepositoryObject_proxy(classInfo, tableOwner), item_(this, item), owner_(owner), scope_(scope) {}

// The base needs the table id at once, so the keeper is fetched while this object is still being
// built. A keeper without a project gives table id 0.
WorkItem_proxy::WorkItem_proxy(const ItemKeeper& owner, const Item& item, Item::Scope scope)
    : RepositoryObject_proxy(WorkItem_classInfo, keeperTableIdOf(owner)), item_(this, item), owner_(owner), scope_(scope) {}

// The caller supplies the stored values, so the object starts as kPresent rather than waiting for
// a fetch.
WorkItem_proxy::WorkItem_proxy(const OBID& id, const ItemKeeper& owner, const Item& item, Item::Scope scope,
                               int32_t createTime, int32_t updateTime)
    : RepositoryObject_proxy(id, kPresent),
      item_(this, item),
      owner_(owner),
      scope_(scope),
      createTime_(createTime),
      updateTime_(updateTime) {}

WorkItem_proxy::~WorkItem_proxy() = default;

FullName WorkItem_proxy::makeFullName(const Item& item, const ItemKeeper& keeper) {
    FullName text(kMessageDeclarationText);
    text << objectHandle(item.get()) << callsOf<Persistent_proxy>(keeper);
    return text;
}

String WorkItem_proxy::fullName() {
    return ensureLoaded() == 0 ? makeFullName(item_, owner_).text() : String();
}

// Needs two loads: this object's, to know owner_, and then the keeper's, before it can be asked
// for its corporate.
Corporate WorkItem_proxy::corporate() {
    if (ensureLoaded() != 0) return Corporate();
    fetchedKeeper(owner_);
    RepositoryObject_proxy* keeper = callsOf<RepositoryObject_proxy>(owner_);
    return keeper == nullptr ? Corporate() : keeper->corporate();
}

int WorkItem_proxy::isChangeable() {
    return reused_ == 0 ? 1 : 0;
}

ItemKeeper WorkItem_proxy::itemKeeper() {
    return owner();
}

String WorkItem_proxy::itemName() {
    const Item declared = item();
    return declared.isNull() ? String() : declared->itemName();
}

ItemType WorkItem_proxy::itemType() {
    const Item declared = item();
    return declared.isNull() ? ItemType() : declared->itemType();
}

Item::Scope WorkItem_proxy::scope() {
    return ensureLoaded() == 0 ? static_cast<Item::Scope>(scope_) : Item::Scope();
}

int WorkItem_proxy::status() {
    if (ensureLoaded() != 0) return 0;
    // Reuse outranks the keeper: with reused_ at 2 the answer is 4 whatever the keeper's version
    // status; at 0 the keeper's versionStatus() is returned.
    if (reused_ > 0) return kReusedWorkItemStatus;
    ItemKeeperCalls* calls = keeperCalls(owner_);
    if (calls == nullptr) return 0;
    fetchedKeeper(owner_);
    return calls->versionStatus();
}

Date WorkItem_proxy::createTime() {
    return ensureLoaded() == 0 ? createTime_ : Date();
}

Date WorkItem_proxy::updateTime() {
    return ensureLoaded() == 0 ? updateTime_ : Date();
}

Project WorkItem_proxy::project() {
    return ensureLoaded() == 0 ? keeperProjectOf(owner_) : Project();
}

Item WorkItem_proxy::item() {
    return ensureLoaded() == 0 ? item_.value() : Item();
}

ItemKeeper WorkItem_proxy::owner() {
    return ensureLoaded() == 0 ? owner_ : ItemKeeper();
}

String WorkItem_proxy::qualifiedName(char separator) {
    const Item declared = item();
    return declared.isNull() ? String() : declared->qualifiedName(separator);
}

// Finds the declarations in the same keeper whose items have this item as their qualifier. The
// item table is joined because the qualifier is stored with the item, while the owner is stored
// with the work item. Only the direct level is returned; setScope gets deeper by recursion.
ORB_Sequence<WorkItem> WorkItem_proxy::qualifiedDeclarations() {
    ORB_Sequence<WorkItem> found;
    TransactionOnLevel level;
    if (level.begin() != 0 || ensureLoaded() != 0) return found;
    const TableOwner* tables = tableOwner();
    // Without a project to name the tables, the table id carried in this object's own identifier
    // is used.
    const int tableId = tables == nullptr ? static_cast<int>(id().extra) : tables->tableId();
    DatabaseObject row;
    describeColumns(row);
    Database& db = theDatabase();
    Query* query = db.newSelect();
    db.selectRow(row, kWorkItemTableAlias);
    db.from(::tableName(tableBaseName(), tableId).chars(), kWorkItemTableAlias);
    db.from(::tableName(kWorkItemItemTableBase, tableId).chars(), kWorkItemItemAlias);
    db.where("item.c_qualifier = ", handleId(item_.value()));
    db.where("and wi.c_owner = ", handleId(owner_));
    db.where("and wi.c_item = item.c_id");
    while (db.fetch(query) == 0) {
        // The one row buffer is reused for each fetch, so it is rewound before its columns are
        // read into an object.
        row.rewind();
        const WorkItem declaration = fromRow(row);
        // Writing at index length extends the sequence by one, so null results leave no gaps.
        if (!declaration.isNull()) *found.at(found.length, 1) = declaration;
    }
    // The loop ends on any non-zero fetch result; a negative status tells an error from the end of
    // the rows. Rows already collected are then dropped, so a caller gets no partial list, but an
    // empty result can also mean failure.
    if (db.status() < 0) {
        FullName text(kMessageQualifiedText);
        text << objectHandle(this);
        raiseServerError(kMessageNotRead, kModule, kLineQualified) << text.text();
        return ORB_Sequence<WorkItem>();
    }
    // The rows read stand also when the level's commit fails.
    level.commit();
    return found;
}

ItemProperties WorkItem_proxy::properties() {
    if (ensureLoaded() != 0) return ItemProperties();
    if (scope_ != Item::PhaseRefScope) {
        // Created on first request and kept in properties_, so later calls share one object until
        // discardProperties or clearCache lets it go.
        if (properties_.isNull()) properties_ = ItemProperties(new ItemProperties_proxy(WorkItem(this)));
        return properties_;
    }
    // A reference owns no properties: the definition's, through the keeper's current context.
    ItemKeeperCalls* calls = keeperCalls(owner_);
    if (calls == nullptr) return ItemProperties();
    ItemKeeper_proxy* keeper = fetchedKeeper(owner_);
    const ConfigVersion context = calls->currentContext();
    if (context.isNull()) return ItemProperties();
    // The definition answers through its own properties(), so its scope decides where they come
    // from. The result is not stored in properties_, so a changed context takes effect on the next
    // call.
    const WorkItem definition = keeper->findDefinition(item_.value(), context);
    return definition.isNull() ? ItemProperties() : definition->properties();
}

TableOwner* WorkItem_proxy::tableOwner() {
    return keeperProjectTablesOf(project());
}

int WorkItem_proxy::touch() {
    updateTime_ = Date(Date::now());
    return updateRow();
}

void WorkItem_proxy::clearCache() {
    // The keeper's index may hold the last reference: keep the object until the end.
    const WorkItem self(referenceCount() > 0 ? this : nullptr);
    ItemKeeperCalls* calls = keeperCalls(owner_);
    // Has to happen while owner_ is still set, as it is cleared below. A keeper that is not
    // present is left alone rather than fetched just to drop an entry.
    if (calls != nullptr && !self.isNull() && owner_.get()->stateWord() == kPresent) calls->dropWorkItem(self);
    item_.invalidateIndexes();
    PropertyObject_proxy::clearCache();
    owner_ = ItemKeeper();
    properties_ = ItemProperties();
    scope_ = 0;
    reused_ = 0;
    createTime_ = Date();
    updateTime_ = Date();
}

int WorkItem_proxy::create() {
    createTime_ = Date(Date::now());
    // Copied instead of reading the clock again, so a new work item has exactly equal times.
    updateTime_ = createTime_;
    return PropertyObject_proxy::create();
}

int WorkItem_proxy::discardProperties() {
    if (properties_.isNull()) return 0;
    ItemProperties_proxy* properties = properties_.get();
    properties->fetched();
    // The handle is cleared only after discard has succeeded; on -1 it stays, so the properties
    // remain reachable.
    if (properties->discard() == -1) return -1;
    properties_ = ItemProperties();
    return 0;
}

int WorkItem_proxy::dropValues() {
    // The qualified call is needed: this class's own properties() returns the ItemProperties
    // object, not the sequence of values held by the base.
    const ORB_Sequence<PropertyValue> values = PropertyObject_proxy::properties();
    for (int32_t i = 0; i < values.length; ++i) {
        if (removeProperty(values[i]->propertyName()) != 0) return -1;
    }
    return 0;
}

int WorkItem_proxy::destroy() {
    // The properties go first; if they cannot be discarded, the base's destroy is not started and
    // the work item remains.
    if (ensureLoaded() != 0 || discardProperties() != 0) return -1;
    return PropertyObject_proxy::destroy();
}

// Moves this declaration and those nested under it to one scope. If A qualifies B and B qualifies
// C, a call on A reaches B and then C, and the rows are written in the order C, B, A.
int WorkItem_proxy::setScope(Item::Scope scope) {
    if (ensureLoaded() != 0) return -1;
    // Also ends the recursion: a declaration already in the scope returns 0 without visiting the
    // ones below it.
    if (scope_ == scope) return 0;
    ItemKeeperCalls* calls = keeperCalls(owner_);
    if (calls == nullptr) return -1;
    fetchedKeeper(owner_);
    // The keeper can refuse before anything has been changed.
    if (calls->checkScope(scope) != 0) return -1;
    // Done while scope_ still has its old value, so a failure here leaves the scope as it was.
    if (scope == Item::PhaseRefScope && (discardProperties() != 0 || dropValues() != 0)) return -1;
    scope_ = scope;
    const ORB_Sequence<WorkItem> nested = qualifiedDeclarations();
    for (int32_t i = 0; i < nested.length; ++i) {
        WorkItem_proxy* declaration = nested[i].get();
        declaration->fetched();
        if (declaration->setScope(scope) == -1) return -1;
    }
    return updateRow();
}

int WorkItem_proxy::addReuse(int count) {
    if (ensureLoaded() != 0) return -1;
    reused_ += count;
    return updateRow();
}

int WorkItem_proxy::removeReuse() {
    if (ensureLoaded() != 0) return -1;
    // The count does not go below zero: from 1 a call writes 0, and a further call returns 0
    // without writing a row.
    if (reused_ == 0) return 0;
    --reused_;
    return updateRow();
}

// Gives 0 for equal and -1 for different, with no ordering. The same identifier is equal at once;
// otherwise the scopes must match, and then either both sides lack properties or their values
// agree.
int WorkItem_proxy::compareDeclaration(const WorkItem& other) {
    if (handleId(other) == id()) return 0;
    if (other.isNull()) return -1;
    WorkItem_proxy* that = other.get();
    if (scope() != that->scope()) return -1;
    const ItemProperties mine = properties();
    const ItemProperties theirs = that->properties();
    if (mine.isNull() != theirs.isNull()) return -1;
    if (mine.isNull()) return 0;
    return sameValues(theirs.get()->properties()) ? 0 : -1;
}

// Equal counts plus a match by name for each of the others stand in for a comparison in both
// directions. Order does not matter: a=1, b=2 equals b=2, a=1, while three values against two fail
// on the count.
bool WorkItem_proxy::sameValues(const ORB_Sequence<PropertyValue>& others) {
    NameIndex* index = propertyIndex();
    if (index == nullptr || index->count() != static_cast<int>(others.length)) return false;
    for (int32_t i = 0; i < others.length; ++i) {
        PropertyValue_proxy* theirs = loadedValue(others[i]);
        if (theirs == nullptr) return false;
        PropertyValue_proxy* mine = loadedValue(index->find(theirs->propertyName()));
        if (mine == nullptr || !(mine->value() == theirs->value())) return false;
    }
    return true;
}

// Hands out the address of a member, so the pointer is good only as long as the work item lives.
// The load comes first because item_ has no item in an object built from its identifier alone.
KeyedValue<Item>* WorkItem_proxy::itemKey(const WorkItem& workItem) {
    if (workItem.isNull()) return nullptr;
    WorkItem_proxy* proxy = workItem.get();
    if (proxy->stateWord() == kNotFetched) proxy->ensureLoaded();
    return &proxy->item_;
}

// The row code generated from the description (repository/generated/WorkItem.orb).
#include "repository/rows/WorkItem_row.inc"
