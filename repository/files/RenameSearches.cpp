// The rename reference searches and passes. See repository/files/RenameSearches.h.
#include "repository/files/RenameSearches.h"

#include "base/ErrorStack.h"
#include "base/ExceptionHandler.h"
#include "database/Database.h"
#include "database/Query.h"
#include "message/Messages112.h"
#include "repository/FileVersion.h"
#include "repository/PropertyObject.h"
#include "repository/SystemVersion.h"
#include "repository/WorkItem.h"
#include "repository/core/FullName.h"
#include "repository/core/HandleAccess.h"
#include "repository/core/NameChangeTarget.h"
#include "repository/core/OBIDSet.h"
#include "repository/core/PropertyObject_proxy.h"
#include "repository/core/ServerMessages.h"
#include "repository/core/Transaction.h"
#include "repository/files/ItemFinder_proxy.h"
#include "repository/files/ItemKeeper_proxy.h"
#include "repository/files/Item_proxy.h"
#include "repository/files/PhaseScopes.h"
#include "repository/files/RefsInContext.h"
#include "repository/files/RenameTargetMakers.h"

namespace {

// Finds the database rows that refer to an item being renamed, then locks the objects behind them
// and moves them to the new item. Each search runs a joined query, has a maker turn each usable
// row into a target, marks the row's finder and hands the target to the RefsInContext, which keeps
// or destroys it. The searches leave new items without a counterpart, so the item map must be
// filled before renameTargets or redirectTargets walks the targets. Failures during a search are
// recognised by the database status and by the growth of the shared error stack.
constexpr char kRenameLockReason[] = "name change";

String table(const RenameSearch& search, const char* baseName) {
    return search.finder->finderTable(baseName);
}

// Marks finder the first time a search meets it: 1 when it sees definition, else 0.
void markWhenNew(const RenameSearch& search, const ItemFinder& finder, const WorkItem& definition,
                 RefsInContext& refs) {
    // The first meeting decides, also across collections that share the marks, so findDefinition
    // runs once for a finder however many rows name it.
    if (finder.isNull() || refs.marks().lookup(finder) != nullptr) return;
    refs.mark(finder, finder->findDefinition(search.item, search.context) == definition ? 1 : 0);
}

// The counterpart of the target's item; null when there is none yet.
Item counterpartOf(RefsInContext& refs, NameChangeTarget& target) {
    // An item missing from the map and one whose counterpart is still null both come out as null,
    // and driveTargets stops on either.
    const Item* found = refs.items().lookup(target.referencedItem());
    return found == nullptr ? Item() : *found;
}

// Drives every target: rename for those that refer to renamed (null: none), else retarget.
int driveTargets(RefsInContext& refs, const Item& renamed, const String& newSpacedName, int useOld) {
    BagIter<ItemFinder, NameChangeTarget> finders(refs.targets());
    for (BagAssoc<ItemFinder, NameChangeTarget>* entry = finders.first(); entry != nullptr; entry = finders.next()) {
        SListIter<NameChangeTarget> targets(entry->values);
        while (NameChangeTarget* target = targets.next()) {
            const Item counterpart = counterpartOf(refs, *target);
            // Targets driven in earlier rounds are not undone here, so after -1 the collection may
            // be partly changed.
            if (counterpart.isNull()) return -1;
            // redirectTargets passes a null item; without the null test, a target whose own item
            // is null would compare equal and be renamed.
            const bool own = !renamed.isNull() && target->referencedItem() == renamed;
            const int done = own ? target->rename(counterpart, newSpacedName, useOld) : target->retarget(counterpart);
            if (done != 0) return -1;
        }
    }
    return 0;
}

}  // namespace

int RenameSearches::searchFailed(const SearchFailure& failure) {
    raiseServerError(kMessageNotRead, kModule, failure.line) << FullName(failure.text).text();
    return -1;
}

int RenameSearches::searchEnded(int mark, const SearchFailure& failure) {
    // The fetch loop ends the same way after the last row and after an error, so the status has to
    // tell them apart. Errors raised while a row was handled show only in the stack: with mark 2
    // and a count of 3 the search fails even though the database reports none.
    if (theDatabase().status() < 0 || errors().count() > mark) return searchFailed(failure);
    return 0;
}

int RenameSearches::kindMissing(Query* query, const SearchFailure& failure) {
    // The fetch loop is abandoned with its query unfinished, so the query is dropped before the
    // error is raised.
    theDatabase().dropQuery(query);
    return searchFailed(failure);
}

