// The look-up tables that the readers of the 6.1 tables share for the whole run.
//
// The readers fill them in the order of the table passes and later readers consult them: the
// user names for the creator columns of versions, the projects the conversion knows, the
// objects the corporate conversion created with the corporate that owns each, the project
// that is the level of each custom-file object, the identifiers of rows moved to a project's
// tables, and the work item that named each 6.1 item-properties object.
//
// Each table is made empty on first use, sized for 2 entries, and is never cleared. Keys are
// identifiers hashed by OBID::hash and compared by OBID::compare, so the extra word (the
// table id) plays no part: a key answers for the object whatever table id the asking
// identifier carries. Setting a present key replaces its value; the stored key stays the
// first copy. The work items by item-properties object, of which a repository has one for
// every few dozen rows, answer the same way from 16 bytes a pair (convert/app/CompactIdMap.h).
// Main thread only.
#pragma once

#include "base/String.h"
#include "base/ValueDict.h"
#include "convert/app/CompactIdMap.h"
#include "base/ValueSet.h"
#include "orb/OBID.h"

// user id -> user name (OldUser_proxy).
ValueDict<OBID, String>& userNames();
// Every project id read from the project table (OldProject_proxy).
ValueSet<OBID>& convertedProjects();
// object created by the conversion -> the corporate that owns it (OldCorporate_proxy).
ValueDict<OBID, OBID>& createdObjectLevels();
// custom-file object -> the project that is its level (the custom-file readers).
ValueDict<OBID, OBID>& customFileLevels();
// moved object id -> the same id with the project's table id (the custom-file readers).
ValueDict<OBID, OBID>& movedObjectIds();
// 6.1 item-properties id -> work item id (OldWorkItem_proxy).
CompactIdMap& workItemsByProps();

// The identifier stored for key, or the nil identifier when key is absent.
OBID lookedUpId(const ValueDict<OBID, OBID>& table, const OBID& key);
