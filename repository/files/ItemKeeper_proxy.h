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
// declarationBlocked, newItemSaver. What the concrete keepers answer themselves stays pure
// here.
//
// Putting away: while its version is put away a keeper's declarations live only in its items
// file (repository/files/ItemSaver.h, made by newItemSaver for each use and deleted on every
// path). saveItems writes them there and destroys the rows (discardItems), leaving the index
// empty and complete, so that the keeper lists no declarations without a query; loadItems
// creates them again under their stored identifiers (restoreWorkItem). copyItems gives this
// keeper another keeper's declarations, from its items file when that keeper is put away.
//
// Declaring writes at once: a new work item's row is inserted, it joins the index and the
// keeper is logged as changed; a scope change goes through WorkItem_proxy::setScope. Nothing
// these operations changed before a failure is undone by them: the caller's repository
// transaction decides. The concrete keepers are also property objects, whose row deletion
// leads to their destroy: each of them names which destroy its row deletion runs.
//
// Comparing declarations' properties (ItemKeeperPropertyDiffs) is delegated to the class in
// the file pair beside this one; the keeper declares, removes, takes over, moves, puts away
// and copies declarations itself.
//
// The keeper answers the core's ItemKeeperCalls with its own members (configVersion is its
// current context). Failures are raised with module itemkeeper at the lines of the
// kLine constants below; each operation says which messages it raises, itemPropertyDiffs' in
// ItemKeeperPropertyDiffs.h.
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

#include <cstdint>
#include <typeinfo>

