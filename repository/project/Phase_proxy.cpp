// The phases of projects (module phase). See repository/project/Phase_proxy.h.
#include "repository/project/Phase_proxy.h"

#include "base/ExceptionHandler.h"
#include "base/Message.h"
#include "base/MethodCleanup.h"
#include "database/Database.h"
#include "database/DatabaseObject.h"
#include "database/TableName.h"
#include "message/Messages112.h"
#include "orb/ClassRegistry.h"
#include "orb/ORB_object.h"
#include "repository/core/FullName.h"
#include "repository/core/HandleAccess.h"
#include "repository/core/ProjectCalls.h"
#include "repository/core/ServerMessages.h"
#include "repository/core/TableText.h"
#include "repository/core/TransactionOnLevel.h"
#include "repository/corporate/NameCharacters.h"
#include "repository/files/FSName.h"
#include "repository/files/Item_proxy.h"
#include "repository/files/RowKinds.h"
#include "repository/project/ConfigVersion_proxy.h"
#include "repository/project/Config_proxy.h"
#include "repository/project/PhaseList_proxy.h"
#include "repository/project/PhaseMakers.h"
#include "repository/project/PhaseVersionList_proxy.h"
#include "repository/project/PhaseVersion_proxy.h"
#include "repository/project/Project_proxy.h"
#include "repository/project/SystemList_proxy.h"
#include "repository/project/System_proxy.h"
#include "repository/version/VersionList_proxy.h"
#include "repository/version/Version_proxy.h"
#include "repository/version/VersionsVersionNumberList.h"

namespace {

// Passed to checkNameCharacters as the first argument, beside the text to be checked, so name and
// type are each checked under their own kind text.
constexpr char kPhaseNameKind[] = "phase";
constexpr char kTypeKind[] = "phase type";
constexpr char kVersionKind[] = "PhaseVersion";
constexpr char kPhaseVersionTableBase[] = "phasev";
constexpr char kConfigPhaseLinkTableBase[] = "cnfphlink";
// The condition texts below spell out phv and cpl literally, so an alias changed here must be
// changed in them too.
constexpr char kPhaseOwnVersionAlias[] = "phv";
constexpr char kConfigPhaseLinkAlias[] = "cpl";
constexpr char kLinkPhaseCondition[] = "cpl.c_phase = ";
// Starts with "and" because the condition pieces are handed to the query one after another. The
// piece without "and" has to stay first.
constexpr char kLinkContextCondition[] = "and cpl.c_configv = ";
constexpr char kJoinCondition[] = "and cpl.c_phasev = phv.c_id";
// The version text of a version not yet numbered, in its full name.
constexpr char kPhaseUnknownVersionText[] = "?";
// The directory is made when the transaction commits.
constexpr int kPhaseDeferred = 0;

// The system's text: 112063 with the type, then the name.
String systemText(const String& name, const SystemType& type) {
    FullName text(kMessageSystemText);
    text << type << name;
    return text.text();
}

}  // namespace

// ---- construction ----

Phase_proxy::Phase_proxy(const OBID& id)
    : RepositoryObject_proxy(id, kNotFetched), Versionable_proxy(id), name_(this), type_(this) {
    // The name and type keys are bound to this proxy but hold no text yet. They and the other
    // attributes get their values when the row is read.
    resetAttributes();
}

Phase_proxy::Phase_proxy(const DatabaseObject& row, int read)
    : RepositoryObject_proxy(row), Versionable_proxy(row, 0), name_(this), type_(this) {
    resetAttributes();
    // Without this read the attributes stay at their reset values, just as after construction from
    // an identifier alone.
    if (read != 0) readRow(row);
}

Phase_proxy::Phase_proxy(const Project& project, const String& name, const PhaseType& type)
    : RepositoryObject_proxy(Phase_classInfo, tableOwnerIdOf(project)),
      project_(project),
      name_(this, name),
      type_(this, type) {
    // project_ is already set by the initializer list, and computeDirectory needs it for the
    // parent directory. This constructor reads no row, so the directory has to be worked out here.
    computeDirectory();
}

