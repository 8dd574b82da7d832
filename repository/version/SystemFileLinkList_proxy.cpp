// The file link lists of system versions (module sysfilinkl). See
// repository/version/SystemFileLinkList_proxy.h.
#include "repository/version/SystemFileLinkList_proxy.h"

#include "base/String.h"
#include "repository/corporate/StoredName.h"
#include "repository/files/File_proxy.h"
#include "repository/files/Item_proxy.h"

namespace {

// Supplies the file-specific parts of a version link list and adds two lookups by a pair of keys.
// The joins and conditions bring the file, file version and item of each link into the list's
// select, and the row kinds say how those joined rows are described and turned into objects. The
// indexes by name and type and by item and type are linked to the base list's head, and both finds
// answer from them after the read check.
RowKinds::Kind fileLinkFileKind() { return RowKinds::find("File"); }
RowKinds::Kind fileLinkFileVersionKind() { return RowKinds::find("FileVersion"); }
RowKinds::Kind fileLinkItemKind() { return {&Item_proxy::describeColumns, &objectFromRow<Item_proxy>}; }

}  // namespace

const ORB_ClassInfo& SystemFileLinkListKind::classInfo() {
    return SystemFileLinkList_classInfo;
}

// The joined rows and the WHERE pieces after the owner's, blanks included.
const std::vector<VersionLinkJoin>& SystemFileLinkListKind::joins() {
    // Built once, on the first call. The kind functions are stored as pointers and not called
    // here, so RowKinds::find runs only when a kind is asked for. The first string of each entry
    // is the name conditions() uses for that table, so the two must agree.
    static const std::vector<VersionLinkJoin> all = {
        {"file", File_proxy::tableBaseName(), &fileLinkFileKind},
        {"filev", "filev", &fileLinkFileVersionKind},
        {"item", Item_proxy::tableBaseName(), &fileLinkItemKind},
    };
    return all;
}

const std::vector<const char*>& SystemFileLinkListKind::conditions() {
    // The item is reached through the file's row, not through the link. As these are equality
    // joins, a link whose file, file version or item has no row is not selected at all.
    static const std::vector<const char*> all = {
        "and file.c_id      = link.c_file",
        "and filev.c_id     = link.c_filev",
        "and item.c_id      = file.c_item",
    };
    return all;
}

SystemFileLinkList_proxy::SystemFileLinkList_proxy(const OBID& id)
    : VersionLinkList(id),
      names_(&SystemFileLink_proxy::fileNameKey, &SystemFileLink_proxy::fileTypeKey),
      items_(&SystemFileLink_proxy::fileItemKey, &SystemFileLink_proxy::fileTypeKey) {
    linkIndexes();
}

SystemFileLinkList_proxy::SystemFileLinkList_proxy(const DatabaseObject& row, int read)
    : VersionLinkList(row),
      names_(&SystemFileLink_proxy::fileNameKey, &SystemFileLink_proxy::fileTypeKey),
      items_(&SystemFileLink_proxy::fileItemKey, &SystemFileLink_proxy::fileTypeKey) {
    linkIndexes();
    if (read != 0) readRow(row);
}

SystemFileLinkList_proxy::SystemFileLinkList_proxy(const SystemVersion& owner)
    : VersionLinkList(owner),
      names_(&SystemFileLink_proxy::fileNameKey, &SystemFileLink_proxy::fileTypeKey),
      items_(&SystemFileLink_proxy::fileItemKey, &SystemFileLink_proxy::fileTypeKey) {
    linkIndexes();
}

SystemFileLinkList_proxy::~SystemFileLinkList_proxy() = default;

// Runs in each constructor's body, when the base's head and both indexes already exist, and in the
// row constructor before readRow.
void SystemFileLinkList_proxy::linkIndexes() {
    items_.link(&head());
    names_.link(&head());
    linkObjectIndex();
}

SystemFileLink SystemFileLinkList_proxy::find(const String& name, const FileType& type) {
    // The key is the name as storedName gives it, not the caller's text. The type is part of the
    // key, so files of the same name but different types are separate entries.
    return readable() ? names_.find(storedName(name), type) : SystemFileLink();
}

SystemFileLink SystemFileLinkList_proxy::find(const Item& item, const FileType& type) {
    return readable() ? items_.find(item, type) : SystemFileLink();
}

// The row code generated from the description (repository/generated/SystemFileLinkList.orb).
#include "repository/rows/SystemFileLinkList_row.inc"
