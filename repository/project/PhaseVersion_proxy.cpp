// Phase versions (module phasev). See repository/project/PhaseVersion_proxy.h.
#include "repository/project/PhaseVersion_proxy.h"

#include "base/ExceptionHandler.h"
#include "database/Database.h"
#include "database/DatabaseObject.h"
#include "database/TableName.h"
#include "message/Messages112.h"
#include "orb/ClassRegistry.h"
#include "orb/ORB_admin.h"
#include "orb/ORB_object.h"
#include "repository/core/CachedRow.h"
#include "repository/core/CatalogueText.h"
#include "repository/core/FullName.h"
#include "repository/core/HandleAccess.h"
#include "repository/core/ProjectCalls.h"
#include "repository/core/ServerMessages.h"
#include "repository/core/TableOwner.h"
#include "repository/core/TableText.h"
#include "repository/core/TransactionOnLevel.h"
#include "repository/files/Item_proxy.h"
#include "repository/files/RowKinds.h"
#include "repository/project/ConfigPhaseLink_proxy.h"
#include "repository/project/ConfigVersion_proxy.h"
#include "repository/project/Config_proxy.h"
#include "repository/project/PhaseList_proxy.h"
#include "repository/project/PhaseSystemLinkList_proxy.h"
#include "repository/project/PhaseSystemLink_proxy.h"
#include "repository/project/PhaseVersionDefinitions.h"
#include "repository/project/PhaseVersionList_proxy.h"
#include "repository/project/PhaseVersionSystems.h"
#include "repository/project/Phase_proxy.h"
#include "repository/project/Project_proxy.h"
#include "repository/version/DerivedVersions.h"
#include "repository/version/SystemVersion_proxy.h"
#include "repository/version/WorkItem_proxy.h"

#include <cstdint>
#include <set>

namespace {

// The table names here are base names: projectTable adds the table id of the project's table owner
// before a query uses them, so the same code serves projects with tables of their own.
constexpr char kPhaseVersionConfigLinkTable[] = "cnfphlink";
constexpr char kPhaseVersionConfigVersionTable[] = "configv";
constexpr char kPhaseVersionConfigVersionKind[] = "ConfigVersion";

// The aliases and condition texts, blank runs included, as the queries have always sent them.
constexpr char kPhaseVersionLinkAlias[] = "link";
// The condition texts below spell the aliases link, configv, cpl and cnfv out, so an alias can
// only be changed together with the texts that use it.
constexpr char kPhaseVersionConfigVersionAlias[] = "configv";
constexpr char kContextLinkAlias[] = "cpl";
constexpr char kContextVersionAlias[] = "cnfv";
constexpr char kPhaseVersionLinkOfVersion[] = "link.c_phasev = ";
constexpr char kLinkToConfigVersion[] = "and link.c_configv = configv.c_id";
constexpr char kContextLinkOfVersion[] = "cpl.c_phasev = ";
constexpr char kContextLinkToVersion[] = "and cpl.c_configv = cnfv.c_id";
// The configuration versions that refer to the version through their links.
constexpr Version_proxy::ReferrerLinks configVersionReferrers() {
    Version_proxy::ReferrerLinks links{};
    links.referrerAlias = kPhaseVersionConfigVersionAlias;
    links.referrerColumn = "c_configv";
    links.ofVersion = "c_phasev = ";
    links.linkOfVersion = kPhaseVersionLinkOfVersion;
    links.referrerOfLink = "and configv.c_id = link.c_configv";
    // The same condition as referrerOfLink, differing only in its blanks; both forms are kept
    // because the query texts are sent exactly as written.
    links.referrerOfLinkAligned = "and configv.c_id      = link.c_configv";
    links.referrerStatusIsNot = "and configv.c_status != ";
    return links;
}
// Built at compile time, so the texts are there before any object with static storage is
// initialised at start-up.
constexpr Version_proxy::ReferrerLinks kPhaseVersionReferrerLinks = configVersionReferrers();

// The configuration versions follow a frozen version's links of this status.
constexpr LinkObject::LinkStatus kPhaseVersionFollowingLink = static_cast<LinkObject::LinkStatus>(2);
// The separator of versionName.
constexpr char kPhaseVersionNameSeparator[] = ":";

// enclosingLevelVersion's text without a context.
constexpr char kPhaseVersionNoConfigVersionText[] = "ConfigVersion not supplied for %1.";

String messageText(int number) {
    return FullName(number).text();
}

// The tables of a new version of phase: its project's, else those of table id 0.
TableOwner tablesOfPhase(const Phase& phase) {
    // The phase comes as an argument because the constructor calls this for its base classes,
    // before phase_ exists; the member tableOwner goes through phase_ and could not answer yet. A
    // phase that is null, or has no table owner, leads to table id 0.
    Phase_proxy* proxy = loadedProxy(phase);
    TableOwner* tables = proxy == nullptr ? nullptr : proxy->tableOwner();
    return TableOwner(tables == nullptr ? 0 : tables->tableId());
}

// Queries that read whole phase version rows read them through this entry.
const bool kPhaseVersionRowKind =
    (RowKinds::set("PhaseVersion", {&PhaseVersion_proxy::describeColumns, &objectFromRow<PhaseVersion_proxy>}), true);

}  // namespace