int RenameSearches::searchPropertyRefs(const RenameSearch& search, const WorkItem& definition, RefsInContext& refs) {
    const int mark = errors().count();
    OBID reference;
    OBID object;
    Database& db = theDatabase();
    Query* query = db.newSelect();
    db.select("c_id", &reference);
    db.select("c_object", &object);
    db.from(table(search, "propitr").chars(), "iref");
    // The item is the only condition. The finder's reach is not tested in the query; the marks
    // sort out the rows afterwards.
    db.where("iref.c_item = ", handleId(search.item));
    while (db.fetch(query) == 0) {
        const PropertyObject owner(object);
        const ItemKeeper keeper = owner.isNull() ? ItemKeeper() : owner->itemKeeper();
        // The row names only the property object, so its finder is reached through the owner's
        // keeper. Without one there is nothing to file the reference under, and the row is passed
        // over without an error.
        if (keeper.isNull()) continue;
        const ItemFinder finder(static_cast<ItemFinder_proxy*>(keeper.get()));
        // Tested inside the loop, here and in the other searches, so that an unset maker is a
        // failure only when a row needs it.
        if (renameTargetMakers().propertyRef == nullptr) return kindMissing(query, kPropertyRefs);
        markWhenNew(search, finder, definition, refs);
        refs.add(finder, renameTargetMakers().propertyRef(reference));
    }
    return searchEnded(mark, kPropertyRefs);
}

int RenameSearches::searchSystemNames(const RenameSearch& search, RefsInContext& refs) {
    if (!isPhaseScope(search.scope)) return 0;
    const int mark = errors().count();
    OBID systemVersion;
    Database& db = theDatabase();
    Query* query = db.newSelect();
    db.select("c_systemv", &systemVersion, "psl");
    db.from(table(search, "phsyslink").chars(), "psl");
    db.from(table(search, "system").chars(), "s");
    db.where("psl.c_phasev = ", handleId(search.finder));
    db.where("and s.c_item = ", handleId(search.item));
    // The link row holds both the system and its version: the item is tested on the system, while
    // the version becomes the target.
    db.where("and s.c_id = psl.c_system");
    while (db.fetch(query) == 0) {
        if (renameTargetMakers().systemVersion == nullptr) return kindMissing(query, kSystemNames);
        // The reference belongs to the search's own finder, so no definitions need comparing. The
        // mark must come before add, which destroys targets of unmarked finders.
        refs.mark(search.finder, 1);
        refs.add(search.finder, renameTargetMakers().systemVersion(SystemVersion(systemVersion), search.context));
    }
    return searchEnded(mark, kSystemNames);
}

int RenameSearches::searchFileNames(const RenameSearch& search, RefsInContext& refs) {
    if (search.scope == Item::FileScope) return 0;
    const int mark = errors().count();
    // Looked up once, as the value that the definition seen by each row's finder is compared with.
    const WorkItem definition = search.finder->findDefinition(search.item, search.context);
    OBID fileVersion;
    OBID systemVersion;
    Database& db = theDatabase();
    Query* query = db.newSelect();
    db.select("c_filev", &fileVersion, "sfl");
    db.select("c_systemv", &systemVersion, "sfl");
    db.from(table(search, "sysfilink").chars(), "sfl");
    db.from(table(search, "file").chars(), "f");
    // In a phase scope the system versions are reached through the phase version's links;
    // otherwise the finder is itself the system version. Each branch must write the first
    // condition without "and", because the conditions after it begin with "and".
    if (isPhaseScope(search.scope)) {
        db.from(table(search, "phsyslink").chars(), "psl");
        db.where("psl.c_phasev = ", handleId(search.finder));
        db.where("and psl.c_systemv = sfl.c_systemv");
    } else {
        db.where("sfl.c_systemv = ", handleId(search.finder));
    }
    db.where("and f.c_item = ", handleId(search.item));
    db.where("and f.c_id = sfl.c_file");
    while (db.fetch(query) == 0) {
        if (renameTargetMakers().fileVersion == nullptr) return kindMissing(query, kFileNames);
        // Filed under the system version that links the file, so one phase search can fill several
        // finders, each with its own mark.
        const ItemFinder finder = ItemFinder(systemVersion);
        markWhenNew(search, finder, definition, refs);
        refs.add(finder, renameTargetMakers().fileVersion(FileVersion(fileVersion), search.context));
    }
    return searchEnded(mark, kFileNames);
}

