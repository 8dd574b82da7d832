// System versions (module systemv). See repository/version/SystemVersion_proxy.h.
#include "repository/version/SystemVersion_proxy.h"

#include "base/ExceptionHandler.h"
#include "base/Message.h"
#include "database/DatabaseObject.h"
#include "orb/ClassRegistry.h"
#include "orb/ORB_admin.h"
#include "orb/ORB_object.h"
#include "repository/diagram/Diagram_proxy.h"
#include "repository/GroupVersion_proxy.h"
#include "repository/PhaseVersion_proxy.h"
#include "repository/core/FullName.h"
#include "repository/core/OBIDSet.h"
#include "repository/core/ProjectCalls.h"
#include "repository/core/SystemCalls.h"
#include "repository/core/TransactionOnLevel.h"
#include "repository/files/DiagramRefCalls.h"
#include "repository/files/FSDir.h"
#include "repository/files/FSName.h"
#include "repository/files/FileVersion_proxy.h"
#include "repository/files/File_proxy.h"
#include "repository/files/ItemSaver.h"
#include "repository/files/Item_proxy.h"
#include "repository/project/Phase_proxy.h"
#include "repository/version/DerivedVersions.h"
#include "repository/version/SystemFileLink_proxy.h"
#include "repository/version/SystemFileReference_proxy.h"
#include "repository/version/SystemVersionList_proxy.h"
#include "repository/version/SystemVersionQueries.h"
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
#include "repository/System_proxy.h"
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

// A selected file reference follows the configuration version; freezing fixes it.
constexpr int kSelectedReference = 1;
// The configuration versions follow a frozen version's links of this status.
constexpr int kFollowingLink = 2;
// Undeclared items only, when a diagram lists the items it refers to.
constexpr int kUndeclaredOnly = 1;
constexpr char kVersionSeparator[] = ".";
constexpr char kUnknownScope[] = "?";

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
        refusal << String(kUnknownScope);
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