PhaseVersion_proxy::PhaseVersion_proxy() : configuration_(this) {}

// Only the id is known here. The state stays at not fetched, which makes handleFromRow fill the
// object from the first row that comes by, and makes ensureLoaded necessary before a member is
// used.
PhaseVersion_proxy::PhaseVersion_proxy(const OBID& id)
    : RepositoryObject_proxy(id, kNotFetched), ItemFinder_proxy(id, kNotFetched), Version_proxy(id),
      configuration_(this) {}

PhaseVersion_proxy::PhaseVersion_proxy(const DatabaseObject& row, int read)
    : RepositoryObject_proxy(row), ItemFinder_proxy(row), Version_proxy(row, 0), configuration_(this) {
    // readRow covers the columns of the base parts too, so this one call fills the whole object.
    // With read 0 the members stay empty until a later readRow.
    if (read != 0) readRow(row);
}

// The new version knows its phase and configuration at once but has no link list yet: linkList_
// stays null until create makes it.
PhaseVersion_proxy::PhaseVersion_proxy(const Phase& phase, const PhaseVersion& base, const Config& config,
                                       const VersionNumber& number)
    : RepositoryObject_proxy(PhaseVersion_classInfo, tablesOfPhase(phase)),
      ItemFinder_proxy(PhaseVersion_classInfo, tablesOfPhase(phase)),
      Version_proxy(PhaseVersion_classInfo, tablesOfPhase(phase), widened<Versionable>(phase),
                    widened<Version>(base), number),
      phase_(phase),
      configuration_(this, config) {}

// The members go in the reverse order of their declaration: the configuration key, which
// leaves every index that holds it, then the link list and the phase.
PhaseVersion_proxy::~PhaseVersion_proxy() = default;

// ---- the row ----

TableOwner* PhaseVersion_proxy::tableOwner() {
    // The tables are those of the project, reached through the phase, so this loads the version
    // first. Null comes back when the version, its phase or the project cannot be had.
    Project_proxy* tables = loadedProxy(project());
    return tables == nullptr ? nullptr : tables->tableOwner();
}

String PhaseVersion_proxy::projectTable(const char* base) {
    TableOwner* tables = tableOwner();
    // An empty name stands for "no tables". selectingRows and findContext test for it and raise
    // their error before a query is built.
    return tables == nullptr ? String() : ::tableName(base, static_cast<int>(tables->tableId()));
}

void PhaseVersion_proxy::writeRow(DatabaseObject& row) {
    // The four parts go out in the order in which readRow takes them back; a change to one order
    // needs the same change in the other.
    ControlledObject_proxy::writeRow(row);
    writeLevelVersionRow(row);
    Version_proxy::writeRow(row);
    writeColumns(row);
}

void PhaseVersion_proxy::readRow(const DatabaseObject& row) {
    ControlledObject_proxy::readRow(row);
    readLevelVersionRow(row);
    Version_proxy::readRow(row);
    readColumns(row);
    // phase_ is the versioned object of the Version part under its own type, so it can be set only
    // after Version_proxy::readRow has run.
    const Versionable object = Version_proxy::object();
    phase_ = handleAs<Phase>(object);
}

void PhaseVersion_proxy::clearCache() {
    Version_proxy::clearCache();
    clearLevelVersionCache();
    // The handles are dropped so that the next load supplies new ones. The configuration key is
    // not replaced but only told to invalidate its indexes, because indexes hold the key itself,
    // as configKey hands out its address.
    linkList_ = PhaseSystemLinkList();
    phase_ = Phase();
    configuration_.invalidateIndexes();
}

int PhaseVersion_proxy::create() {
    // The list is built around a handle to this version and created before the version's own
    // parts. If it fails, no part of the version has been created; the later parts run in turn and
    // the first failure stops the rest.
    linkList_ = PhaseSystemLinkList(new PhaseSystemLinkList_proxy(PhaseVersion(this)));
    PhaseSystemLinkList_proxy* list = loadedProxy(linkList_);
    if (list == nullptr || list->create() != 0) {
        raiseServerError(kMessageNotCreated, kModule, kLineListNotCreated) << persistentObjectText(this);
        return -1;
    }
    if (Version_proxy::create() != 0 || createLevelVersion() != 0 || ControlledObject_proxy::create() != 0) return -1;
    return 0;
}

int PhaseVersion_proxy::destroy() {
    // clearCache empties linkList_, so the version must be loaded before the list can be asked to
    // go. The list is destroyed first, while the version it belongs to still exists.
    if (ensureLoaded() != 0) return -1;
    PhaseSystemLinkList_proxy* list = loadedProxy(linkList_);
    if (list == nullptr || list->destroy() != 0) {
        raiseServerError(kMessageNotDestroyed, kModule, kLineListNotDestroyed) << persistentObjectText(this);
        return -1;
    }
    if (Version_proxy::destroy() != 0 || destroyLevelVersion() != 0 || ControlledObject_proxy::destroy() != 0) {
        return -1;
    }
    return 0;
}

