// ItemRename: one call of an item finder's renameRefs (module itemfinder), which gives an item
// a new name as far as the finder sees it in one configuration context. The item's row stays:
// the project's item of the new name (same type and qualifier) takes its place, made when
// there is none, and every reference held by a finder that shares the item's definition is
// made to follow it. The items qualified by the renamed item (at any depth) get counterparts
// under the new item where a reference follows them, and theirs are redirected too.
//
// When the project's item of the new name is the item itself (the name it has, blanks aside),
// the call answers 0 and changes nothing.
//
// Otherwise the call goes through these phases; every step that fails ends it with -1:
//   preparing   the new item looked up (not made), the definition of the item in this finder
//               (refused with 112238 when it is taken over by reuse) locked, the search
//               finder (the definition's keeper, or this finder; for a phase or phase
//               reference scope the outermost finder of the chain), with useOld the new
//               item's definition there (refused with 112238 when reused), the
//               qualified items with their definitions locked;
//   collecting  the reference searches (RenameSearches.h) from the search finder: system
//               names, file names, item property references for the item and each qualified
//               item, component references of the item, component references of the
//               qualified items, in that order (the first search to meet a finder marks it);
//   conflicts   only when the new item exists: without a definition useOld counts as 0, with
//               one every sharing finder of the file names and the references must see the
//               new item defined with the old definition's scope, if at all (else MESSAGE
//               112287 per finder, MESSAGE 112287 for the old definition, ERROR 112237);
//   locking     the lock pass over the five collections, the caller's locked diagrams left;
//   items       the new item made when missing, then the counterparts of the qualified items
//               that a kept reference needs, each with its item change after the item's own;
//   applying    the rename pass over the system names; the file names and item property
//               references searched again when a system was renamed; their rename passes;
//               per file name target a file change, and a replaced file version's successor
//               locked (the caller's lock moved to it for a locked diagram); the references
//               searched again when a system or file was renamed; the rename pass over the
//               references and the redirect pass over the qualified references;
//   carrying    the declarations carried over (DeclarationCarrier.h); only then is the lock
//               transfer committed.
// A qualified item that a kept reference needs may sit below a qualified item that none
// needs: the items between it and the renamed item get counterparts too (with their item
// changes, in subItems order), so that its counterpart lies under the new item.
//
// Nothing done before a failure is undone here (items made, references changed, records
// appended, transaction locks taken): the caller's transaction decides. The lock transfer
// is not committed, so the caller's locks stay where they were.
#pragma once

#include "repository/ConfigVersion.h"
#include "repository/Diagram.h"
#include "repository/Item.h"
#include "templates/ORB_Sequence.h"

class ItemFinder_proxy;
class String;
struct FileChange;
struct ItemChange;

// The rename by finder of ref to newSpacedName in context: 0 or -1. The records of the items
// and file versions it replaced are appended to changedItems and fileChanges.
int renameItemRefs(ItemFinder_proxy& finder, const Item& ref, const String& newSpacedName, int useOld,
                   const ConfigVersion& context, const ORB_Sequence<Diagram>& lockedFiles,
                   ORB_Sequence<ItemChange>& changedItems, ORB_Sequence<FileChange>& fileChanges);
