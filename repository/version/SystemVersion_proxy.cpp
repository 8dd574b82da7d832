// System versions (module systemv). See repository/version/SystemVersion_proxy.h.
#include "repository/version/SystemVersion_proxy.h"

#include "base/ErrorStack.h"
#include "base/ExceptionHandler.h"
#include "base/Message.h"
#include "base/Messenger.h"
#include "base/PathName.h"
#include "database/DatabaseObject.h"
#include "message/Messages112.h"
#include "message/Messages118.h"
#include "orb/BOA.h"
#include "orb/ORB_admin.h"
#include "orb/ORB_object.h"
#include "orb/ReplyContext.h"
#include "repository/ItemFinder.h"
#include "repository/PropertyObject.h"
#include "repository/core/CachedRow.h"
#include "repository/core/CatalogueText.h"
#include "repository/core/FullName.h"
#include "repository/core/HandleAccess.h"
#include "repository/core/OBIDSet.h"
#include "repository/core/ProjectCalls.h"
#include "repository/core/PropertyReferenceList_proxy.h"
#include "repository/core/ServerMessages.h"
#include "repository/core/SystemCalls.h"
#include "repository/core/Transaction.h"
#include "repository/core/TransactionOnLevel.h"
#include "repository/corporate/CorporateGroupVersion_proxy.h"
#include "repository/diagram/Diagram_proxy.h"
#include "repository/files/DiagramRefCalls.h"
#include "repository/files/FSDir.h"
#include "repository/files/FSName.h"
#include "repository/files/FileVersion_proxy.h"
#include "repository/files/File_proxy.h"
#include "repository/files/GroupVersion_proxy.h"
#include "repository/files/Group_proxy.h"
#include "repository/files/ItemFinder_proxy.h"
#include "repository/files/ItemSaver.h"
#include "repository/files/Item_proxy.h"
#include "repository/files/QualifiedNames.h"
#include "repository/project/ConfigVersion_proxy.h"
#include "repository/project/Config_proxy.h"
#include "repository/project/PhaseVersion_proxy.h"
#include "repository/project/Phase_proxy.h"
#include "repository/project/Project_proxy.h"
#include "repository/project/System_proxy.h"
#include "repository/version/DefinitionMover.h"
#include "repository/version/DerivedVersions.h"
#include "repository/version/ExternalLinkList_proxy.h"
#include "repository/version/ExternalLink_proxy.h"
#include "repository/version/OwnSelection.h"
#include "repository/version/SavedGroupVersion_proxy.h"
#include "repository/version/SelectEngine_proxy.h"
#include "repository/version/SystemCorporateLinkList_proxy.h"
#include "repository/version/SystemFileLinkList_proxy.h"
#include "repository/version/SystemFileLink_proxy.h"
#include "repository/version/SystemFileReferenceList_proxy.h"
#include "repository/version/SystemFileReference_proxy.h"
#include "repository/version/SystemGroupLinkList_proxy.h"
#include "repository/version/SystemGroupLink_proxy.h"
#include "repository/version/SystemVersionList_proxy.h"
#include "repository/version/SystemVersionPropertyReferences.h"
#include "repository/version/SystemVersionQueries.h"
#include "repository/version/VersionNameTexts.h"
#include "repository/version/Versionable_proxy.h"
#include "repository/version/WorkItem_proxy.h"

#include <cstdint>
#include <string>

namespace {

// The literal text of a custom file search without a configuration version.
constexpr char kNoConfigVersionSearchText[] = "ConfigVersion not supplied for %1.";

// Stands between the configuration name and the version number in versionName: a configuration
// named main and the number 3 give main.3.
constexpr char kVersionNumberSeparator[] = ".";

// The mode of the whole copy's group versions: the group versions alone.
constexpr SystemVersion::GroupVersionCopyMode kGroupOnly =
    static_cast<SystemVersion::GroupVersionCopyMode>(SystemVersionGroups::kGroupVersionOnly);
// A file version not yet stored, or whose row cannot be read.
constexpr int kNoStatus = 0;

// The way down to ControlledObject_proxy is a dynamic_cast from the common ORB_proxy base, so a
// null handle, or an object that is no controlled object, gives a null handle instead of a wrong
// pointer.
template <class Handle>
ControlledObject controlledListOf(const Handle& handle) {
    return ControlledObject(dynamic_cast<ControlledObject_proxy*>(static_cast<ORB_proxy*>(handle.get())));
}

// The controlled object of a list, fetched first when it is not yet; null for a null handle.
ControlledObject_proxy* fetchedOwnedList(const ControlledObject& list) {
    ControlledObject_proxy* proxy = list.get();
    // The state test keeps a list that was already read from being loaded a second time, and
    // leaves a list in any other state as it stands.
    if (proxy != nullptr && proxy->stateWord() == ORB_proxy::kNotFetched) proxy->ensureLoaded();
    return proxy;
}

// The tables of a new version of system: its project's, else those of table id 0.
TableOwner newVersionTablesOf(const System& system) {
    System_proxy* proxy = loadedProxy(system);
    TableOwner* tables = proxy == nullptr ? nullptr : proxy->tableOwner();
    return TableOwner(tables == nullptr ? 0 : tables->tableId());
}

// Queries that read whole system version rows read them through this entry.
const bool kSystemVersionRowKind =
    (RowKinds::set("SystemVersion", {&SystemVersion_proxy::describeColumns, &objectFromRow<SystemVersion_proxy>}),
     true);

// The status of a declaration another reuse holds, and of a reused copy.
constexpr int kReusedDeclarationStatus = 4;
// A declaration of system scope makes its file for the system, not the phase.
constexpr int kSystemScopePhase = 0;
// The counterpart for the other scopes: makeCopy passes 0 for a system-scope declaration and 1 for
// the rest, and copiedIn forms the same pair from the initial scope of its source.
constexpr int kPhaseScopePhase = 1;
// Every link of a file version, of any system version.
constexpr int kAnyFileLink = 0;
// Reports every so many declarations.
constexpr int kReuseReportEvery = 25;
constexpr int kUnuseReportEvery = 50;

void progress(int message, int done, int all) {
    Messenger::report(Message::info(message) << done << all);
}

// The qualified name and type by which a file version's file matches another's.
struct FileKey {
    String name;
    String type;
};

// A corporate file version and its copy here belong to files of different systems, so the two are
// matched by this pair of texts and not by object identity. A null version, or one whose file
// cannot be loaded, gives a key with both texts empty.
FileKey keyOf(const FileVersion& version) {
    FileVersion_proxy* proxy = loadedProxy(version);
    File_proxy* file = proxy == nullptr ? nullptr : loadedProxy(proxy->file());
    if (file == nullptr) return FileKey();
    return FileKey{file->qualifiedName(kQualifiedNameSeparator), String(file->type())};
}

// Counts the declarations handled and reports every so many.
class DeclarationProgress {
public:
    DeclarationProgress(int message, int every, int all) : message_(message), every_(every), all_(all) {}
    void before(int index) {
        // The counter is tested before it is raised, so a report comes at the start of the item
        // that follows a full batch. With a batch of 25 and 60 items, before reports 25 of 60 at
        // index 25 and 50 of 60 at index 50, and after adds 60 of 60.
        if (handled_ >= every_) {
            progress(message_, index, all_);
            handled_ = 0;
        }
        ++handled_;
    }
    void after() {
        // An empty list and a single item end without a closing report.
        if (all_ > 1) progress(message_, all_, all_);
    }

private:
    int message_;
    int every_;
    int all_;
    int handled_ = 0;
};

}  // namespace

SystemVersion_proxy::SystemVersion_proxy() : configuration_(this) {}

// Nothing but the identifier is known here. The base parts start as not fetched, and the columns,
// the system and the lists come in when an accessor first calls ensureLoaded.
SystemVersion_proxy::SystemVersion_proxy(const OBID& id)
    : RepositoryObject_proxy(id, kNotFetched), ItemKeeper_proxy(id, kNotFetched), Version_proxy(id),
      configuration_(this) {}

SystemVersion_proxy::SystemVersion_proxy(const DatabaseObject& row, int read)
    : RepositoryObject_proxy(row), ItemKeeper_proxy(row), Version_proxy(row, 0), configuration_(this) {
    // Runs in the constructor body, when the members it fills already exist; a virtual call made
    // at this point resolves to the readRow of this class. With read 0 the columns and the system
    // are left unfilled here.
    if (read != 0) readRow(row);
}

// Sets up the object in memory; create stores it together with its lists. The system goes to the
// version part as the versioned object and base as the version it starts from. The initial scope
// is kept until create, which declares the system's own item with it.
SystemVersion_proxy::SystemVersion_proxy(const System& system, const SystemVersion& base, const Config& config,
                                         const VersionNumber& number, Item::Scope initialScope)
    : RepositoryObject_proxy(SystemVersion_classInfo, newVersionTablesOf(system)),
      ItemKeeper_proxy(SystemVersion_classInfo, newVersionTablesOf(system)),
      Version_proxy(SystemVersion_classInfo, newVersionTablesOf(system), widened<Versionable>(system),
                    widened<Version>(base), number),
      configuration_(this, config),
      system_(system),
      initialScope_(static_cast<int>(initialScope)) {}

// The members go in the reverse order of their declaration: the lists, the system, then the
// configuration key, which leaves every index that holds it.
SystemVersion_proxy::~SystemVersion_proxy() = default;

// A system version has no table owner of its own. The owner is found through the system and its
// project, so the result is null when either of them cannot be loaded.
TableOwner* SystemVersion_proxy::tableOwner() {
    Project_proxy* tables = loadedProxy(project());
    return tables == nullptr ? nullptr : tables->tableOwner();
}

// Four parts share the row: the controlled object, the level version, the version and the columns
// of this class. readRow takes the same four in the same order, so a change to what one writes
// needs its counterpart in the other.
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
    // The system is the versioned object under its own type. It comes from the part Version_proxy
    // has just read, so this step has to follow Version_proxy::readRow.
    const Versionable object = Version_proxy::object();
    system_ = handleAs<System>(object);
}