int PhaseVersion_proxy::copyRights(const RightsIndex& rights) {
    if (ensureLoaded() != 0) return -1;
    // The rights go to the link list first, then to the level version's part and the object
    // itself; a failure on the way leaves the later ones without the new rights and returns -1.
    PhaseSystemLinkList_proxy* list = loadedProxy(linkList_);
    if (list == nullptr || list->copyRights(rights) != 0) {
        raiseServerError(kMessageRightsNotPassed, kModule, kLineListRightsNotCopied) << persistentObjectText(this);
        return -1;
    }
    if (copyLevelVersionRights(rights) != 0) return -1;
    return ControlledObject_proxy::copyRights(rights);
}

PhaseVersion PhaseVersion_proxy::handleFromRow(PhaseVersion_proxy* proxy, const DatabaseObject& row) {
    if (proxy == nullptr) return PhaseVersion();
    // Only an object that is not fetched or stale takes the row. One that is already loaded keeps
    // its own values, so a query that happens to return its row does not overwrite what is held in
    // memory.
    if (proxy->stateWord() == kNotFetched || proxy->stateWord() == kStale) {
        proxy->readRow(row);
        proxy->touchCache();
    }
    return PhaseVersion(proxy);
}

KeyedValue<Config>* PhaseVersion_proxy::configKey(const PhaseVersion& version) {
    PhaseVersion_proxy* proxy = loadedProxy(version);
    // The pointer leads into the proxy itself and is good only as long as the proxy lives.
    return proxy == nullptr ? nullptr : &proxy->configuration_;
}

KeyedValue<VersionNumber>* PhaseVersion_proxy::versionNumberKey(const PhaseVersion& version) {
    return Version_proxy::versionNumberKey(version);
}

// ---- accessors ----

Phase PhaseVersion_proxy::phase() {
    return ensureLoaded() == 0 ? phase_ : Phase();
}

Config PhaseVersion_proxy::config() {
    return ensureLoaded() == 0 ? configuration_.value() : Config();
}

PhaseSystemLinkList PhaseVersion_proxy::systemVersionLinkList() {
    return ensureLoaded() == 0 ? linkList_ : PhaseSystemLinkList();
}

PhaseVersion PhaseVersion_proxy::basePhaseVersion() {
    const Version base = baseVersion();
    return handleAs<PhaseVersion>(base);
}

Corporate PhaseVersion_proxy::corporate() {
    // corporate, project and securityLevel are not kept here but asked of the phase each time.
    // Each gives a null handle when the version or its phase cannot be loaded, which tableOwner in
    // turn passes on as "no tables".
    Phase_proxy* held = ensureLoaded() == 0 ? loadedProxy(phase_) : nullptr;
    return held == nullptr ? Corporate() : held->corporate();
}

Project PhaseVersion_proxy::project() {
    Phase_proxy* held = ensureLoaded() == 0 ? loadedProxy(phase_) : nullptr;
    return held == nullptr ? Project() : held->project();
}

SecurityLevel PhaseVersion_proxy::securityLevel() {
    Phase_proxy* held = ensureLoaded() == 0 ? loadedProxy(phase_) : nullptr;
    return held == nullptr ? SecurityLevel() : held->securityLevel();
}

CustomLevel PhaseVersion_proxy::customLevel() {
    return widened<CustomLevel>(phase());
}

String PhaseVersion_proxy::versionName() {
    if (ensureLoaded() != 0) return String();
    Config_proxy* configuration = loadedProxy(configuration_.value());
    // A configuration whose state is not present gives no name, so the result is empty rather than
    // half a name. Otherwise a configuration named A and a number with the text 3 give A:3.
    if (configuration == nullptr || configuration->stateWord() != kPresent) return String();
    return configuration->name() + kPhaseVersionNameSeparator + versionNumber().text();
}

String PhaseVersion_proxy::fullName() {
    return Version_proxy::fullName();
}

int PhaseVersion_proxy::status() {
    return Version_proxy::status();
}

// Changeable means working: once the version is frozen or deactivated, this answer turns to no.
int PhaseVersion_proxy::isChangeable() {
    return Version_proxy::isWorking();
}

// ---- queries ----

