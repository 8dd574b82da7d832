// System versions (module systemv). See repository/version/SystemVersion_proxy.h.
#include "repository/version/SystemVersion_proxy.h"

#include "base/ExceptionHandler.h"
#include "base/Message.h"
#include "database/DatabaseObject.h"
#include "orb/ClassRegistry.h"
#include "orb/ORB_admin.h"
#include "orb/ORB_object.h"
#include "repository/project/ConfigVersion_proxy.h"
#include "repository/diagram/Diagram_proxy.h"
#include "repository/project/PhaseVersion_proxy.h"
#include "repository/core/FullName.h"
#include "repository/core/OBIDSet.h"
#include "repository/core/ProjectCalls.h"
#include "repository/core/SystemCalls.h"
#include "repository/core/TransactionOnLevel.h"
#include "repository/files/DiagramRefCalls.h"
#include "repository/files/FSDir.h"
#include "repository/files/FSName.h"
#include "repository/files/FileVersion_proxy.h"
#include "repository/files/GroupVersion_proxy.h"
#include "repository/files/File_proxy.h"
#include "repository/files/ItemSaver.h"
#include "repository/files/Item_proxy.h"
#include "repository/project/Phase_proxy.h"
#include "repository/version/DerivedVersions.h"
#include "repository/version/ExternalLink_proxy.h"
#include "repository/version/SystemFileLink_proxy.h"
#include "repository/version/SystemFileReference_proxy.h"
#include "repository/version/SystemVersionList_proxy.h"
#include "repository/version/SelectEngine_proxy.h"
#include "repository/version/SystemVersionCopy.h"
#include "repository/version/SystemVersionGroups.h"
#include "repository/version/SystemVersionQueries.h"
#include "repository/version/SystemVersionPropertyReferences.h"
#include "repository/version/SystemVersionReuse.h"
#include "repository/version/SystemVersionSavedGroups.h"
#include "repository/version/SystemVersionWholeCopy.h"
#include "repository/version/SystemVersionScopes.h"
#include "repository/version/DefinitionMover.h"
#include "repository/version/Versionable_proxy.h"
#include "repository/version/WorkItem_proxy.h"
#include "repository/project/Config_proxy.h"
#include "repository/project/Project_proxy.h"
#include "repository/version/ExternalLinkList_proxy.h"
#include "repository/version/SystemCorporateLinkList_proxy.h"
#include "repository/version/SystemFileLinkList_proxy.h"
#include "repository/version/SystemFileReferenceList_proxy.h"
#include "repository/version/SystemGroupLinkList_proxy.h"
#include "repository/core/PropertyReferenceList_proxy.h"
#include "repository/core/ServerMessages.h"
#include "repository/project/System_proxy.h"
#include "repository/core/HandleAccess.h"
#include "repository/core/TableOwner.h"
#include "repository/core/TableText.h"
#include "repository/files/CachedRow.h"
#include "repository/files/RowKinds.h"

#include <cstdint>

namespace {

constexpr char kModule[] = "systemv";
constexpr char kTableBase[] = "systemv";

constexpr int kMessageNotCreated = 112133;
constexpr int kMessageNotLeaf = 112209;
constexpr int kMessageNotDestroyed = 112140;
constexpr int kMessageRightsNotCopied = 112125;
constexpr int kMessageExternalWorking = 112294;
constexpr int kMessageNotFrozen = 112145;
constexpr int kMessageScopeRefused = 112215;
constexpr int kMessageMissing = 112173;
constexpr int kMessageNotRead = 112159;
constexpr int kMessageNotActivated = 112121;
constexpr int kMessageNotDeactivated = 112136;
constexpr int kMessageNotWorking = 112175;
constexpr int kMessageDeactivationComment = 112112;
constexpr int kMessageExists = 112172;
constexpr int kMessageOtherSystem = 112191;
constexpr int kMessageNotDerived = 112137;
constexpr int kMessageMarkedText = 112098;
constexpr int kMessageMarked = 112242;
constexpr int kMessageMarkedNotCopied = 112304;
constexpr int kMessageNotCopied = 112132;
constexpr int kMessageUsedElsewhere = 112184;
constexpr int kMessageNotSelected = 112163;
constexpr int kMessageNotDeselected = 112139;
constexpr int kMessageNotRemoved = 112155;
constexpr int kMessageMarkedNotRemoved = 112248;
constexpr int kMessageNotDeleted = 112157;
constexpr int kMessageLinked = 112182;
constexpr int kMessageReferred = 112293;
constexpr int kMessageOtherProject = 112186;

// The lines of the raising sites.
constexpr int kLineListNotCreated = 520;
constexpr int kLineNotLeaf = 560;
constexpr int kLineDeclarationsNotRead = 565;
constexpr int kLineListNotDestroyed = 570;
constexpr int kLineDeclarationsNotDestroyed = 575;
constexpr int kLineListRightsNotCopied = 610;
constexpr int kLineExternalWorking = 705;
constexpr int kLineFileVersionsNotFrozen = 710;
constexpr int kLineReferencesNotFixed = 715;
constexpr int kLineGroupVersionsNotFrozen = 720;
constexpr int kLineConfigVersionsNotFollowed = 725;
constexpr int kLineKeeperScopeRefused = 810;
constexpr int kLineScopeRefused = 815;
constexpr int kLineNoDirectory = 820;
constexpr int kLineDiagramItemsNotRead = 830;
constexpr int kLineNotActivated = 910;
constexpr int kLineFileVersionNotDeactivated = 920;
constexpr int kLineNotDeactivated = 925;
constexpr int kLineContextNotWorking = 950;
constexpr int kLineFileVersionPresent = 1060;
constexpr int kLineFileVersionNotCreated = 1110;
constexpr int kLineDeriveOtherSystem = 1205;
constexpr int kLineDeriveOtherSystemClosed = 1206;
constexpr int kLineDeriveMarked = 1210;
constexpr int kLineDeriveMarkedClosed = 1211;
constexpr int kLineNotDerived = 1220;
constexpr int kLineCopyMarked = 1250;
constexpr int kLineCopyMarkedClosed = 1251;
constexpr int kLineUsedElsewhere = 1305;
constexpr int kLineSelectOtherSystem = 1310;
constexpr int kLineNotSelected = 1320;
constexpr int kLineDeselectMarked = 1350;
constexpr int kLineDeselectMarkedClosed = 1351;
constexpr int kLineRemoveMarked = 1405;
constexpr int kLineNotCopiedIn = 1460;
constexpr int kLineDeselectNoLink = 1505;
constexpr int kLineNotDeselected = 1510;
constexpr int kLineRemoveNotLeaf = 1550;
constexpr int kLineRemoveNotLeafClosed = 1551;
constexpr int kLineRemoveNotCounted = 1555;
constexpr int kLineLinkNotRemoved = 1560;
constexpr int kLineRemoveLinked = 1565;
constexpr int kLineRemoveReferred = 1566;
constexpr int kLineVersionNotRemoved = 1570;
constexpr int kLineReferenceOtherProject = 1605;
constexpr int kLineReferenceExists = 1610;
constexpr int kLineReferenceNotCreated = 1615;
constexpr int kLineReferenceCopyOtherProject = 1630;
constexpr int kLineReferenceNotCopied = 1635;
constexpr int kLineReferenceOtherVersion = 1650;
constexpr int kLineReferenceNotRemoved = 1655;
constexpr int kLineLinkExists = 1705;
constexpr int kLineExternalLinkNotCreated = 1710;
constexpr int kLineExternalLinkNotCopied = 1730;
constexpr int kLineExternalLinkOtherVersion = 1750;
constexpr int kLineExternalLinkNotRemoved = 1755;
constexpr int kLineNoConfigVersion = 2010;

// The literal text of a custom file search without a configuration version.
constexpr char kNoConfigVersionText[] = "ConfigVersion not supplied for %1.";

// A selected file reference follows the configuration version; freezing fixes it.
constexpr int kSelectedReference = 1;
// The configuration versions follow a frozen version's links of this status.
constexpr int kFollowingLink = 2;
// The status of the links this version makes for its own selections.
constexpr LinkObject::LinkStatus kOwnSelection = static_cast<LinkObject::LinkStatus>(1);
// A version not yet stored, or whose row cannot be read.
constexpr int kNoStatus = 0;
// Undeclared items only, when a diagram lists the items it refers to.
constexpr int kUndeclaredOnly = 1;
constexpr char kVersionSeparator[] = ".";
// What a message names for an object that is not there.
constexpr char kUnknown[] = "?";

template <class Handle>
ControlledObject asControlledObject(const Handle& handle) {
    return ControlledObject(dynamic_cast<ControlledObject_proxy*>(static_cast<ORB_proxy*>(handle.get())));
}

// The controlled object of a list, fetched first when it is not yet; null for a null handle.
ControlledObject_proxy* fetchedOwnedList(const ControlledObject& list) {
    ControlledObject_proxy* proxy = list.get();
    if (proxy != nullptr && proxy->stateWord() == ORB_proxy::kNotFetched) proxy->ensureLoaded();
    return proxy;
}

// The tables of a new version of system: its project's, else those of table id 0.
TableOwner tablesOf(const System& system) {
    System_proxy* proxy = loadedProxy(system);
    TableOwner* tables = proxy == nullptr ? nullptr : proxy->tableOwner();
    return TableOwner(tables == nullptr ? 0 : tables->tableId());
}

Versionable asVersionable(const System& system) {
    return Versionable(static_cast<Versionable_proxy*>(system.get()));
}

// The text of a catalogue message, as a comment.
String messageText(int number) {
    return FullName(number).text();
}

ORB_object asObject(ORB_proxy* proxy) {
    return ORB_object(proxy);
}

// Whether the error stack holds more messages than mark.
bool grewSince(int mark) {
    return ExceptionHandler::instance().count() > mark;
}

// Queries that read whole system version rows read them through this entry.
const bool kRowKind =
    (RowKinds::set("SystemVersion", {&SystemVersion_proxy::describeColumns, &objectFromRow<SystemVersion_proxy>}),
     true);

}  // namespace