void SystemVersion_proxy::clearCache() {
    Version_proxy::clearCache();
    clearLevelVersionCache();
    ItemKeeper_proxy::clearCache();
    system_ = System();
    fileLinkList_ = SystemFileLinkList();
    references_.fileReferences() = SystemFileReferenceList();
    references_.externalLinks() = ExternalLinkList();
    groups_.list() = SystemGroupLinkList();
    reuse_.list() = SystemCorporateLinkList();
    propertyReferenceList_ = PropertyReferenceList();
    initialScope_ = 0;
    // Other structures index versions by this key. With the row dropped, the next read may bring
    // another configuration, so the indexes are told not to rely on the value they saw.
    configuration_.invalidateIndexes();
}

// Only the link list forgets what it holds; the row of this version and its other lists stay in
// memory. A version whose list handle is null has nothing to drop.
void SystemVersion_proxy::fileLinkChanged() {
    if (ensureLoaded() != 0 || fileLinkList_.isNull()) return;
    fileLinkList_.get()->clearCache();
}

KeyedValue<Config>* SystemVersion_proxy::configKey(const SystemVersion& version) {
    SystemVersion_proxy* proxy = loadedProxy(version);
    // The address points into the proxy itself, so it is good only as long as that proxy lives. A
    // version that cannot be loaded gives null, which the caller has to expect.
    return proxy == nullptr ? nullptr : &proxy->configuration_;
}

KeyedValue<VersionNumber>* SystemVersion_proxy::versionNumberKey(const SystemVersion& version) {
    return Version_proxy::versionNumberKey(version);
}

std::vector<ControlledObject> SystemVersion_proxy::ownedLists() {
    return {controlledListOf(fileLinkList_),      controlledListOf(references_.fileReferences()),
            controlledListOf(references_.externalLinks()),  controlledListOf(groups_.list()),
            controlledListOf(reuse_.list()), controlledListOf(propertyReferenceList_)};
}

// For messages that name this version alone; closing serves those that name another object as
// well. The fixed -1 lets a caller report and return in one statement.
int SystemVersion_proxy::refused(int message, int line) {
    raiseServerError(message, kModule, line) << persistentObjectText(this);
    return -1;
}

// All six lists are made before the first is created, so that a refused one leaves the
// version naming every list it would own.
int SystemVersion_proxy::create() {
    const SystemVersion self(this);
    fileLinkList_ = SystemFileLinkList(new SystemFileLinkList_proxy(self));
    references_.fileReferences() = SystemFileReferenceList(new SystemFileReferenceList_proxy(self));
    references_.externalLinks() = ExternalLinkList(new ExternalLinkList_proxy(self));
    groups_.list() = SystemGroupLinkList(new SystemGroupLinkList_proxy(self));
    reuse_.list() = SystemCorporateLinkList(new SystemCorporateLinkList_proxy(self));
    propertyReferenceList_ = PropertyReferenceList(new PropertyReferenceList_proxy(self));
    for (const ControlledObject& list : ownedLists()) {
        ControlledObject_proxy* proxy = fetchedOwnedList(list);
        if (proxy == nullptr || proxy->create() != 0) return refused(kMessageNotCreated, kLineListNotCreated);
    }
    // The lists are stored by now and the version's own parts follow. create opens no transaction
    // level, so what was stored before a failure is left to the caller's level.
    if (Version_proxy::create() != 0 || createLevelVersion() != 0 || ControlledObject_proxy::create() != 0) return -1;
    System_proxy* held = loadedProxy(system_);
    // The version declares the item of its own system, with the scope the constructor was given.
    // The creation counts as done only when this declaration succeeds, and
    // removeUnusedDeclarations later spares it.
    const Item item = held == nullptr ? Item() : held->item();
    return declareItem(item, static_cast<Item::Scope>(initialScope_)).isNull() ? -1 : 0;
}

// What would refuse the removal half-way is asked first: the leaf question and the reading of
// the declarations, which a version read from the database has not loaded yet.
int SystemVersion_proxy::destroy() {
    if (ensureLoaded() != 0) return -1;
    // Compared with 1 and not with 0, so that an answer that is neither yes nor no refuses the
    // removal too.
    if (isLeaf() != 1) return refused(kMessageNotLeaf, kLineNotLeaf);
    if (ensureIndexLoaded() != 0) return refused(kMessageNotDestroyed, kLineDeclarationsNotRead);
    // Each list is fetched before it is destroyed, because a version read from the database may
    // hold no more than an unread handle to it. A null handle is a failure here and does not pass
    // for an empty list.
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
    // The lists have rights of their own, so they are fetched and served one by one before the
    // level version part and the version itself. The first list that refuses ends the pass, and
    // the version's own rights are then not touched.
    for (const ControlledObject& list : ownedLists()) {
        ControlledObject_proxy* proxy = fetchedOwnedList(list);
        if (proxy == nullptr || proxy->copyRights(rights) != 0) {
            return refused(kMessageRightsNotPassed, kLineListRightsNotCopied);
        }
    }
    if (copyLevelVersionRights(rights) != 0) return -1;
    return ControlledObject_proxy::copyRights(rights);
}

// ---- accessors ----

Corporate SystemVersion_proxy::corporate() {
    // This accessor and those after it load the row first and answer with a null handle when that
    // fails. What belongs to the system, such as the corporate, the project, the phase and the
    // security level, is asked of the system and not kept here.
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
    // The system is itself the custom level, seen through its base type. A null pointer stays null
    // through the cast, so a failed load gives a null handle.
    return CustomLevel(static_cast<CustomLevel_proxy*>(held));
}

SystemFileLinkList SystemVersion_proxy::fileLinkList() {
    return ensureLoaded() == 0 ? fileLinkList_ : SystemFileLinkList();
}

SystemFileReferenceList SystemVersion_proxy::fileReferenceList() {
    return ensureLoaded() == 0 ? references_.fileReferences() : SystemFileReferenceList();
}

ExternalLinkList SystemVersion_proxy::externalLinkList() {
    return ensureLoaded() == 0 ? references_.externalLinks() : ExternalLinkList();
}

SystemGroupLinkList SystemVersion_proxy::groupLinkList() {
    return ensureLoaded() == 0 ? groups_.list() : SystemGroupLinkList();
}

