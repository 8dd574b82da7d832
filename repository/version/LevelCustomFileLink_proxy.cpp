// Level-custom-file links (module lvlcflink). See repository/version/LevelCustomFileLink_proxy.h.
#include "repository/version/LevelCustomFileLink_proxy.h"

#include "database/DatabaseObject.h"
#include "message/Messages112.h"
#include "orb/ClassRegistry.h"
#include "repository/core/ServerMessages.h"
#include "repository/corporate/CustomFileVersion_proxy.h"
#include "repository/corporate/CustomFile_proxy.h"
#include "repository/files/RowKinds.h"

namespace {

// removeVersion's flag: a version that must stay is frozen instead.
constexpr int kFreezeCustomFileVersionWhenKept = 1;

// The custom file of version (fetched first); null for a null version.
CustomFile customFileOf(const CustomFileVersion& version) {
    CustomFileVersion_proxy* proxy = loadedProxy(version);
    return proxy == nullptr ? CustomFile() : proxy->customFile();
}

// The custom files' queries read links through this entry.
const bool kLevelCustomFileLinkRowKindSet = [] {
    // The lambda runs once, when this file's static objects are initialised. It registers, under
    // the class name, how to describe a link's columns and how to make a link from a row; the
    // returned true only gives the constant a value.
    RowKinds::set(LevelCustomFileLink_classInfo.className,
                  {&LevelCustomFileLink_proxy::describeColumns, &objectFromRow<LevelCustomFileLink_proxy>});
    return true;
}();

}  // namespace

LevelCustomFileLink_proxy::LevelCustomFileLink_proxy(const OBID& id)
    : RepositoryObject_proxy(id, kNotFetched), file_(this) {}

// The base is passed 0 because readRow reads its part too, together with the link's own columns.
LevelCustomFileLink_proxy::LevelCustomFileLink_proxy(const DatabaseObject& row, int read)
    : RepositoryObject_proxy(row), ControlledObject_proxy(row, 0), file_(this) {
    if (read != 0) readRow(row);
}

// The file is not a parameter but is taken from the version, so the two references of a new link
// agree. A null version gives a null file.
LevelCustomFileLink_proxy::LevelCustomFileLink_proxy(const CustomLevelVersion& levelVersion,
                                                     const CustomFileVersion& version)
    : RepositoryObject_proxy(LevelCustomFileLink_classInfo, tableIdOf(levelVersion)),
      ControlledLink(levelVersion, version),
      file_(this, customFileOf(version)) {}

LevelCustomFileLink_proxy::~LevelCustomFileLink_proxy() = default;

// The removability test counts the links naming the version, this one among them: its row
// goes only afterwards.
int LevelCustomFileLink_proxy::destroy() {
    // Before the row is loaded the version and file keys are null, and the version would be passed
    // over without being removed.
    if (ensureLoaded() != 0) return -1;
    CustomFileVersion_proxy* version = loadedProxy(version_.value());
    // A version that is not removable is left alone and only the link goes. When a removal is
    // tried and fails, the return keeps the link's own destroy from running.
    if (version != nullptr && version->isRemovable() != 0 && removeVersion() != 0) return -1;
    return ControlledObject_proxy::destroy();
}

int LevelCustomFileLink_proxy::removeVersion() {
    CustomFile_proxy* file = loadedProxy(file_.value());
    const Version version(static_cast<Version_proxy*>(version_.value().get()));
    // Only the custom file can remove its version, so a link without a file ends in the same error
    // as a refused removal.
    if (file != nullptr && file->removeVersion(version, kFreezeCustomFileVersionWhenKept) == 0) return 0;
    raiseServerError(kMessageNotDestroyed, kModule, kLineVersionNotRemoved) << objectHandle(this);
    return -1;
}

// The index gets the address of the link's own key, not a copy, so it can follow a later change.
// The pointer belongs to the link's proxy and must not outlive it.
KeyedValue<CustomFileVersion>* LevelCustomFileLink_proxy::customFileVersionKey(const LevelCustomFileLink& link) {
    LevelCustomFileLink_proxy* proxy = loadedProxy(link);
    return proxy == nullptr ? nullptr : &proxy->version_;
}

KeyedValue<CustomFile>* LevelCustomFileLink_proxy::customFileKey(const LevelCustomFileLink& link) {
    LevelCustomFileLink_proxy* proxy = loadedProxy(link);
    return proxy == nullptr ? nullptr : &proxy->file_;
}

// The name key belongs to the custom file, not to the link, so links to one file in several lists
// share it and a renaming reaches them all.
KeyedValue<String>* LevelCustomFileLink_proxy::customFileNameKey(const LevelCustomFileLink& link) {
    LevelCustomFileLink_proxy* proxy = loadedProxy(link);
    return proxy == nullptr ? nullptr : CustomFile_proxy::nameKey(proxy->file_.value());
}

// The second key of the name index; it comes from the same file_ as the name, so the pair
// describes one file.
KeyedValue<String>* LevelCustomFileLink_proxy::customFileTypeKey(const LevelCustomFileLink& link) {
    LevelCustomFileLink_proxy* proxy = loadedProxy(link);
    return proxy == nullptr ? nullptr : CustomFile_proxy::typeKey(proxy->file_.value());
}

// The row code generated from the description (repository/generated/LevelCustomFileLink.orb).
#include "repository/rows/LevelCustomFileLink_row.inc"