SystemVersion_proxy::SystemVersion_proxy() : configuration_(this) {}

SystemVersion_proxy::SystemVersion_proxy(const OBID& id)
    : RepositoryObject_proxy(id, kNotFetched), ItemKeeper_proxy(id, kNotFetched), Version_proxy(id),
      configuration_(this) {}

SystemVersion_proxy::SystemVersion_proxy(const DatabaseObject& row, int read)
    : RepositoryObject_proxy(row), ItemKeeper_proxy(row), Version_proxy(row, 0), configuration_(this) {
    if (read != 0) readRow(row);
}

SystemVersion_proxy::SystemVersion_proxy(const System& system, const SystemVersion& base, const Config& config,
                                         const VersionNumber& number, Item::Scope initialScope)
    : RepositoryObject_proxy(SystemVersion_classInfo, tablesOf(system)),
      ItemKeeper_proxy(SystemVersion_classInfo, tablesOf(system)),
      Version_proxy(SystemVersion_classInfo, tablesOf(system), asVersionable(system),
                    Version(static_cast<Version_proxy*>(base.get())), number),
      configuration_(this, config),
      system_(system),
      initialScope_(static_cast<int>(initialScope)) {}

// The members go in the reverse order of their declaration: the lists, the system, then the
// configuration key, which leaves every index that holds it.
SystemVersion_proxy::~SystemVersion_proxy() = default;

String SystemVersion_proxy::tableName() {
    return tableText(kTableBase, id());
}

TableOwner* SystemVersion_proxy::tableOwner() {
    Project_proxy* tables = loadedProxy(project());
    return tables == nullptr ? nullptr : tables->tableOwner();
}

const char* SystemVersion_proxy::tableBaseName() {
    return kTableBase;
}

void SystemVersion_proxy::describeColumns(DatabaseObject& row) {
    ControlledObject_proxy::describeColumns(row);
    CustomLevelVersion_proxy::describeColumns(row);
    Version_proxy::describeColumns(row);
    row.addOBIDColumn("c_config");
    for (const char* list : {"c_sysfilinkl", "c_sysfirefl", "c_extlinkl", "c_sysgrlinkl", "c_syscplinkl", "c_proprefl"}) {
        row.addOBIDColumn(list);
    }
    row.addShortColumn("c_iscope");
}

void SystemVersion_proxy::writeRow(DatabaseObject& row) {
    ControlledObject_proxy::writeRow(row);
    writeLevelVersionRow(row);
    Version_proxy::writeRow(row);
    row.add("c_config", configuration_.value().objectId());
    row.add("c_sysfilinkl", fileLinkList_.objectId());
    row.add("c_sysfirefl", fileReferenceList_.objectId());
    row.add("c_extlinkl", externalLinkList_.objectId());
    row.add("c_sysgrlinkl", groupLinkList_.objectId());
    row.add("c_syscplinkl", corporateLinkList_.objectId());
    row.add("c_proprefl", propertyReferenceList_.objectId());
    row.add("c_iscope", static_cast<short>(initialScope_));
}

void SystemVersion_proxy::readRow(const DatabaseObject& row) {
    ControlledObject_proxy::readRow(row);
    readLevelVersionRow(row);
    Version_proxy::readRow(row);
    configuration_ = Config(row.nextReference());
    fileLinkList_ = SystemFileLinkList(row.nextReference());
    fileReferenceList_ = SystemFileReferenceList(row.nextReference());
    externalLinkList_ = ExternalLinkList(row.nextReference());
    groupLinkList_ = SystemGroupLinkList(row.nextReference());
    corporateLinkList_ = SystemCorporateLinkList(row.nextReference());
    propertyReferenceList_ = PropertyReferenceList(row.nextReference());
    initialScope_ = row.nextShort();
    const Versionable object = Version_proxy::object();
    system_ = System::narrow(ORB_object(static_cast<ORB_proxy*>(object.get())));
}

void SystemVersion_proxy::clearCache() {
    Version_proxy::clearCache();
    clearLevelVersionCache();
    ItemKeeper_proxy::clearCache();
    system_ = System();
    fileLinkList_ = SystemFileLinkList();
    fileReferenceList_ = SystemFileReferenceList();
    externalLinkList_ = ExternalLinkList();
    groupLinkList_ = SystemGroupLinkList();
    corporateLinkList_ = SystemCorporateLinkList();
    propertyReferenceList_ = PropertyReferenceList();
    initialScope_ = 0;
    configuration_.invalidateIndexes();
}

void SystemVersion_proxy::fileLinkChanged() {
    if (ensureLoaded() != 0 || fileLinkList_.isNull()) return;
    fileLinkList_.get()->clearCache();
}

SystemVersion SystemVersion_proxy::fromRow(const DatabaseObject& row) {
    return SystemVersion(cachedProxyFromRow<SystemVersion_proxy>(SystemVersion_classInfo, row));
}

KeyedValue<Config>* SystemVersion_proxy::configKey(const SystemVersion& version) {
    SystemVersion_proxy* proxy = loadedProxy(version);
    return proxy == nullptr ? nullptr : &proxy->configuration_;
}

KeyedValue<VersionNumber>* SystemVersion_proxy::versionNumberKey(const SystemVersion& version) {
    return Version_proxy::versionNumberKey(version);
}

std::vector<ControlledObject> SystemVersion_proxy::ownedLists() {
    return {asControlledObject(fileLinkList_),      asControlledObject(fileReferenceList_),
            asControlledObject(externalLinkList_),  asControlledObject(groupLinkList_),
            asControlledObject(corporateLinkList_), asControlledObject(propertyReferenceList_)};
}

int SystemVersion_proxy::refused(int message, int line) {
    raiseServerError(message, kModule, line) << persistentObjectText(this);
    return -1;
}

// All six lists are made before the first is created, so that a refused one leaves the
// version naming every list it would own.
int SystemVersion_proxy::create() {
    const SystemVersion self(this);
    fileLinkList_ = SystemFileLinkList(new SystemFileLinkList_proxy(self));
    fileReferenceList_ = SystemFileReferenceList(new SystemFileReferenceList_proxy(self));
    externalLinkList_ = ExternalLinkList(new ExternalLinkList_proxy(self));
    groupLinkList_ = SystemGroupLinkList(new SystemGroupLinkList_proxy(self));
    corporateLinkList_ = SystemCorporateLinkList(new SystemCorporateLinkList_proxy(self));
    propertyReferenceList_ = PropertyReferenceList(new PropertyReferenceList_proxy(self));
    for (const ControlledObject& list : ownedLists()) {
        ControlledObject_proxy* proxy = fetchedOwnedList(list);
        if (proxy == nullptr || proxy->create() != 0) return refused(kMessageNotCreated, kLineListNotCreated);
    }
    if (Version_proxy::create() != 0 || createLevelVersion() != 0 || ControlledObject_proxy::create() != 0) return -1;
    System_proxy* held = loadedProxy(system_);
    const Item item = held == nullptr ? Item() : held->item();
    return declareItem(item, static_cast<Item::Scope>(initialScope_)).isNull() ? -1 : 0;
}

// What would refuse the removal half-way is asked first: the leaf question and the reading of
// the declarations, which a version read from the database has not loaded yet.
int SystemVersion_proxy::destroy() {
    if (ensureLoaded() != 0) return -1;
    if (isLeaf() != 1) return refused(kMessageNotLeaf, kLineNotLeaf);
    if (ensureIndexLoaded() != 0) return refused(kMessageNotDestroyed, kLineDeclarationsNotRead);
    for (const ControlledObject& list : ownedLists()) {
        ControlledObject_proxy* proxy = fetchedOwnedList(list);
        if (proxy == nullptr || proxy->destroy() != 0) return refused(kMessageNotDestroyed, kLineListNotDestroyed);
    }
    if (discardItems() != 0) return refused(kMessageNotDestroyed, kLineDeclarationsNotDestroyed);
    if (Version_proxy::destroy() != 0 || destroyLevelVersion() != 0 || ControlledObject_proxy::destroy() != 0) {
        return -1;
    }
    return ItemKeeper_proxy::destroy();
}

int SystemVersion_proxy::copyRights(const RightsIndex& rights) {
    if (ensureLoaded() != 0) return -1;
    for (const ControlledObject& list : ownedLists()) {
        ControlledObject_proxy* proxy = fetchedOwnedList(list);
        if (proxy == nullptr || proxy->copyRights(rights) != 0) {
            return refused(kMessageRightsNotCopied, kLineListRightsNotCopied);
        }
    }
    if (copyLevelVersionRights(rights) != 0) return -1;
    return ControlledObject_proxy::copyRights(rights);
}