SystemCorporateLinkList SystemVersion_proxy::corporateLinkList() {
    return ensureLoaded() == 0 ? reuse_.list() : SystemCorporateLinkList();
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
            // Both sides are cast to ORB_proxy before they are compared. Handles of different
            // types point at different base parts of one object, and the common base makes such
            // pointers comparable.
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
    // Without a configuration the part before the separator stays empty, so the name then consists
    // of the separator and the number, as in .3.
    const String name = held == nullptr ? String() : held->name();
    return name + kVersionNumberSeparator + versionNumber().text();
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

int SystemVersion_proxy::touchFileLink(const File& file, const Item&) {
    SystemFileLinkList_proxy* list = loadedProxy(fileLinkList());
    if (list != nullptr) list->find(file);
    return 0;
}

// ---- item keeping and the scopes of declarations ----

namespace {

// Undeclared items only, when a diagram lists the items it refers to.
constexpr int kUndeclaredOnly = 1;

// Two look-ups may reach one work item through different handles, so the identifiers decide. A
// null on either side gives false, also when both are null, so import does not take two missing
// declarations for the same one.
bool sameWorkItemObject(const WorkItem& one, const WorkItem& other) {
    return !one.isNull() && !other.isNull() && handleId(one).compare(handleId(other)) == 0;
}

}  // namespace

// The scope around a system version is the version of its phase that the given context selects.
// Without a phase or a selected phase version the result is null, which exportItem reads as no
// enclosing definition.
ItemFinder SystemVersion_proxy::enclosingScope(const ConfigVersion& context) {
    Phase_proxy* held = loadedProxy(phase());
    const PhaseVersion selected = held == nullptr ? PhaseVersion() : held->selectedVersion(context);
    return widened<ItemFinder>(selected);
}

ItemKeeper SystemVersion_proxy::declarationKeeper(Item::Scope scope) {
    // Scope 0 and file scope are turned away; other values give this version as the keeper.
    // checkScope below is the narrower test and accepts just the phase, phase reference and system
    // scopes.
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
    // findWorkItem gives null both when nothing is declared and when the look-up failed. The mark
    // separates the two.
    const int mark = ExceptionHandler::instance().count();
    const WorkItem own = findWorkItem(item);
    if (errorStackGrewSince(mark)) return 1;
    WorkItem_proxy* declaration = loadedProxy(own);
    // A phase reference of the version's own does not block, since it only points to a definition
    // that stands elsewhere. A declaration in another scope does.
    if (declaration != nullptr && declaration->scope() != Item::PhaseRefScope) return 1;
    // Past this line the question is whether the phase version already defines the item. That
    // matters only for a new phase declaration; the system and reference scopes are free here.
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
    // Nothing here keeps the pointer, so the caller owns the saver. The place it writes to is made
    // up of the system's directory, the name of the system and the name of this version, which is
    // why a system without its calls ends above with a message and null.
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
    // The system's own item is marked without looking for a file that uses it, because create
    // declares it in each new version.
    if (!systemItem.isNull()) collectScopes(used, systemItem);
    // The error stack is tested after both marking steps, since a step may pass over an object it
    // could not read and still return 0. Only with a quiet stack is the set complete enough to
    // remove what it does not name.
    if (markLocalFileItems(used) != 0 || markPropertyItems(used) != 0 || errorStackGrewSince(mark)) return -1;
    return removeDeclarationsExcept(used);
}

int SystemVersion_proxy::markLocalFileItems(OBIDSet& used) {
    const ORB_Sequence<FileVersion> versions = localFileVersions();
    for (int32_t i = 0; i < versions.length; ++i) {
        FileVersion_proxy* version = loadedProxy(versions[i]);
        File_proxy* file = loadedProxy(version->file());
        const Item item = file == nullptr ? Item() : file->item();
        // An item is marked only when this version declares it itself; for one declared elsewhere
        // there is nothing here to keep.
        if (!item.isNull() && !findWorkItem(item).isNull()) collectScopes(used, item);
        const Diagram diagram = handleAs<Diagram>(versions[i]);
        // A file version that is no diagram is finished with its own item. A diagram goes on to
        // add the items it refers to.
        if (diagram.isNull()) continue;
        DiagramRefCalls* refs = callsOf<DiagramRefCalls>(diagram);
        // A diagram that cannot list its items ends the marking. Going on would leave those items
        // unmarked, and the caller would remove their declarations as unused.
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
        // A holder that cannot be read is passed over and not reported here. If reading it left a
        // message, the error test in removeUnusedDeclarations still stops the removal.
        if (holder == nullptr || holder->ensureLoaded() != 0) continue;
        const ItemKeeper keeper = holder->itemKeeper();
        // A row may name an object that belongs to another item keeper. Its use of the item says
        // nothing about the declarations of this version, so the identifiers of the keepers are
        // compared first.
        if (keeper.isNull() || static_cast<ORB_proxy*>(keeper.get())->id().compare(id()) != 0) continue;
        const Item item(itemId);
        if (!findWorkItem(item).isNull()) collectScopes(used, item);
    }
    return 0;
}

// Item rows come from restored dumps: a cycle of qualifiers ends the walk without a match.
int SystemVersion_proxy::isFileItem(const Item& item) {
    // A result other than 0 means that the item has to stay a definition here: it is the item of a
    // linked file or one of that item's qualifiers, or the version could not be loaded. refer
    // treats both answers as a refusal.
    if (ensureLoaded() != 0) return -1;
    const ORB_Sequence<SystemFileLink> links = fileVersionLinks();
    for (int32_t i = 0; i < links.length; ++i) {
        SystemFileLink_proxy* link = loadedProxy(links[i]);
        File_proxy* file = link == nullptr ? nullptr : loadedProxy(link->file());
        // A new set for each link. Files often share qualifiers, and a set kept across links would
        // end the walk of the second file at the first shared one.
        OBIDSet walked;
        // For a file item named leaf inside middle inside outer, the walk visits leaf, middle and
        // outer and ends at the null qualifier of outer. Asking about outer therefore finds a
        // match although the file is not named by it directly.
        for (Item step = file == nullptr ? Item() : file->item(); !step.isNull(); step = step->qualifier()) {
            if (walked.insert(handleId(step)) == 0) break;
            if (step == item) return -1;
        }
    }
    return 0;
}

int SystemVersion_proxy::checkTopLevel(const Item& item, int message, int line) {
    Item_proxy* held = loadedProxy(item);
    // A null item passes this test as well, so the null check has to come earlier; import and
    // checkChange both make it before they call.
    if (held == nullptr || held->qualifier().isNull()) return 0;
    raiseServerError(message, kModule, line);
    return -1;
}

int SystemVersion_proxy::declared(const Item& item, Item::Scope scope) {
    return declareItem(item, scope).isNull() ? -1 : 0;
}

// A phase declaration of the version's own is the definition it finds; a reference of its own
// gives way to the definition in reach, or to a new system-local declaration without one.
int SystemVersion_proxy::import(const Item& item) {
    if (refusedNull(item)) return -1;
    if (checkModify() != 0) return -1;
    if (checkTopLevel(item, kMessageImportQualified, kLineImportQualified) != 0) return -1;
    const ConfigVersion context = currentContext();
    // Both look-ups come before the first change. definition is what the item means in the current
    // context, own is what this version itself declares, and the cases below are chosen by the
    // pair.
    const WorkItem definition = findDefinition(item, context);
    const WorkItem own = findWorkItem(item);
    if (own.isNull()) {
        if (definition.isNull()) return declared(item, Item::SystemScope);
        return copyDeclaration(definition, Item::SystemScope);
    }
    const Item::Scope scope = own->scope();
    // Only a phase declaration or a phase reference can be brought into the system. A declaration
    // that already has system scope is refused with the remaining scopes.
    if (scope != Item::PhaseScope && scope != Item::PhaseRefScope) {
        scopeRefused(scope, kLineImportScope);
        return -1;
    }
    // When the version's own phase declaration is the definition that was found, a change of scope
    // is enough. The removal further down would take away the very declaration that has to be
    // copied.
    if (sameWorkItemObject(definition, own)) return own->setScope(Item::SystemScope);
    if (definition.isNull()) return declared(item, Item::SystemScope);
    if (removeDeclaration(own) != 0) return -1;
    return copyDeclaration(definition, Item::SystemScope);
}

// The common gate of exportItem and refer. The order decides which message a caller gets: a null
// item first, then a version that cannot be changed, then the restricted flag, and last an item
// with a qualifier.
int SystemVersion_proxy::checkChange(const Item& item, int restricted, int restrictedLine, int qualifiedMessage,
                                     int qualifiedLine) {
    if (refusedNull(item)) return -1;
    if (ensureLoaded() != 0 || checkModify() != 0) return -1;
    if (restricted != 0) {
        raiseServerError(kMessageRestricted, kModule, restrictedLine);
        return -1;
    }
    return checkTopLevel(item, qualifiedMessage, qualifiedLine);
}

// Without a phase version selected for the system in the context there is no enclosing
// definition, and a system-local declaration becomes a phase one.
int SystemVersion_proxy::exportItem(const Item& item, int restricted) {
    if (checkChange(item, restricted, kLineExportRestricted, kMessageExportQualified, kLineExportQualified) != 0) return -1;
    const ConfigVersion context = currentContext();
    const WorkItem own = findWorkItem(item);
    if (own.isNull()) {
        raiseServerError(kMessageNotDeclared, kModule, kLineExportNotDeclared);
        return -1;
    }
    // Three cases follow. A phase declaration is exported already and gives 0 without a change, a
    // system declaration is first held against the enclosing phase version, and a remaining scope
    // such as the phase reference goes straight to the change of scope.
    const Item::Scope scope = own->scope();
    if (scope == Item::PhaseScope) return 0;
    if (scope == Item::SystemScope) {
        ItemFinder_proxy* enclosing = enclosingScope(context).get();
        const WorkItem outside = enclosing == nullptr ? WorkItem() : enclosing->findDefinition(item, context);
        if (!outside.isNull()) {
            raiseServerError(kMessageDefinedOutside, kModule, kLineDefinedOutside) << outside->owner();
            return -1;
        }
    }
    return own->setScope(Item::PhaseScope);
}

int SystemVersion_proxy::refer(const Item& item, int restricted) {
    if (checkChange(item, restricted, kLineReferRestricted, kMessageReferQualified, kLineReferQualified) != 0) return -1;
    const WorkItem own = findWorkItem(item);
    if (own.isNull()) return declared(item, Item::PhaseRefScope);
    if (own->scope() == Item::PhaseRefScope) return 0;
    // Turning a declaration into a reference gives up the definition here, so an item that names
    // or qualifies a linked file is refused. An item that is not declared yet, or is a reference
    // already, has left the method above.
    if (isFileItem(item) != 0) {
        raiseServerError(kMessageReferToFileItem, kModule, kLineReferToFileItem) << item->name();
        return -1;
    }
    return own->setScope(Item::PhaseRefScope);
}

// ---- custom file versions ----

// What the step made before it failed is kept: the level commits either way.
CustomFileVersion SystemVersion_proxy::createCustomFileVersion(const String& name, const FileType& type) {
    TransactionOnLevel level;
    if (level.begin() != 0) return CustomFileVersion();
    const CustomFileVersion found = findOrCreateCustomFileVersion(name, type);
    // A failed commit turns even a version that was found or made into null, so the caller gets no
    // handle to work that was not kept.
    if (level.commit() != 0) return CustomFileVersion();
    return found;
}

CustomLevelVersion SystemVersion_proxy::enclosingLevelVersion(const ConfigVersion& context) {
    // The proxy of the context is used below without a test, so a null context has to be turned
    // away first.
    if (context.isNull()) {
        raiseServerErrorText(kNoConfigVersionSearchText, kModule, kLineNoConfigVersion) << fullName();
        return CustomLevelVersion();
    }
    ConfigVersion_proxy* held = loadedProxy(context);
    const PhaseVersion selected = held->findPhaseVersion(phase());
    return widened<CustomLevelVersion>(selected);
}

// ---- the lists' contents, their look-ups and freezing ----

namespace {

// The configuration versions follow a frozen version's links of this status.
constexpr int kFollowedLinkStatus = 2;

// The version a link selects; null for a null link.
FileVersion linkedFileVersion(const SystemFileLink& link) {
    SystemFileLink_proxy* held = loadedProxy(link);
    return held == nullptr ? FileVersion() : held->fileVersion();
}

}  // namespace

// An empty sequence stands for an empty list and also for one that could not be loaded, here and
// in the list accessors that follow. A caller that must tell them apart notes the error count
// before the call and compares it afterwards.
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
    return reuse_.links();
}

ORB_Sequence<PropertyReference> SystemVersion_proxy::propertyReferences() {
    PropertyReferenceList_proxy* list = loadedProxy(propertyReferenceList());
    return list == nullptr ? ORB_Sequence<PropertyReference>() : list->propertyReferences();
}

ORB_Sequence<FileVersion> SystemVersion_proxy::allFileVersions() {
    const int mark = ExceptionHandler::instance().count();
    ORB_Sequence<FileVersion> all = localFileVersions();
    // A failure in either half gives an empty sequence, so the callers do not work on the linked
    // file versions while the referred ones are missing.
    if (errorStackGrewSince(mark)) return ORB_Sequence<FileVersion>();
    const ORB_Sequence<FileVersion> referred = referredFileVersions();
    if (errorStackGrewSince(mark)) return ORB_Sequence<FileVersion>();
    // Appended behind the linked versions, whose order is kept. Nothing here removes duplicates: a
    // file version that is both linked and referred to stands in the result twice.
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

// Asks for this one version: a link to another version of the same file does not count. The forms
// by file, by name and type and by item and type give the link of whichever version is selected
// here, and selectChecked uses the form by file to find the version to replace.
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

FileVersion SystemVersion_proxy::findFileVersion(const File& file) {
    return linkedFileVersion(findFileVersionLink(file));
}

FileVersion SystemVersion_proxy::findFileVersion(const String& name, const FileType& type) {
    return linkedFileVersion(findFileVersionLink(name, type));
}

FileVersion SystemVersion_proxy::findFileVersion(const Item& item, const FileType& type) {
    return linkedFileVersion(findFileVersionLink(item, type));
}

SystemFileReference SystemVersion_proxy::findFileReference(const String& name, const String& type) {
    return references_.findFileReference(name, type);
}

ExternalLink SystemVersion_proxy::findExternalLink(const String& name, const String& type) {
    return references_.findExternalLink(name, type);
}

int SystemVersion_proxy::checkFileVersionAbsent(const Item& item, const FileType& type, int raise) {
    const int mark = ExceptionHandler::instance().count();
    const FileVersion held = findFileVersion(item, type);
    // Absent means that the look-up worked and found nothing. A failed look-up gives -1 like a
    // version that is present, but gets no further message here. With raise 0 a version that is
    // present is reported by the result alone.
    if (errorStackGrewSince(mark)) return -1;
    if (held.isNull()) return 0;
    if (raise != 0) raiseServerError(kMessageExists, kModule, kLineFileVersionPresent);
    return -1;
}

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
    // The configuration versions are looked at after the version is frozen but inside the same
    // level, so a failure at this step also leaves the freeze uncommitted.
    ProjectCalls* tables = callsOf<ProjectCalls>(project());
    if (tables == nullptr ||
        tables->checkConfigVersions(Version(static_cast<Version_proxy*>(this)), kFollowedLinkStatus) != 0) {
        return refused(kMessageNotFrozen, kLineConfigVersionsNotFollowed);
    }
    return level.commit();
}

