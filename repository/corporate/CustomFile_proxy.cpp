// The custom files of the custom levels (module customf). See
// repository/corporate/CustomFile_proxy.h.
#include "repository/corporate/CustomFile_proxy.h"

#include "base/ExceptionHandler.h"
#include "base/VersionNumber.h"
#include "database/DatabaseObject.h"
#include "message/Messages112.h"
#include "orb/ClassRegistry.h"
#include "repository/core/HandleAccess.h"
#include "repository/core/ServerMessages.h"
#include "repository/core/TableOwner.h"
#include "repository/core/TableText.h"
#include "repository/corporate/CustomFileHistory.h"
#include "repository/corporate/CustomFileList_proxy.h"
#include "repository/corporate/CustomFileVersionList_proxy.h"
#include "repository/corporate/CustomFileVersion_proxy.h"
#include "repository/corporate/CustomLevel_proxy.h"
#include "repository/files/FSDir.h"
#include "repository/files/FSName.h"
#include "repository/version/Version_proxy.h"
#include "repository/version/VersionsVersionNumberList.h"

namespace {

// The version text of a version not yet numbered, in its full name.
constexpr char kUnnumberedCustomFileText[] = "?";

}  // namespace

// No row is read here: the file starts as kNotFetched, and the getters load it through
// ensureLoaded() when first asked. Both keys are bound to this object so that they can re-file it
// in the indexes.
CustomFile_proxy::CustomFile_proxy(const OBID& id)
    : RepositoryObject_proxy(id, kNotFetched), Versionable_proxy(id), name_(this), type_(this) {}

CustomFile_proxy::CustomFile_proxy(const DatabaseObject& row, int read)
    : RepositoryObject_proxy(row), Versionable_proxy(row, 0), name_(this), type_(this) {
    // Reading waits for the constructor body because readRow fills name_ and type_, which must
    // exist by then. With read 0 the row serves the base constructors alone, and the own columns
    // stay unread.
    if (read != 0) readRow(row);
}

// The new identifier is drawn with the table owner id of the level, which places the file in the
// level's tables. versionList_ stays null until create().
CustomFile_proxy::CustomFile_proxy(const CustomLevel& level, const String& name, const FileType& type)
    : RepositoryObject_proxy(CustomFile_classInfo, tableOwnerIdOf(level)),
      level_(level),
      name_(this, name),
      type_(this, type) {}

CustomFile_proxy::~CustomFile_proxy() = default;

// Static, so that a file can be named in a message before it exists: CustomLevelVersion_proxy uses
// it for lookups and creations that have just a name and a type.
FullName CustomFile_proxy::fullName(const String& name, const FileType& type) {
    FullName text(kMessageFileText);
    text << name << type;
    return text;
}

// When the row cannot be loaded, the text is still built, from an empty name and a default type.
String CustomFile_proxy::fullName() {
    return fullName(name(), type()).text();
}

String CustomFile_proxy::name() {
    return ensureLoaded() == 0 ? name_.value() : String();
}

FileType CustomFile_proxy::type() {
    return ensureLoaded() == 0 ? type_.value() : FileType();
}

CustomLevel CustomFile_proxy::customLevel() {
    return ensureLoaded() == 0 ? level_ : CustomLevel();
}

CustomFileVersionList CustomFile_proxy::customFileVersionList() {
    return ensureLoaded() == 0 ? versionList_ : CustomFileVersionList();
}

// An empty sequence may mean no versions or a failed load. A caller that must tell them apart
// compares the error count before and after, as createCustomFileVersion does.
ORB_Sequence<CustomFileVersion> CustomFile_proxy::customFileVersions() {
    const CustomFileVersionList list = customFileVersionList();
    return list.isNull() ? ORB_Sequence<CustomFileVersion>() : list->customFileVersions();
}

VersionList CustomFile_proxy::versionList() {
    const CustomFileVersionList list = customFileVersionList();
    return widened<VersionList>(list);
}

ControlledList CustomFile_proxy::ownerList() {
    const CustomLevel level = fetchedLevel();
    if (level.isNull()) return ControlledList();
    const CustomFileList list = level.get()->customFileList();
    return widened<ControlledList>(list);
}

CustomLevel CustomFile_proxy::fetchedLevel() {
    const CustomLevel level = customLevel();
    // state() is called for its effect of fetching the level; its answer is not used. The null
    // test must come first, as the handle is followed here.
    if (!level.isNull() && level.get()->stateWord() == kNotFetched) level.get()->state();
    return level;
}

// A file keeps no table owner, corporate or security level of its own. These getters ask the
// level, so they answer null or a default when the file has none.
TableOwner* CustomFile_proxy::tableOwner() {
    const CustomLevel level = fetchedLevel();
    return level.isNull() ? nullptr : level.get()->tableOwner();
}

Corporate CustomFile_proxy::corporate() {
    const CustomLevel level = fetchedLevel();
    return level.isNull() ? Corporate() : level.get()->corporate();
}

SecurityLevel CustomFile_proxy::securityLevel() {
    const CustomLevel level = fetchedLevel();
    return level.isNull() ? SecurityLevel() : level.get()->securityLevel();
}