class DatabaseObject;
class ItemSaver;
class OBIDSet;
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
    // Every work item of the index in its order, read first while the index is not complete
    // (after a failed read, what the index holds).
    ORB_Sequence<WorkItem> definedItems() override;
    // The name forms: the item of that name and type (under qualifier) in the keeper's project,
    // made when missing, then the item form. Null after the name check's or the project's
    // messages.
    WorkItem declareItem(const String& name, const ItemType& type, Item::Scope scope) override;
    WorkItem declareItem(const Item& qualifier, const String& name, const ItemType& type,
                         Item::Scope scope) override;
    // Declares the keeper's project's counterpart of item with scope, or gives its declaration
    // that scope: a nested item takes the scope of its qualifier's declaration, declaring the
    // qualifier first when it has none or only a reference. A clash with a declaration there
    // is moves a phase definition found along the context here (scope 1), else refuses with
    // 112216. The declaration, the existing one unchanged when it has the scope already; null
    // after a message (112173 for a null item, 112175 when the keeper is neither working nor
    // activating).
    WorkItem declareItem(const Item& item, Item::Scope scope) override;
    // The name forms of the look-up below; null also when a message was pushed on the way.
    WorkItem findDeclareItem(const String& name, const ItemType& type, Item::Scope initalScope) override;
    WorkItem findDeclareItem(const Item& qualifier, const String& name, const ItemType& type,
                             Item::Scope initialScope) override;
    // The declaration of item in reach: this keeper's of any scope, else the nearest along
    // the current context (a phase reference found for initial scope 1 becoming the phase
    // definition); else the item is declared with initialScope by the keeper that declares
    // its qualifier, or by declarationKeeper(initialScope). Null after a message.
    WorkItem findDeclareItem(const Item& item, Item::Scope initialScope) override;
    // The name forms: the item of the keeper's project (nothing made), then the item form.
    WorkItem findDeclaration(const String& name, const ItemType& type, const ConfigVersion& context) override;
    WorkItem findDeclaration(const Item& qualifier, const String& name, const ItemType& type,
                             const ConfigVersion& context) override;
    // This keeper's work item of item of any scope, else the declaration of the enclosing
    // keepers in context; a finder that is no keeper ends the search. Null when none.
    WorkItem findDeclaration(const Item& item, const ConfigVersion& context) override;
    // The keepers that import, export and refer replace them: here each answers -1 and pushes
    // nothing.
    int import(const Item& item) override;
    int exportItem(const Item& item, int restricted) override;
    int refer(const Item& item, int restricted) override;
    int removeUnusedDeclarations() override;
    // For every declaration of other whose item this keeper declares too, the differences of
    // other's properties against this keeper's (with base's declaration of the item as the
    // common ancestor; a null base: none): one record per declaration with differences, in
    // other's order. A put-away base is loaded for it and put away again. Empty after 112148
    // (after 112177 when this keeper or other is put away).
    ORB_Sequence<ItemPropertyDiff> itemPropertyDiffs(const ItemKeeper& other, const ItemKeeper& base) override;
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
    // Every work item of the keeper into the emptied index: 0, or -1 after 112159 (the text of
    // 112027 naming the keeper) with the rows read so far kept and the index not complete. No
    // rows is success.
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

    // 0 when item may be declared here with scope; else -1 after 112216 naming the item and
    // the keeper.
    int checkNotDeclared(const Item& item, Item::Scope scope);
    // Removes a declaration of this keeper with the declarations nested in it, the nested
    // ones first: 0; -1 silently for a null work item or another keeper's, -1 when a nested
    // removal failed (the rest stay), -1 after 112155 when its row could not be removed.
    int removeDeclaration(const WorkItem& workItem);
    // Destroys every work item of the index whose item is not among used, taking them out
    // without making the index incomplete, and logs the keeper once when any went: 0, or -1
    // when a message was pushed during the call or a work item could not be destroyed.
    int removeDeclarationsExcept(const OBIDSet& used);
    // Gives this keeper a copy of another keeper's declaration with scope: its properties
    // (unless the copy is a reference) and its nested declarations. 0 (also for this keeper's
    // own) or -1; a null source is -1 without a message.
    int copyDeclaration(const WorkItem& source, Item::Scope scope);
    // Makes this keeper declare source's item and those nested in it (with scope where there
    // is no declaration yet; one there is stays as it is), without properties: 0 or -1.
    int referDeclaration(const WorkItem& source, Item::Scope scope);
    // The definition of source's item in reach of this keeper (declared here with source's
    // scope when there is none or only a reference), carrying source's properties; one of an
    // enclosing keeper is reported with 118002 on standard output. Null without a message for
    // a reference or this keeper's own declaration; null after 112133 on failure.
    WorkItem takeOverDefinition(const WorkItem& source);
    // Moves declaration, with the declarations nested in it, into this keeper: the keeper's
    // declaration of its item takes its scope and properties, and a phase declaration stays
    // behind as a reference. check asks for the usage checks (no file of the old keeper's
    // context named after the item, not the old system version's own item). The declaration
    // here (declaration itself when it is this keeper's); null after a message, with no change
    // when a check refused: 112151 when this version may not be changed, 112242 when the
    // moving declaration is marked by reuse, 112335 when a file of the context is named after
    // the item, 112289 when an unqualified item is declared here already, 112336 for a
    // system's own item, 112132 when the properties could not be copied here.
    WorkItem moveDeclaration(const WorkItem& declaration, int check);

    // ---- putting declarations away ----
    // Brings the declarations of the items file back (the saver's load, restoring): 0 or -1;
    // -1 without a message of its own when the keeper has no items file.
    int loadItems();
    // Writes the declarations into the items file, then discardItems: 0 or -1. -1 before any
    // file when listing them raised a message; when saving failed the rows stay.
    int saveItems();
    // Destroys every declaration, the index filled first, in index order; then the index is
    // emptied and stays complete: 0, or -1 at the first failure (the index kept as it is).
    int discardItems();
    // The items file's declaration of item under its stored identifier, created (both times
    // those of now), indexed and the keeper logged; its reuse count 0. Null after the message
    // of a refused scope, of a clash (112216) or of the row insert, the index unchanged; a
    // null item is refused with 112173.
    WorkItem restoreWorkItem(const OBID& id, const Item& item, Item::Scope scope, int32_t createTime,
                             int32_t updateTime);
    // Adds item and every item up its qualifier chain to used, stopping at an item met again
    // on the walk: 0.
    static int collectScopes(OBIDSet& used, const Item& item);

    // ---- copying declarations ----
    // Gives this keeper other's declarations: the counterpart of each item in this keeper's
    // project declared with the source's scope where there is none yet, the source's
    // properties and reuse count carried over (not for references). A source that is put
    // away (or a saved group version that is marked) is read from its items file; otherwise
    // the index is cleared and the keeper logged on success. 0 or -1 after 112132: with the
    // text of 112027 naming the source when a put-away source has no items file or it could
    // not be read, the source's declarations could not be read, no source was given (after
    // 112173) or an item could not be mapped into this keeper's project; with the item when
    // declaring, copying the properties or the reuse count failed or the declaration here is
    // marked by reuse (after 112242).
    int copyItems(const ItemKeeper& other);

