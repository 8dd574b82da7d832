// One call of renameRefs. See repository/files/ItemRename.h.
#include "repository/files/ItemRename.h"

#include "base/ErrorStack.h"
#include "base/ExceptionHandler.h"
#include "base/Message.h"
#include "database/ChangeRecord.h"
#include "message/Messages112.h"
#include "repository/ItemFinder.h"
#include "repository/WorkItem.h"
#include "repository/core/HandleAccess.h"
#include "repository/core/LockTransferSet.h"
#include "repository/core/NameChangeTarget.h"
#include "repository/core/OBIDSet.h"
#include "repository/core/ServerMessages.h"
#include "repository/diagram/Diagram_proxy.h"
#include "repository/files/DeclarationCarrier.h"
#include "repository/files/ItemFinder_proxy.h"
#include "repository/files/ItemKeeper_proxy.h"
#include "repository/files/Item_proxy.h"
#include "repository/files/PhaseScopes.h"
#include "repository/files/RefsInContext.h"
#include "repository/files/RenameSearches.h"
#include "repository/project/Project_proxy.h"
#include "repository/version/WorkItem_proxy.h"

namespace {

// The status of a declaration taken over by reuse.
constexpr int kReusedCopyStatus = 4;
// The size each collection and dictionary starts with.
constexpr unsigned kInitialSize = 2;

using Search = int (*)(const RenameSearch&, RefsInContext&);

bool isReused(const WorkItem& definition) {
    return !definition.isNull() && definition->status() == kReusedCopyStatus;
}

// Locks a definition for write in the running transaction; nothing for none: 0 or -1.
int lockDefinitionForRename(const WorkItem& definition) {
    if (definition.isNull()) return 0;
    return lockForNameChange(objectHandle(definition.get()));
}

Persistent_proxy* finderObject(const ItemFinder& finder) {
    return static_cast<Persistent_proxy*>(finder.get());
}

// Every finder of refs that shares the definition must see newItem defined with the
// definition's scope, if at all: 0, or -1 after a MESSAGE 112287 per finder that does not,
// one for the definition and ERROR 112237.
int checkRenameConflicts(const RefsInContext& refs, const Item& newItem, const WorkItem& definition,
                         ConfigVersion context) {
    const Item::Scope expected = definition->scope();
    bool conflicts = false;
    BagIter<ItemFinder, NameChangeTarget> finders(refs.targets());
    for (BagAssoc<ItemFinder, NameChangeTarget>* entry = finders.first(); entry != nullptr; entry = finders.next()) {
        const int* mark = refs.marks().lookup(entry->key);
        if (mark == nullptr || *mark == 0) continue;
        const WorkItem seen = entry->key->findDefinition(newItem, context);
        if (seen.isNull() || seen->scope() == expected) continue;
        ExceptionHandler::instance().add(MESSAGE, kMessageDefinedWithScope)
            << static_cast<Persistent_proxy*>(newItem.get()) << seen->scope() << finderObject(entry->key);
        conflicts = true;
    }
    if (!conflicts) return 0;
    const Item old = definition->item();
    ExceptionHandler::instance().add(MESSAGE, kMessageDefinedWithScope)
        << static_cast<Persistent_proxy*>(old.get()) << expected
        << static_cast<Persistent_proxy*>(definition->owner().get());
    ExceptionHandler::instance().add(ERROR, kMessageConflicts);
    return -1;
}

class ItemRename {
public:
    ItemRename(ItemFinder_proxy& finder, const Item& ref, const String& newSpacedName, int useOld,
               const ConfigVersion& context)
        : finder_(finder), ref_(ref), newSpacedName_(newSpacedName), useOld_(useOld), context_(context) {}

    int run(const ORB_Sequence<Diagram>& lockedFiles, ORB_Sequence<ItemChange>& changedItems,
            ORB_Sequence<FileChange>& fileChanges);

private:
    // Where this class raises its errors: its module and the raise sites' lines.
    static constexpr char kModule[] = "itemfinder";
    static constexpr int kLineDefinitionReused = 932;
    static constexpr int kLineNewDefinitionReused = 971;
    // Pushes 112238 at line: -1.
    static int refusedAsReused(int line);