int PhaseVersion_proxy::selectingRows(ORB_Sequence<ConfigVersion>* versions, ORB_Sequence<ConfigPhaseLink>* links,
                                      int line) {
    // One join serves both configVersions and configVersionLinks. Each passes null for the
    // sequence it does not want, and its own line, so that an error shows which of the two was
    // running.
    const RowKinds::Kind kind = RowKinds::find(kPhaseVersionConfigVersionKind);
    const String linkTable = projectTable(kPhaseVersionConfigLinkTable);
    const String versionTable = projectTable(kPhaseVersionConfigVersionTable);
    const auto failed = [this, line] {
        raiseServerError(kMessageNotRead, kModule, line)
            << catalogueTextWith(kMessageLevelVersionsText, persistentObjectText(this));
        return -1;
    };
    // Without the registered row kind the version columns cannot be described, and without tables
    // there is nothing to query, so both are settled before a query is opened.
    if (!kind.isSet() || linkTable.isEmpty()) return failed();
    DatabaseObject linkRow;
    DatabaseObject versionRow;
    ConfigPhaseLink_proxy::describeColumns(linkRow);
    kind.describeColumns(versionRow);
    Database& db = theDatabase();
    Query* query = db.newSelect();
    // The link columns are fetched only when links are wanted, but the link table stays in the
    // join either way, as it ties the configuration versions to this version.
    if (links != nullptr) db.selectRow(linkRow, kPhaseVersionLinkAlias);
    db.selectRow(versionRow, kPhaseVersionConfigVersionAlias);
    db.from(linkTable.chars(), kPhaseVersionLinkAlias);
    db.from(versionTable.chars(), kPhaseVersionConfigVersionAlias);
    db.where(kPhaseVersionLinkOfVersion, id());
    db.where(kLinkToConfigVersion);
    // A row that gives no configuration version spoils the whole answer, but the loop goes on, so
    // that the query is read to its end and not left open. The failure is reported after the loop,
    // also when only links were asked for.
    bool complete = true;
    while (db.fetch(query) == 0) {
        // The same row object takes each fetch, so it is set back to its first column before it is
        // read.
        versionRow.rewind();
        const ConfigVersion version = ::handleFromRow<ConfigVersion>(kind, versionRow);
        complete = complete && !version.isNull();
        if (versions != nullptr && !version.isNull()) *versions->at(versions->length, 1) = version;
        if (links != nullptr) {
            linkRow.rewind();
            const ConfigPhaseLink link = ConfigPhaseLink_proxy::fromRow(linkRow);
            if (!link.isNull()) *links->at(links->length, 1) = link;
        }
    }
    // fetch also stops with a value other than 0 when the rows run out; only a negative database
    // status tells an error from the normal end.
    return db.status() < 0 || !complete ? failed() : 0;
}

ORB_Sequence<ConfigVersion> PhaseVersion_proxy::configVersions() {
    TransactionOnLevel level;
    ORB_Sequence<ConfigVersion> versions;
    if (level.begin() != 0 || selectingRows(&versions, nullptr, kLineConfigVersionsNotRead) != 0 ||
        level.commit() != 0) {
        // A failure gives an empty sequence, just as a version without configuration versions
        // does; the raised error is the only difference a caller can see.
        return ORB_Sequence<ConfigVersion>();
    }
    return versions;
}

ORB_Sequence<ConfigPhaseLink> PhaseVersion_proxy::configVersionLinks() {
    TransactionOnLevel level;
    ORB_Sequence<ConfigPhaseLink> links;
    if (level.begin() != 0 || selectingRows(nullptr, &links, kLineConfigLinksNotRead) != 0 || level.commit() != 0) {
        return ORB_Sequence<ConfigPhaseLink>();
    }
    return links;
}

ORB_Sequence<SystemVersion> PhaseVersion_proxy::systemVersions() {
    PhaseSystemLinkList_proxy* list = ensureLoaded() == 0 ? loadedProxy(linkList_) : nullptr;
    return list == nullptr ? ORB_Sequence<SystemVersion>() : list->systemVersions();
}

ORB_Sequence<PhaseSystemLink> PhaseVersion_proxy::systemVersionLinks() {
    PhaseSystemLinkList_proxy* list = ensureLoaded() == 0 ? loadedProxy(linkList_) : nullptr;
    return list == nullptr ? ORB_Sequence<PhaseSystemLink>() : list->phaseSystemLinks();
}

int PhaseVersion_proxy::queryDerivedVersions(const String& phaseText, ORB_Sequence<PhaseVersion>& derived) {
    // The query goes by this version's id in the phase version table. phaseText plays no part in
    // it and serves the error message alone.
    if (selectDerivedRows<PhaseVersion_proxy>(projectTable(tableBaseName()), id(), derived) == 0) return 0;
    raiseServerError(kMessageNotRead, kModule, kLineDerivedNotRead) << catalogueTextWith(kMessageVersionsText, phaseText);
    return -1;
}

