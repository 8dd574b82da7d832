// OldCorporate_proxy: the reader of the 6.1 corporate table "corporate"
// (repository/corporate/Corporate_proxy.h), and the objects that release 7.1 adds to every
// corporate.
//
// The 6.1 row is "c_id", "c_hasacl", "c_customfl", "c_customfvlinkl", "c_name", "c_tableid"
// and "c_maxtableid" (longs), "c_release", "c_directory" (directory text) and "c_projectl".
// Release 7.1 adds models: for each corporate row the reader first inserts an empty model
// list into "modell0" and the class records "Model" (actions 0x21f) and "ModelList" (0x79)
// of the corporate's level into "controlc0", each under a new identifier (its class name,
// the implementation id of the corporate's identifier, extra word 0), and records each new
// object with its corporate in createdObjectLevels (convert/app/ReaderTables.h). The 7.1 row
// copies the columns, with the release "QZ-7.1.1", the directory through the directory-text
// accessor (empty reads ".") and the new model list in "c_modell". These inserts happen
// inside the table conversion's database transaction; a failed one fails the row (-1) with
// the database layer's messages.
//
// At the end of the final corporate pass addLevelRoleRights gives the role that holds the
// allowed type-1 right 1 (changing rights) on the corporate the same right on each created
// object, as a row of "roleright0"; without such a role the row is inserted with a nil role.
//
// Like every reader of a 6.1 table, the class has no instances.
#pragma once

#include "base/String.h"
#include "orb/OBID.h"
#include "repository/Corporate.h"

class DatabaseObject;

class OldCorporate_proxy {
public:
    OldCorporate_proxy() = delete;

    // The release written into every converted corporate.
    static constexpr const char* kRelease = "QZ-7.1.1";
    // The actions of the created class records.
    static constexpr short kModelActions = 0x21f;
    static constexpr short kModelListActions = 0x79;

    // The 6.1 columns.
    static void describe(DatabaseObject& row);
    // Creates the model list and the two class records, then fills newRow: 0, or -1 when a
    // creation failed.
    static int convert(const DatabaseObject& oldRow, DatabaseObject& newRow);

    // A new model list of the corporate in "modell0" (access list flag 1, no access list for
    // new members): its identifier, or nil when the insert failed.
    static OBID createModelList(const OBID& corporate);
    // A new record of className with actions at level in "controlc0" (access list flag 1):
    // its identifier, or nil when the insert failed.
    static OBID createControlledClass(const OBID& level, const String& className, short actions);
    // In a repository transaction level, a new right of type 1 allowing 1 and prohibiting
    // nothing on object for levelRole(level), in "roleright0": its identifier, or nil when the
    // level cannot begin, the insert failed or the outermost level's commit failed. Inside an
    // open database transaction the level cannot begin: the final pass calls it after its
    // last table, whose end committed the pass's transaction without keeping it open.
    static OBID createRoleRight(const OBID& level, const OBID& object);
};

// The role of the last row of "roleright0" whose object is level, of type 1 allowing exactly
// 1; nil when there is none. A failing fetch ends the search with what was found so far (its
// messages stay on the stack).
OBID levelRole(const Corporate& level);

// createRoleRight for every entry (object, level) of createdObjectLevels, in the table's
// order: 0, or -1 at the first that fails.
int addLevelRoleRights();
