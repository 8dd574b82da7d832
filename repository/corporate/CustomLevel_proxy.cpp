// The levels that own custom files (module customlvl). See
// repository/corporate/CustomLevel_proxy.h.
#include "repository/corporate/CustomLevel_proxy.h"

#include "base/ExceptionHandler.h"
#include "database/Database.h"
#include "database/DatabaseObject.h"
#include "database/TableName.h"
#include "message/Messages112.h"
#include "orb/ORB_admin.h"
#include "repository/core/HandleAccess.h"
#include "repository/core/ServerMessages.h"
#include "repository/core/TableOwner.h"
#include "repository/core/TransactionOnLevel.h"
#include "repository/corporate/CustomFileList_proxy.h"
#include "repository/corporate/CustomFile_proxy.h"
#include "repository/files/FSDir.h"

namespace {

// The conditions of the direct query, as the custom file table has always been asked.
constexpr char kNameCondition[] = "    c_name  = ";
// The conditions are pieces of one WHERE clause. This one and the level condition carry their own
// "and" while the name condition has none, so queryCustomFile has to add the name first.
constexpr char kTypeCondition[] = "and c_type  = ";
constexpr char kVersionLevelCondition[] = "and c_level = ";

// The directory of a level that names none of its own, made on first use.
const FSDir& currentDirectory() {
    // One object serves every level without a directory of its own. As a function-local static it
    // is built once and the returned reference stays valid after the call.
    static const FSDir directory;
    return directory;
}

}  // namespace

// Raises the closing message of a failed creation, naming the file by name and type. The line
// argument tells which step of makeCustomFile gave up.
Message& CustomLevel_proxy::notCreated(const String& name, const FileType& type, int line) {
    return raiseServerError(kMessageNotCreated, kModule, line) << CustomFile_proxy::fullName(name, type).text();
}

CustomLevel_proxy::~CustomLevel_proxy() = default;

void CustomLevel_proxy::writeCustomLevelRow(DatabaseObject& row) {
    writeColumns(row);
}

void CustomLevel_proxy::readCustomLevelRow(const DatabaseObject& row) {
    readColumns(row);
}

void CustomLevel_proxy::clearCustomLevelCache() {
    list_ = CustomFileList();
}

const FSDir& CustomLevel_proxy::levelDirectory() {
    return currentDirectory();
}

// Null stands both for a level without a list and for a row that could not be loaded; callers that
// need to tell the two apart cannot do so from the handle.
CustomFileList CustomLevel_proxy::customFileList() {
    return ensureLoaded() == 0 ? list_ : CustomFileList();
}

// The state() call is made for its effect, its result being dropped: it fetches a list still
// marked kNotFetched. The handle is returned whatever came of that.
CustomFileList CustomLevel_proxy::fetchedList() {
    CustomFileList list = customFileList();
    if (!list.isNull() && list.get()->stateWord() == kNotFetched) list.get()->state();
    return list;
}

ORB_Sequence<CustomFile> CustomLevel_proxy::customFiles() {
    const CustomFileList list = fetchedList();
    return list.isNull() ? ORB_Sequence<CustomFile>() : list.get()->customFiles();
}

CustomFile CustomLevel_proxy::findCustomFile(const String& name, const FileType& type) {
    const CustomFileList list = customFileList();
    // The test uses customFileList, not fetchedList, because fetching first would load the whole
    // list just to look up one name.
    if (ORB_admin::findProxy(handleId(list)) == nullptr) return queryCustomFile(name, type);
    return fetchedList().get()->find(name, type);
}