// The list answers when the ORB holds it (no statement runs); else the table does.
ORB_Sequence<PhaseVersion> PhaseVersion_proxy::derivedPhaseVersions() {
    Phase_proxy* holder = ensureLoaded() == 0 ? loadedProxy(phase_) : nullptr;
    if (holder == nullptr) return ORB_Sequence<PhaseVersion>();
    const PhaseVersionList list = holder->phaseVersionList();
    ORB_Sequence<PhaseVersion> derived;
    // findProxy only looks whether the list is already held; this has to come before loadedProxy,
    // which would fetch the list and defeat the choice between memory and table.
    if (ORB_admin::findProxy(handleId(list)) == nullptr) {
        TransactionOnLevel level;
        if (level.begin() != 0 || queryDerivedVersions(holder->fullName(), derived) != 0 || level.commit() != 0) {
            return ORB_Sequence<PhaseVersion>();
        }
        return derived;
    }
    const ORB_Sequence<PhaseVersion> versions = loadedProxy(list)->indexedVersions();
    for (int32_t i = 0; i < versions.length; ++i) {
        // Only direct descendants count. With 2 and 3 derived from 1, and 4 derived from 2,
        // version 1 gets 2 and 3, while 4 appears only in the answer for 2.
        const Version base = loadedProxy(versions[i])->baseVersion();
        // Both pointers are brought to ORB_proxy before they are compared, because pointers to
        // different base parts of one object can have different addresses.
        if (static_cast<ORB_proxy*>(base.get()) == static_cast<ORB_proxy*>(this)) {
            *derived.at(derived.length, 1) = versions[i];
        }
    }
    return derived;
}

ORB_Sequence<Version> PhaseVersion_proxy::derivedVersions() {
    return derivedAsVersions<PhaseVersion>([this] { return derivedPhaseVersions(); });
}

PhaseVersion PhaseVersion_proxy::neighbour(const ConfigVersion& configV, bool forward, int line) {
    if (refusedNull(configV) || ensureLoaded() != 0) return PhaseVersion();
    Phase_proxy* own = loadedProxy(phase_);
    if (own == nullptr) return PhaseVersion();
    ConfigVersion_proxy* context = loadedProxy(configV);
    // The own phase is entered from the start, so a chain that leads back to it is noticed as soon
    // as it returns there. With A, B and then A again, the second A raises the error instead of
    // looping for ever.
    std::set<const ORB_proxy*> passed{static_cast<const ORB_proxy*>(own)};
    for (Phase at = forward ? own->next() : own->previous(); !at.isNull();) {
        Phase_proxy* step = loadedProxy(at);
        if (!passed.insert(static_cast<const ORB_proxy*>(step)).second) {
            Project_proxy* holder = loadedProxy(own->project());
            PhaseList_proxy* phases = holder == nullptr ? nullptr : loadedProxy(holder->phaseList());
            raiseServerError(kMessageChainCycle, kModule, line)
                << (phases == nullptr ? String() : phases->fullName()) << objectHandle(step);
            return PhaseVersion();
        }
        // A phase of which the configuration version selects nothing is passed over. In the chain
        // A, B, C with versions selected only of A and C, next on A's version finds nothing at B
        // and returns the one of C. The end of the chain gives null without an error.
        const PhaseVersion found = context->findPhaseVersion(at);
        if (!found.isNull()) return found;
        at = forward ? step->next() : step->previous();
    }
    return PhaseVersion();
}

PhaseVersion PhaseVersion_proxy::previous(const ConfigVersion& configV) {
    return neighbour(configV, false, kLinePreviousCycle);
}

PhaseVersion PhaseVersion_proxy::next(const ConfigVersion& configV) {
    return neighbour(configV, true, kLineNextCycle);
}

// ---- referrers and context ----

RepositoryObject PhaseVersion_proxy::referrer() {
    // Only the link table is handed over, since the referrer's status does not matter here.
    // frozenReferrer and referrerCount also pass the configuration version table, which holds the
    // status they filter by.
    return answerReferrer(kPhaseVersionReferrerLinks, projectTable(kPhaseVersionConfigLinkTable),
                          {kModule, kLineReferrerUnread, true});
}

RepositoryObject PhaseVersion_proxy::frozenReferrer() {
    return answerFrozenReferrer(kPhaseVersionReferrerLinks, projectTable(kPhaseVersionConfigLinkTable),
                                projectTable(kPhaseVersionConfigVersionTable),
                                {kModule, kLineFrozenReferrerUnread, true});
}

int PhaseVersion_proxy::referrerCount(int notDeactivatedOnly) {
    return answerReferrerCount(kPhaseVersionReferrerLinks, projectTable(kPhaseVersionConfigLinkTable),
                               projectTable(kPhaseVersionConfigVersionTable), notDeactivatedOnly,
                               {kModule, kLineCountUnread, true});
}

