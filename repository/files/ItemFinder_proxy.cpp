// Item finders (module itemfinder). See repository/files/ItemFinder_proxy.h.
#include "repository/files/ItemFinder_proxy.h"

#include "base/ErrorStack.h"
#include "base/ExceptionHandler.h"
#include "database/Database.h"
#include "database/DatabaseObject.h"
#include "database/Query.h"
#include "database/TableName.h"
#include "message/Messages112.h"
#include "orb/ORB_object.h"
#include "repository/CompItemRef.h"
#include "repository/GraphComponent.h"
#include "repository/core/FullName.h"
#include "repository/core/HandleAccess.h"
#include "repository/core/OBIDSet.h"
#include "repository/core/ServerMessages.h"
#include "repository/core/TableOwner.h"
#include "repository/diagram/CompItemRef_proxy.h"
#include "repository/diagram/Component_proxy.h"
#include "repository/diagram/GraphComponent_proxy.h"
#include "repository/files/ComponentKinds.h"
#include "repository/files/FileDecompChecker.h"
#include "repository/files/ItemKeeper_proxy.h"
#include "repository/files/ItemRename.h"
#include "repository/files/Item_proxy.h"
#include "repository/files/RowKinds.h"
#include "repository/project/Project_proxy.h"
#include "repository/version/SystemVersion_proxy.h"
#include "repository/version/WorkItem_proxy.h"

namespace {

// The class whose rows the component search reads through its row kind.
constexpr char kComponentRefKind[] = "CompItemRef";

// The decomposition flags a definition of scope leaves in reach.
int flagsOfScope(int scope) {
    // The result is a mask for the caller's flags: asking for systems and files of an item with
    // system scope leaves only files. A scope not listed gives 0, and getDecompositions then ends
    // successfully without a search.
    constexpr int kAll = Item::decompSystems | Item::decompFiles | kComponentKinds;
    switch (scope) {
        case Item::PhaseScope: return kAll;
        case Item::SystemScope: return kAll & ~Item::decompSystems;
        case Item::PhaseRefScope:
        case Item::FileScope: return kAll & ~(Item::decompSystems | Item::decompFiles);
        default: return 0;
    }
}

// The condition that a file's type is one of the types, as a list of quoted literals.
String fileTypeCondition(const ORB_Sequence<String>& fileTypes) {
    // For the two types A and B the text lists both as quoted literals inside one IN. It begins
    // with "and", so another condition must precede it, and an empty list would give an empty IN,
    // so the caller adds it only when there are types.
    String text("and f.c_type IN (");
    for (int32_t i = 0; i < fileTypes.length; ++i) {
        if (i != 0) text += ", ";
        text += Query::quoteString(fileTypes[i]);
    }
    text += ")";
    return text;
}

// Whether the component of reference is a graph component with connectors in a direction
// flags ask for (8 outgoing, 16 incoming).
bool connectedAsAsked(const CompItemRef& reference, int flags) {
    const Component component = reference->component();
    const GraphComponent graph = handleAs<GraphComponent>(component);
    // A component that is not a graph component has no connectors to ask about and so does not
    // count as connected.
    if (graph.isNull()) return false;
    // When both directions are asked for, one of them is enough. A component with only outgoing
    // connectors fails if only decompLeafs is set.
    if ((flags & Item::decompParents) != 0 && graph->connectorsOut().length != 0) return true;
    return (flags & Item::decompLeafs) != 0 && graph->connectorsIn().length != 0;
}

// Decides the diagram of one component item reference unless it is decided already.
void decideByReference(const CompItemRef& reference, int flags, const ORB_Sequence<String>& fileTypes,
                       FileDecompChecker_& checker) {
    const Diagram diagram = reference->diagram();
    // Several references can lie in the same diagram. A verdict of -1 means undecided, and any
    // other verdict spares the diagram a second examination.
    if (diagram.isNull() || checker.verdict(diagram) != -1) return;
    if (!FileDecompChecker_::hasFileType(FileDecompChecker_::versionOf(diagram), fileTypes)) {
        // The wrong file type is recorded as a refusal, because it holds for every reference in
        // this diagram. A reference whose connectors do not fit records nothing, so a later
        // reference in the same diagram can still lead to the check.
        checker.record(FileDecompChecker_::versionOf(diagram), 0);
    } else if ((flags & Item::decompComponents) != 0 || connectedAsAsked(reference, flags)) {
        checker.check(diagram);
    }
}

}  // namespace

