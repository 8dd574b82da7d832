// Configuration versions (module configv). See repository/project/ConfigVersion_proxy.h.
#include "repository/project/ConfigVersion_proxy.h"

#include "base/ExceptionHandler.h"
#include "database/Database.h"
#include "database/DatabaseObject.h"
#include "database/TableName.h"
#include "message/Messages112.h"
#include "orb/ClassRegistry.h"
#include "orb/ORB_admin.h"
#include "orb/ORB_object.h"
#include "repository/core/CachedRow.h"
#include "repository/core/FullName.h"
#include "repository/core/HandleAccess.h"
#include "repository/core/ServerMessages.h"
#include "repository/core/TableOwner.h"
#include "repository/core/TableText.h"
#include "repository/core/TransactionOnLevel.h"
#include "repository/files/RowKinds.h"
#include "repository/project/ConfigPhaseLinkList_proxy.h"
#include "repository/project/ConfigPhaseLink_proxy.h"
#include "repository/project/ConfigVersionList_proxy.h"
#include "repository/project/ConfigVersionSelection.h"
#include "repository/project/Config_proxy.h"
#include "repository/project/PhaseList_proxy.h"
#include "repository/project/PhaseVersion_proxy.h"
#include "repository/project/Phase_proxy.h"
#include "repository/project/Project_proxy.h"
#include "repository/version/DerivedVersions.h"

#include <cstdint>
#include <set>

namespace {

// No configuration version selects a configuration version: it counts as its own one user.
constexpr int kOwnUse = 1;

// The tables of a new version of config: its project's, else those of table id 0.
TableOwner tablesOfConfig(const Config& config) {
    return TableOwner(static_cast<int>(tableOwnerIdOf(config)));
}

// Queries of other classes read whole configuration version rows through this entry.
const bool kConfigVersionRowKind =
    (RowKinds::set("ConfigVersion", {&ConfigVersion_proxy::describeColumns, &objectFromRow<ConfigVersion_proxy>}),
     true);

}  // namespace

// RepositoryObject_proxy is a virtual base, so this class, as the most derived one, must
// initialise it itself; an initialiser for it inside Version_proxy is ignored when a
// ConfigVersion_proxy is built. kNotFetched is the state that handleFromRow tests for, so a proxy
// made here can still be filled from a row later.
ConfigVersion_proxy::ConfigVersion_proxy(const OBID& id)
    : RepositoryObject_proxy(id, kNotFetched), Version_proxy(id) {}

ConfigVersion_proxy::ConfigVersion_proxy(const DatabaseObject& row, int read)
    : RepositoryObject_proxy(row), Version_proxy(row, 0) {
    // The row is read in the body, once the bases are built: a virtual call made from a base's
    // constructor would not reach this class's readRow, and the link list column would be missed.
    if (read != 0) readRow(row);
}

// The repository object and the version part both receive the table owner worked out from the same
// config, so they agree on the tables. linkList_ stays null here; create makes the list.
ConfigVersion_proxy::ConfigVersion_proxy(const Config& config, const ConfigVersion& base, const VersionNumber& number)
    : RepositoryObject_proxy(ConfigVersion_classInfo, tablesOfConfig(config)),
      Version_proxy(ConfigVersion_classInfo, tablesOfConfig(config), widened<Versionable>(config),
                    widened<Version>(base), number) {}

ConfigVersion_proxy::~ConfigVersion_proxy() = default;

// ---- the row ----

TableOwner* ConfigVersion_proxy::tableOwner() {
    // The owner is reached by way of the configuration and its project, so this call can load
    // both. A null result means that one of the two could not be reached.
    Project_proxy* tables = loadedProxy(project());
    return tables == nullptr ? nullptr : tables->tableOwner();
}

String ConfigVersion_proxy::projectTable(const char* base) {
    TableOwner* tables = tableOwner();
    return tables == nullptr ? String() : ::tableName(base, static_cast<int>(tables->tableId()));
}

void ConfigVersion_proxy::writeRow(DatabaseObject& row) {
    // The parts are called by qualified name, which switches off virtual dispatch; an unqualified
    // writeRow would call this method again without end. readRow goes through the parts in the
    // same order, so a part added to one method belongs at the same place in the other.
    ControlledObject_proxy::writeRow(row);
    writeLevelVersionRow(row);
    Version_proxy::writeRow(row);
    writeColumns(row);
}