// ---- accessors ----

Corporate SystemVersion_proxy::corporate() {
    RepositoryObject_proxy* held = ensureLoaded() == 0 ? loadedProxy(system_) : nullptr;
    return held == nullptr ? Corporate() : held->corporate();
}

Project SystemVersion_proxy::project() {
    System_proxy* held = ensureLoaded() == 0 ? loadedProxy(system_) : nullptr;
    return held == nullptr ? Project() : held->project();
}

System SystemVersion_proxy::system() {
    return ensureLoaded() == 0 ? system_ : System();
}

Config SystemVersion_proxy::config() {
    return ensureLoaded() == 0 ? configuration_.value() : Config();
}

Phase SystemVersion_proxy::phase() {
    System_proxy* held = ensureLoaded() == 0 ? loadedProxy(system_) : nullptr;
    return held == nullptr ? Phase() : held->phase();
}

SecurityLevel SystemVersion_proxy::securityLevel() {
    ControlledObject_proxy* held = ensureLoaded() == 0 ? loadedProxy(system_) : nullptr;
    return held == nullptr ? SecurityLevel() : held->securityLevel();
}

CustomLevel SystemVersion_proxy::customLevel() {
    System_proxy* held = ensureLoaded() == 0 ? loadedProxy(system_) : nullptr;
    return CustomLevel(static_cast<CustomLevel_proxy*>(held));
}

SystemFileLinkList SystemVersion_proxy::fileLinkList() {
    return ensureLoaded() == 0 ? fileLinkList_ : SystemFileLinkList();
}

SystemFileReferenceList SystemVersion_proxy::fileReferenceList() {
    return ensureLoaded() == 0 ? fileReferenceList_ : SystemFileReferenceList();
}

ExternalLinkList SystemVersion_proxy::externalLinkList() {
    return ensureLoaded() == 0 ? externalLinkList_ : ExternalLinkList();
}

SystemGroupLinkList SystemVersion_proxy::groupLinkList() {
    return ensureLoaded() == 0 ? groupLinkList_ : SystemGroupLinkList();
}

SystemCorporateLinkList SystemVersion_proxy::corporateLinkList() {
    return ensureLoaded() == 0 ? corporateLinkList_ : SystemCorporateLinkList();
}

PropertyReferenceList SystemVersion_proxy::propertyReferenceList() {
    return ensureLoaded() == 0 ? propertyReferenceList_ : PropertyReferenceList();
}

SystemVersion SystemVersion_proxy::baseSystemVersion() {
    const Version base = baseVersion();
    return SystemVersion::narrow(asObject(base.get()));
}

ORB_Sequence<FileVersion> SystemVersion_proxy::localFileVersions() {
    SystemFileLinkList_proxy* list = loadedProxy(fileLinkList());
    return list == nullptr ? ORB_Sequence<FileVersion>() : list->fileVersions();
}

ORB_Sequence<SystemFileLink> SystemVersion_proxy::fileVersionLinks() {
    SystemFileLinkList_proxy* list = loadedProxy(fileLinkList());
    return list == nullptr ? ORB_Sequence<SystemFileLink>() : list->fileLinks();
}

ORB_Sequence<SystemFileReference> SystemVersion_proxy::fileVersionReferences() {
    SystemFileReferenceList_proxy* list = loadedProxy(fileReferenceList());
    return list == nullptr ? ORB_Sequence<SystemFileReference>() : list->references();
}

ORB_Sequence<FileVersion> SystemVersion_proxy::referredFileVersions() {
    SystemFileReferenceList_proxy* list = loadedProxy(fileReferenceList());
    return list == nullptr ? ORB_Sequence<FileVersion>() : list->fileVersions();
}

ORB_Sequence<ExternalLink> SystemVersion_proxy::externalLinks() {
    ExternalLinkList_proxy* list = loadedProxy(externalLinkList());
    return list == nullptr ? ORB_Sequence<ExternalLink>() : list->externalLinks();
}

ORB_Sequence<GroupVersion> SystemVersion_proxy::groupVersions() {
    SystemGroupLinkList_proxy* list = loadedProxy(groupLinkList());
    return list == nullptr ? ORB_Sequence<GroupVersion>() : list->groupVersions();
}

ORB_Sequence<SystemGroupLink> SystemVersion_proxy::groupVersionLinks() {
    SystemGroupLinkList_proxy* list = loadedProxy(groupLinkList());
    return list == nullptr ? ORB_Sequence<SystemGroupLink>() : list->groupLinks();
}

ORB_Sequence<SystemCorporateLink> SystemVersion_proxy::corporateGroupVersionLinks() {
    SystemCorporateLinkList_proxy* list = loadedProxy(corporateLinkList());
    return list == nullptr ? ORB_Sequence<SystemCorporateLink>() : list->links();
}

ORB_Sequence<PropertyReference> SystemVersion_proxy::propertyReferences() {
    PropertyReferenceList_proxy* list = loadedProxy(propertyReferenceList());
    return list == nullptr ? ORB_Sequence<PropertyReference>() : list->propertyReferences();
}

ORB_Sequence<FileVersion> SystemVersion_proxy::allFileVersions() {
    const int mark = ExceptionHandler::instance().count();
    ORB_Sequence<FileVersion> all = localFileVersions();
    if (grewSince(mark)) return ORB_Sequence<FileVersion>();
    const ORB_Sequence<FileVersion> referred = referredFileVersions();
    if (grewSince(mark)) return ORB_Sequence<FileVersion>();
    for (int32_t i = 0; i < referred.length; ++i) *all.at(all.length, 1) = referred[i];
    return all;
}

ORB_Sequence<PhaseVersion> SystemVersion_proxy::phaseVersions() {
    if (ensureLoaded() != 0) return ORB_Sequence<PhaseVersion>();
    return SystemVersionQueries(*this).phaseVersions();
}

ORB_Sequence<PhaseSystemLink> SystemVersion_proxy::phaseVersionLinks() {
    if (ensureLoaded() != 0) return ORB_Sequence<PhaseSystemLink>();
    return SystemVersionQueries(*this).phaseVersionLinks();
}

// The version list answers without a statement while this process holds it; otherwise the
// rows are asked for, so that the whole list is not loaded for the question.
ORB_Sequence<SystemVersion> SystemVersion_proxy::derivedSystemVersions() {
    if (ensureLoaded() != 0) return ORB_Sequence<SystemVersion>();
    System_proxy* held = loadedProxy(system_);
    const SystemVersionList list = held == nullptr ? SystemVersionList() : held->systemVersionList();
    if (!list.isNull() && ORB_admin::findProxy(handleId(list)) != nullptr) {
        const ORB_Sequence<SystemVersion> versions = loadedProxy(list)->systemVersions();
        ORB_Sequence<SystemVersion> derived;
        for (int32_t i = 0; i < versions.length; ++i) {
            if (static_cast<ORB_proxy*>(versions[i]->baseVersion().get()) == static_cast<ORB_proxy*>(this)) {
                *derived.at(derived.length, 1) = versions[i];
            }
        }
        return derived;
    }
    const String systemText = held == nullptr ? String("?") : held->fullName();
    return SystemVersionQueries(*this).derivedSystemVersions(systemText);
}

ORB_Sequence<Version> SystemVersion_proxy::derivedVersions() {
    return derivedAsVersions<SystemVersion>([this] { return derivedSystemVersions(); });
}

Item::Scope SystemVersion_proxy::initialScope() {
    return static_cast<Item::Scope>(initialScope_);
}

String SystemVersion_proxy::versionName() {
    if (ensureLoaded() != 0) return String();
    Config_proxy* held = loadedProxy(configuration_.value());
    const String name = held == nullptr ? String() : held->name();
    return name + kVersionSeparator + versionNumber().text();
}

String SystemVersion_proxy::fullName() {
    return Version_proxy::fullName();
}

int SystemVersion_proxy::status() {
    return Version_proxy::status();
}

ItemKeeper SystemVersion_proxy::itemKeeper() {
    return ItemKeeper(id());
}

// ---- freezing ----

// The contents first, then the version: a failing step leaves the level to roll back what
// the steps before it froze.
int SystemVersion_proxy::freeze(const String& comments) {
    if (ensureLoaded() != 0) return -1;
    TransactionOnLevel level;
    if (level.begin() != 0) return -1;
    if (freezeLocalFileVersions(comments) != 0) return refused(kMessageNotFrozen, kLineFileVersionsNotFrozen);
    if (fixSelectedFileReferences() != 0) return refused(kMessageNotFrozen, kLineReferencesNotFixed);
    if (freezeGroupVersions(comments) != 0) return refused(kMessageNotFrozen, kLineGroupVersionsNotFrozen);
    if (freezeCustomFileVersions(comments) != 0 || freezeVersion(comments) != 0) return -1;
    ProjectCalls* tables = callsOf<ProjectCalls>(project());
    if (tables == nullptr || tables->checkConfigVersions(Version(static_cast<Version_proxy*>(this)), kFollowingLink) != 0) {
        return refused(kMessageNotFrozen, kLineConfigVersionsNotFollowed);
    }
    return level.commit();
}