    // Whether a message was pushed since the call began.
    bool grew() const { return errors().count() > baseDepth_; }
    // The project and the item of the new name in it (null when there is none): 0 or -1.
    int findNewItem();
    // The phases in their order (see the header), each 0 or -1.
    int prepare();
    // Locks the qualified items' definitions and looks their counterparts' up.
    int lockQualified();
    int collect();
    // The searches of the file names and item property references, and of the references.
    int collectFileNames();
    int collectReferences();
    // Runs search into refs for ref (withRef) and then each qualified item (withQualified).
    int searchAll(Search search, RefsInContext& refs, bool withRef, bool withQualified);
    int checkConflicts();
    int lock(const ORB_Sequence<Diagram>& lockedFiles);
    void mapIntermediateQualifiers();
    int makeCounterparts(ORB_Sequence<ItemChange>& changedItems);
    int apply(ORB_Sequence<FileChange>& fileChanges);
    int followFileChanges(ORB_Sequence<FileChange>& fileChanges);
    int carry(const ORB_Sequence<ItemChange>& changedItems, int32_t first);

    ItemFinder_proxy& finder_;
    Item ref_;
    const String& newSpacedName_;
    int useOld_;
    ConfigVersion context_;

    int baseDepth_ = 0;
    Project project_;
    Item newItem_;
    WorkItem definition_;
    int scope_ = Item::PhaseRefScope;
    ItemFinder searchFinder_;
    ORB_Sequence<Item> qualified_;
    FinderMarks marks_{&RefsInContext::finderHash, kInitialSize};
    RenameItemMap items_{&RefsInContext::itemHash, kInitialSize};
    RefsInContext systemNames_{&marks_, &items_, kInitialSize};
    RefsInContext fileNames_{&marks_, &items_, kInitialSize};
    RefsInContext itemProperties_{&marks_, &items_, kInitialSize};
    RefsInContext references_{&marks_, &items_, kInitialSize};
    RefsInContext qualifiedReferences_{&marks_, &items_, kInitialSize};
    OBIDSet lockedIds_;
    LockTransferSet transfer_;
};

int ItemRename::run(const ORB_Sequence<Diagram>& lockedFiles, ORB_Sequence<ItemChange>& changedItems,
                    ORB_Sequence<FileChange>& fileChanges) {
    baseDepth_ = errors().count();
    if (refusedNull(ref_)) return -1;
    // Only the records of this call are carried over, whatever the caller's sequence held.
    const int32_t firstChange = changedItems.length;
    if (findNewItem() != 0) return -1;
    // The item already bears the new name: there is nothing to follow and nothing to carry
    // over (carrying would remove the declarations it has just kept).
    if (!newItem_.isNull() && handleId(newItem_) == handleId(ref_)) return 0;
    if (prepare() != 0 || collect() != 0 || checkConflicts() != 0 || lock(lockedFiles) != 0) return -1;
    if (makeCounterparts(changedItems) != 0 || apply(fileChanges) != 0) return -1;
    if (carry(changedItems, firstChange) != 0) return -1;
    transfer_.commit();
    return 0;
}

int ItemRename::refusedAsReused(int line) {
    raiseServerError(kMessageReused, kModule, line);
    return -1;
}

int ItemRename::findNewItem() {
    project_ = finder_.project();
    if (project_.isNull()) return -1;
    newItem_ = project_->findItem(newSpacedName_, ref_->itemType(), ref_->qualifier());
    return grew() ? -1 : 0;
}

int ItemRename::prepare() {
    definition_ = finder_.findDefinition(ref_, context_);
    if (grew()) return -1;
    if (isReused(definition_)) return refusedAsReused(kLineDefinitionReused);
    if (lockDefinitionForRename(definition_) != 0) return -1;
    if (!definition_.isNull()) {
        scope_ = definition_->scope();
        const ItemKeeper keeper = definition_->owner();
        searchFinder_ = widened<ItemFinder>(keeper);
    } else {
        searchFinder_ = ItemFinder(&finder_);
    }
    if (searchFinder_.isNull()) return -1;
    if (isPhaseScope(scope_)) searchFinder_ = ItemFinder_proxy::outermostFinder(searchFinder_, context_);
    if (!newItem_.isNull()) {
        const WorkItem newDefinition = searchFinder_->findDefinition(newItem_, context_);
        if (grew()) return -1;
        if (useOld_ != 0 && isReused(newDefinition)) return refusedAsReused(kLineNewDefinitionReused);
    }
    qualified_ = Item_proxy::subItems(ref_.get());
    if (grew()) return -1;
    return lockQualified();
}

int ItemRename::lockQualified() {
    for (int32_t i = 0; i < qualified_.length; ++i) {
        const Item& item = qualified_[i];
        if (lockDefinitionForRename(finder_.findDefinition(item, context_)) != 0) return -1;
        // The counterpart's name must be one the new item's qualified items can bear.
        if (!newItem_.isNull()) finder_.findDefinition(newItem_, item->itemName(), item->itemType(), context_);
        if (grew()) return -1;
    }
    return 0;
}

int ItemRename::searchAll(Search search, RefsInContext& refs, bool withRef, bool withQualified) {
    if (withRef && search(RenameSearch{searchFinder_, ref_, scope_, context_}, refs) != 0) return -1;
    if (!withQualified) return 0;
    for (int32_t i = 0; i < qualified_.length; ++i) {
        if (search(RenameSearch{searchFinder_, qualified_[i], scope_, context_}, refs) != 0) return -1;
    }
    return 0;
}

int ItemRename::collectFileNames() {
    if (searchAll(&RenameSearches::searchFileNames, fileNames_, true, true) != 0) return -1;
    return searchAll(&RenameSearches::searchItemPropertyRefs, itemProperties_, true, true);
}

int ItemRename::collectReferences() {
    if (searchAll(&RenameSearches::searchComponentRefs, references_, true, false) != 0) return -1;
    return searchAll(&RenameSearches::searchComponentRefs, qualifiedReferences_, false, true);
}

int ItemRename::collect() {
    if (searchAll(&RenameSearches::searchSystemNames, systemNames_, true, true) != 0) return -1;
    if (collectFileNames() != 0) return -1;
    return collectReferences();
}

int ItemRename::checkConflicts() {
    if (newItem_.isNull()) return 0;
    if (definition_.isNull()) {
        useOld_ = 0;
        return 0;
    }
    if (checkRenameConflicts(fileNames_, newItem_, definition_, context_) != 0) return -1;
    return checkRenameConflicts(references_, newItem_, definition_, context_);
}

int ItemRename::lock(const ORB_Sequence<Diagram>& lockedFiles) {
    for (int32_t i = 0; i < lockedFiles.length; ++i) lockedIds_.insert(handleId(lockedFiles[i]));
    for (RefsInContext* refs : {&systemNames_, &fileNames_, &itemProperties_, &references_, &qualifiedReferences_}) {
        if (lockRenameTargets(*refs, lockedIds_) != 0) return -1;
    }
    return 0;
}

// Enters, for every qualified item the map holds, the items between it and ref with no
// counterpart yet, so that each gets one under the new item.
void ItemRename::mapIntermediateQualifiers() {
    for (int32_t i = 0; i < qualified_.length; ++i) {
        if (items_.lookup(qualified_[i]) == nullptr) continue;
        // An item met in the map has its own chain entered already (it comes earlier).
        for (Item up = qualified_[i]->qualifier(); !up.isNull() && !(up == ref_) && items_.lookup(up) == nullptr;
             up = up->qualifier()) {
            items_.insert(up, Item());
        }
    }
}

int ItemRename::makeCounterparts(ORB_Sequence<ItemChange>& changedItems) {
    if (newItem_.isNull()) {
        newItem_ = project_->findCreateItem(newSpacedName_, ref_->itemType(), ref_->qualifier());
        if (grew() || newItem_.isNull()) return -1;
    }
    mapIntermediateQualifiers();
    items_.insert(ref_, newItem_);
    *changedItems.at(changedItems.length, 1) = ItemChange{handleId(ref_), handleId(newItem_)};
    for (int32_t i = 0; i < qualified_.length; ++i) {
        const Item& item = qualified_[i];
        if (items_.lookup(item) == nullptr) continue;
        const Item* qualifier = items_.lookup(item->qualifier());
        if (qualifier == nullptr || qualifier->isNull()) return -1;
        const Item counterpart = project_->findCreateItem(item->itemName(), item->itemType(), *qualifier);
        if (counterpart.isNull()) return -1;
        *changedItems.at(changedItems.length, 1) = ItemChange{handleId(item), handleId(counterpart)};
        items_.insert(item, counterpart);
    }
    return 0;
}

int ItemRename::apply(ORB_Sequence<FileChange>& fileChanges) {
    if (renameTargets(systemNames_, ref_, newSpacedName_, useOld_) != 0) return -1;
    const bool systemsRenamed = systemNames_.targets().count() != 0;
    if (systemsRenamed) {
        // A renamed system's files and item property references are found anew.
        fileNames_.clear();
        itemProperties_.clear();
        if (collectFileNames() != 0) return -1;
    }
    if (renameTargets(fileNames_, ref_, newSpacedName_, useOld_) != 0) return -1;
    if (renameTargets(itemProperties_, ref_, newSpacedName_, useOld_) != 0) return -1;
    if (followFileChanges(fileChanges) != 0) return -1;
    if (systemsRenamed || fileNames_.targets().count() != 0) {
        references_.clear();
        qualifiedReferences_.clear();
        if (collectReferences() != 0) return -1;
    }
    if (renameTargets(references_, ref_, newSpacedName_, useOld_) != 0) return -1;
    return redirectTargets(qualifiedReferences_);
}

// A file change per file name target; a replaced file version's successor is locked, or takes
// the caller's lock when the caller holds the file version locked.
int ItemRename::followFileChanges(ORB_Sequence<FileChange>& fileChanges) {
    BagIter<ItemFinder, NameChangeTarget> finders(fileNames_.targets());
    for (BagAssoc<ItemFinder, NameChangeTarget>* entry = finders.first(); entry != nullptr; entry = finders.next()) {
        SListIter<NameChangeTarget> targets(entry->values);
        while (NameChangeTarget* target = targets.next()) {
            const RepositoryObject before = target->source();
            const RepositoryObject after = target->target();
            *fileChanges.at(fileChanges.length, 1) = FileChange{handleId(before), handleId(after)};
            if (after == before) continue;
            const int moved = lockedIds_.contains(handleId(before)) ? transfer_.transfer(before, after)
                                                                     : lockForNameChange(after);
            if (moved != 0) return -1;
        }
    }
    return 0;
}

int ItemRename::carry(const ORB_Sequence<ItemChange>& changedItems, int32_t first) {
    const DeclarationCarrier carrier{searchFinder_, definition_, ref_, context_, useOld_, baseDepth_};
    return carrier.carry(marks_, changedItems, first);
}

}  // namespace

int renameItemRefs(ItemFinder_proxy& finder, const Item& ref, const String& newSpacedName, int useOld,
                   const ConfigVersion& context, const ORB_Sequence<Diagram>& lockedFiles,
                   ORB_Sequence<ItemChange>& changedItems, ORB_Sequence<FileChange>& fileChanges) {
    ItemRename rename(finder, ref, newSpacedName, useOld, context);
    return rename.run(lockedFiles, changedItems, fileChanges);
}
