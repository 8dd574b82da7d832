// The configurations of projects (module config). See repository/project/Config_proxy.h.
#include "repository/project/Config_proxy.h"

#include "base/ExceptionHandler.h"
#include "base/Message.h"
#include "database/DatabaseObject.h"
#include "message/Messages112.h"
#include "orb/ClassRegistry.h"
#include "orb/LocalImp.h"
#include "orb/ORB_admin.h"
#include "repository/core/HandleAccess.h"
#include "repository/core/ServerMessages.h"
#include "repository/core/TableText.h"
#include "repository/core/TransactionOnLevel.h"
#include "repository/corporate/NameCharacters.h"
#include "repository/files/FSName.h"
#include "repository/project/ConfigList_proxy.h"
#include "repository/project/ConfigVersionList_proxy.h"
#include "repository/project/ConfigVersionMaker.h"
#include "repository/project/ConfigVersion_proxy.h"
#include "repository/project/Project_proxy.h"
#include "repository/version/Version_proxy.h"
#include "repository/version/VersionsVersionNumberList.h"

namespace {

// Keeps a project's configuration in memory over its database row and carries out its creation,
// renaming and version numbering. The getters of stored attributes call ensureLoaded first and
// answer an empty value when it fails. The directory is computed from project_ and the identifier,
// so it is worked out again after each readRow. Reads that return an empty sequence or a null
// handle do not tell failure from absence, so renaming and createVersion compare the
// ExceptionHandler count before and after them. Failing operations raise their own message at a
// kLine constant, often closing an earlier, more specific one.
constexpr char kConfigNameKind[] = "config";
// The version text of a version not yet numbered, in its full name.
constexpr char kConfigUnknownVersionText[] = "?";
// The directory is made when the transaction commits.
constexpr int kConfigDeferred = 0;

// The table id of the project, fetched first when not yet fetched.
uint32_t configProjectTableId(const Project& project) {
    // The table id becomes part of the new configuration's identifier, so the project has to be
    // loaded before the base class is constructed.
    if (!project.isNull() && project.get()->stateWord() == ORB_proxy::kNotFetched) project.get()->ensureLoaded();
    return tableOwnerIdOf(project);
}

}  // namespace

// ---- construction ----

Config_proxy::Config_proxy(const OBID& id)
    : RepositoryObject_proxy(id, kNotFetched), Versionable_proxy(id), name_(this) {
    resetAttributes();
}

// With read 0 the row only supplies what the bases take from it, and project, version list and
// directory stay null or empty until a later readRow.
Config_proxy::Config_proxy(const DatabaseObject& row, int read)
    : RepositoryObject_proxy(row), Versionable_proxy(row, 0), name_(this) {
    resetAttributes();
    if (read != 0) readRow(row);
}

Config_proxy::Config_proxy(const Project& project, const String& name)
    : RepositoryObject_proxy(Config_classInfo, configProjectTableId(project)), project_(project), name_(this, name) {
    // Possible only here in the body, as it needs both project_ and the identifier the base was
    // given.
    computeDirectory();
}

Config_proxy::~Config_proxy() = default;

// name_ is left out on purpose: it is a key that indexes may hold, and clearCache deals with it
// separately.
void Config_proxy::resetAttributes() {
    project_ = Project();
    versionList_ = ConfigVersionList();
    directory_ = FSDir();
}

Project Config_proxy::fetchedProject() {
    if (!project_.isNull() && project_.get()->stateWord() == kNotFetched) project_.get()->ensureLoaded();
    return project_;
}

// Works on project_ as held and does not call ensureLoaded on this object, because readRow calls
// it while the row is still being taken in. Without a project the FSName is joined to a default
// FSDir.
void Config_proxy::computeDirectory() {
    const Project owner = fetchedProject();
    directory_ = FSDir(owner.isNull() ? FSDir() : owner.get()->directory(), FSName(this));
}

void Config_proxy::resetClientCaches() {
    // Looked up by identifier on each call; null means this process has no local implementation
    // for it and there is nobody to tell.
    LocalImp* served = ORB_admin::instance()->localImplementationFor(id());
    if (served != nullptr) served->invalidateClients();
}

// ---- rows ----

TableOwner* Config_proxy::tableOwner() {
    // This configuration's own row is not loaded here, so one built from an identifier alone
    // answers null until it has been read.
    const Project owner = fetchedProject();
    return owner.isNull() ? nullptr : owner.get()->tableOwner();
}

// Base columns come first, then the custom level's, then the own ones. readRow goes through the
// parts in the same order, so change both together.
void Config_proxy::writeRow(DatabaseObject& row) {
    ControlledObject_proxy::writeRow(row);
    writeCustomLevelRow(row);
    writeColumns(row);
}

void Config_proxy::readRow(const DatabaseObject& row) {
    ControlledObject_proxy::readRow(row);
    readCustomLevelRow(row);
    readColumns(row);
    // Must follow readColumns, since the directory depends on the project just read.
    computeDirectory();
}