Phase_proxy::~Phase_proxy() = default;

// Leaves name_, type_ and selectionChanges_ alone. clearCache depends on this: the texts stay
// usable for messages, and the count of selection changes goes on rising instead of starting
// again.
void Phase_proxy::resetAttributes() {
    project_ = Project();
    previous_ = Phase();
    next_ = Phase();
    versionList_ = PhaseVersionList();
    systemListId_ = OBID::nil();
    directory_ = FSDir();
    forgetSelectedVersion();
}

// Uses the member directly instead of project(), which would call ensureLoaded on this phase. That
// lets computeDirectory run from the constructor and from inside readRow. The result of loading
// the project is not checked, so a caller gets the handle even when the load fails.
Project Phase_proxy::fetchedProject() {
    if (!project_.isNull() && project_.get()->stateWord() == kNotFetched) project_.get()->ensureLoaded();
    return project_;
}

void Phase_proxy::computeDirectory() {
    const Project owner = fetchedProject();
    // Without a project the phase's own FSName is joined to an empty FSDir, so directory_ still
    // gets a value.
    directory_ = FSDir(owner.isNull() ? FSDir() : owner.get()->directory(), FSName(this));
}

// ---- rows ----

TableOwner* Phase_proxy::tableOwner() {
    const Project owner = fetchedProject();
    return owner.isNull() ? nullptr : owner.get()->tableOwner();
}

// The three parts are written in the same order in which readRow reads them: controlled object,
// custom level, own columns. Change both methods together.
void Phase_proxy::writeRow(DatabaseObject& row) {
    ControlledObject_proxy::writeRow(row);
    writeCustomLevelRow(row);
    writeColumns(row);
}

void Phase_proxy::readRow(const DatabaseObject& row) {
    ControlledObject_proxy::readRow(row);
    readCustomLevelRow(row);
    readColumns(row);
    // Must follow readColumns, which supplies the project the path is built on. If that project is
    // not yet fetched, reading a phase row also loads the project.
    computeDirectory();
}

void Phase_proxy::clearCache() {
    ControlledObject_proxy::clearCache();
    clearCustomLevelCache();
    resetAttributes();
    directory_ = FSDir();
    name_.invalidateIndexes();
    type_.invalidateIndexes();
}

// The pointer leads into the proxy itself, so it is valid no longer than the proxy and must not be
// deleted. A failed load is not reported here: the key is returned with whatever text it holds.
KeyedValue<String>* Phase_proxy::nameKey(const Phase& phase) {
    if (phase.isNull()) return nullptr;
    Phase_proxy* proxy = phase.get();
    if (proxy->stateWord() == kNotFetched) proxy->ensureLoaded();
    return &proxy->name_;
}

KeyedValue<String>* Phase_proxy::typeKey(const Phase& phase) {
    if (phase.isNull()) return nullptr;
    Phase_proxy* proxy = phase.get();
    if (proxy->stateWord() == kNotFetched) proxy->ensureLoaded();
    return &proxy->type_;
}

FullName Phase_proxy::phaseFullName(const String& name, const String& type) {
    FullName text(kMessagePhaseText);
    text << name << type;
    return text;
}

// ---- attributes ----

String Phase_proxy::fullName() {
    // Does not load the row, so it can be used while an error is being reported. For a phase not
    // yet fetched, the text is built from the empty or old values in the keys.
    return phaseFullName(name_.value(), type_.value()).text();
}

String Phase_proxy::name() {
    return ensureLoaded() == 0 ? name_.value() : String();
}

PhaseType Phase_proxy::type() {
    return ensureLoaded() == 0 ? type_.value() : PhaseType();
}

Project Phase_proxy::project() {
    return ensureLoaded() == 0 ? project_ : Project();
}

PhaseVersionList Phase_proxy::phaseVersionList() {
    return ensureLoaded() == 0 ? versionList_ : PhaseVersionList();
}

