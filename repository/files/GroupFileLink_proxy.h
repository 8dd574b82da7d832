// GroupFileLink_proxy: a file placed explicitly in a group version (table "grpfilink", member
// column "c_file"), made by the group version's addExplicitFile. See repository/files/GroupLink.h.
#pragma once

#include "repository/File.h"
#include "repository/files/File_proxy.h"
#include "repository/GroupFileLink.h"
#include "repository/GroupFileLink_operations.h"
#include "repository/files/GroupLink.h"

#include <typeinfo>

class PackedObject;

struct GroupFileLinkKind {
    using Member = File;
    using Operations = GroupFileLink_operations;
};

class GroupFileLink_proxy : public GroupLink<GroupFileLinkKind> {
public:
    // An existing link, not yet fetched, both handles null.
    explicit GroupFileLink_proxy(const OBID& id);
    // The link of a result row; the row is read when read is not 0.
    GroupFileLink_proxy(const DatabaseObject& row, int read);
    // A new link of version (fetched first) to file, in the group version's project (present,
    // not yet stored).
    GroupFileLink_proxy(const GroupVersion& version, const File& file);
    ~GroupFileLink_proxy() override;

    // Generated: typeId with the row code, castTo and packObject with the class file.
    // tableBaseName, describeColumns, describeRow, tableName, writeRow, readRow: The row, generated
    // from the description.
#include "repository/rows/GroupFileLink_members.inc"

    // The file; null when the link cannot be loaded.
    File file() override { return member(); }

    // The link of a fetched row: the proxy the ORB holds for its "c_id", else a new one, read
    // from the row when it is not yet fetched or stale.
    static GroupFileLink fromRow(const DatabaseObject& row);

private:
    // The own columns, written and read in table order (generated from the description).
    void writeColumns(DatabaseObject& row);
    void readColumns(const DatabaseObject& row);
};