void ConfigVersion_proxy::readRow(const DatabaseObject& row) {
    ControlledObject_proxy::readRow(row);
    readLevelVersionRow(row);
    Version_proxy::readRow(row);
    readColumns(row);
}

void ConfigVersion_proxy::clearCache() {
    Version_proxy::clearCache();
    clearLevelVersionCache();
    // From here on linkList_ is null until the row is read again. That is why the accessors go
    // through ensureLoaded before they touch the member.
    linkList_ = ConfigPhaseLinkList();
}

int ConfigVersion_proxy::failed(int message, int line) {
    // The constant -1 lets a caller raise and return in one statement. Where a cause and a closing
    // message are both wanted, the first call's result is dropped and the second one's is
    // returned.
    raiseServerError(message, kModule, line) << persistentObjectText(this);
    return -1;
}

int ConfigVersion_proxy::create() {
    // The member is set before anything is stored because the version's row carries the link
    // list's identifier. The list in turn is given a handle of this version as its owner.
    linkList_ = ConfigPhaseLinkList(new ConfigPhaseLinkList_proxy(ConfigVersion(this)));
    if (linkList_.get()->create() != 0) return failed(kMessageNotCreated, kLineListNotCreated);
    // The parts run left to right and stop at the first failure. A failure here gives -1 without a
    // message from this class, and since no transaction level is opened in create, undoing the
    // stored link list is up to the caller.
    if (Version_proxy::create() != 0 || createLevelVersion() != 0 || ControlledObject_proxy::create() != 0) return -1;
    return 0;
}

int ConfigVersion_proxy::destroy() {
    // The row has to be loaded first, since it is what names the link list to destroy.
    if (ensureLoaded() != 0) return -1;
    ConfigPhaseLinkList_proxy* list = loadedList();
    if (list == nullptr || list->destroy() != 0) return failed(kMessageNotDestroyed, kLineListNotDestroyed);
    if (Version_proxy::destroy() != 0 || destroyLevelVersion() != 0 || ControlledObject_proxy::destroy() != 0) {
        return -1;
    }
    return 0;
}

int ConfigVersion_proxy::copyRights(const RightsIndex& rights) {
    if (ensureLoaded() != 0) return -1;
    // The list is served before the version's own parts, so a refusal by the list ends the call
    // with this version's own rights not yet copied.
    ConfigPhaseLinkList_proxy* list = loadedList();
    if (list == nullptr || list->copyRights(rights) != 0) return failed(kMessageRightsNotPassed, kLineListRightsNotCopied);
    if (copyLevelVersionRights(rights) != 0) return -1;
    return ControlledObject_proxy::copyRights(rights);
}

ConfigVersion ConfigVersion_proxy::handleFromRow(ConfigVersion_proxy* proxy, const DatabaseObject& row) {
    if (proxy == nullptr) return ConfigVersion();
    // A proxy in another state keeps what it holds: the row is ignored, so values already in
    // memory are not overwritten by those of the query.
    if (proxy->stateWord() == kNotFetched || proxy->stateWord() == kStale) {
        proxy->readRow(row);
        proxy->touchCache();
    }
    return ConfigVersion(proxy);
}

KeyedValue<VersionNumber>* ConfigVersion_proxy::versionNumberKey(const ConfigVersion& version) {
    return Version_proxy::versionNumberKey(version);
}

// ---- accessors ----

ConfigPhaseLinkList_proxy* ConfigVersion_proxy::loadedList() {
    // The order matters: linkList_ is looked at after ensureLoaded has succeeded, because before
    // that it may be null simply for want of the row.
    return ensureLoaded() == 0 ? loadedProxy(linkList_) : nullptr;
}

Config ConfigVersion_proxy::config() {
    // The configuration is the object that the version part is a version of, narrowed to its real
    // type. project, corporate, securityLevel and customLevel all start from this result.
    const Versionable object = Version_proxy::object();
    return handleAs<Config>(object);
}

ConfigPhaseLinkList ConfigVersion_proxy::phaseVersionLinkList() {
    // This hands out the handle without fetching the list itself; loadedList is the one that does.
    return ensureLoaded() == 0 ? linkList_ : ConfigPhaseLinkList();
}

ConfigVersion ConfigVersion_proxy::baseConfigVersion() {
    const Version base = baseVersion();
    return handleAs<ConfigVersion>(base);
}