int ItemFinder_proxy::searchFailed(int textNumber, int line) {
    raiseServerError(kMessageNotRead, kModule, line) << FullName(textNumber).text();
    // The constant -1 lets the searches raise their message and return in one statement.
    return -1;
}

ItemFinder_proxy::ItemFinder_proxy(const OBID& id, int state) : Persistent_proxy(id, state) {}

ItemFinder_proxy::ItemFinder_proxy(const DatabaseObject& row) : Persistent_proxy(row) {}

ItemFinder_proxy::ItemFinder_proxy(const ORB_ClassInfo& classInfo, const TableOwner& owner)
    : Persistent_proxy(classInfo, owner) {}

ItemFinder_proxy::~ItemFinder_proxy() = default;

void* ItemFinder_proxy::castTo(const std::type_info& type) {
    // Only the exact type is answered here; other types are passed on to the base class.
    if (type == typeid(ItemFinder_proxy)) return this;
    return Persistent_proxy::castTo(type);
}

ORB_Sequence<ItemKeeper> ItemFinder_proxy::keepers() {
    return keeperList();
}

WorkItem ItemFinder_proxy::findDefinition(const String& name, const ItemType& type, const ConfigVersion& context) {
    // The null item stands for a name without a qualifier.
    return definitionOfName(Item(), name, type, context);
}

WorkItem ItemFinder_proxy::findDefinition(const Item& qualifier, const String& name, const ItemType& type,
                                          const ConfigVersion& context) {
    return definitionOfName(qualifier, name, type, context);
}

Item ItemFinder_proxy::namedItem(const Item& qualifier, const String& name, const ItemType& type) {
    String itemName;
    // A name refused by the check gives a null item before the project is asked.
    if (Item_proxy::checkName(name, itemName) != 0) return Item();
    const Project owner = project();
    if (owner.isNull()) return Item();
    // The project cleans the name itself: it gets the name as the caller gave it.
    return owner->findItem(name, type, qualifier);
}

String ItemFinder_proxy::finderTable(const char* baseName) {
    const TableOwner* owner = tableOwner();
    // Without a table owner the table id is taken from the finder's own identifier, so table names
    // can still be formed.
    const int tableId = owner == nullptr ? static_cast<int>(id().extra) : owner->tableId();
    return ::tableName(baseName, tableId);
}

WorkItem ItemFinder_proxy::definitionOfName(const Item& qualifier, const String& name, const ItemType& type,
                                            const ConfigVersion& context) {
    const Item item = namedItem(qualifier, name, type);
    // A null item ends the search here, so findDefinition is not called for a name that has no
    // item.
    return item.isNull() ? WorkItem() : findDefinition(item, context);
}

WorkItem ItemFinder_proxy::findDefinition(const Item& item, const ConfigVersion& /*context*/) {
    const ORB_Sequence<ItemKeeper> keepers = keeperList();
    // The keepers are asked in list order and the first declaration with phase scope wins.
    // Declarations of any other scope are passed over, and the search goes on with the next
    // keeper.
    for (int32_t i = 0; i < keepers.length; ++i) {
        if (keepers[i].isNull()) continue;
        const WorkItem declaration = keepers[i]->findWorkItem(item);
        if (!declaration.isNull() && declaration->scope() == Item::PhaseScope) return declaration;
    }
    return WorkItem();
}

ItemFinder ItemFinder_proxy::enclosingScope(const ConfigVersion& /*context*/) {
    // A null handle ends the climb in outermostFinder, so a finder that keeps this answer is its
    // own outermost one.
    return ItemFinder();
}

int ItemFinder_proxy::renameRefs(const Item& ref, const String& newSpacedName, int useOld,
                                 const ConfigVersion& context) {
    // This short form locks out no files and drops the lists of changed items and files; callers
    // that need them use the long form.
    const ORB_Sequence<Diagram> lockedFiles;
    ORB_Sequence<ItemChange> changedItems;
    ORB_Sequence<FileChange> fileChanges;
    return renameRefs(ref, newSpacedName, useOld, context, lockedFiles, changedItems, fileChanges);
}