SystemList Phase_proxy::systemList() {
    // A nil identifier gives a null handle, so callers see a missing list and a failed load of the
    // phase in the same way.
    return ensureLoaded() == 0 && !systemListId_.isNil() ? SystemList(systemListId_) : SystemList();
}

// Loads the list's row as well, which systemList() does not do. Callers test the handle for null;
// a failed load of the list is not visible in the handle itself.
SystemList Phase_proxy::fetchedSystemList() {
    const SystemList list = systemList();
    if (!list.isNull() && list.get()->stateWord() == kNotFetched) list.get()->ensureLoaded();
    return list;
}

Phase Phase_proxy::next() {
    return ensureLoaded() == 0 ? next_ : Phase();
}

Phase Phase_proxy::previous() {
    return ensureLoaded() == 0 ? previous_ : Phase();
}

// Returns a reference to the member, so a later clearCache or readRow changes what the caller
// sees. Copy the value if it must outlast such a call.
const FSDir& Phase_proxy::directory() {
    ensureLoaded();
    return directory_;
}

Corporate Phase_proxy::corporate() {
    if (ensureLoaded() != 0) return Corporate();
    // The phase stores no corporate of its own; the answer is asked from the project each time, so
    // there is nothing here to keep in step when the project changes.
    const Project owner = fetchedProject();
    return owner.isNull() ? Corporate() : owner.get()->corporate();
}

SecurityLevel Phase_proxy::securityLevel() {
    if (ensureLoaded() != 0) return SecurityLevel();
    const Project owner = fetchedProject();
    return owner.isNull() ? SecurityLevel() : owner.get()->securityLevel();
}

VersionList Phase_proxy::versionList() {
    const PhaseVersionList list = phaseVersionList();
    return widened<VersionList>(list);
}

ControlledList Phase_proxy::ownerList() {
    const Project owner = project();
    if (owner.isNull()) return ControlledList();
    const PhaseList list = owner.get()->phaseList();
    return widened<ControlledList>(list);
}

// ---- creation, removal, rights ----

int Phase_proxy::create() {
    // The names are checked before anything is made, so a bad name leaves no list or directory
    // behind. The type is not checked once the name has been refused.
    if (checkNameCharacters(String(kPhaseNameKind), name_.value()) != 0 ||
        checkNameCharacters(String(kTypeKind), type_.value()) != 0) {
        raiseServerError(kMessageNotCreated, kModule, kLineBadName) << fullName();
        return -1;
    }
    if (createLists() != 0) {
        raiseServerError(kMessageNotCreated, kModule, kLineNotCreated) << fullName();
        return -1;
    }
    // Failures from here on add no message in this method, unlike the two above. The controlled
    // object's part comes last, when versionList_ and systemListId_ have already been filled in.
    if (createCustomLevel() != 0) return -1;
    return ControlledObject_proxy::create();
}

// Both list objects are made and noted in this phase before either is stored. The directory comes
// next, then the version list, then the system list, and the first failure stops the sequence with
// -1.
int Phase_proxy::createLists() {
    const Phase self(this);
    versionList_ = PhaseVersionList(new PhaseVersionList_proxy(self));
    const SystemList systems = PhaseMakers::current().newSystemList(self);
    // The member keeps the identifier alone, while the local handle is used for the create call at
    // the end.
    systemListId_ = handleId(systems);
    if (systems.isNull() || directory_.create(kPhaseDeferred) != 0) return -1;
    if (versionList_.get()->create() != 0) return -1;
    return systems.get()->create();
}

