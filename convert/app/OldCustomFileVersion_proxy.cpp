// The reader of the 6.1 custom file versions. See convert/app/OldCustomFileVersion_proxy.h.
#include "convert/app/OldCustomFileVersion_proxy.h"

#include "convert/TableObjects.h"
#include "convert/app/FileConverter.h"
#include "convert/app/OldVersion_proxy.h"
#include "convert/app/ProjectTables.h"
#include "convert/app/ReaderTables.h"
#include "convert/app/StoreDirectory.h"
#include "database/DatabaseObject.h"
#include "repository/CustomFile.h"
#include "repository/CustomLevel.h"
#include "repository/core/ControlledObject_proxy.h"
#include "repository/core/HandleAccess.h"
#include "repository/corporate/CustomFile_proxy.h"
#include "repository/corporate/CustomLevel_proxy.h"
#include "repository/files/FSDir.h"
#include "repository/files/FSName.h"
#include "repository/version/Version_proxy.h"

namespace {


// The text of the directory of file's level; empty when the level cannot be had or has no
// directory of its own.
String levelDirectoryText(const CustomFile& file) {
    // A level that cannot be had gives the empty text, not an error of its own; convertContents
    // turns that into a refusal only when the version really needs the directory.
    const CustomLevel level = TableObjects::kept(file.get()->customLevel());
    return level.isNull() ? String() : storeDirectoryText(level.get()->levelDirectory());
}

// The work on the stored contents of version of file: 0 or -1. The file and its level stay
// loaded for the table's next versions.
int convertContents(const OBID& file, const OBID& version, short status) {
    const CustomFile custom(file);
    if (refusedNull(custom)) return -1;
    // Holding a handle does not show that the file's row was read, so the state is checked before
    // the name and the level are used.
    if (loadedProxy(custom)->stateWord() != ORB_proxy::kPresent) return -1;
    TableObjects::keep(ORB_object(custom.get()));
    const String name = custom.get()->name();
    const bool deactivated = status == Version_proxy::kDeactivated;
    // Versions without file work leave here, before the directory is looked up, so a level without
    // a directory does not stop them.
    if (!deactivated && !(name == FileConverter::kPhasesName)) return 0;
    const String directory = levelDirectoryText(custom);
    if (directory.isEmpty()) return refusedWithoutDirectory(version);
    // Tested ahead of the name rewriting: a deactivated version of "phases" goes to the history
    // conversion, and only its other versions reach the working file below.
    if (deactivated) {
        FileConverter converter(directory, file, version, FileConverter::kNoFileClass, name);
        converter.storeWithTable();
        return converter.convert() == 0 ? 0 : -1;
    }
    const PathName working(directory, FSName(version), String());
    return FileConverter::stagePhaseNames(working) == 0 ? 0 : -1;
}

}  // namespace

void OldCustomFileVersion_proxy::describe(DatabaseObject& row) {
    ControlledObject_proxy::describeColumns(row);
    OldVersion_proxy::describe(row);
}

int OldCustomFileVersion_proxy::convert(const DatabaseObject& oldRow, DatabaseObject& newRow) {
    OBID id = oldRow.getOBID("c_id");
    OBID file = oldRow.getOBID("c_object");
    OBID base = oldRow.getOBID("c_basev");
    // The look-up needs the 6.1 identifier of the file, because the custom-file reader recorded
    // the level under it. It must come before file is rewritten below.
    const OBID project = lookedUpId(customFileLevels(), file);
    if (!project.isNil()) {
        uint32_t tableId = 0;
        const int moved = moveToProject(id, project, tableId);
        // Both -2 (left out) and -1 (failed) are passed on unchanged, before newRow receives
        // anything.
        if (moved != 0) return moved;
        // All three identifiers get the same table id, so the version still refers to its file and
        // its base version after the move.
        id = inTables(id, tableId);
        file = inTables(file, tableId);
        base = inTables(base, tableId);
    }
    newRow.set("c_id", id);
    newRow.set("c_hasacl", oldRow.getInt("c_hasacl"));
    OldVersion_proxy::convert(oldRow, newRow);
    // Set after the version columns, so the moved identifiers are the ones the row ends up with.
    newRow.set("c_object", file);
    newRow.set("c_basev", base);
    // Uses the identifiers as moved, since the file's converted row is already in the project's
    // tables. The status is still read from the old row.
    return convertContents(file, id, oldRow.getShort("c_status"));
}
