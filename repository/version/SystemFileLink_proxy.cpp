// System file links (module sysfilink). See repository/version/SystemFileLink_proxy.h.
#include "repository/version/SystemFileLink_proxy.h"

#include "orb/ClassRegistry.h"
#include "repository/files/File_proxy.h"

// Builds the link between a system version and a file version, lets its file be replaced, and
// hands out the keys that lists sort by. The static key functions load the link behind a handle
// and return pointers into live objects, not copies: the version and file keys sit in the link
// itself, while the name, type and item keys sit in the file it holds, reached through fileOf.
// changeFile assigns that same file key, then tells the system version, then writes the row.
SystemFileLink_proxy::SystemFileLink_proxy(const OBID& id)
    : SystemLink(id) {}

SystemFileLink_proxy::SystemFileLink_proxy(const DatabaseObject& row, int read)
    : SystemLink(row) {
    if (read != 0) readRow(row);
}

SystemFileLink_proxy::SystemFileLink_proxy(const SystemVersion& systemVersion, const FileVersion& fileVersion,
                                           LinkObject::LinkStatus status)
    : SystemLink(SystemFileLink_classInfo, systemVersion, fileVersion, status) {}

SystemFileLink_proxy::~SystemFileLink_proxy() = default;

// Loaded first, so that a later read cannot put the stored file back over the new one.
void SystemFileLink_proxy::changeFile(const File& file) {
    // The null test comes first, so a null file is refused without fetching the link.
    if (refusedNull(file) || ensureLoaded() != 0) return;
    objectKey() = file;
    SystemVersion_proxy* version = loaded(systemVersion());
    if (version != nullptr) version->fileLinkChanged();
    updateRow();
}

SystemFileLink SystemFileLink_proxy::handleFromRow(SystemFileLink_proxy* proxy, const DatabaseObject& row) {
    return takeRow<SystemFileLink>(proxy, row);
}

KeyedValue<FileVersion>* SystemFileLink_proxy::fileVersionKey(const SystemFileLink& link) {
    SystemFileLink_proxy* proxy = loaded(link);
    return proxy == nullptr ? nullptr : &proxy->versionKey();
}

KeyedValue<File>* SystemFileLink_proxy::fileKey(const SystemFileLink& link) {
    SystemFileLink_proxy* proxy = loaded(link);
    return proxy == nullptr ? nullptr : &proxy->objectKey();
}

File SystemFileLink_proxy::fileOf(const SystemFileLink& link) {
    SystemFileLink_proxy* proxy = loaded(link);
    // An unloadable link gives a null file here, which the name, type and item key functions pass
    // on to File_proxy as it is.
    return proxy == nullptr ? File() : proxy->objectKey().value();
}

KeyedValue<String>* SystemFileLink_proxy::fileNameKey(const SystemFileLink& link) {
    return File_proxy::nameKey(fileOf(link));
}

KeyedValue<String>* SystemFileLink_proxy::fileTypeKey(const SystemFileLink& link) {
    return File_proxy::typeKey(fileOf(link));
}

KeyedValue<Item>* SystemFileLink_proxy::fileItemKey(const SystemFileLink& link) {
    return File_proxy::itemKey(fileOf(link));
}

// The row code generated from the description (repository/generated/SystemFileLink.orb).
#include "repository/rows/SystemFileLink_row.inc"