int Phase_proxy::destroy() {
    MethodCleanup guard(kMessageNotDestroyed);
    guard << fullName();
    ExceptionHandler& errors = ExceptionHandler::instance();
    // The error count on entry is the yardstick for the check further down. With 2 errors on entry
    // and 3 after the neighbours are joined, the phase is not removed, even though the individual
    // results were not looked at.
    const int before = errors.count();
    const SystemList systems = fetchedSystemList();
    if (!systems.isNull() && systems.get()->systems().length != 0) {
        // Raising the error does not leave the method. The steps below still run, and the
        // comparison of error counts makes the result -1.
        raiseServerError(kMessageGroupsLeft, kModule, kLineSystemsLeft) << objectHandle(this)
                                                                          << objectHandle(systems.get());
    }
    if (refusedNull(systems) || systems.get()->destroy() != 0) return -1;
    // The neighbours' rows are joined whatever happened: the enclosing level rolls back.
    const Phase former = previous();
    // Both neighbours are copied into locals before either is changed. In a chain A, B, C,
    // destroying B gives A the next phase C and C the previous phase A; at an end of the chain,
    // the one neighbour gets a null link.
    const Phase after = next();
    if (!former.isNull()) former.get()->setNext(after);
    if (!after.isNull()) after.get()->setPrevious(former);
    // Stands in for the unchecked results of setNext and setPrevious, and must come before the
    // bases' destroy calls so that these do not run after an error.
    if (errors.count() > before) return -1;
    if (Versionable_proxy::destroy() != 0 || destroyCustomLevel() != 0) return -1;
    return ControlledObject_proxy::destroy();
}

int Phase_proxy::copyRights(const RightsIndex& rights) {
    const PhaseVersionList versions = phaseVersionList();
    const SystemList systems = fetchedSystemList();
    // A missing list counts as a refusal, the same as a list that returns an error. The version
    // list is asked first, and the system list is not asked once the first has refused.
    if (versions.isNull() || versions.get()->copyRights(rights) != 0 || systems.isNull() ||
        systems.get()->copyRights(rights) != 0) {
        raiseServerError(kMessageRightsNotPassed, kModule, kLineRightsNotPassed) << fullName();
        return -1;
    }
    if (copyCustomLevelRights(rights) != 0) return -1;
    return ControlledObject_proxy::copyRights(rights);
}

// ---- the chain ----

int Phase_proxy::setPrevious(const Phase& phase) {
    previous_ = phase;
    return updateRow();
}

int Phase_proxy::setNext(const Phase& phase) {
    next_ = phase;
    return updateRow();
}

int Phase_proxy::moveBefore(const Phase& other) {
    MethodCleanup guard(kMessageNotMoved);
    guard << fullName();
    if (ensureLoaded() != 0) return -1;
    // Nothing is written when the phase is already in place. The null test on other matters: the
    // last phase has a null next_, which would equal a null other, and a request to go to the
    // front would be taken as already done.
    if (other.get() == this || (!other.isNull() && other.get() == next_.get())) return 0;
    TransactionOnLevel level;
    if (level.begin() != 0) return -1;
    if (other.isNull()) {
        Phase head;
        if (chainEnd(true, head) != 0) return -1;
        return head.isNull() ? 0 : moveBefore(head);
    }
    if (linkBefore(other, kLineOtherProjectBefore) != 0) return -1;
    return level.commit() == 0 ? 0 : -1;
}

int Phase_proxy::moveBehind(const Phase& other) {
    MethodCleanup guard(kMessageNotMoved);
    guard << fullName();
    if (ensureLoaded() != 0) return -1;
    // The mirror case: the first phase has a null previous_, so without the null test a request to
    // go to the end would be dropped for it.
    if (other.get() == this || (!other.isNull() && other.get() == previous_.get())) return 0;
    TransactionOnLevel level;
    if (level.begin() != 0) return -1;
    if (other.isNull()) {
        Phase tail;
        if (chainEnd(false, tail) != 0) return -1;
        return tail.isNull() ? 0 : moveBehind(tail);
    }
    if (linkBehind(other, kLineOtherProjectBehind) != 0) return -1;
    return level.commit() == 0 ? 0 : -1;
}

// Keeps two outcomes apart: -1 means that there is no project or no phase list to ask, while 0
// with a null end means that no other phase exists.
int Phase_proxy::chainEnd(bool head, Phase& end) {
    const Project owner = project();
    const PhaseList list = owner.isNull() ? PhaseList() : owner.get()->phaseList();
    if (list.isNull()) return -1;
    return list.get()->chainEnd(head, Phase(this), end);
}

