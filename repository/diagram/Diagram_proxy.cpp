// Diagram versions (module diagram): their life as file versions and item keepers. The change
// appliers are in DiagramChanges.cpp, the background file in DiagramBackground.cpp. See
// repository/diagram/Diagram_proxy.h.
#include "repository/diagram/Diagram_proxy.h"

#include "base/ExceptionHandler.h"
#include "database/Database.h"
#include "database/DatabaseObject.h"
#include "database/TableName.h"
#include "message/Messages112.h"
#include "orb/ORB_object.h"
#include "repository/ItemKeeper.h"
#include "repository/System.h"
#include "repository/SystemVersion.h"
#include "repository/core/HandleAccess.h"
#include "repository/core/OBIDSet.h"
#include "repository/core/ProjectCalls.h"
#include "repository/core/PropertyValue_proxy.h"
#include "repository/core/ServerMessages.h"
#include "repository/core/TransactionOnLevel.h"
#include "repository/diagram/CompItemRef_proxy.h"
#include "repository/diagram/CompLabel_proxy.h"
#include "repository/diagram/PartQuery.h"
#include "repository/files/FSName.h"
#include "repository/files/File_proxy.h"
#include "repository/files/ItemSaver.h"
#include "repository/files/Item_proxy.h"
#include "repository/project/Project_proxy.h"
#include "repository/project/System_proxy.h"
#include "repository/version/SystemVersion_proxy.h"
#include "repository/version/WorkItem_proxy.h"

#include <utility>
#include <vector>

namespace {

// The table constants are base names: contentTable joins each with the project's table id before a
// statement uses it.
constexpr char kLinkTable[] = "sysfilink";
constexpr char kLinkSystemVersionColumn[] = "c_systemv";
constexpr char kLinkFileVersionCondition[] = "c_filev = ";
constexpr char kDiagramPropertyItemTable[] = "propitr";
constexpr char kDiagramPropertyValueTable[] = "propval";
constexpr char kDiagramObjectColumn[] = "c_object";
constexpr char kDiagramItemColumn[] = "c_item";
// The name messages give a scope outside 0 to 4.
constexpr char kUnknownScope[] = "?";

// The working file is restored at once, not at the commit: the background is read from it
// in the same activation.
constexpr int kImmediate = 1;

// The item's qualifier item; null for a null item.
Item qualifierOf(const Item& item) {
    // An item without a proxy counts as unqualified, so the qualifier checks of import, exportItem
    // and refer let it pass to the look-ups after them.
    Item_proxy* held = loadedProxy(item);
    return held == nullptr ? Item() : held->qualifier();
}

Item::Scope scopeOf(const WorkItem& declaration) {
    WorkItem_proxy* held = loadedProxy(declaration);
    // Scope 0 stands for a declaration without a proxy; it equals none of the scopes that import,
    // exportItem and refer compare with, so no scope clash is reported for it.
    return held == nullptr ? static_cast<Item::Scope>(0) : held->scope();
}

}  // namespace

void Diagram_proxy::scopeRefused(Item::Scope scope, Diagram_proxy* diagram) {
    Message& refusal = raiseServerError(kMessageScopeRefused, kModule, kLineScopeRefused);
    // Only 0 to 4 are streamed as a scope; 5 or -1, for example, comes out as "?".
    if (scope >= 0 && scope <= Item::FileScope) {
        refusal << scope;
    } else {
        refusal << String(kUnknownScope);
    }
    refusal << objectHandle(diagram);
}

// RepositoryObject_proxy is a virtual base, so the most derived class initialises it. As this
// class is abstract, its own initialisers for that base are ignored in all three constructors; a
// concrete subclass must pass the same identity itself.
Diagram_proxy::Diagram_proxy(const OBID& id)
    : RepositoryObject_proxy(id, kNotFetched), FileVersion_proxy(id), ItemKeeper_proxy(id, kNotFetched) {}

Diagram_proxy::Diagram_proxy(const DatabaseObject& row, int read)
    : RepositoryObject_proxy(row), FileVersion_proxy(row, read), ItemKeeper_proxy(row) {}

