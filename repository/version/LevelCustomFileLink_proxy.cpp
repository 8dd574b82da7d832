// Level-custom-file links (module lvlcflink). See repository/version/LevelCustomFileLink_proxy.h.
#include "repository/version/LevelCustomFileLink_proxy.h"

#include "database/DatabaseObject.h"
#include "orb/ClassRegistry.h"
#include "repository/corporate/CustomLevelVersion_proxy.h"
#include "repository/core/HandleAccess.h"
#include "repository/core/ServerMessages.h"
#include "repository/core/TableOwner.h"
#include "repository/core/TableText.h"
#include "repository/corporate/CustomFileVersion_proxy.h"
#include "repository/corporate/CustomFile_proxy.h"
#include "repository/files/RowKinds.h"

#include <cstdint>

namespace {

constexpr char kModule[] = "lvlcflink";

constexpr int kMessageLinkText = 112009;
constexpr int kMessageNotDestroyed = 112140;
// The line of the raising site.
constexpr int kLineVersionNotRemoved = 182;
// removeVersion's flag: a version that must stay is frozen instead.
constexpr int kFreezeWhenKept = 1;

// The proxy of a handle, fetched first when it is not yet; null for a null handle.
template <class Handle>
auto loaded(const Handle& handle) -> decltype(handle.get()) {
    auto* proxy = handle.get();
    if (proxy != nullptr && proxy->stateWord() == ORB_proxy::kNotFetched) proxy->ensureLoaded();
    return proxy;
}

// The table id of the level version's table owner (0 without one).
uint32_t tableIdOf(const CustomLevelVersion& levelVersion) {
    CustomLevelVersion_proxy* level = loaded(levelVersion);
    TableOwner* owner = level == nullptr ? nullptr : level->tableOwner();
    return owner == nullptr ? 0 : static_cast<uint32_t>(owner->tableId());
}

// The custom file of version (fetched first); null for a null version.
CustomFile fileOf(const CustomFileVersion& version) {
    CustomFileVersion_proxy* proxy = loaded(version);
    return proxy == nullptr ? CustomFile() : proxy->customFile();
}

// The custom files' queries read links through this entry.
const bool kRowKindSet = [] {
    RowKinds::set(LevelCustomFileLink_classInfo.className,
                  {&LevelCustomFileLink_proxy::describeColumns, &objectFromRow<LevelCustomFileLink_proxy>});
    return true;
}();

}  // namespace

LevelCustomFileLink_proxy::LevelCustomFileLink_proxy(const OBID& id)
    : RepositoryObject_proxy(id, kNotFetched), version_(this), file_(this) {}

LevelCustomFileLink_proxy::LevelCustomFileLink_proxy(const DatabaseObject& row, int read)
    : RepositoryObject_proxy(row), ControlledObject_proxy(row, 0), version_(this), file_(this) {
    if (read != 0) readRow(row);
}

LevelCustomFileLink_proxy::LevelCustomFileLink_proxy(const CustomLevelVersion& levelVersion,
                                                     const CustomFileVersion& version)
    : RepositoryObject_proxy(LevelCustomFileLink_classInfo, tableIdOf(levelVersion)),
      levelVersion_(levelVersion),
      version_(this, version),
      file_(this, fileOf(version)) {}

LevelCustomFileLink_proxy::~LevelCustomFileLink_proxy() = default;

FullName LevelCustomFileLink_proxy::fullName(const CustomLevelVersion& levelVersion,
                                             const CustomFileVersion& version) {
    FullName text(kMessageLinkText);
    text << objectHandle(levelVersion.get()) << objectHandle(version.get());
    return text;
}

String LevelCustomFileLink_proxy::fullName() {
    return fullName(customLevelVersion(), customFileVersion()).text();
}

Corporate LevelCustomFileLink_proxy::corporate() {
    CustomLevelVersion_proxy* level = loaded(customLevelVersion());
    return level == nullptr ? Corporate() : level->corporate();
}

SecurityLevel LevelCustomFileLink_proxy::securityLevel() {
    CustomLevelVersion_proxy* level = loaded(customLevelVersion());
    return level == nullptr ? SecurityLevel() : level->securityLevel();
}

CustomLevelVersion LevelCustomFileLink_proxy::customLevelVersion() {
    return ensureLoaded() == 0 ? levelVersion_ : CustomLevelVersion();
}

CustomFile LevelCustomFileLink_proxy::customFile() {
    return ensureLoaded() == 0 ? file_.value() : CustomFile();
}

CustomFileVersion LevelCustomFileLink_proxy::customFileVersion() {
    return ensureLoaded() == 0 ? version_.value() : CustomFileVersion();
}

TableOwner* LevelCustomFileLink_proxy::tableOwner() {
    CustomLevelVersion_proxy* level = loaded(customLevelVersion());
    return level == nullptr ? nullptr : level->tableOwner();
}

void LevelCustomFileLink_proxy::clearCache() {
    ControlledObject_proxy::clearCache();
    levelVersion_ = CustomLevelVersion();
    version_.invalidateIndexes();
    file_.invalidateIndexes();
}

// The removability test counts the links naming the version, this one among them: its row
// goes only afterwards.
int LevelCustomFileLink_proxy::destroy() {
    if (ensureLoaded() != 0) return -1;
    CustomFileVersion_proxy* version = loaded(version_.value());
    if (version != nullptr && version->isRemovable() != 0 && removeVersion() != 0) return -1;
    return ControlledObject_proxy::destroy();
}

int LevelCustomFileLink_proxy::removeVersion() {
    CustomFile_proxy* file = loaded(file_.value());
    const Version version(static_cast<Version_proxy*>(version_.value().get()));
    if (file != nullptr && file->removeVersion(version, kFreezeWhenKept) == 0) return 0;
    raiseServerError(kMessageNotDestroyed, kModule, kLineVersionNotRemoved) << objectHandle(this);
    return -1;
}

KeyedValue<CustomFileVersion>* LevelCustomFileLink_proxy::customFileVersionKey(const LevelCustomFileLink& link) {
    LevelCustomFileLink_proxy* proxy = loaded(link);
    return proxy == nullptr ? nullptr : &proxy->version_;
}

KeyedValue<CustomFile>* LevelCustomFileLink_proxy::customFileKey(const LevelCustomFileLink& link) {
    LevelCustomFileLink_proxy* proxy = loaded(link);
    return proxy == nullptr ? nullptr : &proxy->file_;
}

KeyedValue<String>* LevelCustomFileLink_proxy::customFileNameKey(const LevelCustomFileLink& link) {
    LevelCustomFileLink_proxy* proxy = loaded(link);
    return proxy == nullptr ? nullptr : CustomFile_proxy::nameKey(proxy->file_.value());
}

KeyedValue<String>* LevelCustomFileLink_proxy::customFileTypeKey(const LevelCustomFileLink& link) {
    LevelCustomFileLink_proxy* proxy = loaded(link);
    return proxy == nullptr ? nullptr : CustomFile_proxy::typeKey(proxy->file_.value());
}

// The row code generated from the description (repository/generated/LevelCustomFileLink.orb).
#include "repository/rows/LevelCustomFileLink_row.inc"