// Joins the neighbours but leaves this phase's own previous_ and next_ as they were, so the caller
// must set both afterwards. For a phase outside the chain both are null and nothing is written.
int Phase_proxy::unlink() {
    const Phase before = previous_;
    const Phase after = next_;
    if (!before.isNull() && before.get()->setNext(after) != 0) return -1;
    if (!after.isNull() && after.get()->setPrevious(before) != 0) return -1;
    return 0;
}

int Phase_proxy::linkBefore(const Phase& other, int line) {
    // Projects are compared by proxy, not by name or identifier. project_ can be read directly
    // because the move methods have already loaded this phase.
    if (other.get()->project().get() != project_.get()) {
        raiseServerError(kMessageOtherProject, kModule, line) << objectHandle(other.get());
        return -1;
    }
    // The permission is checked before unlink, so a refusal leaves the chain untouched. unlink
    // must come before other's neighbour is read, because it may change that very link.
    if (checkPermission(Controlled::Modify) != 0 || unlink() != 0) return -1;
    // Moving D before B in A, B, C, D: unlink ends the chain at C, D gets next B and previous A, B
    // gets previous D, and A gets next D. The result is A, D, B, C. Here other's previous link
    // must be read before it is overwritten below.
    if (setNext(other) != 0 || setPrevious(other.get()->previous()) != 0) return -1;
    if (other.get()->setPrevious(Phase(this)) != 0) return -1;
    return previous_.isNull() ? 0 : previous_.get()->setNext(Phase(this));
}

int Phase_proxy::linkBehind(const Phase& other, int line) {
    if (other.get()->project().get() != project_.get()) {
        raiseServerError(kMessageOtherProject, kModule, line) << objectHandle(other.get());
        return -1;
    }
    if (checkPermission(Controlled::Modify) != 0 || unlink() != 0) return -1;
    // Moving A behind C in A, B, C, D: unlink makes B the first, A gets next D and previous C, C
    // gets next A, and D gets previous A. The result is B, C, A, D.
    if (setNext(other.get()->next()) != 0 || setPrevious(other) != 0) return -1;
    if (other.get()->setNext(Phase(this)) != 0) return -1;
    return next_.isNull() ? 0 : next_.get()->setPrevious(Phase(this));
}

// ---- versions ----

ORB_Sequence<PhaseVersion> Phase_proxy::phaseVersions() {
    const PhaseVersionList list = phaseVersionList();
    return list.isNull() ? ORB_Sequence<PhaseVersion>() : list.get()->phaseVersions();
}

ORB_Sequence<PhaseVersion> Phase_proxy::phaseVersions(const Config& config) {
    const PhaseVersionList list = phaseVersionList();
    return list.isNull() ? ORB_Sequence<PhaseVersion>() : list.get()->versionsOf(config);
}

PhaseVersion Phase_proxy::createPhaseVersion(const Config& config) {
    return createPhaseVersion(config, PhaseVersion());
}

PhaseVersion Phase_proxy::createPhaseVersion(const Config& config, const PhaseVersion& base) {
    if (ensureLoaded() != 0) return PhaseVersion();
    const Versionable object(static_cast<Versionable_proxy*>(this));
    MethodCleanup guard(kMessageNotCreated);
    guard << Version_proxy::versionFullName(kPhaseUnknownVersionText, object).text();
    const VersionsVersionNumberList used(phaseVersions(config));
    // An unreadable version list also gives an empty sequence. Without this check a failed read
    // would look like a phase without versions, and a number already in use could be handed out.
    if (guard.failed()) return PhaseVersion();
    // Without a base the number is empty, which lets nextFree choose without a starting point.
    const VersionNumber baseNumber =
        base.isNull() ? VersionNumber() : static_cast<Version_proxy*>(base.get())->versionNumber();
    const VersionNumber number = VersionNumber::nextFree(baseNumber, used);
    if (number.empty()) {
        raiseServerError(kMessageNoNumber, kModule, kLineNoNumber);
        return PhaseVersion();
    }
    const PhaseVersion version = PhaseMakers::current().newPhaseVersion(Phase(this), base, config, number);
    if (version.isNull() || version.get()->create() != 0) {
        guard.setNumber(0);
        return PhaseVersion();
    }
    const PhaseVersionList list = phaseVersionList();
    // The version is inserted after its own create has succeeded, so the list is not given a
    // version that could not be made.
    if (list.isNull() || list.get()->insert(version) != 0) {
        guard.setNumber(kMessageNotCreated);
        guard << objectHandle(version.get());
        return PhaseVersion();
    }
    return version;
}

