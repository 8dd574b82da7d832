// SavedGroupFileLink_proxy: the record that one file version belongs to one saved group
// version (module sgrfilink), one row per pair. The saved group version makes a link for each
// file version it holds and inserts its row with insertRow; a link is never changed and is
// deleted only by its saved group version. It is a plain repository object: no status, no
// controlled part, no rights of its own (checkPermission allows everything, corporate is a
// null handle).
//
// The row lives in "sgrfilink" followed by the table id of the identifier, which is that of
// the saved group version's project; its columns are those of its description,
// repository/generated/SavedGroupFileLink.orb. The conversion restores the table unchanged
// from its dump.
//
// The link raises no message of its own: the accessors of a link that cannot be loaded
// answer null handles after the load's messages.
#pragma once

#include "base/String.h"
#include "repository/FileVersion.h"
#include "repository/Project.h"
#include "repository/SavedGroupFileLink.h"
#include "repository/SavedGroupFileLink_operations.h"
#include "repository/SavedGroupVersion.h"
#include "repository/System.h"
#include "repository/core/FullName.h"
#include "repository/core/RepositoryObject_proxy.h"

#include <typeinfo>

class DatabaseObject;
class PackedObject;
class TableOwner;

class SavedGroupFileLink_proxy : public virtual RepositoryObject_proxy,
                                 public virtual SavedGroupFileLink_operations {
public:
    // An existing link, not yet fetched (the class factory's).
    explicit SavedGroupFileLink_proxy(const OBID& id);
    // The link of a result row; the row is read when read is not 0.
    SavedGroupFileLink_proxy(const DatabaseObject& row, int read);
    // A new link (present, not stored) in the tables of the saved group version's project,
    // which is fetched first when it is not yet; its maker inserts the row.
    SavedGroupFileLink_proxy(const SavedGroupVersion& savedGroupVersion, const FileVersion& fileVersion);
    ~SavedGroupFileLink_proxy() override;

    // Generated: typeId with the row code, castTo and packObject with the class file.
    // writeRow, readRow: The repository object's part, then the own columns
    // (repository/generated/SavedGroupFileLink.orb).
    // tableName: "sgrfilink" followed by the table id of the identifier.
    // tableBaseName: "sgrfilink": the table engine's base name.
    // describeColumns: The bases' columns, then the class's own (generated from the description).
    // fromRow: The link of a fetched row: the proxy the ORB holds for its "c_id", else a new one;
    // handleFromRow then reads the row into it.
#include "repository/rows/SavedGroupFileLink_members.inc"

    // The text of fullName of the link's two versions.
    String fullName() override;

    // Each fetches the link first and answers a null handle when that fails; system and
    // project are the saved group version's.
    FileVersion fileVersion() override;
    SavedGroupVersion savedGroupVersion() override;
    System system() override;
    Project project() override;

    // The project's table owner; null without a project.
    TableOwner* tableOwner() override;
    // Leaves the object cache (state 1), then drops both handles.
    void unload() override;
    // The same as unload.
    void clearCache() { unload(); }

    // Message 112009 with the saved group version and then the file version: how messages
    // name a link.
    static FullName fullName(const SavedGroupVersion& savedGroupVersion, const FileVersion& fileVersion);

private:
    // The own columns, written and read in table order (generated from the description).
    void writeColumns(DatabaseObject& row);
    void readColumns(const DatabaseObject& row);

    SavedGroupVersion savedGroupVersion_;
    FileVersion fileVersion_;
};
