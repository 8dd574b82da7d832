// The reader of the 6.1 file versions. See convert/app/OldFileVersion_proxy.h.
#include "convert/app/OldFileVersion_proxy.h"

#include "convert/TableObjects.h"
#include "convert/app/FileConverter.h"
#include "convert/app/OldVersion_proxy.h"
#include "convert/app/StoreDirectory.h"
#include "database/DatabaseObject.h"
#include "repository/File.h"
#include "repository/System.h"
#include "repository/core/ControlledObject_proxy.h"
#include "repository/project/System_proxy.h"
#include "repository/files/File_proxy.h"
#include "repository/version/Version_proxy.h"

namespace {

// The classes of the diagram file versions, whose contents are also kept in "items".
constexpr char kGraphClass[] = "Graph";
constexpr char kMatrixClass[] = "Matrix";

bool isDiagramVersion(const OBID& version) {
    return version.className == kGraphClass || version.className == kMatrixClass;
}

// Moves the stored contents of the deactivated version of file: 0 or -1.
// The file and its system stay loaded for the table's next versions.
int convertStored(const OBID& file, const OBID& version) {
    const File handle = TableObjects::kept(File(file));
    const String directory =
        systemDirectoryText(handle.isNull() ? System() : TableObjects::kept(handle.get()->system()));
    if (directory.isEmpty()) return refusedWithoutDirectory(version);
    const int fileClass = handle.isNull() ? FileConverter::kNoFileClass : handle.get()->fileClass();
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
