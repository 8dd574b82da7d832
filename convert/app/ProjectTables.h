// ProjectTables: how the readers of the 6.1 custom-file family and of the role rights move a
// row from the table it was read from into a project's tables.
//
// The table converter inserts every 7.1 row into the table of the extra word of its "c_id"
// (convert/TableConverter.h); a row moves to project P when that word becomes P's table id,
// the project's own (its TableOwner's), read through the object model. A moved row is
// recorded in movedObjectIds (convert/app/ReaderTables.h) as its identifier -> the identifier
// with P's table id, so that the role-right reader re-points the rights on it; the custom-file
// readers also record the row's level P in customFileLevels, where the readers of what belongs
// to the row find it. A project that the project table did not hold (not in
// convertedProjects) is unknown to the conversion: its rows are left out.
#pragma once

#include "orb/OBID.h"

#include <cstdint>

// Whether the level is a project: its class name is exactly "Project".
bool isProjectLevel(const OBID& level);
// The level when it is a project, else the nil identifier.
OBID projectLevelOf(const OBID& level);

// id with the extra word tableId: the same object, in the tables of that table id. The nil
// identifier names no object and stays nil.
OBID inTables(const OBID& id, uint32_t tableId);

// The table id of project, its row fetched first through the object model: 0 with tableId
// set, or -1 when the project cannot be had (ERROR 112173 for a class that makes no object,
// else the fetch's own messages).
int projectTableId(const OBID& project, uint32_t& tableId);

// The move of the row id, whose level is project, into the project's tables: -2 when project
// is not in convertedProjects (nothing recorded); -1 when its table id cannot be had; else 0
// with tableId set, id -> project recorded in customFileLevels and id -> inTables(id, tableId)
// in movedObjectIds.
int moveToProject(const OBID& id, const OBID& project, uint32_t& tableId);
// moveToProject's answer for a row whose project is not converted: the row is left out.
constexpr int kLeftOut = -2;

class DatabaseObject;

// The row of a controlled list ("c_id", "c_hasacl", "c_owner", "c_hasncacl") copied into
// newRow; when project is not nil the list is of that project's level and moves into its
// tables (moveToProject), its owner too when ownerMoves (an owner moved with the project's
// rows, not the project itself): 0, or moveToProject's -2 or -1.
int convertListRow(const DatabaseObject& oldRow, DatabaseObject& newRow, const OBID& project, bool ownerMoves);