int RenameSearches::searchComponentRefs(const RenameSearch& search, RefsInContext& refs) {
    const int mark = errors().count();
    const WorkItem definition = search.finder->findDefinition(search.item, search.context);
    OBID reference;
    OBID diagram;
    Database& db = theDatabase();
    Query* query = db.newSelect();
    db.select("c_id", &reference, "iref");
    db.select("c_diagram", &diagram, "iref");
    db.from(table(search, "compitr").chars(), "iref");
    // The tables must match the conditions below: scope 4 reads compitr alone, scope 3 adds
    // sysfilink, and scopes 1 and 2 add phsyslink as well.
    if (search.scope != Item::FileScope) db.from(table(search, "sysfilink").chars(), "sfl");
    if (isPhaseScope(search.scope)) db.from(table(search, "phsyslink").chars(), "psl");
    db.where("iref.c_item = ", handleId(search.item));
    if (search.scope == Item::FileScope) {
        db.where("and iref.c_diagram = ", handleId(search.finder));
    } else if (search.scope == Item::SystemScope) {
        db.where("and iref.c_diagram = sfl.c_filev");
        db.where("and sfl.c_systemv = ", handleId(search.finder));
    } else {
        db.where("and iref.c_diagram = sfl.c_filev");
        db.where("and sfl.c_systemv = psl.c_systemv");
        db.where("and psl.c_phasev = ", handleId(search.finder));
    }
    while (db.fetch(query) == 0) {
        if (renameTargetMakers().componentRef == nullptr) return kindMissing(query, kComponentRefs);
        // The diagram column is joined to c_filev above, so the finder here is a file version.
        const ItemFinder finder = ItemFinder(diagram);
        markWhenNew(search, finder, definition, refs);
        refs.add(finder, renameTargetMakers().componentRef(reference));
    }
    // Query B starts only after a clean query A and takes its own mark, so a failure is reported
    // by one of them, under its own text and line.
    if (searchEnded(mark, kComponentRefs) != 0) return -1;
    return searchPropertyRefs(search, definition, refs);
}

int RenameSearches::searchItemPropertyRefs(const RenameSearch& search, RefsInContext& refs) {
    const int mark = errors().count();
    const WorkItem definition = search.finder->findDefinition(search.item, search.context);
    OBID reference;
    OBID systemVersion;
    Database& db = theDatabase();
    // Distinct, because several link rows joining the same phase version and system version would
    // otherwise give one reference several targets.
    Query* query = db.newSelectDistinct();
    db.select("c_id", &reference, "itpropref");
    db.select("c_id", &systemVersion, "sysv");
    db.from(table(search, "itpropref").chars(), "itpropref");
    db.from(table(search, "systemv").chars(), "sysv");
    db.from(table(search, "phsyslink").chars(), "psl");
    db.where("psl.c_phasev  = ", handleId(search.finder));
    db.where("and psl.c_systemv = sysv.c_id");
    db.where("and itpropref.c_systemv = sysv.c_id");
    db.where("and itpropref.c_refitem = ", handleId(search.item));
    while (db.fetch(query) == 0) {
        if (renameTargetMakers().itemPropertyRef == nullptr) return kindMissing(query, kItemPropertyRefs);
        const ItemFinder finder = ItemFinder(systemVersion);
        markWhenNew(search, finder, definition, refs);
        refs.add(finder, renameTargetMakers().itemPropertyRef(reference));
    }
    return searchEnded(mark, kItemPropertyRefs);
}

int lockForNameChange(const RepositoryObject& object) {
    return Transaction::addItem(object, String(kRenameLockReason));
}

int lockRenameTargets(RefsInContext& refs, const OBIDSet& unlocked) {
    BagIter<ItemFinder, NameChangeTarget> finders(refs.targets());
    for (BagAssoc<ItemFinder, NameChangeTarget>* entry = finders.first(); entry != nullptr; entry = finders.next()) {
        SListIter<NameChangeTarget> targets(entry->values);
        while (NameChangeTarget* target = targets.next()) {
            const RepositoryObject object = target->lockTarget();
            // Compared by identifier. Objects shared by several targets are not remembered, so
            // their lock is requested once for each target.
            if (unlocked.contains(handleId(object))) continue;
            // Locks obtained before the refusal are not released here.
            if (lockForNameChange(object) != 0) return -1;
        }
    }
    return 0;
}

int renameTargets(RefsInContext& refs, const Item& ref, const String& newSpacedName, int useOld) {
    // With ref A and a map of A to A2 and B to B2, a target that refers to A gets rename(A2,
    // newSpacedName, useOld) and one that refers to B gets retarget(B2).
    return driveTargets(refs, ref, newSpacedName, useOld);
}

int redirectTargets(RefsInContext& refs) {
    // The null item sends each target to retarget, so the empty name and the 0 are never used.
    return driveTargets(refs, Item(), String(), 0);
}