Project ConfigVersion_proxy::project() {
    Config_proxy* configuration = loadedProxy(config());
    return configuration == nullptr ? Project() : configuration->project();
}

Corporate ConfigVersion_proxy::corporate() {
    Config_proxy* configuration = loadedProxy(config());
    return configuration == nullptr ? Corporate() : configuration->corporate();
}

SecurityLevel ConfigVersion_proxy::securityLevel() {
    Config_proxy* configuration = loadedProxy(config());
    return configuration == nullptr ? SecurityLevel() : configuration->securityLevel();
}

CustomLevel ConfigVersion_proxy::customLevel() {
    return widened<CustomLevel>(config());
}

CustomLevelVersion ConfigVersion_proxy::enclosingLevelVersion(const ConfigVersion&) {
    // The context argument is not used: the enclosing level is the project, whichever
    // configuration version asks.
    return widened<CustomLevelVersion>(project());
}

String ConfigVersion_proxy::fullName() {
    return Version_proxy::fullName();
}

int ConfigVersion_proxy::status() {
    return Version_proxy::status();
}

int ConfigVersion_proxy::isChangeable() {
    return Version_proxy::isWorking();
}

// ---- the selected phase versions ----

ORB_Sequence<PhaseVersion> ConfigVersion_proxy::phaseVersions() {
    // An empty sequence can mean that nothing is selected or that the list could not be loaded.
    // Callers that must tell the two apart compare the ExceptionHandler count before and after the
    // call, as the status changes below do.
    ConfigPhaseLinkList_proxy* list = loadedList();
    return list == nullptr ? ORB_Sequence<PhaseVersion>() : list->phaseVersions();
}

ORB_Sequence<ConfigPhaseLink> ConfigVersion_proxy::phaseVersionLinks() {
    ConfigPhaseLinkList_proxy* list = loadedList();
    return list == nullptr ? ORB_Sequence<ConfigPhaseLink>() : list->phaseVersionLinks();
}

ConfigPhaseLink ConfigVersion_proxy::findPhaseVersionLink(const PhaseVersion& version) {
    ConfigPhaseLinkList_proxy* list = loadedList();
    return list == nullptr ? ConfigPhaseLink() : list->find(version);
}

ConfigPhaseLink ConfigVersion_proxy::findPhaseVersionLink(const Phase& phase) {
    ConfigPhaseLinkList_proxy* list = loadedList();
    return list == nullptr ? ConfigPhaseLink() : list->find(phase);
}

ConfigPhaseLink ConfigVersion_proxy::findPhaseVersionLink(const String& name, const PhaseType& type) {
    ConfigPhaseLinkList_proxy* list = loadedList();
    return list == nullptr ? ConfigPhaseLink() : list->find(name, type);
}

PhaseVersion ConfigVersion_proxy::findPhaseVersion(const String& name, const PhaseType& type) {
    // The search runs over the links, and the phase version is then taken from the link found.
    // Null therefore stands both for no link and for a link that could not be loaded.
    ConfigPhaseLink_proxy* link = loadedProxy(findPhaseVersionLink(name, type));
    return link == nullptr ? PhaseVersion() : link->phaseVersion();
}

PhaseVersion ConfigVersion_proxy::findPhaseVersion(const Phase& phase) {
    ConfigPhaseLink_proxy* link = loadedProxy(findPhaseVersionLink(phase));
    return link == nullptr ? PhaseVersion() : link->phaseVersion();
}

PhaseVersion ConfigVersion_proxy::endPhaseVersion(bool forward, int line) {
    Project_proxy* holder = loadedProxy(project());
    if (holder == nullptr) return PhaseVersion();
    // The phases already visited. Every round adds one or ends the walk, so even a chain that
    // loops back on itself comes to an end.
    std::set<const ORB_proxy*> passed;
    // With a chain A, B, C and a version selected for C alone, the forward walk finds nothing for
    // A and B and returns C's version; the backward walk returns it in its first round.
    for (Phase at = forward ? holder->firstPhase() : holder->lastPhase(); !at.isNull();) {
        Phase_proxy* step = loadedProxy(at);
        // Pointers are stored as ORB_proxy so that one object has one address, whichever base it
        // was reached through. If B leads back to A and neither has a selected version, the second
        // insert of A fails and the error is raised. A loop goes unnoticed when a selected version
        // is found before the walk comes round.
        if (!passed.insert(static_cast<const ORB_proxy*>(step)).second) {
            PhaseList_proxy* phases = loadedProxy(holder->phaseList());
            raiseServerError(kMessageChainCycle, kModule, line)
                << (phases == nullptr ? String() : phases->fullName()) << objectHandle(step);
            return PhaseVersion();
        }
        const PhaseVersion found = findPhaseVersion(at);
        if (!found.isNull()) return found;
        at = forward ? step->next() : step->previous();
    }
    return PhaseVersion();
}