// Nil in both members is the empty state. This does not raise selectionChanges_, so systems that
// watch the count learn of a change through selectionChanged alone.
void Phase_proxy::forgetSelectedVersion() {
    memoContext_ = OBID::nil();
    memoVersion_ = OBID::nil();
}

void Phase_proxy::selectionChanged() {
    forgetSelectedVersion();
    ++selectionChanges_;
}

PhaseVersion Phase_proxy::selectedVersion(const ConfigVersion& context) {
    // A context with a nil identifier matches an empty memo and gets a null version without a
    // query; that is the case the isNil test catches.
    if (handleId(context).compare(memoContext_) == 0) {
        return memoVersion_.isNil() ? PhaseVersion() : PhaseVersion(memoVersion_);
    }
    forgetSelectedVersion();
    TransactionOnLevel level;
    if (level.begin() != 0) return PhaseVersion();
    const PhaseVersion found = querySelectedVersion(context);
    // The memo is filled after the commit has succeeded. A null answer is not remembered, so
    // asking again for the same context runs the query again.
    if (found.isNull() || level.commit() != 0) return PhaseVersion();
    memoContext_ = handleId(context);
    memoVersion_ = handleId(found);
    return found;
}

// No link status takes part: any link of the pair counts, the first row is taken.
PhaseVersion Phase_proxy::querySelectedVersion(const ConfigVersion& context) {
    const RowKinds::Kind kind = RowKinds::find(kVersionKind);
    TableOwner* tables = tableOwner();
    // Shared by both failure exits: it raises the error with the phase and the context, and
    // returns a null version, so each exit is a single return.
    const auto notRead = [this, &context] {
        FullName text(kMessageSelectionText);
        text << objectHandle(this) << objectHandle(context.get());
        raiseServerError(kMessageNotRead, kModule, kLineNotRead) << text.text();
        return PhaseVersion();
    };
    if (!kind.isSet() || tables == nullptr) return notRead();
    DatabaseObject row;
    // The row must know its columns before selectRow, which takes the column list of the query
    // from it.
    kind.describeColumns(row);
    // Both table names carry the table id of the owning project, so the search stays within the
    // tables of that project.
    const String versions = ::tableName(kPhaseVersionTableBase, tables->tableId());
    const String links = ::tableName(kConfigPhaseLinkTableBase, tables->tableId());
    Database& db = theDatabase();
    Query* query = db.newSelect();
    db.selectRow(row, kPhaseOwnVersionAlias);
    db.from(versions.chars(), kPhaseOwnVersionAlias);
    db.from(links.chars(), kConfigPhaseLinkAlias);
    // The order of these three calls is fixed by their texts: the second and third begin with
    // "and". Together they pick the link of this phase and this context, then the version that the
    // link names.
    db.where(kLinkPhaseCondition, id());
    db.where(kLinkContextCondition, handleId(context));
    db.where(kJoinCondition);
    db.execute(query);
    if (db.status() < 0) return notRead();
    // A status above 0 means no row, which is a normal answer: the context selects no version of
    // this phase. No error is raised, unlike for a negative status.
    if (db.status() != 0) return PhaseVersion();
    row.rewind();
    return ::handleFromRow<PhaseVersion>(kind, row);
}

