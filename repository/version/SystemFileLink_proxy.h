// SystemFileLink_proxy: the link by which a system version holds one version of one file
// (module sysfilink), a row of "sysfilink" followed by the project's table id, with the
// columns of its description, repository/generated/SystemFileLink.orb (the shared part is
// repository/version/SystemLink.h). The conversion restores that table unchanged, the file
// versions read the links that point at them through this column list.
//
// A new link takes its file from its file version; only create() stores it. The file moves
// only through changeFile, which the file operations use when they redirect what refers to one
// file to another: the file key first (the lists' indexes follow at once), then the system
// version's file link list forgets its links, then the row is written, also when the file is
// the one held. A null file gets 112173 ("File") and changes nothing; changeFile answers
// nothing: its callers judge by the error stack.
#pragma once

#include "repository/File.h"
#include "repository/FileVersion.h"
#include "repository/files/FileVersion_proxy.h"
#include "repository/Item.h"
#include "repository/SystemFileLink.h"
#include "repository/SystemFileLink_operations.h"
#include "repository/version/SystemLink.h"

#include <typeinfo>

class PackedObject;

struct SystemFileLinkKind {
    using Owner = SystemVersion;
    using Object = File;
    using ObjectVersion = FileVersion;
    using Operations = SystemFileLink_operations;
    static constexpr bool kKeepsOwner = false;
    static constexpr bool kTablesOfProject = false;
    // The file of version; null for a null version.
    static File objectOf(const FileVersion& version) { return version.isNull() ? File() : version->file(); }
};

class SystemFileLink_proxy : public SystemLink<SystemFileLinkKind> {
public:
    // An existing link, not yet fetched: status 0 and null references.
    explicit SystemFileLink_proxy(const OBID& id);
    // The link of a result row; the row is read when read is not 0.
    SystemFileLink_proxy(const DatabaseObject& row, int read);
    // A new link of systemVersion holding fileVersion with status; its file is the version's.
    // Nothing is written until create.
    SystemFileLink_proxy(const SystemVersion& systemVersion, const FileVersion& fileVersion,
                         LinkObject::LinkStatus status);
    ~SystemFileLink_proxy() override;

    // Generated: typeId with the row code, castTo and packObject with the class file.
    // tableBaseName, describeColumns, describeRow, tableName, writeRow, readRow: The row, generated
    // from the description.
    // fromRow: The link of a fetched row: the proxy the ORB holds for its "c_id", else a new one.
#include "repository/rows/SystemFileLink_members.inc"

    // The stored file and file version; null when the link cannot be loaded.
    File file() override { return heldObject(); }
    FileVersion fileVersion() override { return heldVersion(); }

    // Moves the link to file (see above).
    void changeFile(const File& file);

    // Reads row into proxy when it is not yet fetched or stale (joining the cache).
    static SystemFileLink handleFromRow(SystemFileLink_proxy* proxy, const DatabaseObject& row);
    // The keys of the file link list, the link fetched first when not yet fetched: its file
    // version and its file. Null for a null handle.
    static KeyedValue<FileVersion>* fileVersionKey(const SystemFileLink& link);
    static KeyedValue<File>* fileKey(const SystemFileLink& link);
    // The keys of the link's file (File_proxy::nameKey, typeKey, itemKey: its qualified name
    // with '/', its type, its item), so that a renamed file re-sorts its links at once. Null
    // for a null handle or a link without file.
    static KeyedValue<String>* fileNameKey(const SystemFileLink& link);
    static KeyedValue<String>* fileTypeKey(const SystemFileLink& link);
    static KeyedValue<Item>* fileItemKey(const SystemFileLink& link);

private:
    // The own columns, written and read in table order (generated from the description).
    void writeColumns(DatabaseObject& row);
    void readColumns(const DatabaseObject& row);

    // The stored file of link (fetched first); null for a null handle.
    static File fileOf(const SystemFileLink& link);
};