void Config_proxy::clearCache() {
    resetClientCaches();
    ControlledObject_proxy::clearCache();
    clearCustomLevelCache();
    resetAttributes();
    name_.invalidateIndexes();
}

// The result points into the proxy itself, so it is usable only while the proxy lives. The outcome
// of loading is not checked: after a failed load the key carries whatever name was held.
KeyedValue<String>* Config_proxy::nameKey(const Config& config) {
    if (config.isNull()) return nullptr;
    Config_proxy* proxy = config.get();
    if (proxy->stateWord() == kNotFetched) proxy->ensureLoaded();
    return &proxy->name_;
}

FullName Config_proxy::configFullName(const String& name) {
    FullName text(kMessageConfigText);
    text << name;
    return text;
}

// ---- attributes ----

String Config_proxy::fullName() {
    // Reads name_ directly instead of calling name(), so building the text never triggers a fetch.
    return configFullName(name_.value()).text();
}

String Config_proxy::name() {
    return ensureLoaded() == 0 ? name_.value() : String();
}

Project Config_proxy::project() {
    return ensureLoaded() == 0 ? project_ : Project();
}

ConfigVersionList Config_proxy::configVersionList() {
    return ensureLoaded() == 0 ? versionList_ : ConfigVersionList();
}

const FSDir& Config_proxy::directory() {
    // The result is ignored because a reference has to be returned either way. It refers to the
    // member, so a later readRow or clearCache changes what the caller sees.
    ensureLoaded();
    return directory_;
}

Corporate Config_proxy::corporate() {
    if (ensureLoaded() != 0) return Corporate();
    const Project owner = fetchedProject();
    return owner.isNull() ? Corporate() : owner.get()->corporate();
}

SecurityLevel Config_proxy::securityLevel() {
    if (ensureLoaded() != 0) return SecurityLevel();
    const Project owner = fetchedProject();
    return owner.isNull() ? SecurityLevel() : owner.get()->securityLevel();
}

VersionList Config_proxy::versionList() {
    const ConfigVersionList list = configVersionList();
    return widened<VersionList>(list);
}

ControlledList Config_proxy::ownerList() {
    const Project owner = project();
    if (owner.isNull()) return ControlledList();
    const ConfigList list = owner.get()->configList();
    return widened<ControlledList>(list);
}

// An empty sequence means either no versions or a failed read; a caller that must know which
// compares the ExceptionHandler count around the call.
ORB_Sequence<ConfigVersion> Config_proxy::configVersions() {
    const ConfigVersionList list = configVersionList();
    return list.isNull() ? ORB_Sequence<ConfigVersion>() : list.get()->configVersions();
}

// ---- creation, removal, rights ----

int Config_proxy::create() {
    // Checked before anything is made, so a bad name leaves no version list or directory behind.
    if (checkNameCharacters(String(kConfigNameKind), name_.value()) != 0) {
        raiseServerError(kMessageNotCreated, kModule, kLineBadName) << objectHandle(this);
        return -1;
    }
    if (createVersionList() != 0) {
        raiseServerError(kMessageNotCreated, kModule, kLineNotCreated) << objectHandle(this);
        return -1;
    }
    if (createCustomLevel() != 0) return -1;
    // Comes last, when versionList_ is already set and the custom level's part exists.
    return ControlledObject_proxy::create();
}

int Config_proxy::createVersionList() {
    versionList_ = ConfigVersionList(new ConfigVersionList_proxy(Config(this)));
    if (directory_.create(kConfigDeferred) != 0) return -1;
    return versionList_.get()->create();
}

int Config_proxy::destroy() {
    raiseServerError(kMessageNotDestroyed, kModule, kLineNotDestroyed) << objectHandle(this);
    return -1;
}

// The list is loaded on demand, and a null list or one not in state kPresent counts as a refusal.
// The own rights are touched only after the versions have taken theirs.
int Config_proxy::copyRights(const RightsIndex& rights) {
    const ConfigVersionList versions = configVersionList();
    ConfigVersionList_proxy* list = versions.get();
    if (list != nullptr && list->stateWord() == kNotFetched) list->ensureLoaded();
    if (list == nullptr || list->stateWord() != kPresent || list->copyRights(rights) != 0) {
        raiseServerError(kMessageRightsNotPassed, kModule, kLineRightsNotPassed) << objectHandle(this);
        return -1;
    }
    if (copyCustomLevelRights(rights) != 0) return -1;
    return ControlledObject_proxy::copyRights(rights);
}

// ---- renaming ----

int Config_proxy::renameFailed(int line, const String& name) {
    // Returns -1 so that callers can raise the message and leave in one statement.
    raiseServerError(kMessageNotRenamed, kModule, line) << objectHandle(this) << name;
    return -1;
}