Diagram_proxy::Diagram_proxy(const ORB_ClassInfo& info, const File& file, const Diagram& base, const Config& config,
                             const VersionNumber& number, int initialScope)
    : RepositoryObject_proxy(info, tableOwnerIdOf(file)),
      FileVersion_proxy(info, file, widened<FileVersion>(base), config, number,
                        initialScope),
      ItemKeeper_proxy(info, TableOwner(static_cast<int>(tableOwnerIdOf(file)))) {}

Diagram_proxy::~Diagram_proxy() = default;

// The queries return an empty sequence, and the look-ups a null handle, both for nothing found and
// for a failure. Comparing the message count with one taken before the step tells the two apart,
// so mark must be read before the first call it is to cover.
bool Diagram_proxy::grewSince(int mark) {
    return ExceptionHandler::instance().count() > mark;
}

// ---- both bases ----

Corporate Diagram_proxy::corporate() {
    return Version_proxy::corporate();
}

Project Diagram_proxy::project() {
    return FileVersion_proxy::project();
}

int Diagram_proxy::isWorking() {
    return Version_proxy::isWorking();
}

ConfigVersion Diagram_proxy::currentContext() {
    return Version_proxy::currentContext();
}

void Diagram_proxy::clearCache() {
    FileVersion_proxy::clearCache();
    ItemKeeper_proxy::clearCache();
}

int Diagram_proxy::create() {
    return FileVersion_proxy::create() == 0 ? 0 : -1;
}

// Returns -1 so that a caller can raise the message and leave in one return statement.
int Diagram_proxy::refused(int number, int line) {
    raiseServerError(number, kModule, line) << objectHandle(this);
    return -1;
}

// ---- life ----

int Diagram_proxy::destroy() {
    // A deactivated version skips this step, as saveBackground removed its content rows when it
    // was put away. removeContents is virtual, so the parts of a graph or matrix go too, and it is
    // not reached when dropping the declarations fails.
    if (hasWorkingFile() != 0 && (discardItems() != 0 || removeContents() != 0)) {
        return refused(kMessageNotDestroyed, kLineNotDestroyed);
    }
    if (FileVersion_proxy::destroy() != 0) return -1;
    return ItemKeeper_proxy::destroy();
}

int Diagram_proxy::deactivate() {
    const int current = status();
    if (current == kMarked) return 0;
    if (current == kDeactivated) return refused(kMessageAlreadyDeactivated, kLineDeactivatedAlready);
    // The file version's own deactivation comes last, so it runs only once both the contents and
    // the declarations have been put away.
    if (saveBackground() != 0 || saveItems() != 0) return refused(kMessageNotDeactivated, kLineNotDeactivated);
    return FileVersion_proxy::deactivate();
}

int Diagram_proxy::activate() {
    if (status() != kDeactivated) return refused(kMessageNotDeactivatedYet, kLineNotActive);
    // The order matters: the activating status makes the version count as working while it is
    // refilled, and the working file must be back before restoreBackground reads it. The chain
    // stops at the first step that fails.
    if (setStatus(kActivating) != 0 || FSFile::restore(kImmediate) != 0 || loadItems() != 0 ||
        restoreBackground() != 0) {
        refused(kMessageNotActivated, kLineNotActivated);
        // Dropping the cached state also drops the activating status, which was set in memory
        // only; a failed activation would otherwise leave the object looking half activated.
        clearCache();
        return -1;
    }
    if (FileVersion_proxy::activate() == 0) return 0;
    clearCache();
    return -1;
}