// Runs while a caller's query may be open (movePhaseDefinitions): only its own query is
// dropped.
ConfigVersion PhaseVersion_proxy::findContext() {
    // Finds the one configuration version that selects this version. Null comes back without an
    // error when there is none, and with an error when there are several or the read fails, so a
    // caller that must tell these apart has to look at the errors raised.
    const RowKinds::Kind kind = RowKinds::find(kPhaseVersionConfigVersionKind);
    const String links = projectTable(kPhaseVersionConfigLinkTable);
    const String versions = projectTable(kPhaseVersionConfigVersionTable);
    const auto failed = [this] {
        raiseServerError(kMessageNotRead, kModule, kLineContextNotRead)
            << catalogueTextWith(kMessageLevelVersionsText, persistentObjectText(this));
        return ConfigVersion();
    };
    if (!kind.isSet() || links.isEmpty()) return failed();
    DatabaseObject row;
    kind.describeColumns(row);
    Database& db = theDatabase();
    // Distinct rows make two links to the same configuration version count once. Links to versions
    // 7 and 7 give the context 7; links to 7 and 8 give two rows and lead to the error below.
    Query* query = db.newSelectDistinct();
    db.selectRow(row, kContextVersionAlias);
    db.from(links.chars(), kContextLinkAlias);
    db.from(versions.chars(), kContextVersionAlias);
    db.where(kContextLinkOfVersion, id());
    db.where(kContextLinkToVersion);
    if (db.fetch(query) != 0) return db.status() < 0 ? failed() : ConfigVersion();
    row.rewind();
    const ConfigVersion context = ::handleFromRow<ConfigVersion>(kind, row);
    // The second fetch is there to prove that the first row was the only one, and it also brings
    // the query to its end in the normal case.
    if (db.fetch(query) == 0) {
        raiseServerError(kMessageSeveralContexts, kModule, kLineSeveralContexts) << persistentObjectText(this);
        // This is the one path that leaves with the query still open, since its last fetch
        // delivered a row; on the others fetch has already reported the end or an error.
        db.dropQuery(query);
        return ConfigVersion();
    }
    return db.status() < 0 || context.isNull() ? failed() : context;
}

// ---- status ----

int PhaseVersion_proxy::freezeSystemVersions(const String& comments) {
    // systemVersions answers with an empty sequence on failure too, so the error count is compared
    // around the call. If it goes from 2 to 3, the empty answer means a failed read, and not that
    // there is nothing to freeze. The activating and deactivating methods below do the same.
    const int before = ExceptionHandler::instance().count();
    const ORB_Sequence<SystemVersion> versions = systemVersions();
    if (ExceptionHandler::instance().count() > before) return -1;
    for (int32_t i = 0; i < versions.length; ++i) {
        SystemVersion_proxy* version = loadedProxy(versions[i]);
        // Only working system versions are frozen. Those already frozen or deactivated are passed
        // over, so they do not make the freeze of the phase version fail.
        if (version->status() == kWorking && version->freeze(comments) != 0) return -1;
    }
    return 0;
}

int PhaseVersion_proxy::freezeInLevel(const String& comments) {
    // The contents go first and the version itself after them. The configuration versions are
    // checked last, when this version is already frozen, because they follow its new state.
    if (freezeSystemVersions(comments) != 0) {
        raiseServerError(kMessageNotFrozen, kModule, kLineSystemVersionNotFrozen) << persistentObjectText(this);
        return -1;
    }
    if (freezeCustomFileVersions(comments) != 0 || freezeVersion(comments) != 0) return -1;
    ProjectCalls* tables = callsOf<ProjectCalls>(project());
    if (tables == nullptr ||
        tables->checkConfigVersions(Version(static_cast<Version_proxy*>(this)), kPhaseVersionFollowingLink) != 0) {
        raiseServerError(kMessageNotFrozen, kModule, kLineNotFollowed) << persistentObjectText(this);
        return -1;
    }
    return 0;
}

int PhaseVersion_proxy::freeze(const String& comments) {
    if (ensureLoaded() != 0) return -1;
    TransactionOnLevel level;
    // The commit is reached only when each step of freezeInLevel succeeded, and its own result is
    // the method's result.
    if (level.begin() != 0 || freezeInLevel(comments) != 0) return -1;
    return level.commit();
}

int PhaseVersion_proxy::activateSystemVersions() {
    const int before = ExceptionHandler::instance().count();
    const ORB_Sequence<SystemVersion> versions = systemVersions();
    if (ExceptionHandler::instance().count() > before) return -1;
    for (int32_t i = 0; i < versions.length; ++i) {
        SystemVersion_proxy* version = loadedProxy(versions[i]);
        // Only deactivated system versions are activated; a working or frozen one keeps its
        // status.
        if (version->status() == kDeactivated && version->activate() != 0) return -1;
    }
    return 0;
}

int PhaseVersion_proxy::activate() {
    // The version itself is activated first, then its custom file versions, then the selected
    // system versions, the opposite of the order in which freezeInLevel works.
    if (Version_proxy::activate() != 0 || activateCustomFileVersions() != 0) return -1;
    if (activateSystemVersions() != 0) {
        raiseServerError(kMessageNotActivated, kModule, kLineNotActivated) << persistentObjectText(this);
        return -1;
    }
    return 0;
}

int PhaseVersion_proxy::deactivateSystemVersions() {
    const int before = ExceptionHandler::instance().count();
    const ORB_Sequence<SystemVersion> versions = systemVersions();
    if (ExceptionHandler::instance().count() > before) return -1;
    for (int32_t i = 0; i < versions.length; ++i) {
        SystemVersion_proxy* version = loadedProxy(versions[i]);
        // A system version that another active phase version still selects has a count of 1 or
        // more and stays active; one selected only here comes to 0 and is deactivated.
        if (version->activeReferrerCount() == 0 && version->deactivate() != 0) return -1;
    }
    return 0;
}