PhaseVersion ConfigVersion_proxy::firstPhaseVersion() {
    return endPhaseVersion(true, kLineFirstCycle);
}

PhaseVersion ConfigVersion_proxy::lastPhaseVersion() {
    return endPhaseVersion(false, kLineLastCycle);
}

// ---- lineage ----

int ConfigVersion_proxy::queryDerivedVersions(ORB_Sequence<ConfigVersion>& derived) {
    // The rows are found by this version's identifier as their base, in the project's own table.
    // The caller supplies the transaction level, so this must not be called outside one.
    if (selectDerivedRows<ConfigVersion_proxy>(projectTable(tableBaseName()), id(), derived) == 0) return 0;
    FullName text(kMessageVersionsText);
    text << objectHandle(config().get());
    raiseServerError(kMessageNotRead, kModule, kLineDerivedNotRead) << text.text();
    return -1;
}

// The list answers when the ORB holds it (no statement runs); else the table does.
ORB_Sequence<ConfigVersion> ConfigVersion_proxy::derivedConfigVersions() {
    Config_proxy* configuration = ensureLoaded() == 0 ? loadedProxy(config()) : nullptr;
    if (configuration == nullptr) return ORB_Sequence<ConfigVersion>();
    const ConfigVersionList list = configuration->configVersionList();
    ORB_Sequence<ConfigVersion> derived;
    // findProxy asks whether the list is already held, without fetching it. Loading a whole
    // version list just to pick out a few derived ones is thereby avoided.
    if (list.isNull() || ORB_admin::findProxy(handleId(list)) == nullptr) {
        TransactionOnLevel level;
        // The steps stop at the first failure, and a failed commit also discards the rows found,
        // so the caller never gets a partial result.
        if (level.begin() != 0 || queryDerivedVersions(derived) != 0 || level.commit() != 0) {
            return ORB_Sequence<ConfigVersion>();
        }
        return derived;
    }
    const ORB_Sequence<ConfigVersion> versions = loadedProxy(list)->indexedVersions();
    for (int32_t i = 0; i < versions.length; ++i) {
        const Version base = loadedProxy(versions[i])->baseVersion();
        // Both sides are cast to ORB_proxy because the handles point to different classes with
        // virtual bases; the comparison is by identity, not by version number. Just direct
        // descendants match: if 2 is based on 1 and 3 on 2, version 1 yields 2 but not 3.
        if (static_cast<ORB_proxy*>(base.get()) == static_cast<ORB_proxy*>(this)) {
            *derived.at(derived.length, 1) = versions[i];
        }
    }
    return derived;
}

ORB_Sequence<Version> ConfigVersion_proxy::derivedVersions() {
    return derivedAsVersions<ConfigVersion>([this] { return derivedConfigVersions(); });
}

// ---- the version machinery ----

RepositoryObject ConfigVersion_proxy::referrer() {
    return RepositoryObject();
}

RepositoryObject ConfigVersion_proxy::frozenReferrer() {
    return RepositoryObject();
}

int ConfigVersion_proxy::referrerCount(int) {
    return kOwnUse;
}

ConfigVersion ConfigVersion_proxy::findContext() {
    // The handle is made from the identifier, whereas currentContext makes it from the proxy
    // itself.
    return ConfigVersion(id());
}

ConfigVersion ConfigVersion_proxy::currentContext() {
    return ensureLoaded() == 0 && status() == kWorking ? ConfigVersion(this) : ConfigVersion();
}

int ConfigVersion_proxy::isRemovable() {
    // derivedConfigVersions returns an empty sequence on failure as well. Without the comparison
    // of counts, a failed query would look like a version without descendants, and the answer
    // would be 1 instead of 0.
    const int before = ExceptionHandler::instance().count();
    const ORB_Sequence<ConfigVersion> derived = derivedConfigVersions();
    return derived.length == 0 && ExceptionHandler::instance().count() == before ? 1 : 0;
}