int Diagram_proxy::prepareSelection(const SystemVersion& systemVersion) {
    if (FileVersion_proxy::prepareSelection(systemVersion) != 0) return -1;
    SystemVersion_proxy* target = loadedProxy(systemVersion);
    // Only a working system version takes new declarations; for another status, or without a
    // proxy, the file version's part was all there was to do.
    if (target == nullptr || target->status() != kWorking) return 0;
    const int mark = ExceptionHandler::instance().count();
    const ORB_Sequence<CompItemRef> refs = compItemRefs();
    if (grewSince(mark)) return -1;
    for (int32_t i = 0; i < refs.length; ++i) {
        CompItemRef_proxy* ref = loadedProxy(refs[i]);
        const Item item = ref->item();
        if (item.isNull()) continue;
        const WorkItem own = findWorkItem(item);
        // A null result may mean a failed look-up rather than an undeclared item, so the messages
        // are checked before the null is acted on.
        if (grewSince(mark)) return -1;
        // A file-scope reference is left out because scope 4 is kept by the diagram itself, not by
        // a system version. The result of findDeclareItem is not looked at: a message it raises is
        // found by the next check or by the one at the return.
        if (own.isNull() && ref->scope() != Item::FileScope) target->findDeclareItem(item, ref->scope());
    }
    return grewSince(mark) ? -1 : 0;
}

// ---- queries ----

ORB_Sequence<Component> Diagram_proxy::components() {
    return ORB_Sequence<Component>();
}

ORB_Sequence<CompLabel> Diagram_proxy::compLabels() {
    TableOwner* tables = tableOwner();
    if (tables == nullptr) return ORB_Sequence<CompLabel>();
    return selectParts<CompLabel>(&CompLabel_proxy::describeColumns, &CompLabel_proxy::fromRow,
                                  CompLabel_proxy::tableBaseName(), tables->tableId(), kDiagramCondition, id(),
                                  {kMessageNotRead, kModule, kLineLabels, objectHandle(this)});
}

ORB_Sequence<CompItemRef> Diagram_proxy::compItemRefs() {
    TableOwner* tables = tableOwner();
    if (tables == nullptr) return ORB_Sequence<CompItemRef>();
    return selectParts<CompItemRef>(&CompItemRef_proxy::describeColumns, &CompItemRef_proxy::fromRow,
                                    CompItemRef_proxy::tableBaseName(), tables->tableId(), kDiagramCondition, id(),
                                    {kMessageNotRead, kModule, kLineItemRefs, objectHandle(this)});
}

ORB_Sequence<PropertyValue> Diagram_proxy::propertyValues() {
    TableOwner* tables = tableOwner();
    if (tables == nullptr || isDiagram() == 0) return ORB_Sequence<PropertyValue>();
    return selectParts<PropertyValue>(&PropertyValue_proxy::describeColumns, &PropertyValue_proxy::fromRow,
                                      kDiagramPropertyValueTable, tables->tableId(), kDiagramCondition, id(),
                                      {kMessageNotRead, kModule, kLinePropertyValues, objectHandle(this)});
}

WorkItem Diagram_proxy::definitionFrom(const Item& item, const ConfigVersion& context) {
    return ItemKeeper_proxy::findDefinition(item, context);
}

// Walks the references once for both public queries, each passing only the list it wants. For
// references to A, B, A the set asked makes it look up A and B once each, so a list holds them in
// that order.
int Diagram_proxy::referencedItems(const ConfigVersion& context, ORB_Sequence<WorkItem>* defined,
                                   ORB_Sequence<Item>* undefined) {
    const int mark = ExceptionHandler::instance().count();
    OBIDSet asked;
    const ORB_Sequence<CompItemRef> refs = compItemRefs();
    for (int32_t i = 0; i < refs.length && !grewSince(mark); ++i) {
        const Item item = loadedProxy(refs[i])->item();
        if (item.isNull() || asked.contains(item.objectId())) continue;
        asked.insert(item.objectId());
        const WorkItem found = definitionFrom(item, context);
        if (defined != nullptr && !found.isNull()) *defined->at(defined->length, 1) = found;
        // A failed look-up is null as well and can land in this list, which is why definedItemRefs
        // and undefinedItemRefs throw the whole list away on -1.
        if (undefined != nullptr && found.isNull()) *undefined->at(undefined->length, 1) = item;
    }
    // The loop ends early at the first message, so the count is compared again to tell that end
    // from a complete pass.
    return grewSince(mark) ? -1 : 0;
}

ORB_Sequence<WorkItem> Diagram_proxy::definedItemRefs(const ConfigVersion& context) {
    ORB_Sequence<WorkItem> found;
    if (referencedItems(context, &found, nullptr) != 0) return ORB_Sequence<WorkItem>();
    return found;
}

