// Saved-group file links (module sgrfilink). See repository/version/SavedGroupFileLink_proxy.h.
#include "repository/version/SavedGroupFileLink_proxy.h"

#include "database/DatabaseObject.h"
#include "message/Messages112.h"
#include "orb/ClassRegistry.h"
#include "repository/core/HandleAccess.h"
#include "repository/core/TableOwner.h"
#include "repository/core/TableText.h"
#include "repository/files/FileVersion_proxy.h"
#include "repository/project/Project_proxy.h"
#include "repository/version/SavedGroupVersion_proxy.h"

#include <cstdint>

namespace {

// The table id of the saved group version's table owner, fetching a version not yet fetched.
uint32_t savedGroupVersionTableIdOf(const SavedGroupVersion& version) {
    // The result is 0 for a null version and also for a version that has no table owner.
    if (version.isNull()) return 0;
    SavedGroupVersion_proxy* proxy = version.get();
    // Only a version in state kNotFetched is loaded here; one just made by its creating
    // constructor has no stored row yet and goes straight to its table owner.
    if (proxy->stateWord() == ORB_proxy::kNotFetched) proxy->ensureLoaded();
    TableOwner* owner = proxy->tableOwner();
    return owner == nullptr ? 0 : static_cast<uint32_t>(owner->tableId());
}

}  // namespace

SavedGroupFileLink_proxy::SavedGroupFileLink_proxy(const OBID& id) : RepositoryObject_proxy(id, kNotFetched) {}

SavedGroupFileLink_proxy::SavedGroupFileLink_proxy(const DatabaseObject& row, int read) : RepositoryObject_proxy(row) {
    // With read 0 both handles stay null here; only the base has been given the row.
    if (read != 0) readRow(row);
}

// The base is initialised before the two handles, so the table id is worked out from the argument
// and not from savedGroupVersion_, which does not exist yet at that point.
SavedGroupFileLink_proxy::SavedGroupFileLink_proxy(const SavedGroupVersion& savedGroupVersion,
                                                   const FileVersion& fileVersion)
    : RepositoryObject_proxy(SavedGroupFileLink_classInfo, savedGroupVersionTableIdOf(savedGroupVersion)),
      savedGroupVersion_(savedGroupVersion),
      fileVersion_(fileVersion) {}

SavedGroupFileLink_proxy::~SavedGroupFileLink_proxy() = default;

String SavedGroupFileLink_proxy::fullName() {
    // The accessors fetch the link first; when that fails, the name is built from two null
    // handles.
    return fullName(savedGroupVersion(), fileVersion()).text();
}

FileVersion SavedGroupFileLink_proxy::fileVersion() {
    return ensureLoaded() == 0 ? fileVersion_ : FileVersion();
}

SavedGroupVersion SavedGroupFileLink_proxy::savedGroupVersion() {
    return ensureLoaded() == 0 ? savedGroupVersion_ : SavedGroupVersion();
}

System SavedGroupFileLink_proxy::system() {
    const SavedGroupVersion version = savedGroupVersion();
    return version.isNull() ? System() : version->system();
}

Project SavedGroupFileLink_proxy::project() {
    const SavedGroupVersion version = savedGroupVersion();
    return version.isNull() ? Project() : version->project();
}

TableOwner* SavedGroupFileLink_proxy::tableOwner() {
    // The path runs from the link to its version, the saved group, the project and then the table
    // owner; a null handle on the way to the project ends in a null result.
    const Project owner = project();
    return owner.isNull() ? nullptr : owner->tableOwner();
}

void SavedGroupFileLink_proxy::unload() {
    Persistent_proxy::unload();
    savedGroupVersion_ = SavedGroupVersion();
    fileVersion_ = FileVersion();
}

FullName SavedGroupFileLink_proxy::fullName(const SavedGroupVersion& savedGroupVersion, const FileVersion& fileVersion) {
    FullName text(kMessageLinkText);
    // The order fills the message's arguments, so the saved group version has to go in before the
    // file version.
    text << objectHandle(savedGroupVersion.get()) << objectHandle(fileVersion.get());
    return text;
}

// The row code generated from the description (repository/generated/SavedGroupFileLink.orb).
#include "repository/rows/SavedGroupFileLink_row.inc"
