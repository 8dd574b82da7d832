// The reader of the 6.1 file versions. See convert/app/OldFileVersion_proxy.h.
#include "convert/app/OldFileVersion_proxy.h"

#include "base/ExceptionHandler.h"
#include "convert/TableObjects.h"
#include "convert/app/FileConverter.h"
#include "convert/app/OldVersion_proxy.h"
#include "convert/app/StoreDirectory.h"
#include "database/Database.h"
#include "database/DatabaseObject.h"
#include "repository/File.h"
#include "repository/System.h"
#include "repository/core/ControlledObject_proxy.h"
#include "repository/core/Persistent_proxy.h"
#include "repository/core/TableText.h"
#include "repository/project/System_proxy.h"
#include "repository/files/File_proxy.h"
#include "repository/files/Item_proxy.h"
#include "repository/version/Version_proxy.h"

#include <algorithm>
#include <vector>

namespace {

// The classes of the diagram file versions, whose contents are also kept in "items".
constexpr char kGraphClass[] = "Graph";
constexpr char kMatrixClass[] = "Matrix";

bool isDiagramVersion(const OBID& version) {
    return version.className == kGraphClass || version.className == kMatrixClass;
}

// What the versions of a file need of it, as its row holds them.
struct FileRow {
    OBID file;
    OBID system;
    short fileClass = 0;
    // False when the file is to be fetched through the object model instead.
    bool read = false;
    // TableObjects::releases() when the row was read: a row is remembered for its table only.
    unsigned long table = 0;
};

// Whether item and each item of its qualifier chain have a row, the chain not coming back
// to an item. The file's fetch loads them all to name the file and reports what it misses
// (a damaged repository); a file whose chain is not whole is fetched so that it still does.
bool itemChainIsWhole(const OBID& item) {
    std::vector<OBID> met;
    Database& db = theDatabase();
    for (OBID at = item; !at.isNil();) {
        if (std::find(met.begin(), met.end(), at) != met.end()) return false;
        met.push_back(at);
        const String table = tableText(Item_proxy::tableBaseName(), at);
        OBID qualifier;
        db.newSelect();
        db.select("c_qualifier", &qualifier);
        db.from(table.chars());
        db.where(Persistent_proxy::kSelectCondition, at);
        if (db.execute() != 0) return false;
        at = qualifier;
    }
    return true;
}

// Reads the system and class of file from its row into row: true when they were read. A row
// that is missing, holds a nil system or item, or names an item whose chain is not whole
// leaves no message behind: the file's fetch then reports it as it always did.
bool readFileRow(const OBID& file, FileRow& row) {
    if (file.isNil()) return false;
    ExceptionHandler& errors = ExceptionHandler::instance();
    const int before = errors.count();
    const String table = tableText(File_proxy::tableBaseName(), file);
    OBID item;
    Database& db = theDatabase();
    db.newSelect();
    db.select("c_system", &row.system);
    db.select("c_item", &item);
    db.select("c_class", &row.fileClass);
    db.from(table.chars());
    db.where(Persistent_proxy::kSelectCondition, file);
    if (db.execute() == 0 && !row.system.isNil() && !item.isNil() && itemChainIsWhole(item)) return true;
    errors.removeFrom(before);
    return false;
}

// The row of file, read once for the table's run of its versions: null when it cannot be
// read. Only the last file is remembered, read or not, so the memory does not grow with the
// files and a file's row and items are checked once, not for each of its versions. Reading
// the row instead of fetching the file object spares a cache lock at the lock manager for
// every file, and the file's item, which the fetch loads too.
const FileRow* fileRowOf(const OBID& file) {
    static FileRow last;
    const bool remembered = last.table == TableObjects::releases() && last.file.compare(file) == 0 &&
                            last.file.extra == file.extra;
    if (!remembered) {
        last = FileRow();
        last.read = readFileRow(file, last);
        last.file = file;
        last.table = TableObjects::releases();
    }
    return last.read ? &last : nullptr;
}

// Moves the stored contents of the deactivated version of file: 0 or -1.
// The file's system stays loaded for the table's next versions. A file whose row cannot be
// read is fetched through the object model, with the fetch's messages.
int convertStored(const OBID& file, const OBID& version) {
    const FileRow* row = fileRowOf(file);
    const File fetched = row != nullptr ? File() : TableObjects::kept(File(file));
    System system;
    if (row != nullptr) {
        system = System(row->system);
    } else if (!fetched.isNull()) {
        system = fetched.get()->system();
    }
    const String directory = systemDirectoryText(TableObjects::kept(system));
    if (directory.isEmpty()) return refusedWithoutDirectory(version);
    int fileClass = FileConverter::kNoFileClass;
    if (row != nullptr) {
        fileClass = row->fileClass;
    } else if (!fetched.isNull()) {
        fileClass = fetched.get()->fileClass();
    }
    FileConverter stored(directory, file, version, fileClass, String());
    stored.storeWithTable();
    if (stored.convert() != 0) return -1;
    if (!isDiagramVersion(version)) return 0;
    FileConverter items(itemsDirectoryText(directory), file, version, fileClass, String());
    items.storeWithTable();
    return items.convert() == 0 ? 0 : -1;
}

}  // namespace

void OldFileVersion_proxy::describe(DatabaseObject& row) {
    ControlledObject_proxy::describeColumns(row);
    OldVersion_proxy::describe(row);
    row.addOBIDColumn("c_config");
    row.addShortColumn("c_incorporate");
    row.addShortColumn("c_iscope");
}

int OldFileVersion_proxy::convert(const DatabaseObject& oldRow, DatabaseObject& newRow) {
    const OBID id = oldRow.getOBID("c_id");
    newRow.set("c_id", id);
    newRow.set("c_hasacl", oldRow.getInt("c_hasacl"));
    OldVersion_proxy::convert(oldRow, newRow);
    newRow.set("c_config", oldRow.getOBID("c_config"));
    newRow.set("c_incorporate", oldRow.getShort("c_incorporate"));
    newRow.set("c_iscope", oldRow.getShort("c_iscope"));
    if (oldRow.getShort("c_status") != Version_proxy::kDeactivated) return 0;
    return convertStored(oldRow.getOBID("c_object"), id);
}