int Phase_proxy::checkSystemRename(const System& system, const Item& newItem) {
    const PhaseVersionList list = phaseVersionList();
    const ORB_Sequence<PhaseVersion> versions =
        list.isNull() ? ORB_Sequence<PhaseVersion>() : list.get()->indexedVersions();
    for (int32_t i = 0; i < versions.length; ++i) {
        Version_proxy* version = static_cast<Version_proxy*>(versions[i].get());
        // Versions in other states are skipped and cannot block the rename. The first working
        // version that refuses ends the loop with -1; a phase without working versions gives 0.
        if (version->status() != Version_proxy::kWorking) continue;
        PhaseVersionCalls* calls = callsOf<PhaseVersionCalls>(versions[i]);
        if (calls == nullptr || calls->checkSystemRename(system, newItem) != 0) return -1;
    }
    return 0;
}

// ---- systems ----

ORB_Sequence<System> Phase_proxy::systems() {
    if (ensureLoaded() != 0) return ORB_Sequence<System>();
    const SystemList list = fetchedSystemList();
    return list.isNull() ? ORB_Sequence<System>() : list.get()->systems();
}

System Phase_proxy::findSystem(const String& name, const SystemType& type) {
    const SystemList list = fetchedSystemList();
    return list.isNull() ? System() : list.get()->find(name, type);
}

System Phase_proxy::findSystem(const Item& item, const SystemType& type) {
    const SystemList list = fetchedSystemList();
    return list.isNull() ? System() : list.get()->find(item, type);
}

System Phase_proxy::createSystem(const String& name, const ItemType& itemType, const SystemType& type,
                                 int defineItem) {
    // Without a project, calls is null and the item stays null, so that case ends in the same
    // error as an item that could not be found or made.
    ProjectCalls* calls = callsOf<ProjectCalls>(project());
    const Item item = calls == nullptr ? Item() : calls->findCreateItem(name, itemType, Item());
    if (item.isNull()) {
        // Raised directly because no guard is open in this overload. The overload taking an item
        // opens its own, so a failure there is not reported again here.
        raiseServerError(kMessageNotCreated, kModule, kLineNoItem) << systemText(name, type);
        return System();
    }
    return createSystem(item, type, defineItem);
}

System Phase_proxy::createSystem(const Item& item, const SystemType& type, int defineItem) {
    MethodCleanup guard(kMessageNotCreated);
    // The text is built before the item is refused, so a null item must be allowed for here; it
    // appears with an empty name.
    guard << systemText(item.isNull() ? String() : item.get()->name(), type);
    if (refusedNull(item)) return System();
    return makeSystem(item, type, defineItem, guard);
}

System Phase_proxy::makeSystem(const Item& item, const SystemType& type, int defineItem, MethodCleanup& guard) {
    const Item::Scope scope = defineItem != 0 ? Item::PhaseScope : Item::PhaseRefScope;
    const System existing = findSystem(item.get()->name(), type);
    // findSystem also returns null when the list could not be read. Checking the guard first keeps
    // a failed search from being taken as a free name.
    if (guard.failed()) return System();
    if (!existing.isNull()) {
        raiseServerError(kMessageExists, kModule, kLineNameUsed);
        return System();
    }
    const System system = PhaseMakers::current().newSystem(Phase(this), item, type, scope);
    if (system.isNull() || system.get()->create() != 0) {
        guard.setNumber(0);
        return System();
    }
    SystemListCalls* list = callsOf<SystemListCalls>(fetchedSystemList());
    // This exit raises no error of its own, so the guard is told of the failure explicitly.
    if (list == nullptr) guard.setFailed();
    // By now the system's own create has succeeded, but the caller gets the handle only if the
    // list accepts it too.
    if (list == nullptr || list->insert(system) != 0) return System();
    return system;
}

// The row code generated from the description (repository/generated/Phase.orb).
#include "repository/rows/Phase_row.inc"
