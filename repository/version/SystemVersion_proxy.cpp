// System versions (module systemv). See repository/version/SystemVersion_proxy.h.
#include "repository/core/HandleAccess.h"
#include "repository/version/SystemVersion_proxy.h"

#include "database/DatabaseObject.h"
#include "orb/ORB_admin.h"
#include "orb/ORB_object.h"
#include "repository/project/ConfigVersion_proxy.h"
#include "repository/project/PhaseVersion_proxy.h"
#include "repository/core/TransactionOnLevel.h"
#include "repository/version/DerivedVersions.h"
#include "repository/version/SystemVersionList_proxy.h"
#include "repository/version/SelectEngine_proxy.h"
#include "repository/version/SystemVersionActivation.h"
#include "repository/version/SystemVersionCopy.h"
#include "repository/version/SystemVersionFileReferences.h"
#include "repository/version/SystemVersionFileVersions.h"
#include "repository/version/SystemVersionContents.h"
#include "repository/version/SystemVersionGroups.h"
#include "repository/version/SystemVersionItemKeeping.h"
#include "repository/version/SystemVersionQueries.h"
#include "repository/version/SystemVersionPropertyReferences.h"
#include "repository/version/SystemVersionReuse.h"
#include "repository/version/SystemVersionSavedGroups.h"
#include "repository/version/SystemVersionWholeCopy.h"
#include "repository/version/SystemVersionScopes.h"
#include "repository/version/DefinitionMover.h"
#include "repository/version/Versionable_proxy.h"
#include "repository/project/Config_proxy.h"
#include "repository/project/Project_proxy.h"
#include "repository/version/ExternalLinkList_proxy.h"
#include "repository/version/SystemCorporateLinkList_proxy.h"
#include "repository/version/SystemFileLinkList_proxy.h"
#include "repository/version/SystemFileReferenceList_proxy.h"
#include "repository/version/SystemGroupLinkList_proxy.h"
#include "repository/core/PropertyReferenceList_proxy.h"
#include "repository/project/System_proxy.h"
#include "repository/core/CachedRow.h"

#include <cstdint>

namespace {

constexpr char kModule[] = "systemv";

constexpr int kMessageNotCreated = 112133;
constexpr int kMessageNotLeaf = 112209;
constexpr int kMessageNotDestroyed = 112140;
constexpr int kMessageRightsNotCopied = 112125;

// The lines of the raising sites.
constexpr int kLineListNotCreated = 520;
constexpr int kLineNotLeaf = 560;
constexpr int kLineDeclarationsNotRead = 565;
constexpr int kLineListNotDestroyed = 570;
constexpr int kLineDeclarationsNotDestroyed = 575;
constexpr int kLineListRightsNotCopied = 610;
constexpr int kLineNoConfigVersion = 2010;

// The literal text of a custom file search without a configuration version.
constexpr char kNoConfigVersionText[] = "ConfigVersion not supplied for %1.";

constexpr char kVersionSeparator[] = ".";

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
    return widened<Versionable>(system);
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
                    widened<Version>(base), number),
      configuration_(this, config),
      system_(system),
      initialScope_(static_cast<int>(initialScope)) {}

// The members go in the reverse order of their declaration: the lists, the system, then the
// configuration key, which leaves every index that holds it.
SystemVersion_proxy::~SystemVersion_proxy() = default;

TableOwner* SystemVersion_proxy::tableOwner() {
    Project_proxy* tables = loadedProxy(project());
    return tables == nullptr ? nullptr : tables->tableOwner();
}

void SystemVersion_proxy::writeRow(DatabaseObject& row) {
    ControlledObject_proxy::writeRow(row);
    writeLevelVersionRow(row);
    Version_proxy::writeRow(row);
    writeColumns(row);
}

void SystemVersion_proxy::readRow(const DatabaseObject& row) {
    ControlledObject_proxy::readRow(row);
    readLevelVersionRow(row);
    Version_proxy::readRow(row);
    readColumns(row);
    const Versionable object = Version_proxy::object();
    system_ = handleAs<System>(object);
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
    return handleAs<SystemVersion>(base);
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

int SystemVersion_proxy::touchFileLink(const File& file, const Item&) {
    SystemFileLinkList_proxy* list = loadedProxy(fileLinkList());
    if (list != nullptr) list->find(file);
    return 0;
}

// ---- item keeping ----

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
    return widened<CustomLevelVersion>(selected);
}

// ---- activation ----

// ---- the linking queries ----

// ---- look-ups (SystemVersionContents) ----

// ---- file versions (SystemVersionFileVersions) ----

// A frozen system version keeps its links.
int SystemVersion_proxy::followVersion(const Version& newVersion, LinkObject::LinkStatus linkStatus) {
    if (status() != kWorking) return 0;
    if (!handleAs<FileVersion>(newVersion).isNull()) {
        SystemFileLinkList_proxy* list = loadedProxy(fileLinkList());
        return list == nullptr ? -1 : list->follow(newVersion, linkStatus);
    }
    if (!handleAs<GroupVersion>(newVersion).isNull()) {
        SystemGroupLinkList_proxy* list = loadedProxy(groupLinkList());
        return list == nullptr ? -1 : list->follow(newVersion, linkStatus);
    }
    return -1;
}

// ---- file references and external links (SystemVersionFileReferences) ----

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

int SystemVersion_proxy::copy(const GroupVersion& version, const SystemVersion& fromSv, const ConfigVersion& fromCtx,
                              const ConfigVersion& toCtx, SystemVersion::GroupVersionCopyMode mode) {
    return SystemVersionGroups(*this).copy(version, fromSv, fromCtx, toCtx, static_cast<int>(mode));
}

// ---- saved group versions ----

// ---- reused corporate group versions ----

// ---- property references ----

PropertyReference SystemVersion_proxy::findPropertyReference(const String& name, const String& type) {
    return SystemVersionPropertyReferences(*this).find(name, type);
}

// ---- the whole version ----

// The row code generated from the description (repository/generated/SystemVersion.orb).
#include "repository/rows/SystemVersion_row.inc"

// The forwarders to the delegates, generated from the description (repository/generated/SystemVersion.orb).
#include "repository/forwards/SystemVersion_forwards.inc"