// A working version of an external file is the file outside the repository: it cannot be
// frozen with the system version.
int SystemVersion_proxy::freezeLocalFileVersions(const String& comments) {
    const int mark = ExceptionHandler::instance().count();
    const ORB_Sequence<FileVersion> versions = localFileVersions();
    if (grewSince(mark)) return -1;
    for (int32_t i = 0; i < versions.length; ++i) {
        FileVersion_proxy* version = loadedProxy(versions[i]);
        if (version->status() != kWorking) continue;
        if (version->isExternal() != 0) return refused(kMessageExternalWorking, kLineExternalWorking);
        if (version->freeze(comments) != 0) return -1;
    }
    return 0;
}

int SystemVersion_proxy::fixSelectedFileReferences() {
    const int mark = ExceptionHandler::instance().count();
    const ORB_Sequence<SystemFileReference> references = fileVersionReferences();
    if (grewSince(mark)) return -1;
    for (int32_t i = 0; i < references.length; ++i) {
        SystemFileReference_proxy* reference = loadedProxy(references[i]);
        if (reference->status() == kSelectedReference && reference->makeFixed() != 0) return -1;
    }
    return 0;
}

int SystemVersion_proxy::freezeGroupVersions(const String& comments) {
    const int mark = ExceptionHandler::instance().count();
    const ORB_Sequence<GroupVersion> versions = groupVersions();
    if (grewSince(mark)) return -1;
    for (int32_t i = 0; i < versions.length; ++i) {
        GroupVersion_proxy* version = loadedProxy(versions[i]);
        if (version->status() == kWorking && version->freeze(comments) != 0) return -1;
    }
    return 0;
}

int SystemVersion_proxy::touchFileLink(const File& file, const Item&) {
    SystemFileLinkList_proxy* list = loadedProxy(fileLinkList());
    if (list != nullptr) list->find(file);
    return 0;
}

// ---- item keeping ----

ItemFinder SystemVersion_proxy::enclosingScope(const ConfigVersion& context) {
    Phase_proxy* held = loadedProxy(phase());
    const PhaseVersion selected = held == nullptr ? PhaseVersion() : held->selectedVersion(context);
    return ItemFinder(static_cast<ItemFinder_proxy*>(selected.get()));
}

ItemKeeper SystemVersion_proxy::declarationKeeper(Item::Scope scope) {
    if (scope != 0 && scope != Item::FileScope) return ItemKeeper(this);
    scopeRefused(scope, kLineKeeperScopeRefused);
    return ItemKeeper();
}

int SystemVersion_proxy::checkScope(Item::Scope scope) {
    if (scope == Item::PhaseScope || scope == Item::PhaseRefScope || scope == Item::SystemScope) return 0;
    scopeRefused(scope, kLineScopeRefused);
    return -1;
}

// A scope's text names only the scopes 0 to 4; any other is named "?", so that the version
// still fills the second field.
void SystemVersion_proxy::scopeRefused(Item::Scope scope, int line) {
    Message& refusal = raiseServerError(kMessageScopeRefused, kModule, line);
    if (scope >= 0 && scope <= Item::FileScope) {
        refusal << scope;
    } else {
        refusal << String(kUnknown);
    }
    refusal << persistentObjectText(this);
}

// A failed look-up counts as another definition, so that nothing is declared over it.
int SystemVersion_proxy::declarationBlocked(const Item& item, Item::Scope scope) {
    const int mark = ExceptionHandler::instance().count();
    const WorkItem own = findWorkItem(item);
    if (grewSince(mark)) return 1;
    WorkItem_proxy* declaration = loadedProxy(own);
    if (declaration != nullptr && declaration->scope() != Item::PhaseRefScope) return 1;
    if (scope != Item::PhaseScope) return 0;
    const ConfigVersion context = currentContext();
    if (context.isNull()) return 0;
    Phase_proxy* held = loadedProxy(phase());
    PhaseVersion_proxy* selected = held == nullptr ? nullptr : loadedProxy(held->selectedVersion(context));
    if (selected == nullptr) return 0;
    return selected->findDefinition(item, context).isNull() ? 0 : 1;
}

ItemSaver* SystemVersion_proxy::newItemSaver() {
    const System held = system();
    SystemCalls* calls = callsOf<SystemCalls>(System(loadedProxy(held)));
    if (calls == nullptr) {
        raiseServerError(kMessageMissing, kModule, kLineNoDirectory) << System_classInfo.name;
        return nullptr;
    }
    return new ItemSaver(calls->directory().path(), FSName(held), FSName(static_cast<ORB_proxy*>(this)));
}

// Every mark is made before anything is destroyed, and a message raised while marking (an
// object or a diagram that could not be read) leaves every declaration in place: what could
// not be looked at may still be used.
int SystemVersion_proxy::removeUnusedDeclarations() {
    if (ensureIndexLoaded() != 0) return -1;
    const int mark = ExceptionHandler::instance().count();
    OBIDSet used;
    System_proxy* held = loadedProxy(system());
    const Item systemItem = held == nullptr ? Item() : held->item();
    if (!systemItem.isNull()) collectScopes(used, systemItem);
    if (markLocalFileItems(used) != 0 || markPropertyItems(used) != 0 || grewSince(mark)) return -1;
    return removeDeclarationsExcept(used);
}

int SystemVersion_proxy::markLocalFileItems(OBIDSet& used) {
    const ORB_Sequence<FileVersion> versions = localFileVersions();
    for (int32_t i = 0; i < versions.length; ++i) {
        FileVersion_proxy* version = loadedProxy(versions[i]);
        File_proxy* file = loadedProxy(version->file());
        const Item item = file == nullptr ? Item() : file->item();
        if (!item.isNull() && !findWorkItem(item).isNull()) collectScopes(used, item);
        const Diagram diagram = Diagram::narrow(asObject(version));
        if (diagram.isNull()) continue;
        DiagramRefCalls* refs = callsOf<DiagramRefCalls>(diagram);
        if (refs == nullptr || refs->collectReferencedItems(used, kUndeclaredOnly) != 0) {
            raiseServerError(kMessageNotRead, kModule, kLineDiagramItemsNotRead) << version->fullName();
            return -1;
        }
    }
    return 0;
}

// The objects are fetched after the rows are read, so that no query runs inside the fetch.
int SystemVersion_proxy::markPropertyItems(OBIDSet& used) {
    std::vector<std::pair<OBID, OBID>> rows;
    if (SystemVersionQueries(*this).propertyItemRows(rows) != 0) return -1;
    for (const auto& [objectId, itemId] : rows) {
        const PropertyObject object(objectId);
        PropertyObject_proxy* holder = object.get();
        if (holder == nullptr || holder->ensureLoaded() != 0) continue;
        const ItemKeeper keeper = holder->itemKeeper();
        if (keeper.isNull() || static_cast<ORB_proxy*>(keeper.get())->id().compare(id()) != 0) continue;
        const Item item(itemId);
        if (!findWorkItem(item).isNull()) collectScopes(used, item);
    }
    return 0;
}

// Item rows come from restored dumps: a cycle of qualifiers ends the walk without a match.
int SystemVersion_proxy::isFileItem(const Item& item) {
    if (ensureLoaded() != 0) return -1;
    const ORB_Sequence<SystemFileLink> links = fileVersionLinks();
    for (int32_t i = 0; i < links.length; ++i) {
        SystemFileLink_proxy* link = loadedProxy(links[i]);
        File_proxy* file = link == nullptr ? nullptr : loadedProxy(link->file());
        OBIDSet walked;
        for (Item step = file == nullptr ? Item() : file->item(); !step.isNull(); step = step->qualifier()) {
            if (walked.insert(handleId(step)) == 0) break;
            if (step == item) return -1;
        }
    }
    return 0;
}

int SystemVersion_proxy::import(const Item& item) {
    return SystemVersionScopes(*this).import(item);
}

int SystemVersion_proxy::exportItem(const Item& item, int restricted) {
    return SystemVersionScopes(*this).exportItem(item, restricted);
}

int SystemVersion_proxy::refer(const Item& item, int restricted) {
    return SystemVersionScopes(*this).refer(item, restricted);
}

int SystemVersion_proxy::moveDefinition(const WorkItem& def, const ConfigVersion& context,
                                        const SystemVersion& newKeeper) {
    return DefinitionMover(*this).moveDefinition(def, context, newKeeper);
}

// ---- custom file versions ----

// What the step made before it failed is kept: the level commits either way.
CustomFileVersion SystemVersion_proxy::createCustomFileVersion(const String& name, const FileType& type) {
    TransactionOnLevel level;
    if (level.begin() != 0) return CustomFileVersion();
    const CustomFileVersion found = findOrCreateCustomFileVersion(name, type);
    if (level.commit() != 0) return CustomFileVersion();
    return found;
}

CustomLevelVersion SystemVersion_proxy::enclosingLevelVersion(const ConfigVersion& context) {
    if (context.isNull()) {
        raiseServerErrorText(kNoConfigVersionText, kModule, kLineNoConfigVersion) << fullName();
        return CustomLevelVersion();
    }
    ConfigVersion_proxy* held = loadedProxy(context);
    const PhaseVersion selected = held->findPhaseVersion(phase());
    return CustomLevelVersion(static_cast<CustomLevelVersion_proxy*>(selected.get()));
}