protected:
    // The virtual bases are built by the most derived class; each leaves the index empty and
    // not loaded.
    ItemKeeper_proxy();
    ItemKeeper_proxy(const OBID& id, int state);
    explicit ItemKeeper_proxy(const DatabaseObject& row);
    ItemKeeper_proxy(const ORB_ClassInfo& classInfo, const TableOwner& owner);

    // The index as it is, not loaded (the tests' keepers look at it).
    WorkItemIndex& workItemIndex() { return workItemIndex_; }

private:
    // Where this class raises its errors: its module and the raise sites' lines.
    static constexpr char kModule[] = "itemkeeper";
    static constexpr int kLineLoad = 120;  // 112159: the keeper's rows not read
    static constexpr int kLineNotWorking = 232;  // 112175: neither working nor activating
    static constexpr int kLineDeclared = 262;  // 112216: a clash with a declaration
    static constexpr int kLineNotRemoved = 306;  // 112155: the work item's row not removed
    static constexpr int kLineNotTakenOver = 380;  // 112133: no definition given the properties
    static constexpr int kLineNotMoved = 402;  // 112151: this version may not be changed
    static constexpr int kLineMarked = 408;  // 112242: the moving declaration is marked
    static constexpr int kLineFileNamed = 426;  // 112335: a file is named after the item
    static constexpr int kLineDefinedHere = 441;  // 112289: an unqualified item declared here
    static constexpr int kLineSystemItem = 452;  // 112336: a system's own item
    static constexpr int kLineNotCopied = 480;  // 112132: the properties not copied
    static constexpr int kLineNoSourceFile = 560;  // 112132: a put-away source without items file
    static constexpr int kLineSourceFileUnread = 564;  // 112132: its items file not read
    static constexpr int kLineSourceUnread = 572;  // 112132: the source's declarations, or no source
    static constexpr int kLineNotMapped = 580;  // 112132: an item not mapped
    static constexpr int kLineCopyNotDeclared = 586;  // 112132: declaring failed
    static constexpr int kLineCopyMarked = 592;  // 112242: the declaration here is marked
    static constexpr int kLineCopyMarkedItem = 594;  // 112132 after kLineCopyMarked
    static constexpr int kLineCopyNotCopied = 598;  // 112132: the properties or the reuse count

    // ---- copying declarations ----
    // The copy from other's items file, and from the database.
    int copyItemsFromFile(const ItemKeeper& other);
    int copyItemsFromDatabase(const ItemKeeper& other);
    // One declaration of the source other copied into the keeper: 0 or -1 after 112132.
    int copyOneDeclaration(const ItemKeeper& other, const WorkItem& source);

    // ---- moving ----
    // The checks before anything changes, existing becoming the keeper's declaration of the
    // item (null: none): 0, or -1 after the refusal's message.
    int checkMove(const ItemKeeper& oldKeeper, const WorkItem& declaration, int check, WorkItem& existing);
    int checkNoFileNamed(const ItemKeeper& oldKeeper, const WorkItem& declaration);
    int checkNotSystemItem(const ItemKeeper& oldKeeper, const WorkItem& declaration);

    // ---- declaring ----
    // A declaration of item that clashes: the phase definition in reach moved here for
    // scope 1, else null after 112216.
    WorkItem blockedDeclaration(const Item& item, Item::Scope scope);
    // The keeper in which findDeclareItem declares a new item.
    ItemKeeper targetKeeper(const Item& item, const ConfigVersion& context, Item::Scope initialScope);

    // ---- the keeper's own ----
    // The item of the keeper's project that corresponds to item; null when none.
    Item counterpartOf(const Item& item);
    // The counterpart of item in the keeper's project, made when missing; null after a
    // message.
    Item localItem(const Item& item);
    // The item of the project of that name and type under qualifier, made when missing.
    Item createdItem(const Item& qualifier, const String& name, const ItemType& type);
    // Whether the owner of workItem is this keeper.
    bool ownsDeclaration(const WorkItem& workItem);
    // A new work item of item with scope, created, indexed and the keeper logged; null after
    // a message.
    WorkItem newDeclaration(const Item& item, Item::Scope scope);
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
