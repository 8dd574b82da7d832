// Saved-group file links (module sgrfilink). See repository/version/SavedGroupFileLink_proxy.h.
#include "repository/version/SavedGroupFileLink_proxy.h"

#include "database/DatabaseObject.h"
#include "orb/ClassRegistry.h"
#include "repository/files/FileVersion_proxy.h"
#include "repository/project/Project_proxy.h"
#include "repository/version/SavedGroupVersion_proxy.h"
#include "repository/core/HandleAccess.h"
#include "repository/core/TableOwner.h"
#include "repository/core/TableText.h"

#include <cstdint>

namespace {

constexpr char kTableBase[] = "sgrfilink";

constexpr int kMessageLinkText = 112009;

// The table id of the saved group version's table owner, fetching a version not yet fetched.
uint32_t tableIdOf(const SavedGroupVersion& version) {
    if (version.isNull()) return 0;
    SavedGroupVersion_proxy* proxy = version.get();
    if (proxy->stateWord() == ORB_proxy::kNotFetched) proxy->ensureLoaded();
    TableOwner* owner = proxy->tableOwner();
    return owner == nullptr ? 0 : static_cast<uint32_t>(owner->tableId());
}

}  // namespace

SavedGroupFileLink_proxy::SavedGroupFileLink_proxy(const OBID& id) : RepositoryObject_proxy(id, kNotFetched) {}

SavedGroupFileLink_proxy::SavedGroupFileLink_proxy(const DatabaseObject& row, int read) : RepositoryObject_proxy(row) {
    if (read != 0) readRow(row);
}

SavedGroupFileLink_proxy::SavedGroupFileLink_proxy(const SavedGroupVersion& savedGroupVersion,
                                                   const FileVersion& fileVersion)
    : RepositoryObject_proxy(SavedGroupFileLink_classInfo, tableIdOf(savedGroupVersion)),
      savedGroupVersion_(savedGroupVersion),
      fileVersion_(fileVersion) {}

SavedGroupFileLink_proxy::~SavedGroupFileLink_proxy() = default;

String SavedGroupFileLink_proxy::fullName() {
    return fullName(savedGroupVersion(), fileVersion()).text();
}

void SavedGroupFileLink_proxy::describeColumns(DatabaseObject& row) {
    RepositoryObject_proxy::describeColumns(row);
    row.addOBIDColumn("c_svdgrpv");
    row.addOBIDColumn("c_filev");
}

void SavedGroupFileLink_proxy::writeRow(DatabaseObject& row) {
    RepositoryObject_proxy::writeRow(row);
    row.add("c_svdgrpv", handleId(savedGroupVersion_));
    row.add("c_filev", handleId(fileVersion_));
}

void SavedGroupFileLink_proxy::readRow(const DatabaseObject& row) {
    RepositoryObject_proxy::readRow(row);
    savedGroupVersion_ = SavedGroupVersion(row.nextReference());
    fileVersion_ = FileVersion(row.nextReference());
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

String SavedGroupFileLink_proxy::tableName() {
    return tableText(kTableBase, id());
}

TableOwner* SavedGroupFileLink_proxy::tableOwner() {
    const Project owner = project();
    return owner.isNull() ? nullptr : owner->tableOwner();
}

void SavedGroupFileLink_proxy::unload() {
    Persistent_proxy::unload();
    savedGroupVersion_ = SavedGroupVersion();
    fileVersion_ = FileVersion();
}

const char* SavedGroupFileLink_proxy::tableBaseName() {
    return kTableBase;
}

SavedGroupFileLink SavedGroupFileLink_proxy::fromRow(const DatabaseObject& row) {
    return handleFromRow(ORB_typedProxy<SavedGroupFileLink_proxy>(SavedGroupFileLink_classInfo, rowIdentifier(row)),
                         row);
}

SavedGroupFileLink SavedGroupFileLink_proxy::handleFromRow(SavedGroupFileLink_proxy* proxy, const DatabaseObject& row) {
    if (proxy == nullptr) return SavedGroupFileLink();
    if (proxy->stateWord() == kNotFetched || proxy->stateWord() == kStale) {
        proxy->readRow(row);
        proxy->touchCache();
    }
    return SavedGroupFileLink(proxy);
}

FullName SavedGroupFileLink_proxy::fullName(const SavedGroupVersion& savedGroupVersion, const FileVersion& fileVersion) {
    FullName text(kMessageLinkText);
    text << objectHandle(savedGroupVersion.get()) << objectHandle(fileVersion.get());
    return text;
}