// ---- activation ----

int SystemVersion_proxy::activate() {
    const bool prepared = ensureLoaded() == 0 && setStatus(kActivating) == 0 && updateRow() == 0 && loadItems() == 0 &&
                          activateFileVersions() == 0 && activateGroupVersions() == 0;
    if (!prepared) {
        raiseServerError(kMessageNotActivated, kModule, kLineNotActivated) << persistentObjectText(this);
        clearCache();
        return -1;
    }
    if (Version_proxy::activate() != 0 || activateCustomFileVersions() != 0) {
        clearCache();
        return -1;
    }
    return 0;
}

int SystemVersion_proxy::activateFileVersions() {
    const int mark = ExceptionHandler::instance().count();
    const ORB_Sequence<FileVersion> versions = allFileVersions();
    if (grewSince(mark)) return -1;
    const SystemVersion self(this);
    for (int32_t i = 0; i < versions.length; ++i) {
        if (loadedProxy(versions[i])->prepareSelection(self) != 0) return -1;
    }
    return 0;
}

int SystemVersion_proxy::activateGroupVersions() {
    const int mark = ExceptionHandler::instance().count();
    const ORB_Sequence<GroupVersion> versions = groupVersions();
    if (grewSince(mark)) return -1;
    for (int32_t i = 0; i < versions.length; ++i) {
        GroupVersion_proxy* version = loadedProxy(versions[i]);
        if (version->status() == kDeactivated && version->activate() != 0) return -1;
    }
    return 0;
}

// A deactivated version has its declarations in the items file already: writing them again
// would replace the file by an empty one.
int SystemVersion_proxy::deactivate() {
    if (ensureLoaded() != 0) return -1;
    if (status() == kDeactivated) return 0;
    if (Version_proxy::deactivate() != 0 || deactivateCustomFileVersions() != 0) return -1;
    if (deactivateFileVersions() != 0 || deactivateGroupVersions() != 0 || saveItems() != 0) {
        return refused(kMessageNotDeactivated, kLineNotDeactivated);
    }
    return 0;
}

// A version that an active system version still links stays; one only an active reference
// uses is frozen; any other is put away. A count that cannot be had fails the step rather
// than pass for a use.
int SystemVersion_proxy::deactivateFileVersions() {
    const int mark = ExceptionHandler::instance().count();
    const ORB_Sequence<FileVersion> versions = allFileVersions();
    if (grewSince(mark)) return -1;
    const String comments = messageText(kMessageDeactivationComment);
    for (int32_t i = 0; i < versions.length; ++i) {
        FileVersion_proxy* version = loadedProxy(versions[i]);
        const int links = version->referrerCount(1);
        if (links > 0) continue;
        const int references = links < 0 ? -1 : version->referenceCount(1);
        int result = -1;
        if (references == 0) {
            result = version->deactivateIfUnused();
        } else if (references > 0) {
            result = version->status() == kWorking ? version->freeze(comments) : 0;
        }
        if (result != 0) {
            raiseServerError(kMessageNotDeactivated, kModule, kLineFileVersionNotDeactivated) << version->fullName();
            return -1;
        }
    }
    return 0;
}

int SystemVersion_proxy::deactivateGroupVersions() {
    const int mark = ExceptionHandler::instance().count();
    const ORB_Sequence<GroupVersion> versions = groupVersions();
    if (grewSince(mark)) return -1;
    for (int32_t i = 0; i < versions.length; ++i) {
        GroupVersion_proxy* version = loadedProxy(versions[i]);
        const int links = version->referrerCount(1);
        if (links < 0) return -1;
        if (links == 0 && version->deactivate() != 0) return -1;
    }
    return 0;
}

// ---- the linking queries ----

RepositoryObject SystemVersion_proxy::referrer() {
    return SystemVersionQueries(*this).firstLinkingVersion();
}

RepositoryObject SystemVersion_proxy::frozenReferrer() {
    return SystemVersionQueries(*this).firstNonWorkingLinkingVersion();
}

int SystemVersion_proxy::referrerCount(int notDeactivatedOnly) {
    if (ensureLoaded() != 0) return -1;
    return SystemVersionQueries(*this).linkCount(notDeactivatedOnly);
}

ConfigVersion SystemVersion_proxy::findContext() {
    if (status() != kWorking) {
        raiseServerError(kMessageNotWorking, kModule, kLineContextNotWorking) << persistentObjectText(this);
        return ConfigVersion();
    }
    return SystemVersionQueries(*this).contextOf();
}

// ---- look-ups ----

SystemFileLink SystemVersion_proxy::findFileVersionLink(const FileVersion& version) {
    SystemFileLinkList_proxy* list = loadedProxy(fileLinkList());
    return list == nullptr ? SystemFileLink() : list->find(version);
}

SystemFileLink SystemVersion_proxy::findFileVersionLink(const File& file) {
    SystemFileLinkList_proxy* list = loadedProxy(fileLinkList());
    return list == nullptr ? SystemFileLink() : list->find(file);
}

SystemFileLink SystemVersion_proxy::findFileVersionLink(const String& name, const FileType& type) {
    SystemFileLinkList_proxy* list = loadedProxy(fileLinkList());
    return list == nullptr ? SystemFileLink() : list->find(name, type);
}

SystemFileLink SystemVersion_proxy::findFileVersionLink(const Item& item, const FileType& type) {
    SystemFileLinkList_proxy* list = loadedProxy(fileLinkList());
    return list == nullptr ? SystemFileLink() : list->find(item, type);
}

namespace {

FileVersion linkedVersion(const SystemFileLink& link) {
    SystemFileLink_proxy* held = loadedProxy(link);
    return held == nullptr ? FileVersion() : held->fileVersion();
}

}  // namespace

FileVersion SystemVersion_proxy::findFileVersion(const File& file) {
    return linkedVersion(findFileVersionLink(file));
}

FileVersion SystemVersion_proxy::findFileVersion(const String& name, const FileType& type) {
    return linkedVersion(findFileVersionLink(name, type));
}

FileVersion SystemVersion_proxy::findFileVersion(const Item& item, const FileType& type) {
    return linkedVersion(findFileVersionLink(item, type));
}

SystemFileReference SystemVersion_proxy::findFileReference(const String& name, const String& type) {
    SystemFileReferenceList_proxy* list = loadedProxy(fileReferenceList());
    return list == nullptr ? SystemFileReference() : list->find(name, type);
}

ExternalLink SystemVersion_proxy::findExternalLink(const String& name, const String& type) {
    ExternalLinkList_proxy* list = loadedProxy(externalLinkList());
    return list == nullptr ? ExternalLink() : list->find(name, type);
}

int SystemVersion_proxy::checkFileVersionAbsent(const Item& item, const FileType& type, int raise) {
    const int mark = ExceptionHandler::instance().count();
    const FileVersion held = findFileVersion(item, type);
    if (grewSince(mark)) return -1;
    if (held.isNull()) return 0;
    if (raise != 0) raiseServerError(kMessageExists, kModule, kLineFileVersionPresent);
    return -1;
}

// ---- file versions ----

int SystemVersion_proxy::closing(int message, int line, const RepositoryObject& object) {
    raiseServerError(message, kModule, line) << object << persistentObjectText(this);
    return -1;
}

FileVersion SystemVersion_proxy::createFileVersion(const String& name, const ItemType& itemType, int scopePhase,
                                                   const FileType& type, File::FileClass fileClass,
                                                   const ConfigVersion& configVersion) {
    if (ensureLoaded() != 0) return FileVersion();
    ProjectCalls* tables = callsOf<ProjectCalls>(project());
    const Item item = tables == nullptr ? Item() : tables->findCreateItem(name, itemType, Item());
    if (item.isNull()) return FileVersion();
    return createFileVersion(item, scopePhase, type, fileClass, configVersion);
}

FileVersion SystemVersion_proxy::createFileVersion(const Item& item, int scopePhase, const FileType& type,
                                                   File::FileClass fileClass, const ConfigVersion& configVersion) {
    if (refusedNull(item)) {
        raiseServerError(kMessageNotCreated, kModule, kLineFileVersionNotCreated) << String(kUnknown);
        return FileVersion();
    }
    const FileVersion made = newFileVersion(item, scopePhase, type, fileClass, configVersion);
    if (!made.isNull()) return made;
    raiseServerError(kMessageNotCreated, kModule, kLineFileVersionNotCreated)
        << File_proxy::makeFullName(loadedProxy(item)->name(), type).text();
    return FileVersion();
}

// The steps of createFileVersion by item: null at the first failure, its messages pushed.
FileVersion SystemVersion_proxy::newFileVersion(const Item& item, int scopePhase, const FileType& type,
                                                File::FileClass fileClass, const ConfigVersion& configVersion) {
    const int mark = ExceptionHandler::instance().count();
    if (refusedNull(configVersion) || checkModify() != 0 || checkFileVersionAbsent(item, type, 1) != 0) {
        return FileVersion();
    }
    System_proxy* holder = loadedProxy(system());
    if (holder == nullptr) return FileVersion();
    File file = holder->findFile(item, type);
    if (grewSince(mark)) return FileVersion();
    if (file.isNull()) file = holder->createFile(item, scopePhase, type, fileClass);
    File_proxy* owner = loadedProxy(file);
    ConfigVersion_proxy* context = loadedProxy(configVersion);
    if (owner == nullptr || context == nullptr) return FileVersion();
    const FileVersion made = owner->newVersion(context->config(), FileVersion());
    FileVersion_proxy* version = loadedProxy(made);
    if (version == nullptr || declareSelected(item, version->initialScope(), mark) != 0) return FileVersion();
    if (linkTo(made, kOwnSelection) != 0) return FileVersion();
    return made;
}