int ItemFinder_proxy::renameRefs(const Item& ref, const String& newSpacedName, int useOld,
                                 const ConfigVersion& context, const ORB_Sequence<Diagram>& lockedFiles,
                                 ORB_Sequence<ItemChange>& changedItems, ORB_Sequence<FileChange>& fileChanges) {
    return renameItemRefs(*this, ref, newSpacedName, useOld, context, lockedFiles, changedItems, fileChanges);
}

int ItemFinder_proxy::getDecompositions(const Item& anItem, const ConfigVersion& aContext,
                                        Item::DecompositionFlags flags, const ORB_Sequence<String>& fileTypes,
                                        ORB_Sequence<SystemVersion>& resultingSystems,
                                        ORB_Sequence<FileVersion>& resultingFiles) {
    // A null definition can mean that there is none or that the search failed. Comparing the error
    // count with this mark separates the two.
    const int mark = errors().count();
    const WorkItem definition = findDefinition(anItem, aContext);
    // An item without a definition is treated as having PhaseRefScope: systems and files drop out
    // of the mask, and components are searched across the outermost finder.
    const int scope = definition.isNull() ? static_cast<int>(Item::PhaseRefScope) : definition->scope();
    const ItemKeeper keeper = definition.isNull() ? ItemKeeper() : definition->owner();
    if (errors().count() > mark) return -1;
    const int kept = flags & flagsOfScope(scope);
    // Nothing asked for is in reach of the scope, which is a success that leaves both result lists
    // unchanged.
    if (kept == 0) return 0;
    const bool phaseScope = scope == Item::PhaseScope || scope == Item::PhaseRefScope;
    // For the two phase scopes the searches must cover everything below the outermost finder. For
    // narrower scopes the keeper limits the component search, and the finder itself will do.
    const ItemFinder outer = phaseScope ? outermostFinder(ItemFinder(this), aContext) : ItemFinder(this);
    if ((kept & Item::decompSystems) != 0 && systemDecompositions(outer, anItem, resultingSystems) != 0) return -1;
    // The file and component searches share this checker. File versions accepted by the file
    // search are already decided when the component search meets them, so they are not examined
    // again.
    FileDecompChecker_ checker(anItem, scope, aContext);
    // The file search compares the keeper with system versions in the link table, so it runs only
    // when the keeper is one. A null keeper skips it.
    const bool systemKeeper = !handleAs<SystemVersion>(keeper).isNull();
    if ((kept & Item::decompFiles) != 0 && systemKeeper &&
        fileDecompositions(keeper, anItem, fileTypes, checker) != 0) {
        return -1;
    }
    if ((kept & kComponentKinds) != 0 &&
        componentDecompositions(anItem, scope, keeper, outer, kept, fileTypes, checker) != 0) {
        return -1;
    }
    // Files are handed over only after all searches have succeeded, so a failure leaves
    // resultingFiles unchanged. Systems, in contrast, are appended while they are being read.
    checker.appendAccepted(resultingFiles);
    return 0;
}

ItemFinder ItemFinder_proxy::outermostFinder(const ItemFinder& start, const ConfigVersion& context) {
    OBIDSet met;
    // The start is entered too, so that a chain leading back to it is noticed. If A is enclosed by
    // B and B by A, the loop takes B, meets A again, stops and returns B.
    met.insert(handleId(start));
    ItemFinder outer = start;
    for (ItemFinder next = start->enclosingScope(context); !next.isNull(); next = next->enclosingScope(context)) {
        if (met.insert(handleId(next)) == 0) break;
        outer = next;
    }
    return outer;
}

int ItemFinder_proxy::systemDecompositions(const ItemFinder& outer, const Item& item,
                                           ORB_Sequence<SystemVersion>& resulting) {
    const int mark = errors().count();
    OBID systemVersion;
    Database& db = theDatabase();
    Query* query = db.newSelect();
    // Each fetch writes the next identifier into systemVersion, so the handle has to be made
    // inside the loop before the following fetch.
    db.select("c_systemv", &systemVersion, "psl");
    db.from(finderTable("phsyslink").chars(), "psl");
    db.from(finderTable("system").chars(), "s");
    // The finder is compared with c_phasev, so rows are found only when outer is a phase version.
    // The links give its system versions, and the system row tells which of them belong to the
    // item.
    db.where("psl.c_phasev = ", handleId(outer));
    db.where("and s.c_item = ", handleId(item));
    db.where("and s.c_id = psl.c_system");
    while (db.fetch(query) == 0) {
        const SystemVersion found(systemVersion);
        if (!found.isNull()) *resulting.at(resulting.length, 1) = found;
    }
    // The loop ends both at the last row and on an error; the status tells which it was. Messages
    // raised while handling the rows count as a failure as well.
    if (db.status() < 0 || errors().count() > mark) return searchFailed(kMessageSystemsText, kLineSystems);
    return 0;
}