// A working version of an external file is the file outside the repository: it cannot be
// frozen with the system version.
int SystemVersion_proxy::freezeLocalFileVersions(const String& comments) {
    const int mark = ExceptionHandler::instance().count();
    const ORB_Sequence<FileVersion> versions = localFileVersions();
    if (errorStackGrewSince(mark)) return -1;
    for (int32_t i = 0; i < versions.length; ++i) {
        FileVersion_proxy* version = loadedProxy(versions[i]);
        // Versions that are no longer working are passed over before the external test, so an
        // external file version blocks the freeze only while it is still working.
        if (version->status() != Version_proxy::kWorking) continue;
        if (version->isExternal() != 0) return refused(kMessageExternalWorking, kLineExternalWorking);
        if (version->freeze(comments) != 0) return -1;
    }
    return 0;
}

int SystemVersion_proxy::fixSelectedFileReferences() {
    const int mark = ExceptionHandler::instance().count();
    const ORB_Sequence<SystemFileReference> references = fileVersionReferences();
    if (errorStackGrewSince(mark)) return -1;
    for (int32_t i = 0; i < references.length; ++i) {
        SystemFileReference_proxy* reference = loadedProxy(references[i]);
        // A selected reference is made from a file and a configuration version, a fixed one from a
        // single file version. Pinning the selected ones keeps what a frozen version refers to
        // from moving with a later selection; references with another status are left alone.
        if (reference->status() == SystemFileReference_proxy::kSelected && reference->makeFixed() != 0) return -1;
    }
    return 0;
}

int SystemVersion_proxy::freezeGroupVersions(const String& comments) {
    const int mark = ExceptionHandler::instance().count();
    const ORB_Sequence<GroupVersion> versions = groupVersions();
    if (errorStackGrewSince(mark)) return -1;
    for (int32_t i = 0; i < versions.length; ++i) {
        GroupVersion_proxy* version = loadedProxy(versions[i]);
        // A group version that is frozen already may be shared with other system versions and
        // needs nothing more. A working one must be frozen now, or the frozen system version would
        // hold contents that can still change.
        if (version->status() == Version_proxy::kWorking && version->freeze(comments) != 0) return -1;
    }
    return 0;
}

// ---- activation and the linking queries ----

