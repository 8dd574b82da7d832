// The reader of the 6.1 corporate table and the model objects it adds. See
// convert/app/OldCorporate_proxy.h.
#include "convert/app/OldCorporate_proxy.h"

#include "convert/app/ReaderTables.h"
#include "database/Database.h"
#include "database/DatabaseObject.h"
#include "orb/ClassRegistry.h"
#include "repository/ControlledClass.h"
#include "repository/ModelList.h"
#include "repository/RoleRight.h"
#include "repository/core/ControlledClass_proxy.h"
#include "repository/core/ControlledList_proxy.h"
#include "repository/core/ControlledObject_proxy.h"
#include "repository/core/RoleRight_proxy.h"
#include "repository/core/TransactionOnLevel.h"
#include "repository/corporate/CustomLevelVersion_proxy.h"
#include "repository/corporate/CustomLevel_proxy.h"

namespace {

// The corporate tables the created rows go to.
constexpr char kModelListTable[] = "modell0";
constexpr char kClassTable[] = "controlc0";
constexpr char kRightTable[] = "roleright0";
// The created objects are corporate objects.
constexpr uint32_t kCorporateTableId = 0;
// The class records made for the model classes.
constexpr char kModelClass[] = "Model";
constexpr char kModelListClass[] = "ModelList";
// Every created object has its own access list; a new model list gives its members none.
constexpr int kHasAccessList = 1;
constexpr int kNoNewChildAccessList = 0;
// The right handed on: the object's own right (type 1) to change rights (action 1).
constexpr int kOwnRight = 1;
constexpr int kChangeRights = 1;
constexpr int kNothing = 0;

// A new identifier of cls with the implementation id of like, for the corporate tables.
OBID newId(const ORB_ClassInfo& cls, const OBID& like) {
    // Only the implementation id comes from like. The table id 0 matches the tables ending in "0"
    // that the created rows are inserted into.
    return OBID::create(String(cls.className), like.implemId, kCorporateTableId);
}

// Inserts every field of row into table: 0, or -1 with the database layer's messages.
int insertInto(const char* table, const DatabaseObject& row) {
    Database& db = theDatabase();
    Query* query = db.newInsert();
    db.insertInto(table);
    db.insertRow(row);
    return db.execute(query);
}

}  // namespace

// Leaves out "c_modell", which the 6.1 table does not have; convert supplies that column itself
// from the list it creates.
void OldCorporate_proxy::describe(DatabaseObject& row) {
    ControlledObject_proxy::describeColumns(row);
    CustomLevel_proxy::describeColumns(row);
    CustomLevelVersion_proxy::describeColumns(row);
    row.addStringColumn("c_name");
    row.addLongColumn("c_tableid");
    row.addLongColumn("c_maxtableid");
    row.addStringColumn("c_release");
    row.addDirectoryColumn("c_directory");
    row.addOBIDColumn("c_projectl");
}

int OldCorporate_proxy::convert(const DatabaseObject& oldRow, DatabaseObject& newRow) {
    const OBID corporate = oldRow.getOBID("c_id");
    // The list comes first because the corporate's row must name it in "c_modell". A failure here
    // returns before anything is set in newRow.
    const OBID modelList = createModelList(corporate);
    if (modelList.isNil()) return -1;
    // Keyed by the created object, with the corporate as the value, and entered only once the
    // insert has succeeded. addLevelRoleRights later walks these entries, so an object missing
    // here would get no right.
    createdObjectLevels().insert(modelList, corporate);
    const struct {
        const char* name;
        short actions;
    } records[] = {{kModelClass, kModelActions}, {kModelListClass, kModelListActions}};
    // "Model" is inserted before "ModelList", so a failure at the second comes when the first row
    // is already written. The -1 leaves undoing it to the transaction of the table conversion.
    for (const auto& record : records) {
        const OBID made = createControlledClass(corporate, String(record.name), record.actions);
        if (made.isNil()) return -1;
        createdObjectLevels().insert(made, corporate);
    }
    newRow.set("c_id", corporate);
    newRow.set("c_hasacl", oldRow.getInt("c_hasacl"));
    newRow.set("c_customfl", oldRow.getOBID("c_customfl"));
    newRow.set("c_customfvlinkl", oldRow.getOBID("c_customfvlinkl"));
    newRow.set("c_name", oldRow.getString("c_name"));
    newRow.set("c_tableid", oldRow.getLong("c_tableid"));
    newRow.set("c_maxtableid", oldRow.getLong("c_maxtableid"));
    // The one column of the old row that is replaced instead of copied: whatever release the row
    // held, the converted corporate carries kRelease.
    newRow.set("c_release", kRelease);
    newRow.set("c_directory", oldRow.getDirectory("c_directory"));
    newRow.set("c_projectl", oldRow.getOBID("c_projectl"));
    newRow.set("c_modell", modelList);
    return 0;
}