// Permission and versions are checked first, so their messages show the name as passed;
// renameSteps gets the cleaned one, for example "my config" as "myconfig". Each early return
// leaves the level without a commit.
int Config_proxy::name(const String& newName) {
    if (ensureLoaded() != 0) return -1;
    TransactionOnLevel level;
    if (level.begin() != 0) return -1;
    if (checkPermission(Controlled::Modify) != 0) return renameFailed(kLineRenameRefused, newName);
    if (requireWorkingVersions(newName) != 0) return -1;
    if (renameSteps(removeWhiteSpace(newName, kMaxNameLength)) != 0) return -1;
    if (level.commit() != 0) return -1;
    // Only after the commit, so that clients fetching again find the new name.
    resetClientCaches();
    return 0;
}

// Versions that cannot be read count as not working: the rename cannot be allowed.
int Config_proxy::requireWorkingVersions(const String& newName) {
    // With a count of 2 before and 3 after, the read failed and the rename is refused. With an
    // unchanged count an empty sequence really means no versions, and the rename may go on.
    const int before = ExceptionHandler::instance().count();
    const ORB_Sequence<ConfigVersion> versions = configVersions();
    if (ExceptionHandler::instance().count() > before) return renameFailed(kLineVersionNotWorkingClosing, newName);
    for (int32_t i = 0; i < versions.length; ++i) {
        if (static_cast<Version_proxy*>(versions[i].get())->status() == Version_proxy::kWorking) continue;
        raiseServerError(kMessageVersionNotWorking, kModule, kLineVersionNotWorking) << objectHandle(this);
        return renameFailed(kLineVersionNotWorkingClosing, newName);
    }
    return 0;
}

// A look-up that fails counts as a taken name: two configurations of one name would break
// the project's index.
int Config_proxy::renameSteps(const String& newName) {
    if (checkNameCharacters(String(kConfigNameKind), newName) != 0) return renameFailed(kLineRenameBadName, newName);
    const Project owner = fetchedProject();
    const int before = ExceptionHandler::instance().count();
    const Config taken = refusedNull(owner) ? Config() : owner.get()->findConfig(newName);
    // The found configuration is not compared with this one, so a look-up that returns this very
    // configuration also counts as taken.
    if (!taken.isNull()) {
        raiseServerError(kMessageExists, kModule, kLineNameUsed);
        return renameFailed(kLineNameUsedClosing, newName);
    }
    // Tells a failed look-up from a free name, as both give a null handle.
    if (ExceptionHandler::instance().count() > before) return renameFailed(kLineNameUsedClosing, newName);
    // The new name is set before updateRow so that the row is written with it; if writing fails,
    // the former name is put back so that memory and row agree.
    const String former = name_.value();
    name_ = newName;
    if (updateRow() == 0) return 0;
    name_ = former;
    return renameFailed(kLineRenameNotWritten, newName);
}

// ---- versions ----

ConfigVersion Config_proxy::createVersion() {
    return createVersion(ConfigVersion());
}

ConfigVersion Config_proxy::createVersion(const ConfigVersion& base) {
    const Config self(this);
    // Serves the failures that occur before a version exists, hence the "?" text. It returns a
    // null version, so the caller can return its result directly.
    const auto notCreated = [&self](int line) {
        const Versionable object(static_cast<Versionable_proxy*>(self.get()));
        raiseServerError(kMessageNotCreated, kModule, line)
            << Version_proxy::versionFullName(String(kConfigUnknownVersionText), object).text();
        return ConfigVersion();
    };
    // A failed read would make every number look free and could hand out one already in use, so it
    // ends the creation.
    const int before = ExceptionHandler::instance().count();
    const VersionsVersionNumberList used(configVersions());
    if (ExceptionHandler::instance().count() > before) return notCreated(kLineVersionsNotRead);
    // Without a base an empty number is passed, which asks nextFree for the first free one.
    const VersionNumber baseNumber =
        base.isNull() ? VersionNumber() : static_cast<Version_proxy*>(base.get())->versionNumber();
    const VersionNumber number = VersionNumber::nextFree(baseNumber, used);
    if (number.empty()) {
        raiseServerError(kMessageNoNumber, kModule, kLineNoNumber);
        return notCreated(kLineNoNumberClosing);
    }
    const ConfigVersion version = ConfigVersionMaker::current().newConfigVersion(self, base, number);
    // No message is added here when the maker gives null or the version's own create fails.
    if (version.isNull() || version.get()->create() != 0) return ConfigVersion();
    const ConfigVersionList list = configVersionList();
    // The version has already been created at this point and no transaction level is opened here,
    // so undoing it rests with the caller's level.
    if (list.isNull() || list.get()->add(version) != 0) {
        raiseServerError(kMessageNotCreated, kModule, kLineVersionNotAdded) << objectHandle(version.get());
        return ConfigVersion();
    }
    return version;
}

// The row code generated from the description (repository/generated/Config.orb).
#include "repository/rows/Config_row.inc"