int SystemVersion_proxy::activate() {
    // The chain fixes the order: the activating status is set and stored first, then the
    // declarations are loaded, then the file versions and group versions are made ready. The first
    // step that fails skips the rest.
    const bool prepared = ensureLoaded() == 0 && setStatus(Version_proxy::kActivating) == 0 && updateRow() == 0 &&
                          loadItems() == 0 && activateFileVersions() == 0 && activateGroupVersions() == 0;
    if (!prepared) {
        raiseServerError(kMessageNotActivated, kModule, kLineNotActivated) << persistentObjectText(this);
        // The status and the contents held in memory may be half changed by now. Dropping them
        // makes the next use read the stored state again.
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
    if (errorStackGrewSince(mark)) return -1;
    const SystemVersion self(this);
    for (int32_t i = 0; i < versions.length; ++i) {
        // Gives the linked and referred file versions the same preparation that select gives to a
        // newly linked one.
        if (loadedProxy(versions[i])->prepareSelection(self) != 0) return -1;
    }
    return 0;
}

int SystemVersion_proxy::activateGroupVersions() {
    const int mark = ExceptionHandler::instance().count();
    const ORB_Sequence<GroupVersion> versions = groupVersions();
    if (errorStackGrewSince(mark)) return -1;
    for (int32_t i = 0; i < versions.length; ++i) {
        GroupVersion_proxy* version = loadedProxy(versions[i]);
        // A group version may still be active because another system version links it;
        // deactivateGroupVersions leaves such a one alone. So only those that were put away are
        // activated again.
        if (version->status() == Version_proxy::kDeactivated && version->activate() != 0) return -1;
    }
    return 0;
}

// A deactivated version has its declarations in the items file already: writing them again
// would replace the file by an empty one.
int SystemVersion_proxy::deactivate() {
    if (ensureLoaded() != 0) return -1;
    if (status() == Version_proxy::kDeactivated) return 0;
    // The version's own deactivation comes before its contents. The steps below count links from
    // active system versions, and while this version still counted as active its own link would
    // keep its file versions and group versions from being put away.
    if (Version_proxy::deactivate() != 0 || deactivateCustomFileVersions() != 0) return -1;
    // The declarations are written last, so a file version or group version that could not be put
    // away ends the step before the items file is touched.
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
    if (errorStackGrewSince(mark)) return -1;
    const String comments = catalogueMessageText(kMessageDeactivationComment);
    for (int32_t i = 0; i < versions.length; ++i) {
        FileVersion_proxy* version = loadedProxy(versions[i]);
        const int links = version->referrerCount(1);
        if (links > 0) continue;
        // A negative link count is passed on as -1, so neither branch below runs and result keeps
        // its -1. With 0 links and 0 references the version is put away; with 0 links and 2
        // references a working version is frozen, and one in another status stays as it is.
        const int references = links < 0 ? -1 : version->referenceCount(1);
        int result = -1;
        if (references == 0) {
            result = version->deactivateIfUnused();
        } else if (references > 0) {
            result = version->status() == Version_proxy::kWorking ? version->freeze(comments) : 0;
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
    if (errorStackGrewSince(mark)) return -1;
    for (int32_t i = 0; i < versions.length; ++i) {
        GroupVersion_proxy* version = loadedProxy(versions[i]);
        const int links = version->referrerCount(1);
        // A count of -1 is neither a use nor the lack of one. Without this test it would fail the
        // comparison with 0 below and pass for a group version that is still linked.
        if (links < 0) return -1;
        if (links == 0 && version->deactivate() != 0) return -1;
    }
    return 0;
}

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
    if (status() != Version_proxy::kWorking) {
        raiseServerError(kMessageNotWorking, kModule, kLineContextNotWorking) << persistentObjectText(this);
        return ConfigVersion();
    }
    return SystemVersionQueries(*this).contextOf();
}

// ---- file versions ----

int SystemVersion_proxy::closing(int message, int line, const RepositoryObject& object) {
    // Pushed after the message that gives the reason, so the stack reads from cause to failed
    // operation. The first field is the object concerned, the second this version; a null object
    // fills the first field when there is nothing to name.
    raiseServerError(message, kModule, line) << object << persistentObjectText(this);
    return -1;
}

FileVersion SystemVersion_proxy::createFileVersion(const String& name, const ItemType& itemType, int scopePhase,
                                                         const FileType& type, File::FileClass fileClass,
                                                         const ConfigVersion& configVersion) {
    if (ensureLoaded() != 0) return FileVersion();
    ProjectCalls* tables = callsOf<ProjectCalls>(project());
    // The null third argument asks for an item without a qualifier. From here on the form by item
    // does the work and adds the closing message; a failure up to this point returns null without
    // one from this method.
    const Item item = tables == nullptr ? Item() : tables->findCreateItem(name, itemType, Item());
    if (item.isNull()) return FileVersion();
    return createFileVersion(item, scopePhase, type, fileClass, configVersion);
}

FileVersion SystemVersion_proxy::createFileVersion(const Item& item, int scopePhase, const FileType& type,
                                                         File::FileClass fileClass,
                                                         const ConfigVersion& configVersion) {
    // Handled apart from the other failures, because the closing message at the end takes the name
    // from the item and a null one has none.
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
    // The refusals come before the first step that makes something: a null context, a version that
    // cannot be changed, or a file version of this item and type already here leaves the system
    // without a new file.
    if (refusedNull(configVersion) || checkModify() != 0 ||
        checkFileVersionAbsent(item, type, 1) != 0) {
        return FileVersion();
    }
    System_proxy* holder = loadedProxy(system());
    if (holder == nullptr) return FileVersion();
    File file = holder->findFile(item, type);
    // The error test stands between looking and making. A failed look-up also gives a null file,
    // and without the test it would lead to a second file for the same item and type.
    if (errorStackGrewSince(mark)) return FileVersion();
    // The file may exist already, because another version of the same system holds a version of
    // it. Then only a new file version is made.
    if (file.isNull()) file = holder->createFile(item, scopePhase, type, fileClass);
    File_proxy* owner = loadedProxy(file);
    ConfigVersion_proxy* context = loadedProxy(configVersion);
    if (owner == nullptr || context == nullptr) return FileVersion();
    const FileVersion made = owner->newVersion(context->config(), FileVersion());
    FileVersion_proxy* version = loadedProxy(made);
    // The item is declared before the link is made, so no file version gets linked here while its
    // item is undeclared.
    if (version == nullptr || declareSelected(item, version->initialScope(), mark) != 0) return FileVersion();
    if (linkTo(made, kOwnSelection) != 0) return FileVersion();
    return made;
}

// A declaration that is only a phase reference counts as none.
int SystemVersion_proxy::declareSelected(const Item& item, Item::Scope scope, int mark) {
    const WorkItem held = findWorkItem(item);
    if (errorStackGrewSince(mark)) return -1;
    WorkItem_proxy* declaration = loadedProxy(held);
    if (declaration != nullptr && declaration->scope() != Item::PhaseRefScope) return 0;
    const WorkItem declared = declareItem(item, scope);
    // The mark belongs to the caller, so messages pushed since the caller began also turn a
    // declaration that was made into a failure.
    return declared.isNull() || errorStackGrewSince(mark) ? -1 : 0;
}

int SystemVersion_proxy::linkTo(const FileVersion& version, LinkObject::LinkStatus status) {
    // This step makes the link and nothing else. The modify check and the declaration of the item
    // are the business of the callers, newFileVersion and select.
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
        closing(kMessageNoVersionDerived, kLineNotDerived, RepositoryObject());
        return FileVersion();
    }
    FileVersion_proxy* source = loadedProxy(version);
    const RepositoryObject named = objectHandle(source);
    // Only a file version of the same system can be derived, since the result is selected here and
    // selectChecked refuses files of other systems. copy is the way for those.
    if (!ownSystem(source)) {
        raiseServerError(kMessageOtherSystem, kModule, kLineDeriveOtherSystem);
        closing(kMessageNoVersionDerived, kLineDeriveOtherSystemClosed, named);
        return FileVersion();
    }
    if (source->status() == kMarked) {
        raiseServerError(kMessageMarked, kModule, kLineDeriveMarked) << catalogueMessageText(kMessageMarkedText) << named;
        closing(kMessageNoVersionDerived, kLineDeriveMarkedClosed, named);
        return FileVersion();
    }
    const FileVersion made = source->deriveVersion(configVersion);
    // Selecting the new file version also releases the one selected so far of the same file,
    // through selectChecked, so this version moves on from the source to its successor.
    if (!made.isNull() && select(made, kOwnSelection) == 0) return made;
    closing(kMessageNoVersionDerived, kLineNotDerived, named);
    return FileVersion();
}

FileVersion SystemVersion_proxy::copy(const FileVersion& version, const ConfigVersion&) {
    if (ensureLoaded() != 0) return FileVersion();
    if (refusedNull(version)) {
        closing(kMessageNotCopied, kLineNotCopiedIn, RepositoryObject());
        return FileVersion();
    }
    FileVersion_proxy* source = loadedProxy(version);
    // The marked status is asked for here because copyInFileVersion does not ask. The steps of the
    // whole copy call that method directly and so get past this refusal.
    if (source->status() == kMarked) {
        const RepositoryObject named = objectHandle(source);
        raiseServerError(kMessageMarkedNotCopied, kModule, kLineCopyMarked) << catalogueMessageText(kMessageMarkedText) << named;
        closing(kMessageNotCopied, kLineCopyMarkedClosed, named);
        return FileVersion();
    }
    return copyInFileVersion(version);
}

int SystemVersion_proxy::select(const FileVersion& version, LinkObject::LinkStatus status) {
    if (refusedNull(version)) return closing(kMessageNotSelected, kLineNotSelected, RepositoryObject());
    // A version that is linked already counts as done. The modify check is then skipped and the
    // link keeps the status it has, whatever status was passed.
    if (!findFileVersionLink(version).isNull()) return 0;
    FileVersion_proxy* selected = loadedProxy(version);
    const RepositoryObject named = objectHandle(selected);
    // A working file version can still change, so it may be held by one system version at a time,
    // and the message names the holder. Versions in another status may be shared and skip the
    // question.
    if (selected->status() == kWorking) {
        const SystemVersion holder = selected->workingSystemVersion();
        if (!holder.isNull()) {
            raiseServerError(kMessageSelectedElsewhere, kModule, kLineUsedElsewhere) << named << objectHandle(holder.get());
            return closing(kMessageNotSelected, kLineNotSelected, named);
        }
    }
    // The modify check comes first, because selectChecked already changes things: it releases the
    // file version selected before and may declare the item.
    if (checkModify() != 0 || selectChecked(version) != 0) {
        return closing(kMessageNotSelected, kLineNotSelected, named);
    }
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
    if (errorStackGrewSince(mark)) return -1;
    // The previous version of the file goes before the new link is made, so the link list does not
    // hold two versions of one file.
    if (!previous.isNull() && deselect(previous) != 0) return -1;
    return declareSelected(file->item(), selected->initialScope(), mark);
}

int SystemVersion_proxy::deselect(const FileVersion& version) {
    if (refusedNull(version)) return closing(kMessageNotDeselected, kLineNotDeselected, RepositoryObject());
    FileVersion_proxy* released = loadedProxy(version);
    // Marked versions are refused at this entry only. giveBackFileVersion calls
    // deselectFileVersion directly, because reused copies are exactly what it has to release.
    if (released->status() != kMarked) return deselectFileVersion(version);
    const RepositoryObject named = objectHandle(released);
    raiseServerError(kMessageMarked, kModule, kLineDeselectMarked) << catalogueMessageText(kMessageMarkedText) << named;
    return closing(kMessageNotDeselected, kLineDeselectMarkedClosed, named);
}

// A version whose row cannot be read is named without module and line.
int SystemVersion_proxy::remove(const FileVersion& version) {
    if (refusedNull(version)) return closing(kMessageLinkNotRemoved, kLineVersionNotRemoved, RepositoryObject());
    FileVersion_proxy* removed = loadedProxy(version);
    const RepositoryObject named = objectHandle(removed);
    const int current = removed->status();
    if (current == kNoStatus) {
        ExceptionHandler::instance().add(ERROR, kMessageLinkNotRemoved) << named << persistentObjectText(this);
        return -1;
    }
    // Marked versions leave through unuse, which calls removeFileVersion without passing this
    // test.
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
    if (errorStackGrewSince(mark)) return FileVersion();
    // A file version of this system that is no longer working can be shared, so it is selected as
    // it is and returned itself. One of another system, or one still working, has its contents
    // copied into a version here.
    if (owner == system() && source->status() != kWorking) {
        return select(version, kOwnSelection) == 0 ? version : FileVersion();
    }
    ProjectCalls* tables = callsOf<ProjectCalls>(project());
    // The source may lie in another project, whose items are different objects. The item of the
    // same qualified name is therefore found or made in this project before anything is looked up
    // by item.
    const Item item = tables == nullptr ? Item() : tables->findCreateQualifiedItem(file->item());
    if (item.isNull()) return FileVersion();
    const FileType type = file->type();
    // A version of the same item and type that is here already receives the contents. Creating one
    // is left to the case without it, because createFileVersion refuses when one is present.
    FileVersion target = findFileVersion(item, type);
    if (errorStackGrewSince(mark)) return FileVersion();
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
    // Opened after the modify check, so a refused change starts no level. The exits below that
    // report a failure return before the commit.
    TransactionOnLevel level;
    if (level.begin() != 0) return -1;
    const SystemFileLink link = findFileVersionLink(version);
    if (errorStackGrewSince(mark)) return closing(kMessageNotDeselected, kLineNotDeselected, named);
    if (link.isNull()) {
        raiseServerError(kMessageMissing, kModule, kLineDeselectNoLink)
            << SystemFileLink_proxy::fullName(SystemVersion(this), version).text();
        return closing(kMessageNotDeselected, kLineNotDeselected, named);
    }
    SystemFileLinkList_proxy* list = loadedProxy(fileLinkList());
    const LinkObject asLink(static_cast<LinkObject_proxy*>(link.get()));
    // The order is needed. The link leaves the list and its row is destroyed before putToRest
    // counts the links that remain; counted earlier, this link would make the released version
    // look as if it were still in use.
    if (list->removeLink(asLink) != 0 || link.get()->destroy() != 0 || putToRest(released) != 0) {
        return closing(kMessageNotDeselected, kLineNotDeselected, named);
    }
    return level.commit();
}

// A version that no active system version links is deactivated, or frozen when an active
// reference still uses it. A count that cannot be had fails rather than pass for a use.
int SystemVersion_proxy::putToRest(FileVersion_proxy* version) {
    const int links = version->referrerCount(1);
    // A version with 2 links from active system versions stays as it is and the result is 0; a
    // count of -1 gives -1. Only a count of exactly 0 goes on to the references.
    if (links != 0) return links < 0 ? -1 : 0;
    const int references = version->referenceCount(1);
    if (references < 0) return -1;
    if (references == 0) return version->deactivate();
    return version->status() == kWorking ? version->freeze(catalogueMessageText(kMessageDeactivationComment)) : 0;
}

int SystemVersion_proxy::removeFileVersion(const FileVersion& version) {
    if (checkModify() != 0) return -1;
    FileVersion_proxy* removed = loadedProxy(version);
    const RepositoryObject named = objectHandle(removed);
    const int mark = ExceptionHandler::instance().count();
    const SystemFileLink link = findFileVersionLink(version);
    // A version from which others were derived has to stay as their base. The question comes
    // before the link is touched, so a refusal leaves the selection as it was.
    if (removed->isLeaf() != 1) {
        raiseServerError(kMessageNotLeaf, kModule, kLineRemoveNotLeaf) << named;
        raiseServerError(kMessageNotDeleted, kModule, kLineRemoveNotLeafClosed) << named;
        return -1;
    }
    // The argument 0 includes the links of deactivated system versions, unlike the 1 in putToRest.
    // For a removal each link counts, since a deactivated system version needs its file versions
    // when it is activated again.
    int links = removed->referrerCount(0);
    const int references = removed->referenceCount(0);
    if (errorStackGrewSince(mark) || links < 0 || references < 0) {
        raiseServerError(kMessageNotDeleted, kModule, kLineRemoveNotCounted) << named;
        return -1;
    }
    // With 1 link that belongs to this version and no reference, the link goes and the file
    // version can follow. With 2 links nothing is changed and the messages below tell why. When
    // this version holds no link, a count of 1 is the link of another system version and blocks
    // the removal.
    if (!link.isNull() && references == 0 && links == 1) {
        SystemFileLinkList_proxy* list = loadedProxy(fileLinkList());
        if (list->removeLink(widened<LinkObject>(link)) != 0 ||
            link.get()->destroy() != 0) {
            return closing(kMessageLinkNotRemoved, kLineLinkNotRemoved, named);
        }
        links = 0;
    }
    if (links == 0 && references == 0) {
        // The file owns its versions, so the removal goes through the file and not through the
        // version itself.
        Versionable_proxy* file = loadedProxy(removed->Version_proxy::object());
        if (file != nullptr && file->removeVersion(Version(static_cast<Version_proxy*>(removed)), 0) == 0) return 0;
        raiseServerError(kMessageNotDeleted, kModule, kLineVersionNotRemoved) << named;
        return -1;
    }
    // Links and references are reported separately, each with its count, so a version held back by
    // both gets two reasons before the closing message.
    if (links != 0) raiseServerError(kMessageLinked, kModule, kLineRemoveLinked) << named << links;
    if (references != 0) raiseServerError(kMessageReferred, kModule, kLineRemoveReferred) << named << references;
    raiseServerError(kMessageNotDeleted, kModule, kLineVersionNotRemoved) << named;
    return -1;
}

// A frozen system version keeps its links.
int SystemVersion_proxy::followVersion(const Version& newVersion, LinkObject::LinkStatus linkStatus) {
    if (status() != kWorking) return 0;
    // The type of the new version picks the list that follows it: file links or group links. A
    // version of another type gives -1 and is not passed over in silence.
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

// ---- file references and external links: SystemVersionReferences ----

SystemFileReference SystemVersion_proxy::createSelectedFileReference(const String& name, const String& type,
                                                                     const File& refFile,
                                                                     const ConfigVersion& refConfigVersion) {
    return references_.createSelectedFileReference(name, type, refFile, refConfigVersion);
}

SystemFileReference SystemVersion_proxy::createFixedFileReference(const String& name, const String& type,
                                                                  const FileVersion& refFileVersion,
                                                                  const ConfigVersion& refConfigVersion) {
    return references_.createFixedFileReference(name, type, refFileVersion, refConfigVersion);
}

SystemFileReference SystemVersion_proxy::copy(const SystemFileReference& reference) {
    return references_.copy(reference);
}

int SystemVersion_proxy::remove(const SystemFileReference& reference) {
    return references_.remove(reference);
}

ExternalLink SystemVersion_proxy::createExternalLink(const String& name, const String& type, const PathName& path) {
    return references_.createExternalLink(name, type, path);
}

ExternalLink SystemVersion_proxy::copy(const ExternalLink& link) {
    return references_.copy(link);
}

int SystemVersion_proxy::remove(const ExternalLink& link) {
    return references_.remove(link);
}

// ---- copies of many file versions: SystemVersionSelectiveCopy, one for each call ----

int SystemVersion_proxy::copy(const ORB_Sequence<FileVersion>& fileVers, const ORB_Sequence<String>& confSpecs,
                              SystemVersion::Conflict atConflict, ORB_Sequence<FileVersion>& copied,
                              const ConfigVersion& configVersion) {
    // The part is a temporary that lives until this statement ends. Its selection and its engines
    // go with it, so nothing carries over from one copy to the next.
    return SystemVersionSelectiveCopy(*this).copy(fileVers, confSpecs, atConflict, copied, configVersion);
}

int SystemVersion_proxy::copySelection(const ORB_Sequence<FileVersion>& fileVersions,
                                       const ORB_Sequence<WorkItem>& workItems, SystemVersion::Conflict atConflict,
                                       ORB_Sequence<FileVersion>& copied) {
    return SystemVersionSelectiveCopy(*this).copySelection(fileVersions, workItems, atConflict, copied);
}

int SystemVersion_proxy::copyContents(const ORB_Sequence<FileVersion>& fileVersions,
                                      const ORB_Sequence<WorkItem>& workItems, const System& from,
                                      const ConfigVersion& configVersion) {
    return SystemVersionSelectiveCopy(*this).copyContents(fileVersions, workItems, from, configVersion);
}

std::unique_ptr<SelectEngine_proxy> SystemVersion_proxy::newSelectEngine(const String& fileType) {
    return std::make_unique<SelectEngine_proxy>(fileType);
}

// ---- group versions: SystemVersionGroups ----

GroupVersion SystemVersion_proxy::findGroupVersion(const Group& group) {
    return groups_.findGroupVersion(group);
}

GroupVersion SystemVersion_proxy::findGroupVersion(const String& name) {
    return groups_.findGroupVersion(name);
}

SystemGroupLink SystemVersion_proxy::findGroupVersionLink(const String& name) {
    return groups_.findGroupVersionLink(name);
}

SystemGroupLink SystemVersion_proxy::findGroupVersionLink(const GroupVersion& version) {
    return groups_.findGroupVersionLink(version);
}

SystemGroupLink SystemVersion_proxy::findGroupVersionLink(const Group& group) {
    return groups_.findGroupVersionLink(group);
}

GroupVersion SystemVersion_proxy::createGroupVersion(const String& name) {
    return groups_.createGroupVersion(name);
}

GroupVersion SystemVersion_proxy::derive(const GroupVersion& version, const ConfigVersion& configVersion) {
    return groups_.derive(version, configVersion);
}

int SystemVersion_proxy::select(const GroupVersion& version, LinkObject::LinkStatus status) {
    return groups_.select(version, status);
}

int SystemVersion_proxy::deselect(const GroupVersion& groupVersion) {
    return groups_.deselect(groupVersion);
}

int SystemVersion_proxy::remove(const GroupVersion& version) {
    return groups_.remove(version);
}

int SystemVersion_proxy::copy(const GroupVersion& version, const SystemVersion& fromSv, const ConfigVersion& fromCtx,
                              const ConfigVersion& toCtx, SystemVersion::GroupVersionCopyMode mode) {
    return groups_.copy(version, fromSv, fromCtx, toCtx, static_cast<int>(mode));
}

ORB_Sequence<RepositoryObject> SystemVersion_proxy::filterResult(const GroupFilter& filter) {
    return groups_.filterResult(filter);
}

// ---- saved group versions ----

namespace {

ItemKeeper asKeeper(SavedGroupVersion_proxy* version) {
    return ItemKeeper(static_cast<ItemKeeper_proxy*>(version));
}

}  // namespace

void SystemVersion_proxy::notRestored(int line, const RepositoryObject& version) {
    raiseServerError(kMessageNotRestored, kModule, line) << version;
}

int SystemVersion_proxy::restore(const SavedGroupVersion& version) {
    if (refusedNull(version)) {
        notRestored(kLineRestoreNull, RepositoryObject());
        return -1;
    }
    if (ensureLoaded() != 0 || checkModify() != 0) return -1;
    SavedGroupVersion_proxy* saved = loadedProxy(version);
    // Restoring selects the saved file versions as they are, and a file version can be selected
    // only in its own system. A saved version from elsewhere is therefore turned away before the
    // first selection; the copy of a saved version serves that case.
    if (saved->system() != system()) {
        raiseServerError(kMessageOtherSystem, kModule, kLineRestoreOtherSystem);
        notRestored(kLineRestoreOtherSystemClosed, objectHandle(saved));
        return -1;
    }
    return reselect(version);
}

// A saved version whose number is the one selected here is left as it is: selecting it again
// would change nothing but the link.
int SystemVersion_proxy::reselect(const SavedGroupVersion& version) {
    SavedGroupVersion_proxy* saved = loadedProxy(version);
    const RepositoryObject named = objectHandle(saved);
    const int mark = ExceptionHandler::instance().count();
    const ORB_Sequence<FileVersion> versions = saved->fileVersions();
    if (ExceptionHandler::instance().count() > mark) return -1;
    for (int32_t i = 0; i < versions.length; ++i) {
        FileVersion_proxy* savedVersion = loadedProxy(versions[i]);
        FileVersion_proxy* selected = loadedProxy(SystemVersionSelectiveCopy(*this).namesake(savedVersion));
        // The numbers are compared as texts. With 4 saved and 4 selected the file is skipped; with
        // 4 saved and 6 selected, select links 4 again and releases 6 on the way. A file with no
        // version here is selected too.
        if (selected != nullptr && selected->versionNumber().text() == savedVersion->versionNumber().text()) continue;
        if (select(versions[i], kOwnSelection) != 0) {
            notRestored(kLineNotReselected, named);
            return -1;
        }
    }
    // Comes after the selections, which may declare items on their way with the initial scope of
    // the file versions. The saved declarations are copied on top of that.
    if (copyItems(asKeeper(saved)) != 0) {
        notRestored(kLineItemsNotRestored, named);
        return -1;
    }
    return 0;
}

int SystemVersion_proxy::copy(const SavedGroupVersion& version, const ConfigVersion& ctx) {
    if (refusedNull(version)) return closing(kMessageNotCopied, kLineCopyNull, RepositoryObject());
    if (ensureLoaded() != 0 || checkModify() != 0) return -1;
    SavedGroupVersion_proxy* saved = loadedProxy(version);
    if (saved->checkPermission(RepositoryObject_proxy::kReadAction) != 0) return -1;
    const RepositoryObject named = objectHandle(saved);
    // The saved group version has to load its declarations before definedItems is asked for them.
    // The read permission is checked before that, so nothing is loaded for a caller who may not
    // read it.
    if (saved->loadItems() != 0) return closing(kMessageNotCopied, kLineItemsNotLoaded, named);
    const ORB_Sequence<WorkItem> items = saved->definedItems();
    const ORB_Sequence<FileVersion> versions = saved->fileVersions();
    if (copyContents(versions, items, saved->system(), ctx) != 0 || saved->discardItems() != 0) {
        return closing(kMessageNotCopied, kLineContentsNotCopied, named);
    }
    return 0;
}

// ---- reused corporate group versions ----

// ---- reuse ----

int SystemVersion_proxy::notReused(int line, const RepositoryObject& object) {
    raiseServerError(kMessageNotReused, kModule, line) << object;
    return -1;
}

int SystemVersion_proxy::reuse(const CorporateGroupVersion& version, const ConfigVersion& context) {
    if (refusedNull(version)) return notReused(kLineNotReused, RepositoryObject());
    if (ensureLoaded() != 0 || checkModify() != 0) return -1;
    CorporateGroupVersion_proxy* corporate = loadedProxy(version);
    if (corporate->checkPermission(kReadAction) != 0) return -1;
    const RepositoryObject named = objectHandle(corporate);
    if (checkReusable(corporate) != 0) return notReused(kLineNotReused, named);
    // checkReusable has failed already when there is no saved group version, which is why saved is
    // used below without a test.
    SavedGroupVersion_proxy* saved = loadedProxy(corporate->savedGroupVersion());
    // Taken after the checks, so takeOver looks only at messages that come up from here on.
    const int mark = ExceptionHandler::instance().count();
    TransactionOnLevel level;
    if (level.begin() != 0) return -1;
    if (saved->loadItems() != 0) return notReused(kLineNotReused, named);
    if (takeOver(corporate, saved, context, mark) != 0) {
        // The saved declarations are loaded for this call alone, so they are discarded on this
        // path as well as on the successful one below.
        saved->discardItems();
        return notReused(kLineNotReused, named);
    }
    // The link that records the reuse is stored last, when the declarations and file versions are
    // already in. A failure before it leaves no record of a reuse that did not happen.
    if (saved->discardItems() != 0 || reuse_.storeLink(version) != 0) return notReused(kLineNotReused, named);
    return level.commit();
}

// No saved group version: nothing to take over, so the version cannot be reused.
int SystemVersion_proxy::checkReusable(CorporateGroupVersion_proxy* version) {
    const System thisSystem = system();
    System_proxy* own = loadedProxy(thisSystem);
    const ORB_Sequence<Group> groups = own == nullptr ? ORB_Sequence<Group>() : own->groups();
    for (int32_t i = 0; i < groups.length; ++i) {
        Group_proxy* group = loadedProxy(groups[i]);
        // Groups without versions do no harm. One versioned group of the system's own is enough to
        // refuse the reuse.
        if (group != nullptr && group->versions().length > 0) {
            raiseServerError(kMessageGroupsReused, kModule, kLineVersionedGroups);
            return -1;
        }
    }
    SavedGroupVersion_proxy* saved = loadedProxy(version->savedGroupVersion());
    if (saved == nullptr) return -1;
    if (saved->system() == thisSystem) {
        raiseServerError(kMessageOwnSystem, kModule, kLineOwnSystem);
        return -1;
    }
    return reuse_.checkGroupFree(version);
}

int SystemVersion_proxy::takeOver(CorporateGroupVersion_proxy* version, SavedGroupVersion_proxy* saved,
                                 const ConfigVersion& context, int mark) {
    const ORB_Sequence<WorkItem> items = saved->definedItems();
    // The declarations go in before the file versions, so an item that clashes with one held here
    // ends the reuse before a file version is made.
    if (errorStackGrewSince(mark) || takeOverDeclarations(items) != 0) return -1;
    const ORB_Sequence<FileVersion> versions = version->fileVersions();
    if (errorStackGrewSince(mark)) return -1;
    return takeOverFileVersions(versions, saved, context);
}

int SystemVersion_proxy::takeOverDeclarations(const ORB_Sequence<WorkItem>& items) {
    DeclarationProgress report(kMessageDeclarationProgress, kReuseReportEvery, items.length);
    for (int32_t i = 0; i < items.length; ++i) {
        report.before(i);
        if (takeOverDeclaration(items[i]) != 0) return -1;
    }
    report.after();
    return 0;
}

// A declaration another reuse holds must declare the same; any other takes the corporate
// properties.
int SystemVersion_proxy::takeOverDeclaration(const WorkItem& item) {
    WorkItem_proxy* source = loadedProxy(item);
    const Item declared = source->item();
    // Finds the declaration of the same item here or makes one with the scope of the source, so
    // the cases below cover an existing declaration as well as a new one.
    WorkItem_proxy* held = loadedProxy(findDeclareItem(declared, source->scope()));
    if (held == nullptr) {
        Item_proxy* named = loadedProxy(declared);
        FullName text(kMessageItemText);
        if (named != nullptr) text << named->qualifiedName(kQualifiedNameSeparator) << String(named->type());
        raiseServerError(kMessageNotCreated, kModule, kLineNotDeclared) << text.text();
        return -1;
    }
    if (held->status() == kReusedDeclarationStatus) {
        if (held->compareDeclaration(item) != 0) {
            raiseServerError(kMessageInTheWay, kModule, kLineDeclarationDiffers) << objectHandle(held);
            return -1;
        }
    } else if (held->copyProperties(PropertyObject(source)) != 0) {
        return -1;
    }
    // Counts this reuse on the declaration. giveBackDeclarations answers it with one removeReuse
    // for each declaration of the saved version, so the two have to stay in step.
    return held->addReuse(1);
}

int SystemVersion_proxy::takeOverFileVersions(const ORB_Sequence<FileVersion>& versions,
                                             SavedGroupVersion_proxy* saved, const ConfigVersion& context) {
    const int all = versions.length;
    for (int32_t j = 0; j < all; ++j) {
        // The first file version starts without a report. Three of them give 1 of 3 and 2 of 3
        // here and 3 of 3 after the loop; a single one gives none.
        if (j > 0) progress(kMessageFileProgress, j, all);
        if (takeOverFileVersion(versions[j], saved, context) != 0) return -1;
    }
    if (all > 1) progress(kMessageFileProgress, all, all);
    return 0;
}

int SystemVersion_proxy::takeOverFileVersion(const FileVersion& corporate, SavedGroupVersion_proxy* saved,
                                            const ConfigVersion& context) {
    const RepositoryObject named = objectHandle(corporate.get());
    const FileKey key = keyOf(corporate);
    // Three ways are tried in turn. A version of that name and type already here is accepted only
    // as a copy of this same corporate version; without one, an existing copy in the system's own
    // file is selected; without that, a new copy is made.
    const FileVersion here = findFileVersion(key.name, FileType(key.type));
    if (!here.isNull()) {
        if (checkReusedCopy(here, corporate) == 0) return 0;
        raiseServerError(kMessageInTheWay, kModule, kLineNoReusedCopy) << objectHandle(here.get());
        return notReused(kLineFileNotReused, named);
    }
    // The result has three values: 1 when an existing copy was selected, 0 when there is none and
    // one has to be made, and -1 when a copy was found but could not be selected.
    const int selected = selectSiblingCopy(corporate, key.name, key.type);
    if (selected < 0) return notReused(kLineFileNotReused, named);
    if (selected > 0) return 0;
    return makeCopy(corporate, saved, context);
}

int SystemVersion_proxy::selectSiblingCopy(const FileVersion& corporate, const String& name, const String& type) {
    System_proxy* own = loadedProxy(system());
    File_proxy* file = own == nullptr ? nullptr : loadedProxy(own->findFile(name, FileType(type)));
    if (file == nullptr) return 0;
    const ORB_Sequence<FileVersion> versions = file->fileVersions();
    for (int32_t i = 0; i < versions.length; ++i) {
        // The file may hold versions that are no reused copies, or copies of other corporate
        // versions; both are passed over. The first true match is taken, so several versions of
        // this system can share one copy.
        if (checkReusedCopy(versions[i], corporate) != 0) continue;
        return select(versions[i], kOwnSelection) == 0 ? 1 : -1;
    }
    return 0;
}

// The new file version is declared and made as the saved group declares its item.
int SystemVersion_proxy::makeCopy(const FileVersion& corporate, SavedGroupVersion_proxy* saved,
                                 const ConfigVersion& context) {
    FileVersion_proxy* source = loadedProxy(corporate);
    File_proxy* file = source == nullptr ? nullptr : loadedProxy(source->file());
    if (file == nullptr) return -1;
    const Item item = file->item();
    // This look-up needs the declarations of the saved group version in memory. reuse loads them
    // before takeOver and discards them afterwards, so makeCopy works only in between.
    WorkItem_proxy* declaration = loadedProxy(saved->findWorkItem(item));
    if (declaration == nullptr) {
        raiseServerError(kMessageNoCounterpart, kModule, kLineNoWorkItem) << objectHandle(item.get())
                                                                          << objectHandle(saved);
        return -1;
    }
    const Item::Scope scope = declaration->scope();
    WorkItem_proxy* declared = loadedProxy(findDeclareItem(declaration->item(), scope));
    if (declared == nullptr) return -1;
    const int scopePhase = scope == Item::SystemScope ? kSystemScopePhase : kPhaseScopePhase;
    FileVersion_proxy* made = loadedProxy(
        createFileVersion(declared->item(), scopePhase, file->type(), file->fileClass(), context));
    // The mark is set last, after the contents are in. checkReusedCopy goes by that status, so a
    // version that did not get its contents is not taken for a reused copy later.
    if (made == nullptr || made->copy(corporate) != 0 || made->markReused() != 0) return -1;
    return 0;
}

int SystemVersion_proxy::checkReusedCopy(const FileVersion& candidate, const FileVersion& corporateVersion) {
    FileVersion_proxy* copy = loadedProxy(candidate);
    // The status alone shows that the candidate is a reused copy, not of what. The look-up below
    // leads from the copy back to its corporate version, and only when both tests hold is the
    // result 0.
    if (copy == nullptr || copy->status() != kReusedDeclarationStatus) return -1;
    SystemCalls* calls = callsOf<SystemCalls>(system());
    if (calls == nullptr) return -1;
    const FileVersion found = calls->findReusedFileVersion(candidate);
    return !found.isNull() && found == corporateVersion ? 0 : -1;
}

// ---- what is reused ----

ORB_Sequence<CorporateGroupVersion> SystemVersion_proxy::reused() {
    return reuse_.reused();
}

ORB_Sequence<CorporateGroupVersion> SystemVersion_proxy::reusedIn(const FileVersion& version) {
    if (refusedNull(version)) return ORB_Sequence<CorporateGroupVersion>();
    // Goes by name and type and not by identity, so the copy selected here can be asked about as
    // well as the corporate file version. giveBackFileVersion relies on this.
    const FileKey key = keyOf(version);
    return reuse_.holding(key.name, key.type);
}

// ---- unuse ----

int SystemVersion_proxy::notUnused() {
    raiseServerError(kMessageNotUnused, kModule, kLineNotUnused) << persistentObjectText(this);
    return -1;
}

int SystemVersion_proxy::unuse(const CorporateGroupVersion& version) {
    if (refusedNull(version)) return notUnused();
    if (ensureLoaded() != 0 || checkModify() != 0) return -1;
    CorporateGroupVersion_proxy* corporate = loadedProxy(version);
    const SystemCorporateLink link = reuse_.find(version);
    if (link.isNull()) {
        raiseServerError(kMessageNotReusedHere, kModule, kLineNotReusedHere) << objectHandle(corporate)
                                                                             << persistentObjectText(this);
        return notUnused();
    }
    // The link is dropped after the contents are given back. While giveBack runs, the corporate
    // version still counts as reused, which is why giveBackFileVersion compares the number of
    // holders with 1 and not with 0.
    if (giveBack(corporate) != 0 || reuse_.dropLink(link) != 0) return notUnused();
    return 0;
}

int SystemVersion_proxy::giveBack(CorporateGroupVersion_proxy* version) {
    // The file versions go first, while the declarations of their items still stand.
    if (giveBackFileVersions(version->fileVersions()) != 0) return -1;
    SavedGroupVersion_proxy* saved = loadedProxy(version->savedGroupVersion());
    if (saved == nullptr || saved->loadItems() != 0) return -1;
    if (giveBackDeclarations(saved) != 0) {
        saved->discardItems();
        return -1;
    }
    return saved->discardItems();
}

int SystemVersion_proxy::giveBackFileVersions(const ORB_Sequence<FileVersion>& versions) {
    const int all = versions.length;
    int removed = 0;
    for (int32_t j = 0; j < all; ++j) {
        // The reports count the file versions removed, not those visited. When 3 of 4 are removed
        // and one is only deselected, the last report reads 3 of 4.
        if (removed > 0) progress(kMessageUnuseFileProgress, removed, all);
        if (giveBackFileVersion(versions[j], removed) != 0) return -1;
    }
    if (all > 1) progress(kMessageUnuseFileProgress, removed, all);
    return 0;
}

// A file version only this version selects goes, unless another reused version holds its
// file; one that other system versions select too is only deselected here. A link count that
// cannot be read fails.
int SystemVersion_proxy::giveBackFileVersion(const FileVersion& corporate, int& removed) {
    const FileKey key = keyOf(corporate);
    const FileVersion here = findFileVersion(key.name, FileType(key.type));
    FileVersion_proxy* held = loadedProxy(here);
    // A corporate file version without a counterpart here leaves a message but gives 0, so the
    // rest of the group can still be given back.
    if (held == nullptr) {
        raiseServerError(kMessageNoCounterpart, kModule, kLineNoCounterpart) << objectHandle(corporate.get())
                                                                             << persistentObjectText(this);
        return 0;
    }
    const int links = held->referrerCount(kAnyFileLink);
    if (links < 0) return -1;
    // With 3 links the copy is only deselected here, because other system versions still use it.
    // With 1 link it goes, unless a second reused group version holds a file of the same name and
    // type; then it stays selected.
    if (links != 1) return deselectFileVersion(here);
    if (reusedIn(here).length > 1) return 0;
    if (removeFileVersion(here) != 0) return -1;
    ++removed;
    return 0;
}

int SystemVersion_proxy::giveBackDeclarations(SavedGroupVersion_proxy* saved) {
    const ORB_Sequence<WorkItem> items = saved->definedItems();
    DeclarationProgress report(kMessageUnuseDeclarationProgress, kUnuseReportEvery, items.length);
    for (int32_t i = 0; i < items.length; ++i) {
        report.before(i);
        WorkItem_proxy* source = loadedProxy(items[i]);
        WorkItem_proxy* held = source == nullptr ? nullptr : loadedProxy(findWorkItem(source->item()));
        // A declaration that is no longer here is passed over. One that is here gives back the
        // single reuse that takeOverDeclaration counted.
        if (held != nullptr && held->removeReuse() != 0) return -1;
    }
    report.after();
    return 0;
}

// ---- property references ----

ItemPropertyReference SystemVersion_proxy::createItemPropRef(const String& name, const String& type,
                                                             const Versionable& object, const Item& item) {
    return SystemVersionPropertyReferences(*this).createItemPropRef(name, type, object, item);
}

FilePropertyReference SystemVersion_proxy::createFilePropRef(const String& name, const String& type,
                                                             const File& file) {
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

// ---- the move of a definition ----

int SystemVersion_proxy::moveDefinition(const WorkItem& def, const ConfigVersion& context,
                                        const SystemVersion& newKeeper) {
    return DefinitionMover(*this).moveDefinition(def, context, newKeeper);
}

// ---- the whole version ----

int SystemVersion_proxy::notCopied(const RepositoryObject& other) {
    raiseServerError(kMessageNotCopied, kModule, kLineWholeNotCopied) << other << persistentObjectText(this);
    return -1;
}

int SystemVersion_proxy::copy(const SystemVersion& other, const ConfigVersion& configTo) {
    if (ensureLoaded() != 0) return -1;
    if (refusedNull(other)) return notCopied(RepositoryObject());
    SystemVersion_proxy* source = loadedProxy(other);
    // These three steps stand before the mark, and a failure in one of them returns without the
    // closing message. checkCopy leads, so a refused source changes nothing through the two that
    // follow.
    if (checkCopy(Version(static_cast<Version_proxy*>(source))) != 0 ||
        copyCustomFileVersionsFrom(CustomLevelVersion(static_cast<CustomLevelVersion_proxy*>(source))) != 0 ||
        copyProperties(PropertyObject(static_cast<PropertyObject_proxy*>(source))) != 0) {
        return -1;
    }
    const int mark = ExceptionHandler::instance().count();
    if (copyWholeContents(source, configTo, mark) != 0) return notCopied(objectHandle(source));
    return 0;
}

int SystemVersion_proxy::copyWholeContents(SystemVersion_proxy* other, const ConfigVersion& configTo, int mark) {
    // The declarations come before the file versions. declareSelected then finds the item declared
    // and keeps that scope; in the other order it would declare the item with the initial scope of
    // the file version.
    if (copyItems(ItemKeeper(static_cast<ItemKeeper_proxy*>(other))) != 0) return -1;
    if (copyFileVersions(other, mark) != 0 || copyGroupVersions(other, configTo, mark) != 0) return -1;
    if (copyLinksAndReferences(other, mark) != 0 || copyCorporateLinks(other, mark) != 0) return -1;
    return copyPropertyReferences(other, mark);
}

// In the order of the other version's file link list; a version that stands for its source
// as it is (selected) commits nothing.
int SystemVersion_proxy::copyFileVersions(SystemVersion_proxy* other, int mark) {
    const ORB_Sequence<SystemFileLink> links = other->fileVersionLinks();
    if (errorStackGrewSince(mark)) return -1;
    for (int32_t i = 0; i < links.length; ++i) {
        const FileVersion source = loadedProxy(links[i])->fileVersion();
        const FileVersion standing = copyInFileVersion(source);
        if (standing.isNull()) return -1;
        if (standing != source && makePermanent(standing) != 0) return -1;
    }
    return 0;
}

int SystemVersion_proxy::makePermanent(const FileVersion& made) {
    // The next transaction is begun at once, since the rest of the copy works inside one. When the
    // commit or the begin fails, the notice is left out and the copy stops.
    if (Transaction::commit() != 0 || Transaction::begin() != 0) return -1;
    FullName notice(kMessageNewFileVersion);
    notice << objectHandle(made.get());
    String line = notice.text();
    line += String("\n");
    BOA::currentContext()->info(line);
    return 0;
}

// The member file versions came in with the file versions: the group versions alone follow.
int SystemVersion_proxy::copyGroupVersions(SystemVersion_proxy* other, const ConfigVersion& configTo, int mark) {
    const ORB_Sequence<SystemGroupLink> links = other->groupVersionLinks();
    if (errorStackGrewSince(mark)) return -1;
    const SystemVersion from(other);
    for (int32_t i = 0; i < links.length; ++i) {
        const GroupVersion version = loadedProxy(links[i])->groupVersion();
        // The source context is left null and only the target context is passed on. The mode keeps
        // the members out, as the file versions have been copied by this point.
        if (copy(version, from, ConfigVersion(), configTo, kGroupOnly) != 0) return -1;
    }
    return 0;
}

int SystemVersion_proxy::copyLinksAndReferences(SystemVersion_proxy* other, int mark) {
    const ORB_Sequence<ExternalLink> links = other->externalLinks();
    if (errorStackGrewSince(mark)) return -1;
    for (int32_t i = 0; i < links.length; ++i) {
        if (copy(links[i]).isNull()) return -1;
    }
    const ORB_Sequence<SystemFileReference> references = other->fileVersionReferences();
    if (errorStackGrewSince(mark)) return -1;
    for (int32_t i = 0; i < references.length; ++i) {
        if (copy(references[i]).isNull()) return -1;
    }
    return 0;
}

// The corporate group versions are linked as they are; nothing of their contents is copied.
int SystemVersion_proxy::copyCorporateLinks(SystemVersion_proxy* other, int mark) {
    const ORB_Sequence<CorporateGroupVersion> reused = other->reused();
    if (errorStackGrewSince(mark)) return -1;
    for (int32_t i = 0; i < reused.length; ++i) {
        // The same step with which reuse ends, but without the taking over before it: the
        // declarations and file versions of the reused groups came in with the earlier steps of
        // this copy.
        if (reuse_.storeLink(reused[i]) != 0) return -1;
    }
    return 0;
}

// Property references point into their phase: between phases none is copied.
int SystemVersion_proxy::copyPropertyReferences(SystemVersion_proxy* other, int mark) {
    if (phase() != other->phase()) return 0;
    const ORB_Sequence<PropertyReference> references = other->propertyReferences();
    if (errorStackGrewSince(mark)) return -1;
    for (int32_t i = 0; i < references.length; ++i) {
        if (copy(references[i]).isNull()) return -1;
    }
    return 0;
}

// A new version made before a later failure is left to the enclosing transaction, which
// aborts on the error.
SystemVersion SystemVersion_proxy::deriveVersion(const ConfigVersion& context) {
    if (ensureLoaded() != 0) return SystemVersion();
    const SystemVersion self(this);
    SystemVersion made;
    if (!refusedNull(context)) {
        SystemCalls* calls = callsOf<SystemCalls>(system());
        if (calls != nullptr) made = calls->createVersion(context, self);
    }
    const String comments = FullName(kMessageDeriveComment).text();
    // A null context leaves made null, so frozen is false and nothing is frozen. With a new
    // version made, a base that is still working has to be frozen successfully, and a base in
    // another status is accepted as it is.
    const bool frozen = !made.isNull() && (status() != kWorking || freeze(comments) == 0);
    if (!frozen || made.get()->copy(self, context) != 0) {
        raiseServerError(kMessageNotDerived, kModule, kLineWholeNotDerived) << persistentObjectText(this);
        return SystemVersion();
    }
    return made;
}

// The row code generated from the description (repository/generated/SystemVersion.orb).
#include "repository/rows/SystemVersion_row.inc"