int PhaseVersion_proxy::deactivate() {
    // The version's own status has to change first. While it is active it counts as an active
    // referrer of its system versions, and deactivateSystemVersions would then find no count of 0.
    if (Version_proxy::deactivate() != 0 || deactivateCustomFileVersions() != 0) return -1;
    if (deactivateSystemVersions() != 0) {
        raiseServerError(kMessageNotDeactivated, kModule, kLineNotDeactivated) << persistentObjectText(this);
        return -1;
    }
    return 0;
}

int PhaseVersion_proxy::followNewVersion(const Version& newVersion, LinkObject::LinkStatus status) {
    // A version that is no longer working keeps its selection, and this is no error. The parameter
    // status hides the method of the same name, hence the this->.
    if (ensureLoaded() != 0 || this->status() != kWorking) return 0;
    // The new version decides the path: a null handle here means it is not a system version. A
    // system version is followed in this version's own link list; any other kind is offered to
    // each selected system version, which may hold it further down.
    const SystemVersion systemVersion = handleAs<SystemVersion>(newVersion);
    if (!systemVersion.isNull()) {
        PhaseSystemLinkList_proxy* list = loadedProxy(linkList_);
        return list == nullptr ? -1 : list->follow(newVersion, status);
    }
    const int before = ExceptionHandler::instance().count();
    const ORB_Sequence<SystemVersion> versions = systemVersions();
    if (ExceptionHandler::instance().count() > before) return -1;
    for (int32_t i = 0; i < versions.length; ++i) {
        if (loadedProxy(versions[i])->followVersion(newVersion, status) != 0) return -1;
    }
    return 0;
}

PhaseVersion PhaseVersion_proxy::deriveSteps(const ConfigVersion& configVersion) {
    if (refusedNull(configVersion) || ensureLoaded() != 0) return PhaseVersion();
    Phase_proxy* holder = loadedProxy(phase_);
    ConfigVersion_proxy* context = loadedProxy(configVersion);
    const Config configuration = context->config();
    // The new version is made before this one is frozen, so a failure to make it, or a missing
    // phase or configuration, leaves this version working.
    const PhaseVersion made = holder == nullptr || configuration.isNull()
                                  ? PhaseVersion()
                                  : holder->createPhaseVersion(configuration, PhaseVersion(this));
    PhaseVersion_proxy* derived = loadedProxy(made);
    if (derived == nullptr) return PhaseVersion();
    // The freeze must come before the copy. It also freezes the selected system versions, and a
    // working system version may be selected by one phase version only, so copying the selection
    // while they were still working would be refused.
    if (status() == kWorking && freeze(messageText(kMessageDeriveComment)) != 0) return PhaseVersion();
    if (derived->copy(PhaseVersion(this)) != 0) return PhaseVersion();
    return made;
}

// What was made before a failure stays: the caller's transaction decides about it.
PhaseVersion PhaseVersion_proxy::derive(const ConfigVersion& configVersion) {
    const PhaseVersion made = deriveSteps(configVersion);
    // The steps give null for each kind of failure; this closing message follows whatever more
    // exact one they raised.
    if (made.isNull()) raiseServerError(kMessageNotDerived, kModule, kLineNotDerived) << persistentObjectText(this);
    return made;
}

// ---- system versions ----

PhaseSystemLink PhaseVersion_proxy::findSystemVersionLink(const SystemVersion& version) {
    // Null means that nothing is selected or that the version or its list could not be loaded. The
    // overloads below differ only in the key they search by: the system, its name and type, or its
    // item and type.
    PhaseSystemLinkList_proxy* list = ensureLoaded() == 0 ? loadedProxy(linkList_) : nullptr;
    return list == nullptr ? PhaseSystemLink() : list->find(version);
}

PhaseSystemLink PhaseVersion_proxy::findSystemVersionLink(const System& system) {
    PhaseSystemLinkList_proxy* list = ensureLoaded() == 0 ? loadedProxy(linkList_) : nullptr;
    return list == nullptr ? PhaseSystemLink() : list->find(system);
}

PhaseSystemLink PhaseVersion_proxy::findSystemVersionLink(const String& name, const SystemType& type) {
    PhaseSystemLinkList_proxy* list = ensureLoaded() == 0 ? loadedProxy(linkList_) : nullptr;
    return list == nullptr ? PhaseSystemLink() : list->find(name, type);
}

PhaseSystemLink PhaseVersion_proxy::findSystemVersionLink(const Item& item, const SystemType& type) {
    PhaseSystemLinkList_proxy* list = ensureLoaded() == 0 ? loadedProxy(linkList_) : nullptr;
    return list == nullptr ? PhaseSystemLink() : list->find(item, type);
}