int ItemFinder_proxy::fileDecompositions(const ItemKeeper& keeper, const Item& item,
                                         const ORB_Sequence<String>& fileTypes, FileDecompChecker_& checker) {
    OBID fileVersion;
    Database& db = theDatabase();
    Query* query = db.newSelectDistinct();
    db.select("c_filev", &fileVersion, "sf");
    db.from(finderTable("sysfilink").chars(), "sf");
    db.from(finderTable("file").chars(), "f");
    db.where("f.c_item =", handleId(item));
    // The type condition is left out when no types are given, which accepts files of every type.
    if (fileTypes.length != 0) db.where(fileTypeCondition(fileTypes).chars());
    db.where("and f.c_id = sf.c_file");
    db.where("and sf.c_systemv\t= ", handleId(keeper));
    while (db.fetch(query) == 0) {
        const FileVersion found(fileVersion);
        // These files belong to the item itself, so they are accepted at once, without the check
        // that diagrams found through components go through.
        if (!found.isNull()) checker.record(found, 1);
    }
    if (db.status() < 0) return searchFailed(kMessageFilesText, kLineFiles);
    return 0;
}

int ItemFinder_proxy::componentDecompositions(const Item& item, int scope, const ItemKeeper& keeper,
                                              const ItemFinder& outer, int flags,
                                              const ORB_Sequence<String>& fileTypes, FileDecompChecker_& checker) {
    const RowKinds::Kind kind = RowKinds::find(kComponentRefKind);
    // The rows are described and turned into objects through the registered row kind. Without it
    // the query cannot be built, so this is reported as a failed search.
    if (!kind.isSet()) return searchFailed(kMessageComponentsText, kLineComponents);
    const int mark = errors().count();
    DatabaseObject row;
    kind.describeColumns(row);
    Database& db = theDatabase();
    Query* query = db.newSelectDistinct();
    // This query and its joins are shared by all scopes; the branches below differ only in how far
    // they reach. DISTINCT matters because one file version may be linked to several system
    // versions.
    db.selectRow(row, "ref");
    db.from(finderTable("compitr").chars(), "ref");
    if (scope == Item::FileScope) {
        db.where("    ref.c_item =", handleId(item));
        // With file scope the keeper is matched with the diagram itself, so only references inside
        // that one file version are found.
        db.where("and ref.c_diagram = ", handleId(keeper));
    } else if (scope == Item::SystemScope) {
        db.from(finderTable("sysfilink").chars(), "sysfile");
        db.where("    ref.c_item =", handleId(item));
        // Diagrams are file versions, so their identifiers can be matched with c_filev. The system
        // link then limits the search to files of the keeper's system version.
        db.where("and ref.c_diagram = sysfile.c_filev");
        db.where("and sysfile.c_systemv    = ", handleId(keeper));
    } else {
        db.from(finderTable("sysfilink").chars(), "sysfile");
        db.from(finderTable("phsyslink").chars(), "phsys");
        db.where("    ref.c_item =", handleId(item));
        db.where("and ref.c_diagram = sysfile.c_filev");
        // The second link widens the search from one system version to all those linked to the
        // phase version outer.
        db.where("and sysfile.c_systemv = phsys.c_systemv");
        db.where("and phsys.c_phasev    = ", handleId(outer));
    }
    while (db.fetch(query) == 0) {
        // The same row object is filled by each fetch, so it is set back to its first column
        // before the reference is read from it.
        row.rewind();
        const CompItemRef reference = handleFromRow<CompItemRef>(kind, row);
        if (!reference.isNull()) decideByReference(reference, flags, fileTypes, checker);
        // decideByReference returns nothing, so a failure inside it shows only in the error count.
        // The query must be dropped by hand because the loop is left before fetch has reached the
        // end.
        if (errors().count() > mark) {
            // The first new message ends the reading.
            db.dropQuery(query);
            break;
        }
    }
    if (db.status() < 0 || errors().count() > mark) return searchFailed(kMessageComponentsText, kLineComponents);
    return 0;
}