ORB_Sequence<Item> Diagram_proxy::undefinedItemRefs(const ConfigVersion& context) {
    ORB_Sequence<Item> found;
    if (referencedItems(context, nullptr, &found) != 0) return ORB_Sequence<Item>();
    return found;
}

int Diagram_proxy::collectReferencedItems(OBIDSet& used, int undefinedOnly) {
    const auto mark = [&](const Item& item) {
        if (item.isNull()) return;
        const bool declared = !findWorkItem(item).isNull();
        // Keeps the item when its state matches the request: with undefinedOnly 0 a declared item
        // gives true == true and is collected; with undefinedOnly 1 the same item gives true ==
        // false and is skipped, while an undeclared one gives false == false and is collected.
        if (declared == (undefinedOnly == 0)) collectScopes(used, item);
    };
    const ORB_Sequence<CompItemRef> refs = compItemRefs();
    for (int32_t i = 0; i < refs.length; ++i) mark(loadedProxy(refs[i])->item());
    // The rows are read first, the objects fetched after: no query runs inside the fetch.
    std::vector<std::pair<OBID, OBID>> rows;
    OBID object;
    OBID itemId;
    const String references = contentTable(kDiagramPropertyItemTable);
    Database& db = theDatabase();
    Query* query = db.newSelect();
    // Both variables are bound to the query and overwritten by each fetch, so every row is copied
    // into rows before the next one is read.
    db.select(kDiagramObjectColumn, &object);
    db.select(kDiagramItemColumn, &itemId);
    // There is no condition on the diagram here: the query reads the references of the whole
    // project table, and the loop below sorts out those that belong to this diagram.
    db.from(references.chars());
    while (db.fetch(query) == 0) rows.emplace_back(object, itemId);
    // The fetch loop ends on any non-zero result, at the last row as well as on an error; only a
    // negative status means that the reading failed.
    if (db.status() < 0) {
        raiseServerError(kMessageNotRead, kModule, kLinePropertyItems) << references;
        return -1;
    }
    for (const auto& [objectId, referenced] : rows) {
        const PropertyObject object(objectId);
        PropertyObject_proxy* holder = loadedProxy(object);
        if (holder == nullptr || holder->stateWord() != kPresent) continue;
        const ItemKeeper keeper = holder->itemKeeper();
        // The holder's keeper decides whose reference it is. A diagram part answers its diagram as
        // keeper, so rows held by this diagram's parts count along with those held by the diagram
        // itself.
        if (!keeper.isNull() && isThis(keeper.objectId())) mark(Item(referenced));
    }
    return 0;
}

// ---- contents ----

String Diagram_proxy::contentTable(const char* base) {
    TableOwner* tables = tableOwner();
    return tables == nullptr ? String() : ::tableName(base, tables->tableId());
}

int Diagram_proxy::deleteContentRows(const String& table) {
    Database& db = theDatabase();
    db.newDelete();
    db.deleteFrom(table.chars());
    // The content tables are shared by the diagrams of a project, so without this condition the
    // statement would empty the table for all of them.
    db.where(kDiagramCondition, id());
    db.execute();
    return db.status() < 0 ? -1 : 0;
}

bool Diagram_proxy::isThis(const OBID& other) const {
    return !other.isNil() && other == id();
}

int Diagram_proxy::removeContents() {
    for (const char* base :
         {kDiagramPropertyValueTable, CompLabel_proxy::tableBaseName(), CompItemRef_proxy::tableBaseName()}) {
        if (deleteContentRows(contentTable(base)) != 0) return -1;
    }
    return 0;
}

// A failing table does not stop the others, unlike in removeContents: the failure is remembered in
// result and reported at the end.
int Diagram_proxy::removeContentsWith(std::initializer_list<const char*> partBases) {
    int result = 0;
    for (const char* base : partBases) {
        if (deleteContentRows(contentTable(base)) != 0) result = -1;
    }
    // The qualified name bypasses virtual dispatch. An override of removeContents that calls this
    // method would otherwise be entered again without end.
    if (Diagram_proxy::removeContents() != 0) result = -1;
    return result;
}