SystemVersion PhaseVersion_proxy::findSystemVersion(const System& system) {
    // Goes by way of the link, so only a system version selected here is found, not any other
    // version of the system. The two overloads below work in the same way.
    PhaseSystemLink_proxy* link = loadedProxy(findSystemVersionLink(system));
    return link == nullptr ? SystemVersion() : link->systemVersion();
}

SystemVersion PhaseVersion_proxy::findSystemVersion(const String& name, const SystemType& type) {
    PhaseSystemLink_proxy* link = loadedProxy(findSystemVersionLink(name, type));
    return link == nullptr ? SystemVersion() : link->systemVersion();
}

SystemVersion PhaseVersion_proxy::findSystemVersion(const Item& item, const SystemType& type) {
    PhaseSystemLink_proxy* link = loadedProxy(findSystemVersionLink(item, type));
    return link == nullptr ? SystemVersion() : link->systemVersion();
}

// The selection and the copies: PhaseVersionSystems', built around the version.

SystemVersion PhaseVersion_proxy::createSystemVersion(const String& name, const ItemType& itemType,
                                                      const SystemType& type, const ConfigVersion& configVersion,
                                                      int itemDef) {
    // The helper lives for this one call and holds only a reference to this version, so nothing is
    // carried over from one operation to the next.
    return PhaseVersionSystems(*this).createSystemVersion(name, itemType, type, configVersion, itemDef);
}

SystemVersion PhaseVersion_proxy::createSystemVersion(const Item& item, const SystemType& type,
                                                      const ConfigVersion& configVersion, int itemDef) {
    return PhaseVersionSystems(*this).createSystemVersion(item, type, configVersion, itemDef);
}

SystemVersion PhaseVersion_proxy::derive(const SystemVersion& version, const ConfigVersion& configVersion) {
    return PhaseVersionSystems(*this).derive(version, configVersion);
}

SystemVersion PhaseVersion_proxy::copy(const SystemVersion& version, const ConfigVersion& configVersion) {
    return PhaseVersionSystems(*this).copy(version, configVersion);
}

int PhaseVersion_proxy::select(const SystemVersion& version, LinkObject::LinkStatus status) {
    return PhaseVersionSystems(*this).select(version, status);
}

int PhaseVersion_proxy::deselect(const SystemVersion& version) {
    return PhaseVersionSystems(*this).deselect(version);
}

int PhaseVersion_proxy::remove(const SystemVersion& version) {
    return PhaseVersionSystems(*this).remove(version);
}

int PhaseVersion_proxy::copy(const PhaseVersion& other) {
    return PhaseVersionSystems(*this).copy(other);
}

int PhaseVersion_proxy::checkSystemRename(const System&, const Item&) {
    // A phase version has no objection of its own to a system's new item, so the arguments are not
    // looked at.
    return 0;
}

// ---- the level version ----

CustomLevelVersion PhaseVersion_proxy::enclosingLevelVersion(const ConfigVersion& context) {
    // The enclosing level is the configuration version the caller names, because several of them
    // can refer to the same phase version. Without one there is nothing to choose by, so null is
    // refused with an error and not looked up through findContext.
    if (context.isNull()) {
        raiseServerErrorText(kPhaseVersionNoConfigVersionText, kModule, kLineNoConfigVersion) << persistentObjectText(this);
        return CustomLevelVersion();
    }
    return widened<CustomLevelVersion>(context);
}

CustomFileVersion PhaseVersion_proxy::createCustomFileVersion(const String& name, const FileType& type) {
    TransactionOnLevel level;
    if (level.begin() != 0) return CustomFileVersion();
    const CustomFileVersion made = createAndSelectCustomFileVersion(name, type);
    // The handle is given out only after the commit has succeeded; if that fails, the caller gets
    // null even though a version was made inside the level.
    if (level.commit() != 0) return CustomFileVersion();
    return made;
}

// ---- item finder ----

ORB_Sequence<ItemKeeper> PhaseVersion_proxy::keeperList() {
    const ORB_Sequence<SystemVersion> versions = systemVersions();
    // The number only reserves room. The loop appends one keeper for each selected system version,
    // in the order of the selection.
    ORB_Sequence<ItemKeeper> keepers(static_cast<unsigned>(versions.length));
    for (int32_t i = 0; i < versions.length; ++i) {
        *keepers.at(keepers.length, 1) = widened<ItemKeeper>(versions[i]);
    }
    return keepers;
}

// PhaseVersionDefinitions', built around the version.
WorkItem PhaseVersion_proxy::findDefinition(const Item& item, const ConfigVersion& context) {
    return PhaseVersionDefinitions(*this).findDefinition(item, context);
}

ItemFinder PhaseVersion_proxy::enclosingScope(const ConfigVersion&) {
    // A phase version has no scope around it for items: a null finder tells a search that goes
    // outwards to end here.
    return ItemFinder();
}

// The row code generated from the description (repository/generated/PhaseVersion.orb).
#include "repository/rows/PhaseVersion_row.inc"