// ---- status ----

int ConfigVersion_proxy::freezeInLevel(const String& comments) {
    const int before = ExceptionHandler::instance().count();
    const ORB_Sequence<PhaseVersion> versions = phaseVersions();
    // An empty list that came with a new error must not pass for a version without phase versions,
    // so the flag starts as false in that case and the loop is skipped.
    bool frozen = ExceptionHandler::instance().count() == before;
    for (int32_t i = 0; frozen && i < versions.length; ++i) {
        PhaseVersion_proxy* version = loadedProxy(versions[i]);
        // Phase versions that are no longer working count as done. This lets a configuration
        // version be frozen when some of its phase versions were frozen earlier through another
        // one.
        frozen = version->status() != kWorking || version->freeze(comments) == 0;
    }
    if (!frozen) return failed(kMessageNotFrozen, kLinePhaseVersionNotFrozen);
    // The version itself comes last, so it is not frozen until the phase versions and custom file
    // versions it holds have been dealt with.
    if (freezeCustomFileVersions(comments) != 0 || freezeVersion(comments) != 0) return -1;
    return 0;
}

int ConfigVersion_proxy::freeze(const String& comments) {
    if (ensureLoaded() != 0) return -1;
    TransactionOnLevel level;
    // The commit is reached when all the steps have succeeded; any failure leaves the method with
    // the level uncommitted. deactivate and activate are built the same way.
    if (level.begin() != 0 || freezeInLevel(comments) != 0) return -1;
    return level.commit();
}

// A phase version counts its active selections after this version is deactivated: this one
// no longer counts.
int ConfigVersion_proxy::deactivateInLevel() {
    // The status is checked before the permission, so a version in the wrong state is reported as
    // such even to a user without the right. Each refusal raises its cause first and the closing
    // message second.
    const int current = status();
    if (current == kDeactivated) {
        failed(kMessageNoWorkingFile, kLineAlreadyDeactivated);
        return failed(kMessageNotDeactivated, kLineAlreadyDeactivatedClosing);
    }
    if (current != kFrozen) {
        failed(kMessageNotFrozenYet, kLineNotFrozen);
        return failed(kMessageNotDeactivated, kLineNotFrozenClosing);
    }
    if (checkPermission(Controlled::Reserve) != 0) return failed(kMessageNotDeactivated, kLineDeactivationRefused);
    // This has to come before the loop below: as long as this version is active, it would count as
    // a referrer of its own phase versions and none of them would be deactivated.
    if (Version_proxy::deactivate() != 0 || deactivateCustomFileVersions() != 0) return -1;
    const int before = ExceptionHandler::instance().count();
    const ORB_Sequence<PhaseVersion> versions = phaseVersions();
    bool done = ExceptionHandler::instance().count() == before;
    for (int32_t i = 0; done && i < versions.length; ++i) {
        PhaseVersion_proxy* version = loadedProxy(versions[i]);
        // If active versions A and B both select a phase version, deactivating A leaves a count of
        // 1 and the phase version is passed over. Deactivating B later brings the count to 0, and
        // it is then deactivated too.
        done = version->activeReferrerCount() != 0 || version->deactivate() == 0;
    }
    return done ? 0 : failed(kMessageNotDeactivated, kLinePhaseVersionNotDeactivated);
}

int ConfigVersion_proxy::deactivate() {
    if (ensureLoaded() != 0) return -1;
    TransactionOnLevel level;
    if (level.begin() != 0 || deactivateInLevel() != 0) return -1;
    return level.commit();
}

int ConfigVersion_proxy::activateInLevel() {
    if (status() != kDeactivated) {
        failed(kMessageNotDeactivatedNoActivation, kLineNotDeactivated);
        return failed(kMessageNotActivated, kLineNotDeactivatedClosing);
    }
    if (checkPermission(Controlled::Reserve) != 0) return failed(kMessageNotActivated, kLineActivationRefused);
    if (Version_proxy::activate() != 0 || activateCustomFileVersions() != 0) return -1;
    const int before = ExceptionHandler::instance().count();
    const ORB_Sequence<PhaseVersion> versions = phaseVersions();
    bool done = ExceptionHandler::instance().count() == before;
    for (int32_t i = 0; done && i < versions.length; ++i) {
        PhaseVersion_proxy* version = loadedProxy(versions[i]);
        // Phase versions that another active configuration version kept from being deactivated are
        // passed over here; calling activate on one of them would be asking for a change from the
        // wrong state.
        done = version->status() != kDeactivated || version->activate() == 0;
    }
    return done ? 0 : failed(kMessageNotActivated, kLinePhaseVersionNotActivated);
}