// ---- the item keeper's slots ----

int Diagram_proxy::versionStatus() {
    return status();
}

ItemKeeper Diagram_proxy::itemKeeper() {
    return ItemKeeper(id());
}

ItemFinder Diagram_proxy::enclosingScope(const ConfigVersion& context) {
    const System owner = system();
    System_proxy* held = loadedProxy(owner);
    const SystemVersion selected = held == nullptr ? SystemVersion() : held->selectedVersion(context);
    return widened<ItemFinder>(selected);
}

ItemKeeper Diagram_proxy::holdingSystemVersion() {
    // The link is looked up for a working version only; in any other status the diagram has no
    // keeper for scopes 1 to 3, and declarationKeeper raises 112223.
    if (status() != kWorking) return ItemKeeper();
    OBID systemVersion;
    const String links = contentTable(kLinkTable);
    Database& db = theDatabase();
    Query* query = db.newSelect();
    db.select(kLinkSystemVersionColumn, &systemVersion);
    db.from(links.chars());
    db.where(kLinkFileVersionCondition, id());
    if (db.execute(query) != 0) return ItemKeeper();
    return ItemKeeper(systemVersion);
}

ItemKeeper Diagram_proxy::declarationKeeper(Item::Scope scope) {
    if (scope == Item::FileScope) return ItemKeeper(this);
    if (scope == 0) {
        scopeRefused(scope, this);
        return ItemKeeper();
    }
    const ItemKeeper holder = holdingSystemVersion();
    if (holder.isNull()) raiseServerError(kMessageNoSystemVersion, kModule, kLineNoSystemVersion) << scope;
    return holder;
}

int Diagram_proxy::checkScope(Item::Scope scope) {
    if (scope == Item::FileScope) return 0;
    scopeRefused(scope, this);
    return -1;
}

int Diagram_proxy::declarationBlocked(const Item& item, Item::Scope) {
    return findWorkItem(item).isNull() ? 0 : 1;
}

// Each call allocates a new saver and keeps no pointer to it, so releasing it is up to the
// receiver. Null comes only after 112173 was raised.
ItemSaver* Diagram_proxy::newItemSaver() {
    const FSDir dir = directory();
    if (dir.path().isEmpty()) {
        raiseServerError(kMessageMissing, kModule, kLineNoDirectory) << System_classInfo.name;
        return nullptr;
    }
    return new ItemSaver(dir.path(), FSName(file()), FSName(static_cast<ORB_proxy*>(this)));
}

WorkItem Diagram_proxy::findWorkItem(const Item& item) {
    if (item.isNull()) return WorkItem();
    const Project owner = project();
    ProjectCalls* calls = callsOf<ProjectCalls>(owner);
    if (calls == nullptr) return WorkItem();
    owner->fetched();
    // The index is searched by the project's own item, so an item handed in from elsewhere is
    // first mapped to its counterpart here. Without a counterpart there can be no declaration to
    // find.
    const Item counterpart = calls->findQualifiedItem(item);
    if (counterpart.isNull()) return WorkItem();
    WorkItemIndex& index = workItems();
    // An index that is not loaded would miss declarations that exist, so it is not searched;
    // callers that must tell this from a true absence compare the message count.
    if (indexLoaded() == 0) return WorkItem();
    return index.find(counterpart);
}

// ---- declarations moving between the diagram and its system version ----

int Diagram_proxy::checkWorking() {
    return status() == kWorking ? 0 : refused(kMessageNotWorking, kLineNotWorking);
}

int Diagram_proxy::import(const Item& item) {
    if (checkWorking() != 0) return -1;
    if (!qualifierOf(item).isNull()) {
        raiseServerError(kMessageImportQualified, kModule, kLineImportQualified);
        return -1;
    }
    // Three outcomes follow: no definition along the context declares the item afresh, a
    // file-scope one is refused as already the diagram's, and one from further out is copied in.
    // The outer declaration stays, whereas exportItem removes its source.
    const WorkItem definition = definitionFrom(item, currentContext());
    if (definition.isNull()) return declareItem(item, Item::FileScope).isNull() ? -1 : 0;
    if (scopeOf(definition) == Item::FileScope) {
        raiseServerError(kMessageDefinedHere, kModule, kLineDefinedHere);
        return -1;
    }
    return copyDeclaration(definition, Item::FileScope);
}