// A declaration that is only a phase reference counts as none.
int SystemVersion_proxy::declareSelected(const Item& item, Item::Scope scope, int mark) {
    const WorkItem held = findWorkItem(item);
    if (grewSince(mark)) return -1;
    WorkItem_proxy* declaration = loadedProxy(held);
    if (declaration != nullptr && declaration->scope() != Item::PhaseRefScope) return 0;
    const WorkItem declared = declareItem(item, scope);
    return declared.isNull() || grewSince(mark) ? -1 : 0;
}

int SystemVersion_proxy::linkTo(const FileVersion& version, LinkObject::LinkStatus status) {
    SystemFileLinkList_proxy* list = loadedProxy(fileLinkList());
    if (list == nullptr) return -1;
    const Version owner(static_cast<Version_proxy*>(this));
    return list->createLink(owner, Version(version.get()), status).isNull() ? -1 : 0;
}

// Whether the version's file belongs to this version's system.
bool SystemVersion_proxy::ownSystem(FileVersion_proxy* version) {
    return version->system() == system();
}

FileVersion SystemVersion_proxy::derive(const FileVersion& version, const ConfigVersion& configVersion) {
    if (ensureLoaded() != 0) return FileVersion();
    if (refusedNull(version)) {
        closing(kMessageNotDerived, kLineNotDerived, RepositoryObject());
        return FileVersion();
    }
    FileVersion_proxy* source = loadedProxy(version);
    const RepositoryObject named = objectHandle(source);
    if (!ownSystem(source)) {
        raiseServerError(kMessageOtherSystem, kModule, kLineDeriveOtherSystem);
        closing(kMessageNotDerived, kLineDeriveOtherSystemClosed, named);
        return FileVersion();
    }
    if (source->status() == kMarked) {
        raiseServerError(kMessageMarked, kModule, kLineDeriveMarked) << messageText(kMessageMarkedText) << named;
        closing(kMessageNotDerived, kLineDeriveMarkedClosed, named);
        return FileVersion();
    }
    const FileVersion made = source->deriveVersion(configVersion);
    if (!made.isNull() && select(made, kOwnSelection) == 0) return made;
    closing(kMessageNotDerived, kLineNotDerived, named);
    return FileVersion();
}

FileVersion SystemVersion_proxy::copy(const FileVersion& version, const ConfigVersion&) {
    if (ensureLoaded() != 0) return FileVersion();
    if (refusedNull(version)) {
        closing(kMessageNotCopied, kLineNotCopiedIn, RepositoryObject());
        return FileVersion();
    }
    FileVersion_proxy* source = loadedProxy(version);
    if (source->status() == kMarked) {
        const RepositoryObject named = objectHandle(source);
        raiseServerError(kMessageMarkedNotCopied, kModule, kLineCopyMarked) << messageText(kMessageMarkedText) << named;
        closing(kMessageNotCopied, kLineCopyMarkedClosed, named);
        return FileVersion();
    }
    return copyInFileVersion(version);
}

int SystemVersion_proxy::select(const FileVersion& version, LinkObject::LinkStatus status) {
    if (refusedNull(version)) return closing(kMessageNotSelected, kLineNotSelected, RepositoryObject());
    if (!findFileVersionLink(version).isNull()) return 0;
    FileVersion_proxy* selected = loadedProxy(version);
    const RepositoryObject named = objectHandle(selected);
    if (selected->status() == kWorking) {
        const SystemVersion holder = selected->workingSystemVersion();
        if (!holder.isNull()) {
            raiseServerError(kMessageUsedElsewhere, kModule, kLineUsedElsewhere) << named << objectHandle(holder.get());
            return closing(kMessageNotSelected, kLineNotSelected, named);
        }
    }
    if (checkModify() != 0 || selectChecked(version) != 0) return closing(kMessageNotSelected, kLineNotSelected, named);
    if (linkTo(version, status) != 0 || selected->prepareSelection(SystemVersion(this)) != 0) {
        return closing(kMessageNotSelected, kLineNotSelected, named);
    }
    return 0;
}

// A version without a file cannot be selected: that is a failure, not a selection done.
int SystemVersion_proxy::selectChecked(const FileVersion& version) {
    FileVersion_proxy* selected = loadedProxy(version);
    File_proxy* file = loadedProxy(selected->file());
    if (file == nullptr) return -1;
    const int mark = ExceptionHandler::instance().count();
    if (file->system() != system()) {
        raiseServerError(kMessageOtherSystem, kModule, kLineSelectOtherSystem);
        return -1;
    }
    const FileVersion previous = findFileVersion(File(file));
    if (grewSince(mark)) return -1;
    if (!previous.isNull() && deselect(previous) != 0) return -1;
    return declareSelected(file->item(), selected->initialScope(), mark);
}

int SystemVersion_proxy::deselect(const FileVersion& version) {
    if (refusedNull(version)) return closing(kMessageNotDeselected, kLineNotDeselected, RepositoryObject());
    FileVersion_proxy* released = loadedProxy(version);
    if (released->status() != kMarked) return deselectFileVersion(version);
    const RepositoryObject named = objectHandle(released);
    raiseServerError(kMessageMarked, kModule, kLineDeselectMarked) << messageText(kMessageMarkedText) << named;
    return closing(kMessageNotDeselected, kLineDeselectMarkedClosed, named);
}

// A version whose row cannot be read is named without module and line.
int SystemVersion_proxy::remove(const FileVersion& version) {
    if (refusedNull(version)) return closing(kMessageNotRemoved, kLineVersionNotRemoved, RepositoryObject());
    FileVersion_proxy* removed = loadedProxy(version);
    const RepositoryObject named = objectHandle(removed);
    const int current = removed->status();
    if (current == kNoStatus) {
        ExceptionHandler::instance().add(ERROR, kMessageNotRemoved) << named << persistentObjectText(this);
        return -1;
    }
    if (current == kMarked) {
        raiseServerError(kMessageMarkedNotRemoved, kModule, kLineRemoveMarked) << named;
        return -1;
    }
    return removeFileVersion(version);
}

// ---- the internal file-version and link operations ----

FileVersion SystemVersion_proxy::copyInFileVersion(const FileVersion& version) {
    FileVersion_proxy* source = loadedProxy(version);
    File_proxy* file = source == nullptr ? nullptr : loadedProxy(source->file());
    if (file == nullptr) return FileVersion();
    const FileVersion copied = copiedIn(source, file);
    if (copied.isNull()) closing(kMessageNotCopied, kLineNotCopiedIn, objectHandle(source));
    return copied;
}

// The steps of copyInFileVersion after the file: null at the first failure.
FileVersion SystemVersion_proxy::copiedIn(FileVersion_proxy* source, File_proxy* file) {
    const FileVersion version(source);
    const int mark = ExceptionHandler::instance().count();
    const System owner = file->system();
    if (grewSince(mark)) return FileVersion();
    if (owner == system() && source->status() != kWorking) {
        return select(version, kOwnSelection) == 0 ? version : FileVersion();
    }
    ProjectCalls* tables = callsOf<ProjectCalls>(project());
    const Item item = tables == nullptr ? Item() : tables->findCreateQualifiedItem(file->item());
    if (item.isNull()) return FileVersion();
    const FileType type = file->type();
    FileVersion target = findFileVersion(item, type);
    if (grewSince(mark)) return FileVersion();
    if (target.isNull()) {
        const int scopePhase = source->initialScope() == Item::SystemScope ? 0 : 1;
        target = createFileVersion(item, scopePhase, type, file->fileClass(), currentContext());
    }
    FileVersion_proxy* receiver = loadedProxy(target);
    return receiver != nullptr && receiver->copy(version) == 0 ? target : FileVersion();
}

int SystemVersion_proxy::deselectFileVersion(const FileVersion& version) {
    FileVersion_proxy* released = loadedProxy(version);
    const RepositoryObject named = objectHandle(released);
    if (checkModify() != 0) return closing(kMessageNotDeselected, kLineNotDeselected, named);
    const int mark = ExceptionHandler::instance().count();
    TransactionOnLevel level;
    if (level.begin() != 0) return -1;
    const SystemFileLink link = findFileVersionLink(version);
    if (grewSince(mark)) return closing(kMessageNotDeselected, kLineNotDeselected, named);
    if (link.isNull()) {
        raiseServerError(kMessageMissing, kModule, kLineDeselectNoLink)
            << SystemFileLink_proxy::fullName(SystemVersion(this), version).text();
        return closing(kMessageNotDeselected, kLineNotDeselected, named);
    }
    SystemFileLinkList_proxy* list = loadedProxy(fileLinkList());
    const LinkObject asLink(static_cast<LinkObject_proxy*>(link.get()));
    if (list->removeLink(asLink) != 0 || link.get()->destroy() != 0 || putToRest(released) != 0) {
        return closing(kMessageNotDeselected, kLineNotDeselected, named);
    }
    return level.commit();
}