// The two handles are dropped and come back with the next load. The name and type values are not
// emptied here; their indexes are told that the keys may no longer be right.
void CustomFile_proxy::clearCache() {
    ControlledObject_proxy::clearCache();
    level_ = CustomLevel();
    versionList_ = CustomFileVersionList();
    name_.invalidateIndexes();
    type_.invalidateIndexes();
}

// The level is needed first because its directory holds the history. The file's own row is written
// last, once the history and the version list both exist.
int CustomFile_proxy::create() {
    const CustomLevel level = fetchedLevel();
    if (level.isNull()) {
        raiseServerError(kMessageNotCreated, kModule, kLineNotCreated) << fullName();
        return -1;
    }
    versionList_ = CustomFileVersionList(new CustomFileVersionList_proxy(CustomFile(this)));
    // The order matters: when the history is refused, the version list's create() is not tried.
    if (level.get()->levelDirectory().createHistory(FSName(this), kCustomFileTextHistory, kCustomFileDeferred) != 0 ||
        versionList_.get()->create() != 0) {
        raiseServerError(kMessageNotCreated, kModule, kLineNotCreated) << fullName();
        return -1;
    }
    return ControlledObject_proxy::create();
}

int CustomFile_proxy::destroy() {
    // The versionable part may refuse, for instance while versions are left; the own row is then
    // not touched.
    if (Versionable_proxy::destroy() == 0 && ControlledObject_proxy::destroy() == 0) return 0;
    raiseServerError(kMessageNotDestroyed, kModule, kLineNotDestroyed) << fullName();
    return -1;
}

int CustomFile_proxy::copyRights(const RightsIndex& rights) {
    const CustomFileVersionList list = customFileVersionList();
    // A missing version list counts as a refusal, so the file never takes rights that its versions
    // did not get. A failure of the own rights below is returned without a further message from
    // here.
    if (list.isNull() || list->copyRights(rights) != 0) {
        raiseServerError(kMessageRightsNotPassed, kModule, kLineRightsNotPassed) << fullName();
        return -1;
    }
    return ControlledObject_proxy::copyRights(rights);
}

CustomFileVersion CustomFile_proxy::createCustomFileVersion() {
    return createCustomFileVersion(CustomFileVersion());
}

// Reads the numbers in use, picks a free one after the base's, creates the version and then adds
// it to the version list. A null base gives an empty starting number.
CustomFileVersion CustomFile_proxy::createCustomFileVersion(const CustomFileVersion& base) {
    const CustomFile self(this);
    const Versionable object(static_cast<Versionable_proxy*>(this));
    const FullName unnumbered = Version_proxy::versionFullName(kUnnumberedCustomFileText, object);
    ExceptionHandler& errors = ExceptionHandler::instance();
    const int before = errors.count();
    const VersionsVersionNumberList used(customFileVersions());
    // A failed read gives an empty sequence, which would make each number look free and could hand
    // out one already used. With 2 errors before and 3 after the read, the creation stops here.
    if (errors.count() > before) {
        raiseServerError(kMessageNotCreated, kModule, kLineVersionsUnread) << unnumbered.text();
        return CustomFileVersion();
    }
    const VersionNumber baseNumber = base.isNull() ? VersionNumber() : base->versionNumber();
    const VersionNumber number = VersionNumber::nextFree(baseNumber, used);
    if (number.empty()) {
        raiseServerError(kMessageNoNumber, kModule, kLineNoNumber);
        raiseServerError(kMessageNotCreated, kModule, kLineNoNumberClosed) << unnumbered.text();
        return CustomFileVersion();
    }
    const CustomFileVersion version(new CustomFileVersion_proxy(self, base, number));
    if (version.get()->create() != 0) return CustomFileVersion();
    // The version joins the list after its own create() has succeeded, so the list does not take a
    // version that could not be created.
    if (customFileVersionList().get()->add(version) != 0) {
        raiseServerError(kMessageNotCreated, kModule, kLineVersionNotAdded) << objectHandle(version.get());
        return CustomFileVersion();
    }
    return version;
}

CustomFile CustomFile_proxy::fromRow(const DatabaseObject& row) {
    return handleFromRow(ORB_typedProxy<CustomFile_proxy>(CustomFile_classInfo, rowIdentifier(row)), row);
}

CustomFile CustomFile_proxy::handleFromRow(CustomFile_proxy* proxy, const DatabaseObject& row) {
    // A proxy the ORB already holds is reused, and takeRow decides whether the row is still
    // needed. A null proxy gives a null handle.
    if (proxy != nullptr) proxy->takeRow(row);
    return CustomFile(proxy);
}

// The pointer leads into the proxy itself and is good only while that proxy lives. Loading is
// tried for a file not yet fetched; in another state the key is returned as it stands.
KeyedValue<String>* CustomFile_proxy::nameKey(const CustomFile& file) {
    if (file.isNull()) return nullptr;
    CustomFile_proxy* proxy = file.get();
    if (proxy->stateWord() == kNotFetched) proxy->ensureLoaded();
    return &proxy->name_;
}

KeyedValue<String>* CustomFile_proxy::typeKey(const CustomFile& file) {
    if (file.isNull()) return nullptr;
    CustomFile_proxy* proxy = file.get();
    if (proxy->stateWord() == kNotFetched) proxy->ensureLoaded();
    return &proxy->type_;
}

// The row code generated from the description (repository/generated/CustomFile.orb).
#include "repository/rows/CustomFile_row.inc"