int Diagram_proxy::exportItem(const Item& item, int restricted) {
    if (checkWorking() != 0) return -1;
    if (!qualifierOf(item).isNull()) {
        raiseServerError(kMessageExportQualified, kModule, kLineQualified);
        return -1;
    }
    const Item::Scope target = restricted != 0 ? Item::SystemScope : Item::PhaseScope;
    const WorkItem own = findWorkItem(item);
    if (own.isNull()) {
        raiseServerError(kMessageNotDeclared, kModule, kLineNotDeclaredHere);
        return -1;
    }
    const ItemKeeper holder = declarationKeeper(target);
    ItemKeeper_proxy* keeper = loadedProxy(holder);
    if (keeper == nullptr) return -1;
    const WorkItem there = keeper->findDeclaration(item, currentContext());
    if (!there.isNull()) {
        const Item::Scope scope = scopeOf(there);
        // The declaration already there may be replaced only within the same group of scopes. A
        // restricted export (scope 3) meets 1 or 2 and is refused, but replaces a 3; an
        // unrestricted one (scope 1) meets 3 and is refused, but replaces a 1 or 2.
        if (restricted != 0 && (scope == Item::PhaseScope || scope == Item::PhaseRefScope)) {
            raiseServerError(kMessageExportToPhaseScope, kModule, kLineExportToPhaseScope);
            return -1;
        }
        if (restricted == 0 && scope == Item::SystemScope) {
            raiseServerError(kMessageExportToSystemScope, kModule, kLineExportToSystemScope);
            return -1;
        }
        if (keeper->removeDeclaration(there) != 0) return -1;
    }
    // The copy is made before the diagram's declaration is removed, so a failed copy leaves the
    // item still declared in the diagram.
    if (keeper->copyDeclaration(own, target) != 0) return -1;
    return removeDeclaration(own);
}

int Diagram_proxy::refer(const Item& item, int restricted) {
    if (checkWorking() != 0) return -1;
    if (!qualifierOf(item).isNull()) {
        raiseServerError(kMessageExportQualified, kModule, kLineQualified);
        return -1;
    }
    const WorkItem own = findWorkItem(item);
    const Item::Scope target = restricted != 0 ? Item::SystemScope : Item::PhaseRefScope;
    const ItemKeeper holder = declarationKeeper(target);
    ItemKeeper_proxy* keeper = loadedProxy(holder);
    if (keeper == nullptr) return -1;
    const WorkItem there = keeper->findDeclaration(item, currentContext());
    // A scope clash is tested only when the diagram's own declaration would have to merge with one
    // already there. Without an own declaration, declareItem below deals with whatever the system
    // version holds.
    if (!own.isNull() && !there.isNull()) {
        const Item::Scope scope = scopeOf(there);
        if (restricted != 0 && (scope == Item::PhaseScope || scope == Item::PhaseRefScope)) {
            raiseServerError(kMessageReferToPhaseScope, kModule, kLineReferToPhaseScope);
            return -1;
        }
        if (restricted == 0 && scope == Item::SystemScope) {
            raiseServerError(kMessageReferToSystemScope, kModule, kLineReferToSystemScope);
            return -1;
        }
    }
    if (own.isNull()) return keeper->declareItem(item, target).isNull() ? -1 : 0;
    // Unlike exportItem, the declaration already in the system version is not removed first;
    // referDeclaration receives the diagram's one, which is dropped only after that succeeded.
    if (keeper->referDeclaration(own, target) != 0) return -1;
    return removeDeclaration(own);
}

int Diagram_proxy::removeUnusedDeclarations() {
    OBIDSet used;
    // Passing 0 asks for the items the diagram declares itself, the only ones whose declarations
    // could be dropped here. Their qualifier chains are in the set too, so the declaration of a
    // qualifier in use is kept.
    if (collectReferencedItems(used, 0) != 0) return -1;
    return removeDeclarationsExcept(used);
}