int ConfigVersion_proxy::activate() {
    if (ensureLoaded() != 0) return -1;
    TransactionOnLevel level;
    if (level.begin() != 0 || activateInLevel() != 0) return -1;
    return level.commit();
}

int ConfigVersion_proxy::followNewVersion(const Version& newVersion, LinkObject::LinkStatus status) {
    // The parameter hides the method of the same name, hence this->status(). Frozen and
    // deactivated versions keep their selections as they are, which counts as success.
    if (ensureLoaded() != 0 || this->status() != kWorking) return 0;
    // The narrowing doubles as a test of kind: a null handle means that newVersion is not a phase
    // version, and the selected phase versions are asked instead.
    const PhaseVersion phaseVersion = handleAs<PhaseVersion>(newVersion);
    if (!phaseVersion.isNull()) {
        ConfigPhaseLinkList_proxy* list = loadedList();
        return list == nullptr ? -1 : list->follow(newVersion, status);
    }
    const int before = ExceptionHandler::instance().count();
    const ORB_Sequence<PhaseVersion> versions = phaseVersions();
    if (ExceptionHandler::instance().count() > before) return -1;
    for (int32_t i = 0; i < versions.length; ++i) {
        // Phase versions handled before a failure have already followed. No level is opened here,
        // so taking that back rests with the caller's transaction.
        if (loadedProxy(versions[i])->followNewVersion(newVersion, status) != 0) return -1;
    }
    return 0;
}

// ---- custom file versions ----

CustomFileVersion ConfigVersion_proxy::createCustomFileVersion(const String& name, const FileType& type) {
    TransactionOnLevel level;
    if (level.begin() != 0) return CustomFileVersion();
    const CustomFileVersion made = createAndSelectCustomFileVersion(name, type);
    // A failed commit turns even a version that was made into null, so a non-null result means
    // that it was committed at this level.
    if (level.commit() != 0) return CustomFileVersion();
    return made;
}

// ---- phase version selection: ConfigVersionSelection's, built around the version ----

PhaseVersion ConfigVersion_proxy::createPhaseVersion(const String& name, const PhaseType& type) {
    // The helper is a temporary that lives for this one call, here and in the methods below, so it
    // cannot carry anything over from one operation to the next.
    return ConfigVersionSelection(*this).createPhaseVersion(name, type);
}

PhaseVersion ConfigVersion_proxy::createPhaseVersionBefore(const String& name, const PhaseType& type,
                                                           const Phase& next) {
    return ConfigVersionSelection(*this).createPhaseVersionBefore(name, type, next);
}

PhaseVersion ConfigVersion_proxy::createPhaseVersionBehind(const String& name, const PhaseType& type,
                                                           const Phase& previous) {
    return ConfigVersionSelection(*this).createPhaseVersionBehind(name, type, previous);
}

PhaseVersion ConfigVersion_proxy::derive(const PhaseVersion& version) {
    // This overload works on one phase version within this configuration version; the one without
    // arguments derives a new version of the whole configuration.
    return ConfigVersionSelection(*this).derive(version);
}

int ConfigVersion_proxy::select(const PhaseVersion& version, LinkObject::LinkStatus status) {
    return ConfigVersionSelection(*this).select(version, status);
}

int ConfigVersion_proxy::deselect(const PhaseVersion& version) {
    return ConfigVersionSelection(*this).deselect(version);
}

int ConfigVersion_proxy::remove(const PhaseVersion& version) {
    return ConfigVersionSelection(*this).remove(version);
}

ConfigVersion ConfigVersion_proxy::derive() {
    return ConfigVersionSelection(*this).derive();
}

int ConfigVersion_proxy::copy(const ConfigVersion& other) {
    return ConfigVersionSelection(*this).copy(other);
}

// The row code generated from the description (repository/generated/ConfigVersion.orb).
#include "repository/rows/ConfigVersion_row.inc"