// A version that no active system version links is deactivated, or frozen when an active
// reference still uses it. A count that cannot be had fails rather than pass for a use.
int SystemVersion_proxy::putToRest(FileVersion_proxy* version) {
    const int links = version->referrerCount(1);
    if (links != 0) return links < 0 ? -1 : 0;
    const int references = version->referenceCount(1);
    if (references < 0) return -1;
    if (references == 0) return version->deactivate();
    return version->status() == kWorking ? version->freeze(messageText(kMessageDeactivationComment)) : 0;
}

int SystemVersion_proxy::removeFileVersion(const FileVersion& version) {
    if (checkModify() != 0) return -1;
    FileVersion_proxy* removed = loadedProxy(version);
    const RepositoryObject named = objectHandle(removed);
    const int mark = ExceptionHandler::instance().count();
    const SystemFileLink link = findFileVersionLink(version);
    if (removed->isLeaf() != 1) {
        raiseServerError(kMessageNotLeaf, kModule, kLineRemoveNotLeaf) << named;
        raiseServerError(kMessageNotDeleted, kModule, kLineRemoveNotLeafClosed) << named;
        return -1;
    }
    int links = removed->referrerCount(0);
    const int references = removed->referenceCount(0);
    if (grewSince(mark) || links < 0 || references < 0) {
        raiseServerError(kMessageNotDeleted, kModule, kLineRemoveNotCounted) << named;
        return -1;
    }
    if (!link.isNull() && references == 0 && links == 1) {
        SystemFileLinkList_proxy* list = loadedProxy(fileLinkList());
        if (list->removeLink(LinkObject(static_cast<LinkObject_proxy*>(link.get()))) != 0 || link.get()->destroy() != 0) {
            return closing(kMessageNotRemoved, kLineLinkNotRemoved, named);
        }
        links = 0;
    }
    if (links == 0 && references == 0) {
        Versionable_proxy* file = loadedProxy(removed->Version_proxy::object());
        if (file != nullptr && file->removeVersion(Version(static_cast<Version_proxy*>(removed)), 0) == 0) return 0;
        raiseServerError(kMessageNotDeleted, kModule, kLineVersionNotRemoved) << named;
        return -1;
    }
    if (links != 0) raiseServerError(kMessageLinked, kModule, kLineRemoveLinked) << named << links;
    if (references != 0) raiseServerError(kMessageReferred, kModule, kLineRemoveReferred) << named << references;
    raiseServerError(kMessageNotDeleted, kModule, kLineVersionNotRemoved) << named;
    return -1;
}

// A frozen system version keeps its links.
int SystemVersion_proxy::followVersion(const Version& newVersion, LinkObject::LinkStatus linkStatus) {
    if (status() != kWorking) return 0;
    const ORB_object object = asObject(newVersion.get());
    if (!FileVersion::narrow(object).isNull()) {
        SystemFileLinkList_proxy* list = loadedProxy(fileLinkList());
        return list == nullptr ? -1 : list->follow(newVersion, linkStatus);
    }
    if (!GroupVersion::narrow(object).isNull()) {
        SystemGroupLinkList_proxy* list = loadedProxy(groupLinkList());
        return list == nullptr ? -1 : list->follow(newVersion, linkStatus);
    }
    return -1;
}

// ---- file references ----

SystemFileReference SystemVersion_proxy::referenceNotCreated(const File& file, int status) {
    raiseServerError(kMessageNotCreated, kModule, kLineReferenceNotCreated)
        << SystemFileReference_proxy::fullName(SystemVersion(this), file, status).text();
    return SystemFileReference();
}

SystemFileReference SystemVersion_proxy::createSelectedFileReference(const String& name, const String& type,
                                                                     const File& refFile,
                                                                     const ConfigVersion& refConfigVersion) {
    if (refusedNull(refFile)) return referenceNotCreated(File(), SystemFileReference_proxy::kSelected);
    File_proxy* file = loadedProxy(refFile);
    if (checkModify() != 0) return referenceNotCreated(refFile, SystemFileReference_proxy::kSelected);
    TransactionOnLevel level;
    if (level.begin() != 0) return SystemFileReference();
    if (file->project() != project()) {
        raiseServerError(kMessageOtherProject, kModule, kLineReferenceOtherProject) << objectHandle(file);
        return referenceNotCreated(refFile, SystemFileReference_proxy::kSelected);
    }
    if (!findFileReference(name, type).isNull()) {
        raiseServerError(kMessageExists, kModule, kLineReferenceExists);
        return referenceNotCreated(refFile, SystemFileReference_proxy::kSelected);
    }
    const SystemFileReference made(
        new SystemFileReference_proxy(name, type, SystemVersion(this), refConfigVersion, refFile));
    if (storeReference(made) != 0) return referenceNotCreated(refFile, SystemFileReference_proxy::kSelected);
    return level.commit() == 0 ? made : SystemFileReference();
}

// A fixed reference of a name and type taken already is refused by its closing message alone.
SystemFileReference SystemVersion_proxy::createFixedFileReference(const String& name, const String& type,
                                                                  const FileVersion& refFileVersion,
                                                                  const ConfigVersion& refConfigVersion) {
    if (refusedNull(refFileVersion)) return referenceNotCreated(File(), SystemFileReference_proxy::kFixed);
    FileVersion_proxy* target = loadedProxy(refFileVersion);
    const File file = target->file();
    if (checkModify() != 0) return referenceNotCreated(file, SystemFileReference_proxy::kFixed);
    TransactionOnLevel level;
    if (level.begin() != 0) return SystemFileReference();
    if (target->project() != project()) {
        raiseServerError(kMessageOtherProject, kModule, kLineReferenceOtherProject) << objectHandle(target);
        return referenceNotCreated(file, SystemFileReference_proxy::kFixed);
    }
    if (!findFileReference(name, type).isNull()) return referenceNotCreated(file, SystemFileReference_proxy::kFixed);
    const SystemFileReference made(
        new SystemFileReference_proxy(name, type, SystemVersion(this), refConfigVersion, refFileVersion));
    if (storeReference(made) != 0) return referenceNotCreated(file, SystemFileReference_proxy::kFixed);
    return level.commit() == 0 ? made : SystemFileReference();
}

int SystemVersion_proxy::storeReference(const SystemFileReference& reference) {
    SystemFileReferenceList_proxy* list = loadedProxy(fileReferenceList());
    return list == nullptr || reference.get()->create() != 0 || list->insert(reference) != 0 ? -1 : 0;
}

// A reference of the name and type there is already stands for the copy, unchanged.
SystemFileReference SystemVersion_proxy::copy(const SystemFileReference& reference) {
    if (ensureLoaded() != 0) return SystemFileReference();
    if (refusedNull(reference)) {
        closing(kMessageNotCopied, kLineReferenceNotCopied, RepositoryObject());
        return SystemFileReference();
    }
    SystemFileReference_proxy* source = loadedProxy(reference);
    const RepositoryObject named = objectHandle(source);
    if (source->project() != project()) {
        raiseServerError(kMessageOtherProject, kModule, kLineReferenceCopyOtherProject) << named;
        closing(kMessageNotCopied, kLineReferenceNotCopied, named);
        return SystemFileReference();
    }
    const SystemFileReference existing = findFileReference(source->name(), source->type());
    if (!existing.isNull()) return existing;
    SystemFileReference made;
    if (source->status() == SystemFileReference_proxy::kSelected) {
        made = createSelectedFileReference(source->name(), source->type(), source->referredFile(),
                                           source->configVersion());
    } else if (!source->referredFileVersion().isNull()) {
        made = createFixedFileReference(source->name(), source->type(), source->referredFileVersion(),
                                        source->configVersion());
    }
    if (made.isNull() || made.get()->copyProperties(PropertyObject(source)) != 0) {
        closing(kMessageNotCopied, kLineReferenceNotCopied, named);
        return SystemFileReference();
    }
    return made;
}

int SystemVersion_proxy::remove(const SystemFileReference& reference) {
    if (refusedNull(reference)) return closing(kMessageNotRemoved, kLineReferenceNotRemoved, RepositoryObject());
    SystemFileReference_proxy* removed = loadedProxy(reference);
    const RepositoryObject named = objectHandle(removed);
    if (checkModify() != 0) return closing(kMessageNotRemoved, kLineReferenceNotRemoved, named);
    if (removed->systemVersion() != SystemVersion(this)) {
        raiseServerError(kMessageOtherProject, kModule, kLineReferenceOtherVersion) << named;
        return closing(kMessageNotRemoved, kLineReferenceNotRemoved, named);
    }
    TransactionOnLevel level;
    if (level.begin() != 0) return -1;
    SystemFileReferenceList_proxy* list = loadedProxy(fileReferenceList());
    if (list == nullptr || list->remove(reference) != 0 || removed->destroy() != 0) {
        return closing(kMessageNotRemoved, kLineReferenceNotRemoved, named);
    }
    return level.commit();
}

// ---- external links ----

