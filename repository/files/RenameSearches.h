// RenameSearches: the searches that gather the places following an item's new name, and the
// three passes over what they gathered (module itemfinder). Each search files rename targets
// (made through RenameTargetMakers) in a RefsInContext under the item finder in whose
// declarations the reference lives:
//   system names     the systems named after the item, under a phase version (scope 1, 2);
//   file names       the files named after the item, in the system versions of the phase
//                    version or in the one system version (not for scope 4);
//   component refs   query A: the component item references in the diagrams in reach;
//                    query B (only after A): every property item reference to the item in
//                    the project, under the item keeper of its property object;
//   item prop refs   the item property references of the system versions of the phase
//                    version (rows only when the finder is a phase version).
// A finder is marked when a search first meets it: 1 when its own definition of the item is
// the search finder's (two nulls are the same), else 0, which refuses its targets. The system
// names search marks the search finder 1 on every row.
//
// A search answers 0, or -1 after 112159 with the text naming it, at its line (both in the
// SearchFailure constants below); a reference of a kind without a maker fails the same way, and
// the targets added before a failure stay.
#pragma once

#include "repository/ConfigVersion.h"
#include "repository/Item.h"
#include "repository/ItemFinder.h"

class OBIDSet;
class Query;
class RefsInContext;
class RepositoryObject;
class String;
class WorkItem;

struct RenameSearch {
    ItemFinder finder;
    Item item;
    int scope;
    ConfigVersion context;
};

// The four searches, each filing what it finds for search in refs.
class RenameSearches {
public:
    static int searchSystemNames(const RenameSearch& search, RefsInContext& refs);
    static int searchFileNames(const RenameSearch& search, RefsInContext& refs);
    static int searchComponentRefs(const RenameSearch& search, RefsInContext& refs);
    static int searchItemPropertyRefs(const RenameSearch& search, RefsInContext& refs);

private:
    // What names a failed search in its 112159, and the line.
    struct SearchFailure {
        int text;
        int line;
    };

    // Where the searches raise their errors: their module and the raise sites' lines.
    static constexpr char kModule[] = "itemfinder";
    static constexpr SearchFailure kSystemNames{112284, 600};       // the system names
    static constexpr SearchFailure kFileNames{112285, 661};         // the file names
    static constexpr SearchFailure kComponentRefs{112283, 734};     // query A
    static constexpr SearchFailure kPropertyRefs{112286, 759};      // query B
    static constexpr SearchFailure kItemPropertyRefs{112286, 805};  // the item property references

    // Pushes the failure's 112159: -1.
    static int searchFailed(const SearchFailure& failure);
    // The end of a search: -1 after the failure's message when the database failed or the
    // error stack grew since mark.
    static int searchEnded(int mark, const SearchFailure& failure);
    // A reference of a kind without maker: the query is dropped and the search fails.
    static int kindMissing(Query* query, const SearchFailure& failure);
    // Query B of the component search: every property item reference to the item.
    static int searchPropertyRefs(const RenameSearch& search, const WorkItem& definition, RefsInContext& refs);
};

// Locks object for write ("name change") in the running transaction's lock set: 0 or -1.
int lockForNameChange(const RepositoryObject& object);
// Locks every target's lockTarget() for write ("name change") in the running transaction,
// except the objects whose identifiers are in unlocked: 0, or -1 at the first refusal.
int lockRenameTargets(RefsInContext& refs, const OBIDSet& unlocked);
// rename(counterpart, newSpacedName, useOld) for the targets that refer to ref, retarget for
// the others: 0, or -1 at the first failure or the first target without counterpart (then
// without a message of its own).
int renameTargets(RefsInContext& refs, const Item& ref, const String& newSpacedName, int useOld);
// retarget(counterpart) for every target, as renameTargets.
int redirectTargets(RefsInContext& refs);