// Reads a single row in a transaction level of its own. Each failure path returns null before the
// commit.
CustomFile CustomLevel_proxy::queryCustomFile(const String& name, const FileType& type) {
    TransactionOnLevel level;
    if (level.begin() != 0) return CustomFile();
    TableOwner* tables = tableOwner();
    DatabaseObject row;
    CustomFile_proxy::describeColumns(row);
    Database& db = theDatabase();
    Query* query = db.newSelect();
    db.selectRow(row);
    const String table = ::tableName(CustomFile_proxy::tableBaseName(), tables == nullptr ? 0 : tables->tableId());
    db.from(table.chars());
    db.where(kNameCondition, name);
    db.where(kTypeCondition, type);
    db.where(kVersionLevelCondition, id());
    CustomFile found;
    db.execute(query);
    // Three outcomes: a negative status is a failure and raises an error, 0 means a row was read,
    // and a positive one leaves found null, so a missing file gives null without an error.
    if (db.status() < 0) {
        raiseServerError(kMessageNotRead, kModule, kLineQueryFailed) << CustomFile_proxy::fullName(name, type).text();
        return CustomFile();
    }
    if (db.status() == 0) {
        // The row is set back to its first field because fromRow reads the fields in order.
        row.rewind();
        found = CustomFile_proxy::fromRow(row);
    }
    return level.commit() == 0 ? found : CustomFile();
}

// Holds the transaction level around makeCustomFile, so the new file and its entry in the list are
// committed together or not at all.
CustomFile CustomLevel_proxy::createCustomFile(const String& name, const FileType& type) {
    TransactionOnLevel level;
    if (level.begin() != 0) return CustomFile();
    const CustomFile file = makeCustomFile(name, type);
    if (file.isNull()) return CustomFile();
    return level.commit() == 0 ? file : CustomFile();
}

CustomFile CustomLevel_proxy::makeCustomFile(const String& name, const FileType& type) {
    const CustomFileList list = fetchedList();
    if (list.isNull()) {
        notCreated(name, type, kLineNoList);
        return CustomFile();
    }
    // The error count separates a failed look-up from a free name. With 2 errors before, a count
    // of 3 afterwards stops the creation, while a count still at 2 and a null result let it go on.
    const int before = ExceptionHandler::instance().count();
    const CustomFile existing = list.get()->find(name, type);
    if (ExceptionHandler::instance().count() > before) {
        notCreated(name, type, kLineLookupFailed);
        return CustomFile();
    }
    if (!existing.isNull()) {
        raiseServerError(kMessageExists, kModule, kLineExists);
        notCreated(name, type, kLineExistsClosed);
        return CustomFile();
    }
    const CustomFile file(new CustomFile_proxy(CustomLevel(this), name, type));
    if (file.get()->create() != 0) return CustomFile();
    // Inserted only after create has succeeded, so the list never receives a file whose creation
    // failed.
    if (fetchedList().get()->insert(file) != 0) {
        notCreated(name, type, kLineNotAdded);
        return CustomFile();
    }
    return file;
}

int CustomLevel_proxy::createCustomLevel() {
    list_ = CustomFileList(new CustomFileList_proxy(CustomLevel(this)));
    if (list_.get()->create() == 0) return 0;
    raiseServerError(kMessageNotCreated, kModule, kLineListNotCreated) << fullName();
    return -1;
}

int CustomLevel_proxy::destroyCustomLevel() {
    const CustomFileList list = fetchedList();
    // No list means nothing to destroy and counts as success. list_ keeps its handle here;
    // clearCustomLevelCache is what empties it.
    if (list.isNull() || list.get()->destroy() == 0) return 0;
    raiseServerError(kMessageNotDestroyed, kModule, kLineListNotDestroyed) << fullName();
    return -1;
}

int CustomLevel_proxy::copyCustomLevelRights(const RightsIndex& rights) {
    const CustomFileList list = fetchedList();
    if (list.isNull() || list.get()->copyRights(rights) == 0) return 0;
    raiseServerError(kMessageRightsNotPassed, kModule, kLineRightsNotPassed) << fullName();
    return -1;
}

// The row code generated from the description (repository/generated/CustomLevel.orb).
#include "repository/rows/CustomLevel_row.inc"