ExternalLink SystemVersion_proxy::externalLinkNotCreated(const PathName& path) {
    raiseServerError(kMessageNotCreated, kModule, kLineExternalLinkNotCreated)
        << ExternalLink_proxy::fullName(SystemVersion(this), path).text();
    return ExternalLink();
}

// The path names something outside the repository: it is kept as text, never opened.
ExternalLink SystemVersion_proxy::createExternalLink(const String& name, const String& type, const PathName& path) {
    if (checkModify() != 0) return externalLinkNotCreated(path);
    TransactionOnLevel level;
    if (level.begin() != 0) return ExternalLink();
    const int mark = ExceptionHandler::instance().count();
    const ExternalLink existing = findExternalLink(name, type);
    if (grewSince(mark)) return externalLinkNotCreated(path);
    if (!existing.isNull()) {
        raiseServerError(kMessageExists, kModule, kLineLinkExists);
        return externalLinkNotCreated(path);
    }
    const ExternalLink made(new ExternalLink_proxy(SystemVersion(this), name, type, path));
    ExternalLinkList_proxy* list = loadedProxy(externalLinkList());
    if (list == nullptr || made.get()->create() != 0 || list->insert(made) != 0) return externalLinkNotCreated(path);
    return level.commit() == 0 ? made : ExternalLink();
}

ExternalLink SystemVersion_proxy::copy(const ExternalLink& link) {
    if (ensureLoaded() != 0) return ExternalLink();
    if (refusedNull(link)) {
        closing(kMessageNotCopied, kLineExternalLinkNotCopied, RepositoryObject());
        return ExternalLink();
    }
    ExternalLink_proxy* source = loadedProxy(link);
    ExternalLink target = findExternalLink(source->linkName(), source->linkType());
    bool placed = false;
    if (target.isNull()) {
        target = createExternalLink(source->linkName(), source->linkType(), source->path());
        placed = !target.isNull();
    } else {
        placed = loadedProxy(target)->path(source->path()) == 0;
    }
    if (!placed || target.get()->copyProperties(PropertyObject(source)) != 0) {
        closing(kMessageNotCopied, kLineExternalLinkNotCopied, objectHandle(source));
        return ExternalLink();
    }
    return target;
}

// The level is open before the link is checked: a refusal ends it with the rest.
int SystemVersion_proxy::remove(const ExternalLink& link) {
    if (refusedNull(link)) return closing(kMessageNotRemoved, kLineExternalLinkNotRemoved, RepositoryObject());
    ExternalLink_proxy* removed = loadedProxy(link);
    const RepositoryObject named = objectHandle(removed);
    if (checkModify() != 0) return closing(kMessageNotRemoved, kLineExternalLinkNotRemoved, named);
    TransactionOnLevel level;
    if (level.begin() != 0) return -1;
    if (removed->systemVersion() != SystemVersion(this)) {
        raiseServerError(kMessageOtherProject, kModule, kLineExternalLinkOtherVersion) << named;
        return closing(kMessageNotRemoved, kLineExternalLinkNotRemoved, named);
    }
    ExternalLinkList_proxy* list = loadedProxy(externalLinkList());
    const ControlledObject member(static_cast<ControlledObject_proxy*>(removed));
    if (list == nullptr || list->removeMember(member) != 0 || removed->destroy() != 0) {
        return closing(kMessageNotRemoved, kLineExternalLinkNotRemoved, named);
    }
    return level.commit();
}

// ---- copies of many file versions ----

int SystemVersion_proxy::copy(const ORB_Sequence<FileVersion>& fileVers, const ORB_Sequence<String>& confSpecs,
                              SystemVersion::Conflict atConflict, ORB_Sequence<FileVersion>& copied,
                              const ConfigVersion& configVersion) {
    return SystemVersionCopy(*this).copy(fileVers, confSpecs, static_cast<int>(atConflict), copied, configVersion);
}

int SystemVersion_proxy::copySelection(const ORB_Sequence<FileVersion>& fileVersions,
                                       const ORB_Sequence<WorkItem>& workItems, SystemVersion::Conflict atConflict,
                                       ORB_Sequence<FileVersion>& copied) {
    return SystemVersionCopy(*this).copySelection(fileVersions, workItems, static_cast<int>(atConflict), copied);
}

int SystemVersion_proxy::copyContents(const ORB_Sequence<FileVersion>& fileVersions,
                                      const ORB_Sequence<WorkItem>& workItems, const System& from,
                                      const ConfigVersion& configVersion) {
    return SystemVersionCopy(*this).copyContents(fileVersions, workItems, from, configVersion);
}

std::unique_ptr<SelectEngine_proxy> SystemVersion_proxy::newSelectEngine(const String& fileType) {
    return std::make_unique<SelectEngine_proxy>(fileType);
}

// ---- group versions ----

GroupVersion SystemVersion_proxy::findGroupVersion(const Group& group) {
    return SystemVersionGroups(*this).findVersion(group);
}

GroupVersion SystemVersion_proxy::findGroupVersion(const String& name) {
    return SystemVersionGroups(*this).findVersion(name);
}

SystemGroupLink SystemVersion_proxy::findGroupVersionLink(const String& name) {
    return SystemVersionGroups(*this).findLink(name);
}

SystemGroupLink SystemVersion_proxy::findGroupVersionLink(const GroupVersion& version) {
    return SystemVersionGroups(*this).findLink(version);
}

SystemGroupLink SystemVersion_proxy::findGroupVersionLink(const Group& group) {
    return SystemVersionGroups(*this).findLink(group);
}

GroupVersion SystemVersion_proxy::createGroupVersion(const String& name) {
    return SystemVersionGroups(*this).createGroupVersion(name);
}

GroupVersion SystemVersion_proxy::derive(const GroupVersion& version, const ConfigVersion& configVersion) {
    return SystemVersionGroups(*this).derive(version, configVersion);
}

int SystemVersion_proxy::select(const GroupVersion& version, LinkObject::LinkStatus status) {
    return SystemVersionGroups(*this).select(version, status);
}

int SystemVersion_proxy::deselect(const GroupVersion& groupVersion) {
    return SystemVersionGroups(*this).deselect(groupVersion);
}

int SystemVersion_proxy::remove(const GroupVersion& version) {
    return SystemVersionGroups(*this).remove(version);
}

int SystemVersion_proxy::copy(const GroupVersion& version, const SystemVersion& fromSv, const ConfigVersion& fromCtx,
                              const ConfigVersion& toCtx, SystemVersion::GroupVersionCopyMode mode) {
    return SystemVersionGroups(*this).copy(version, fromSv, fromCtx, toCtx, static_cast<int>(mode));
}

ORB_Sequence<RepositoryObject> SystemVersion_proxy::filterResult(const GroupFilter& filter) {
    return SystemVersionGroups(*this).filterResult(filter);
}

// ---- saved group versions ----

int SystemVersion_proxy::restore(const SavedGroupVersion& version) {
    return SystemVersionSavedGroups(*this).restore(version);
}

int SystemVersion_proxy::copy(const SavedGroupVersion& version, const ConfigVersion& ctx) {
    return SystemVersionSavedGroups(*this).copy(version, ctx);
}

// ---- reused corporate group versions ----

int SystemVersion_proxy::reuse(const CorporateGroupVersion& version, const ConfigVersion& context) {
    return SystemVersionReuse(*this).reuse(version, context);
}

int SystemVersion_proxy::unuse(const CorporateGroupVersion& version) {
    return SystemVersionReuse(*this).unuse(version);
}

ORB_Sequence<CorporateGroupVersion> SystemVersion_proxy::reused() {
    return SystemVersionReuse(*this).reused();
}

ORB_Sequence<CorporateGroupVersion> SystemVersion_proxy::reusedIn(const FileVersion& version) {
    return SystemVersionReuse(*this).reusedIn(version);
}

int SystemVersion_proxy::checkReusedCopy(const FileVersion& candidate, const FileVersion& corporateVersion) {
    return SystemVersionReuse(*this).checkReusedCopy(candidate, corporateVersion);
}

// ---- property references ----

ItemPropertyReference SystemVersion_proxy::createItemPropRef(const String& name, const String& type,
                                                             const Versionable& object, const Item& item) {
    return SystemVersionPropertyReferences(*this).createItemPropRef(name, type, object, item);
}

FilePropertyReference SystemVersion_proxy::createFilePropRef(const String& name, const String& type, const File& file) {
    return SystemVersionPropertyReferences(*this).createFilePropRef(name, type, file);
}

PropertyReference SystemVersion_proxy::copy(const PropertyReference& obj) {
    return SystemVersionPropertyReferences(*this).copy(obj);
}

int SystemVersion_proxy::remove(const PropertyReference& obj) {
    return SystemVersionPropertyReferences(*this).remove(obj);
}

PropertyReference SystemVersion_proxy::findPropertyReference(const String& name, const String& type) {
    return SystemVersionPropertyReferences(*this).find(name, type);
}

// ---- the whole version ----

int SystemVersion_proxy::copy(const SystemVersion& other, const ConfigVersion& configTo) {
    return SystemVersionWholeCopy(*this).copy(other, configTo);
}

SystemVersion SystemVersion_proxy::deriveVersion(const ConfigVersion& context) {
    return SystemVersionWholeCopy(*this).deriveVersion(context);
}