// The list points back to its corporate through "c_owner" while the corporate's row points to the
// list through "c_modell", so both must carry the identifier made here. Nil is the failure answer,
// which convert tests before using the result.
OBID OldCorporate_proxy::createModelList(const OBID& corporate) {
    const OBID id = newId(ModelList_classInfo, corporate);
    DatabaseObject row;
    ControlledList_proxy::describeColumns(row);
    row.set("c_id", id);
    row.set("c_hasacl", kHasAccessList);
    row.set("c_owner", corporate);
    row.set("c_hasncacl", kNoNewChildAccessList);
    return insertInto(kModelListTable, row) == 0 ? id : OBID::nil();
}

// className fills both "c_classid" and "c_name", so a created record is found under the same text
// by either column.
OBID OldCorporate_proxy::createControlledClass(const OBID& level, const String& className, short actions) {
    const OBID id = newId(ControlledClass_classInfo, level);
    DatabaseObject row;
    ControlledClass_proxy::describeColumns(row);
    row.set("c_id", id);
    row.set("c_hasacl", kHasAccessList);
    row.set("c_classid", className);
    row.set("c_name", className);
    row.set("c_actions", actions);
    row.set("c_level", level);
    return insertInto(kClassTable, row) == 0 ? id : OBID::nil();
}

// Begins a level, looks up the role, inserts the right and commits. The identifier is handed out
// only after the commit succeeded, so a non-nil result means that the row was both inserted and
// committed at this level.
OBID OldCorporate_proxy::createRoleRight(const OBID& level, const OBID& object) {
    TransactionOnLevel transaction;
    if (transaction.begin() != 0) return OBID::nil();
    const OBID id = newId(RoleRight_classInfo, level);
    // Looked up anew for each object. A corporate with its three created objects (the list and two
    // class records) has the same query run three times.
    const OBID role = levelRole(Corporate(level));
    DatabaseObject row;
    RoleRight_proxy::describeColumns(row);
    row.set("c_id", id);
    row.set("c_object", object);
    row.set("c_role", role);
    row.set("c_type", kOwnRight);
    row.set("c_allowed", kChangeRights);
    row.set("c_prohibited", kNothing);
    // The order of the tests matters: commit is attempted only when the insert succeeded, so a
    // failed insert returns nil without committing.
    if (insertInto(kRightTable, row) != 0 || transaction.commit() != 0) return OBID::nil();
    return id;
}

// Compares "c_allowed" for equality and does not test a bit: a right that allows 3, which includes
// 1, does not match. The result starts as nil, so no match and a fetch that fails at once give the
// same answer.
OBID levelRole(const Corporate& level) {
    DatabaseObject row;
    RoleRight_proxy::describeColumns(row);
    Database& db = theDatabase();
    Query* query = db.newSelect();
    db.selectRow(row);
    db.from(kRightTable);
    db.where("    c_object  = ", level.objectId());
    db.where("and c_type    = ", kOwnRight);
    db.where("and c_allowed = ", kChangeRights);
    OBID role;
    while (db.fetch(query) == 0) {
        // One row object serves every fetch, so it is rewound before fromRow reads the columns of
        // the current record.
        row.rewind();
        const RoleRight right = RoleRight_proxy::fromRow(row);
        // A later match replaces an earlier one, while a null right leaves the role found so far
        // in place.
        if (!right.isNull()) role = right.get()->role().objectId();
    }
    return role;
}

int addLevelRoleRights() {
    ValueDictIter<OBID, OBID> entries(createdObjectLevels());
    for (ValueAssoc<OBID, OBID>* entry = entries.first(); entry != nullptr; entry = entries.next()) {
        // The entry's key is the object and its value the level, so they are passed in the reverse
        // of the table's order. Swapping them would look up the role on the created object and
        // grant the right on the corporate.
        if (OldCorporate_proxy::createRoleRight(entry->value, entry->key).isNil()) return -1;
    }
    return 0;
}
