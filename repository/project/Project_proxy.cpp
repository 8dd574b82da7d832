// Projects (module project). See repository/project/Project_proxy.h.
#include "repository/project/Project_proxy.h"

#include "base/ExceptionHandler.h"
#include "base/Message.h"
#include "base/MethodCleanup.h"
#include "database/Database.h"
#include "database/DatabaseObject.h"
#include "database/DatabaseTemplate.h"
#include "database/TableName.h"
#include "message/Messages112.h"
#include "message/Messages118.h"
#include "orb/ClassRegistry.h"
#include "repository/core/ControlledClass_proxy.h"
#include "repository/core/FullName.h"
#include "repository/core/HandleAccess.h"
#include "repository/core/Role_proxy.h"
#include "repository/core/ServerMessages.h"
#include "repository/core/TableText.h"
#include "repository/core/Transaction.h"
#include "repository/core/TransactionOnLevel.h"
#include "repository/corporate/CorporateDirectoryCalls.h"
#include "repository/corporate/CorporateGroupVersion_proxy.h"
#include "repository/corporate/Corporate_proxy.h"
#include "repository/corporate/OwnerDirectory.h"
#include "repository/files/Item_proxy.h"
#include "repository/project/ConfigList_proxy.h"
#include "repository/project/ConfigVersionList_proxy.h"
#include "repository/project/ConfigVersion_proxy.h"
#include "repository/project/Config_proxy.h"
#include "repository/project/HeldLoaded.h"
#include "repository/project/PhaseList_proxy.h"
#include "repository/project/Phase_proxy.h"
#include "repository/project/ProjectItems.h"
#include "repository/project/ProjectList_proxy.h"
#include "repository/version/SystemVersion_proxy.h"

namespace {

// Implements a project: its row, name and rights, its status, its tables and directory, and the
// way to its phases, configurations and items. Accessors load the row on demand and answer an
// empty value when that fails. Many changing operations open a transaction level, run their steps
// and commit last, so an early return leaves it uncommitted. A status word of bits tells whether
// the project can be used, and requireOperable guards the work on phases, configurations and
// items. Creation makes the tables first and the project's own object last; removal drops the
// tables first and the directory last.
constexpr char kProjectNameKind[] = "project";
constexpr char kProjectCurrentDirectory[] = ".";
constexpr char kDefinedBase[] = "svdgrpv";

// A pair: the second script drops what the first one made, in a removal and also as the clean-up
// of a failed creation.
constexpr char kProjectCreateTemplate[] = "proj_create";
constexpr char kProjectDestroyTemplate[] = "proj_destroy";

// The action sets of the default class records of a project's level.
constexpr int kReferenceActions = 0x21f;
constexpr int kProjectListActions = 0x79;
constexpr int kProjectPlainActions = 0x1b;
constexpr int kGroupActions = 0x1d;
constexpr int kVersionActions = 0x39f;

struct ProjectDefaultRecord {
    const char* name;
    int actions;
};

// The class records of every new project, in the order they are made.
constexpr ProjectDefaultRecord kProjectDefaultRecords[] = {
    {"ItemPropertyReference", kReferenceActions},
    {"FilePropertyReference", kReferenceActions},
    {"PropertyReferenceList", kProjectListActions},
    {"Config", kProjectPlainActions},
    {"ConfigList", kProjectListActions},
    {"ConfigPhaseLink", kReferenceActions},
    {"ConfigPhaseLinkList", kProjectListActions},
    {"ConfigVersion", kVersionActions},
    {"ConfigVersionList", kProjectListActions},
    {"CorporateGroup", kGroupActions},
    {"CorporateGroupVersion", kProjectPlainActions},
    {"CustomFile", kProjectPlainActions},
    {"CustomFileList", kProjectListActions},
    {"CustomFileVersion", kVersionActions},
    {"CustomFileVersionList", kProjectListActions},
    {"ExternalLink", kReferenceActions},
    {"ExternalLinkList", kProjectListActions},
    {"File", kProjectPlainActions},
    {"FileList", kProjectListActions},
    {"FileVersion", kVersionActions},
    {"FileVersionList", kProjectListActions},
    {"Group", kProjectPlainActions},
    {"GroupGroupLink", kReferenceActions},
    {"GroupList", kProjectListActions},
    {"GroupVersion", kVersionActions},
    {"GroupVersionList", kProjectListActions},
    {"LevelCustomFileLink", kReferenceActions},
    {"LevelCustomFileLinkList", kProjectListActions},
    {"Phase", kProjectPlainActions},
    {"PhaseList", kProjectListActions},
    {"PhaseSystemLink", kReferenceActions},
    {"PhaseSystemLinkList", kProjectListActions},
    {"PhaseVersion", kVersionActions},
    {"PhaseVersionList", kProjectListActions},
    {"SavedGroup", kGroupActions},
    {"SavedGroupVersion", kProjectPlainActions},
    {"System", kProjectPlainActions},
    {"SystemCorporateLink", kReferenceActions},
    {"SystemCorporateLinkList", kProjectListActions},
    {"SystemFileLink", kReferenceActions},
    {"SystemFileLinkList", kProjectListActions},
    {"SystemFileReference", kReferenceActions},
    {"SystemFileReferenceList", kProjectListActions},
    {"SystemGroupLink", kReferenceActions},
    {"SystemGroupLinkList", kProjectListActions},
    {"SystemList", kProjectListActions},
    {"SystemVersion", kVersionActions},
    {"SystemVersionList", kProjectListActions},
};

uint32_t corporateTableId(const Corporate& corporate) {
    return tableOwnerIdOf(corporate);
}

// The use of the creator's "SuperUser" link: activated on request.
constexpr UserRoleLink::Use kCreatorLinkUse = UserRoleLink::ActivateOnRequest;
// The creator's link is stored without the class-level create check.
constexpr int kUncheckedLink = 0;
// The project scripts stop at the first failing statement.
constexpr int kStopAtFailure = 0;
// The engine's status for a table that does not exist.
constexpr int kTableNotFound = -141;

}  // namespace

// ---- construction ----

// The virtual bases are the most derived class's to build; each constructor gives the object
// its identity when that class left it without one.
Project_proxy::Project_proxy(const OBID& id) : name_(this) {
    // No row is at hand yet, so the state is kNotFetched and accessors such as name load the row
    // at their first use.
    if (stateWord() == kNoId) setId(id, kNotFetched);
    resetAttributes();
}

Project_proxy::Project_proxy(const DatabaseObject& row, int read) : name_(this) {
    if (stateWord() == kNoId) setId(rowIdentifier(row), kPresent);
    resetAttributes();
    if (read != 0) readRow(row);
}

Project_proxy::Project_proxy(const Corporate& corporate, long tableId, const String& name)
    : TableOwner(static_cast<int>(tableId)), name_(this, name) {
    if (stateWord() == kNoId) setId(newObjectId(Project_classInfo, corporateTableId(corporate)), kPresent);
    // Must stand before the next two steps: corporateDirectory reads corporate_ and would answer
    // an empty directory for a null one.
    corporate_ = corporate;
    // A constructor has no result to return, so a failed choice of name is kept in
    // directoryUnknown_ until createParts refuses the project for it.
    directoryUnknown_ = freeOwnerDirectoryName(corporateDirectory(), tableBaseName(), tableId, directoryName_) != 0;
    computeDirectory();
}

Project_proxy::Project_proxy(const Corporate& corporate, long tableId, const DatabaseObject& row)
    : TableOwner(static_cast<int>(tableId)), name_(this, row.getString("c_name")) {
    if (stateWord() == kNoId) setId(rowIdentifier(row), kPresent);
    corporate_ = corporate;
    configListId_ = row.getOBID("c_configl");
    phaseListId_ = row.getOBID("c_phasel");
    directoryName_ = row.getDirectory("c_directory");
    // The status is set here and not taken from the row, so the project starts off line whatever
    // state the row was written with; corporate and table id likewise come from the arguments.
    status_ = kOffline;
    computeDirectory();
    ControlledObject_proxy::readRow(row);
    SecurityLevel_proxy::readRow(row);
    readCustomLevelRow(row);
    readLevelVersionRow(row);
}

Project_proxy::~Project_proxy() = default;

void Project_proxy::resetAttributes() {
    corporate_ = Corporate();
    configListId_ = OBID::nil();
    phaseListId_ = OBID::nil();
    directoryName_ = kProjectCurrentDirectory;
    directory_ = FSDir();
    // Only a start value: isOperable and requireOnline call ensureLoaded before they look at the
    // bits.
    status_ = kOperable;
    setTableId(0);
}

FSDir Project_proxy::corporateDirectory() {
    if (corporate_.isNull()) return FSDir();
    if (corporate_.get()->stateWord() == kNotFetched) corporate_.get()->ensureLoaded();
    CorporateDirectoryCalls* calls = callsOf<CorporateDirectoryCalls>(corporate_);
    return calls == nullptr ? FSDir() : calls->repositoryDirectory();
}

void Project_proxy::computeDirectory() {
    // Starts afresh from the corporate's directory because += extends directory_ in place: without
    // this line a second call would turn repo/p1 into repo/p1/p1.
    directory_ = corporateDirectory();
    directory_ += directoryName_;
}

// ---- rows ----

void Project_proxy::writeRow(DatabaseObject& row) {
    // Each base writes its own columns and this class adds its own; a part left out here would be
    // missing from the stored row when readRow asks the same parts for it.
    ControlledObject_proxy::writeRow(row);
    SecurityLevel_proxy::writeRow(row);
    writeCustomLevelRow(row);
    writeLevelVersionRow(row);
    writeColumns(row);
}

void Project_proxy::readRow(const DatabaseObject& row) {
    ControlledObject_proxy::readRow(row);
    SecurityLevel_proxy::readRow(row);
    readCustomLevelRow(row);
    readLevelVersionRow(row);
    readColumns(row);
    // The full path is not read from the row: it is put together from corporate_ and
    // directoryName_, so the columns have to be read before.
    computeDirectory();
}

void Project_proxy::clearCache() {
    SecurityLevel_proxy::clearCache();
    clearCustomLevelCache();
    clearLevelVersionCache();
    resetAttributes();
    items_.clearCache();
    name_.invalidateIndexes();
}

KeyedValue<String>* Project_proxy::nameKey(const Project& project) {
    if (project.isNull()) return nullptr;
    Project_proxy* proxy = project.get();
    if (proxy->stateWord() == kNotFetched) proxy->ensureLoaded();
    // The index gets the address of the member, not a copy, which lets it follow a rename; an
    // unfetched project is loaded first because its name is not yet known.
    return &proxy->name_;
}

// ---- attributes ----

String Project_proxy::fullName(const String& name) {
    FullName text(kMessageFullName);
    text << name;
    return text.text();
}

String Project_proxy::fullName() {
    return fullName(name());
}

String Project_proxy::name() {
    return ensureLoaded() == 0 ? name_.value() : String();
}

ConfigList Project_proxy::configList() {
    return ensureLoaded() == 0 ? ConfigList(configListId_) : ConfigList();
}

PhaseList Project_proxy::phaseList() {
    return ensureLoaded() == 0 ? PhaseList(phaseListId_) : PhaseList();
}

Corporate Project_proxy::corporate() {
    return ensureLoaded() == 0 ? corporate_ : Corporate();
}

Location Project_proxy::repositoryDirectory() {
    return Location(ensureLoaded() == 0 ? directoryName_ : String(kProjectCurrentDirectory));
}

int Project_proxy::ownerId() {
    return TableOwner::tableId();
}

const FSDir& Project_proxy::directory() {
    ensureLoaded();
    return directory_;
}

SecurityLevel Project_proxy::securityLevel() {
    return SecurityLevel(static_cast<SecurityLevel_proxy*>(this));
}

SecurityLevel Project_proxy::superLevel() {
    const Corporate corp = corporate();
    return corp.isNull() ? SecurityLevel() : corp.get()->securityLevel();
}

ORB_Sequence<SecurityLevel> Project_proxy::subLevels() {
    return ORB_Sequence<SecurityLevel>();
}

CustomLevel Project_proxy::customLevel() {
    return CustomLevel(static_cast<CustomLevel_proxy*>(this));
}

// The record asked for lives on the corporate's level, since the project is itself an object
// controlled there; the records of createControlledClasses belong to the project's own level and
// are not consulted.
ControlledClass Project_proxy::controlledClass() {
    const SecurityLevel level = superLevel();
    const ControlledClass found =
        level.isNull() ? ControlledClass() : level.get()->findControlledClass(RepositoryId(id().className));
    if (found.isNull()) {
        raiseServerError(kMessageMissing, kModule, kLineNoClass)
            << ControlledClass_proxy::controlledClassName(Project_classInfo.className).text();
    }
    return found;
}

// The level passed in is ignored: rights on the project itself are judged on the corporate's
// level.
int Project_proxy::access(Controlled::Action action, const SecurityLevel&, int report) {
    return Controlled_proxy::access(action, superLevel(), report);
}

// ---- name ----

int Project_proxy::name(const String& newName) {
    MethodCleanup guard(kMessageNotRenamed);
    // The texts are given before anything changes, while fullName still yields the old name.
    guard << fullName() << newName;
    TransactionOnLevel level;
    if (level.begin() != 0 || ensureLoaded() != 0 || checkPermission(Controlled::Modify) != 0) return -1;
    if (renameSteps(removeWhiteSpace(newName, kMaxNameLength)) != 0) return -1;
    return level.commit() == 0 ? 0 : -1;
}

int Project_proxy::renameSteps(const String& key) {
    if (Corporate_proxy::checkName(String(kProjectNameKind), key) != 0) return -1;
    if (refusedNull(corporate_)) return -1;
    // No exception is made for the project itself: if the corporate finds this very project under
    // key, the rename is refused as well.
    if (!corporate_.get()->findProject(key).isNull()) {
        raiseServerError(kMessageExists, kModule, kLineNameTaken);
        return -1;
    }
    // The row is written from the attributes, so the name has to change before updateRow; the
    // assignment is also what moves the project in the indexes keyed by name_.
    name_ = key;
    return updateRow() == 0 ? 0 : -1;
}

// ---- state and availability ----

namespace {

constexpr char kReusedBase[] = "syscplink";
constexpr char kReusedText[] = "SystemCorporateLink";

// Pushed without module and line: the project's state, not a failing statement.
void raiseStateError(int number, const String& name) {
    ExceptionHandler::instance().add(ERROR, number) << name;
}

}  // namespace

// The state methods below change the bits through here. A value equal to the held one is answered
// with 0 and no row update, so repeating a mark costs no write.
int Project_proxy::setStatus(int status) {
    if (ensureLoaded() != 0 || status == status_) return 0;
    status_ = status;
    return updateRow();
}

int Project_proxy::markNeedsCheck() {
    // kOperable has to go together with the mark: isOperable tests that bit first and would
    // otherwise keep answering 1 without looking at the reused versions.
    return setStatus((status_ & ~kOperable) | kNeedsCheck);
}

int Project_proxy::clearNeedsCheck() {
    // This does not make the project operable; it only lets the next isOperable look at the reused
    // versions again and set kOperable if they are usable.
    return setStatus(status_ & ~kNeedsCheck);
}

int Project_proxy::isOnline() {
    return ensureLoaded() == 0 && (status_ & kOffline) == 0 ? 1 : 0;
}

int Project_proxy::offline() {
    if (checkPermission(Controlled::Reserve) != 0) return -1;
    return takeOffline(0);
}

int Project_proxy::online() {
    TransactionOnLevel level;
    if (level.begin() != 0 || ensureLoaded() != 0 || checkPermission(Controlled::Reserve) != 0) return -1;
    if (onlineSteps() != 0) return -1;
    return level.commit() == 0 ? 0 : -1;
}

int Project_proxy::onlineSteps() {
    // isOperable can set kOperable itself, so a project that is on line and whose sources are
    // usable is done here.
    if (isOperable() == 1) return 0;
    if (status_ == kKeptOffline) {
        raiseStateError(kMessageKeptOffline, name_.value());
        return -1;
    }
    const int before = status_;
    int next = before & ~kOffline;
    if (reusedSourcesOperable() == 1) next |= kOperable;
    // takeOffline marked the projects that reuse this one, so the mark is lifted only when this
    // project was off line. Each of them regains kOperable later, by its own check.
    if ((before & kOffline) != 0) eachReusingProject(&Project_proxy::clearNeedsCheck);
    return setStatus(next) == 0 ? 0 : -1;
}

// The tests go from cheap to costly: the stored bit, then off line as a sure no, and only then the
// reused versions, which need queries. A yes is stored, so the next call ends at the first test.
int Project_proxy::isOperable() {
    if (ensureLoaded() != 0) return 0;
    if ((status_ & kOperable) != 0) return 1;
    if ((status_ & kOffline) != 0) return 0;
    if (reusedSourcesOperable() != 1) return 0;
    setStatus(status_ | kOperable);
    return 1;
}

// isOperable answers without saying why, so the two calls after it repeat the tests to leave the
// fitting message. When the reused versions failed, the first pass has set kNeedsCheck, and the
// second stops at that bit without asking the database again.
int Project_proxy::requireOperable() {
    if (isOperable() == 1) return 0;
    if (requireOnline() != 0 || requireOperableSources() != 0) return -1;
    return 0;
}

int Project_proxy::requireOnline() {
    if (ensureLoaded() != 0) return -1;
    // Tested before kOffline because takeOffline with keep sets both: in the other order a project
    // kept off line would be reported as merely off line.
    if ((status_ & kKeptOffline) != 0) {
        raiseStateError(kMessageKeptOffline, name_.value());
        return -1;
    }
    if ((status_ & kOffline) != 0) {
        raiseStateError(kMessageOffline, name_.value());
        return -1;
    }
    return 0;
}

int Project_proxy::takeOffline(int keep) {
    if (checkPermission(Controlled::Reserve) != 0) return -1;
    // A project already off line (or unloadable) marks nobody.
    if (isOnline() == 1) eachReusingProject(&Project_proxy::markNeedsCheck);
    // Bits are only added to or removed from the held status: with keep 0 a kKeptOffline set
    // earlier stays, and kNeedsCheck is not changed either.
    int next = (status_ & ~kOperable) | kOffline;
    if (keep != 0) next |= kKeptOffline;
    return setStatus(next);
}

// A reusing project whose mark cannot be written does not stop the others; its row update
// has left its message.
void Project_proxy::eachReusingProject(int (Project_proxy::*step)()) {
    // The walk has two steps: the corporate group versions this project defines, then the system
    // versions in which each is reused. A project that reuses two of them is reached twice, but
    // the second time the status is unchanged and setStatus writes nothing.
    const ORB_Sequence<CorporateGroupVersion> defined = definedCorporateGroupVersions();
    for (int32_t i = 0; i < defined.length; ++i) {
        if (defined[i].isNull()) continue;
        const ORB_Sequence<SystemVersion> users = defined[i].get()->reusedIn();
        for (int32_t j = 0; j < users.length; ++j) {
            const Project user = users[j].isNull() ? Project() : users[j]->project();
            if (!user.isNull()) (user.get()->*step)();
        }
    }
}

int Project_proxy::takeOfflineKept() {
    TransactionOnLevel level;
    if (level.begin() != 0 || takeOffline(1) != 0) return -1;
    return level.commit() == 0 ? 0 : -1;
}

int Project_proxy::clearKeptOffline() {
    TransactionOnLevel level;
    if (level.begin() != 0 || ensureLoaded() != 0 || setStatus(status_ & ~kKeptOffline) != 0) return -1;
    return level.commit() == 0 ? 0 : -1;
}

int Project_proxy::reusedSourcesOperable() {
    // The mark alone is enough for a no, without a query; takeOffline of the project behind a
    // reused version sets it, as does a failed pass through the loop below, and clearNeedsCheck
    // lifts it.
    if (ensureLoaded() != 0 || (status_ & kNeedsCheck) != 0) return 0;
    Corporate_proxy* corp = corporate_.get();
    const ORB_Sequence<CorporateGroupVersion> reused = reusedCorporateGroupVersions();
    for (int32_t i = 0; i < reused.length; ++i) {
        // A failed count answers 0 too: the version counts as gone.
        const bool exists = corp != nullptr && corp->corporateGroupVersionCount(reused[i]) > 0;
        // exists is tested first, so a version that is gone is not called. The first unusable one
        // settles it: with three reused versions and the second gone, the third is not looked at
        // and the mark is stored.
        if (!exists || reused[i].get()->isOperable() == 0) {
            markNeedsCheck();
            return 0;
        }
    }
    return 1;
}

int Project_proxy::requireOperableSources() {
    if (reusedSourcesOperable() == 1) return 0;
    raiseStateError(kMessageSourcesUnusable, name_.value());
    return -1;
}

ORB_Sequence<CorporateGroupVersion> Project_proxy::definedCorporateGroupVersions() {
    const String table = ::tableName(kDefinedBase, TableOwner::tableId());
    return groupVersionsOf(kDefinedBase, false, kLineDefinedNotRead, table);
}

ORB_Sequence<CorporateGroupVersion> Project_proxy::reusedCorporateGroupVersions() {
    // Nil identifiers are kept here, since a reused version that is gone must count against the
    // project in reusedSourcesOperable; definedCorporateGroupVersions drops them, because there
    // they lead to no reusing project.
    return groupVersionsOf(kReusedBase, true, kLineReusedNotRead, String(kReusedText));
}

ORB_Sequence<CorporateGroupVersion> Project_proxy::groupVersionsOf(const char* base, bool keepNil, int line,
                                                                         const String& failedText) {
    const String table = ::tableName(base, TableOwner::tableId());
    ORB_Sequence<CorporateGroupVersion> found;
    OBID version;
    Database& db = theDatabase();
    Query* query = db.newSelect();
    // The column is bound to version, which each fetch overwrites; the loop therefore turns it
    // into a handle before the next fetch.
    db.select("c_crpgrpv", &version);
    db.from(table.chars());
    while (db.fetch(query) == 0) {
        if (keepNil || !version.isNil()) *found.at(found.length, 1) = CorporateGroupVersion(version);
    }
    // fetch ends the loop both after the last row and on failure; only a negative status means
    // failure, and then the versions read so far are dropped instead of passing for the full set.
    if (db.status() >= 0) return found;
    raiseServerError(kMessageNotRead, kModule, line) << failedText;
    return ORB_Sequence<CorporateGroupVersion>();
}

// ---- following frozen versions ----

int Project_proxy::checkConfigVersions(const Version& version, int linkStatus) {
    if (requireOperable() != 0 || refusedNull(version)) return -1;
    if (version->status() == Version_proxy::kDeactivated) return 0;
    const int before = ExceptionHandler::instance().count();
    const ORB_Sequence<ConfigVersion> versions = configVersions();
    // An empty sequence can mean no versions or a failed read; a grown error count tells the
    // second, which must not pass for success.
    if (ExceptionHandler::instance().count() > before) return -1;
    const auto status = static_cast<LinkObject::LinkStatus>(linkStatus);
    for (int32_t i = 0; i < versions.length; ++i) {
        ConfigVersion_proxy* proxy = loadedProxy(versions[i]);
        // The first version that cannot follow ends the loop, and no transaction level is opened
        // here, so what the earlier ones changed is for the caller's transaction to keep or take
        // back.
        if (proxy == nullptr || proxy->followNewVersion(version, status) != 0) return -1;
    }
    return 0;
}

// ---- default class records ----

// One handle serves every record: assigning the next one releases the previous one.
int Project_proxy::createControlledClasses() {
    ControlledClass record;
    for (const ProjectDefaultRecord& entry : kProjectDefaultRecords) {
        // securityLevel attaches the record to this project's own level, not to the corporate's,
        // where controlledClass looks for the record of the project itself.
        record = ControlledClass(new ControlledClass_proxy(RepositoryId(entry.name), String(entry.name), entry.actions,
                                                           securityLevel()));
        if (record.get()->create() != 0) return -1;
    }
    return 0;
}

// ---- creation ----

int Project_proxy::create() {
    if (Corporate_proxy::checkName(String(kProjectNameKind), name()) != 0) {
        raiseServerError(kMessageNotCreated, kModule, kLineNameRefused) << fullName();
        return -1;
    }
    const ControlledClass record = controlledClass();
    // Evaluated left to right: the record, the right to create, and only then the tables, so that
    // no table is made for a creator without the right.
    if (record.isNull() || record.get()->checkPermission(Controlled::Create) != 0 || createTables() != 0) {
        raiseServerError(kMessageNotCreated, kModule, kLineCreateRefused) << fullName();
        return -1;
    }
    if (createParts() == 0) return 0;
    // Each table statement is committed as it runs, so an uncommitted transaction would not take
    // the tables back; they are dropped explicitly.
    dropTables();
    return -1;
}

// The directory name was chosen by the constructor; a project that could not tell a free one
// fails like a directory that cannot be made.
int Project_proxy::createParts() {
    // The directory is made only when its name is known, and the creator's link follows only when
    // the directory exists.
    if (directoryUnknown_ || directory_.create(0) != 0 || grantCreatorSuperUser() != 0) {
        raiseServerError(kMessageNotCreated, kModule, kLineNoDirectory) << fullName();
        return -1;
    }
    if (SecurityLevel_proxy::create() != 0) return -1;
    if (createLists() != 0) {
        raiseServerError(kMessageNotCreated, kModule, kLineNoLists) << fullName();
        return -1;
    }
    if (createCustomLevel() != 0 || createLevelVersion() != 0) return -1;
    // The project's own object comes last: createLists must have set configListId_ and
    // phaseListId_ by then, because the row is what later leads to both lists.
    return ControlledObject_proxy::create();
}

int Project_proxy::createLists() {
    const ConfigList configs(new ConfigList_proxy(Project(this)));
    const PhaseList phases(new PhaseList_proxy(Project(this)));
    configListId_ = configs.get()->id();
    phaseListId_ = phases.get()->id();
    return configs.get()->create() == 0 && phases.get()->create() == 0 ? 0 : -1;
}

// Three answers: 0 when the script ran, 1 when nothing reached the database because the corporate
// or the template was unavailable, and -1 when the script failed, possibly after some statements
// had succeeded. createTables drops the tables only for -1.
int Project_proxy::runTableScript(const char* name) {
    Corporate_proxy* corp = loadedProxy(corporate_);
    if (corp == nullptr) return 1;
    DatabaseTemplate script{String(name), String(DatabaseTemplate::kExtension)};
    script.setVariable("repositoryName", corp->corporateName());
    script.setVariable("databaseName", corp->databaseName());
    script.setVariable("databaseUser", corp->databaseUser());
    script.setVariable("databaseServer", corp->databaseServer());
    script.setVariable("databaseHost", corp->databaseHost());
    script.setVariable("databaseDirectory", corp->databaseDirectory().text());
    script.setVariable("projectName", name_.value());
    // The script gets the same number that the queries use: with table id 12 the suffix is 12 and
    // groupVersionsOf reads syscplink followed by 12.
    script.setVariable("tableSuffix", TableOwner::tableId());
    if (script.loaded() == 0 || script.expand() != 0) return 1;
    return theDatabase().runScript(script.text(), kStopAtFailure) == 0 ? 0 : -1;
}

int Project_proxy::createTables() {
    const int outcome = runTableScript(kProjectCreateTemplate);
    if (outcome > 0) {
        raiseServerError(kMessageNotCreated, kModule, kLineTemplateMissing) << FullName(kMessageTemplateMissing).text();
        return -1;
    }
    if (outcome < 0) {
        // The script's own messages tell what failed; the clean-up's would only repeat it.
        ExceptionHandler& errors = ExceptionHandler::instance();
        const int before = errors.count();
        dropTables();
        // Only what the clean-up added goes: with 4 messages before it and 6 after, the last two
        // are removed and the script's own stay below.
        errors.removeFrom(before);
        raiseServerError(kMessageNotCreated, kModule, kLineScriptFailed) << FullName(kMessageProjectScriptFailed).text();
        return -1;
    }
    return 0;
}

int Project_proxy::dropTables() {
    if (runTableScript(kProjectDestroyTemplate) == 0) return 0;
    raiseServerError(kMessageNotDestroyed, kModule, kLineDropFailed) << FullName(kMessageProjectScriptFailed).text();
    return -1;
}

// Links the user who creates the project to the super user role. The user and the role both come
// from the corporate; a missing one answers -1 with no message added here, and createParts raises
// the one for the creation.
int Project_proxy::grantCreatorSuperUser() {
    Corporate_proxy* corp = loadedProxy(corporate_);
    if (corp == nullptr) return -1;
    const User user = corp->currentUser();
    if (user.isNull()) return -1;
    const Role role = corp->findRole(Role_proxy::superUserName());
    if (role.isNull()) return -1;
    return createUserRoleLinkLocal(user, role, kCreatorLinkUse, kUncheckedLink).isNull() ? -1 : 0;
}

// ---- removal ----

int Project_proxy::destroyProject() {
    if (ensureLoaded() != 0) return -1;
    TransactionOnLevel level;
    // destroyRow carries the removal without a level of its own; the level here makes its database
    // steps stand or fall together, apart from the dropped tables, which are committed at once.
    if (level.begin() != 0 || destroyRow() != 0) return -1;
    return level.commit() == 0 ? 0 : -1;
}

int Project_proxy::destroyRow() {
    if (ensureLoaded() != 0 || removalAllowed() != 0) return -1;
    return removeSteps();
}

// The directory name comes from the row, which a dump may have written: only one plain
// component keeps the removal inside the project's own directory.
int Project_proxy::removalAllowed() {
    if (!isPlainDirectoryName(directoryName_)) {
        raiseServerError(kMessageNotPlainName, kModule, kLineNotPlainName) << directoryName_;
        raiseServerError(kMessageNotDestroyed, kModule, kLineNotPlainNameClose) << fullName();
        return -1;
    }
    const String table = ::tableName(kDefinedBase, TableOwner::tableId());
    int count = 0;
    Database& db = theDatabase();
    ExceptionHandler& errors = ExceptionHandler::instance();
    const int before = errors.count();
    db.newSelect();
    db.select("count(*)", &count);
    db.from(table.chars());
    // Rows with a nil identifier are saved versions that were not promoted: of three saved
    // versions with one promoted, the count is 1, and that alone refuses the removal.
    db.where("c_crpgrpv != ", OBID::nil());
    db.execute();
    // A removal that failed after dropping tables left the rest of the project to a later
    // one: without the table no saved group version can be promoted.
    if (db.status() == kTableNotFound) {
        // The missing table is an expected case, so the error the query left is taken off and the
        // answer is a plain yes.
        errors.removeFrom(before);
        return 0;
    }
    // count is still 0 after a failed query, so without this test a failure would read as nothing
    // promoted and the removal would go on.
    if (db.status() < 0) {
        raiseServerError(kMessageNotDeleted, kModule, kLineNotCounted) << fullName();
        raiseServerError(kMessageNotDestroyed, kModule, kLineNotCountedClose) << fullName();
        return -1;
    }
    if (count != 0) {
        raiseServerError(kMessagePromoted, kModule, kLinePromoted) << fullName() << count;
        raiseServerError(kMessageNotDestroyed, kModule, kLinePromotedClose) << fullName();
        return -1;
    }
    return 0;
}

// Each table statement commits what the transaction held before it, so the tables go first:
// when any step fails, the row, its list entry and the directory stay for a later removal,
// which finds the tables already dropped gone. The project's own rights and property values
// live in its tables: the destroy right is asked while they are there, and they go with them.
int Project_proxy::removeSteps() {
    if (checkDestroyRight() != 0) return -1;
    if (dropTables() != 0) {
        raiseServerError(kMessageNotDestroyed, kModule, kLineStorageKept) << fullName();
        return -1;
    }
    Transaction::logChanged(loadedProxy(corporate_));
    const ProjectList list = corporate_.isNull() ? ProjectList() : heldLoaded(corporate_.get()->projectList());
    if (list.isNull() || list.get()->remove(Project(this)) != 0) {
        raiseServerError(kMessageNotDestroyed, kModule, kLineListRefused) << fullName();
        return -1;
    }
    if (Persistent_proxy::deleteRow() != 0) return -1;
    SecurityLevel_proxy::destroy();
    // The last step, because a deleted directory cannot be brought back when a transaction ends
    // uncommitted, while the row and the list entry can.
    if (directory_.remove(0) != 0) {
        raiseServerError(kMessageNotDestroyed, kModule, kLineStorageKept) << fullName();
        return -1;
    }
    return 0;
}

// ---- rights ----

int Project_proxy::copyRights(const RightsIndex& rights) {
    const ConfigList configs = heldLoaded(configList());
    const PhaseList phases = heldLoaded(phaseList());
    // A list that could not be loaded counts like one that refused the rights: going on would
    // leave its objects with rights different from the project's.
    if (configs.isNull() || configs.get()->copyRights(rights) != 0 || phases.isNull() ||
        phases.get()->copyRights(rights) != 0) {
        raiseServerError(kMessageRightsNotPassed, kModule, kLineListRights) << fullName();
        return -1;
    }
    if (copyLevelVersionRights(rights) != 0 || copyCustomLevelRights(rights) != 0 ||
        SecurityLevel_proxy::copyRights(rights) != 0 || ControlledObject_proxy::copyRights(rights) != 0) {
        return -1;
    }
    return 0;
}

// ---- phases ----

Phase Project_proxy::newPhase(const String& name, const PhaseType& type) {
    if (requireOperable() != 0) return Phase();
    // The cleaned name is used for the lookup and the new phase alike, so Test Phase and TestPhase
    // are one name here.
    const String key = removeWhiteSpace(name, kMaxNameLength);
    ExceptionHandler& errors = ExceptionHandler::instance();
    const int before = errors.count();
    const PhaseList list = heldLoaded(phaseList());
    const Phase found = list.isNull() ? Phase() : list.get()->find(key, type);
    if (errors.count() > before || list.isNull()) {
        raiseServerError(kMessageNotCreated, kModule, kLinePhaseLookup) << Phase_proxy::phaseFullName(key, type).text();
        return Phase();
    }
    if (!found.isNull()) {
        raiseServerError(kMessageExists, kModule, kLinePhaseExists);
        raiseServerError(kMessageNotCreated, kModule, kLinePhaseExistsClose) << found.get()->fullName();
        return Phase();
    }
    const Phase made(new Phase_proxy(Project(this), key, type));
    if (made.get()->create() != 0) return Phase();
    if (list.get()->add(made) != 0) {
        raiseServerError(kMessageNotCreated, kModule, kLinePhaseInsert) << made.get()->fullName();
        return Phase();
    }
    return made;
}

// Common entry of the four readers below: a project that is not operable, a row that does not load
// and a missing list all arrive there as null, which each reader turns into its own empty answer.
PhaseList Project_proxy::operablePhaseList() {
    if (requireOperable() != 0 || ensureLoaded() != 0) return PhaseList();
    return heldLoaded(phaseList());
}

ORB_Sequence<Phase> Project_proxy::phases() {
    const PhaseList list = operablePhaseList();
    return list.isNull() ? ORB_Sequence<Phase>() : list.get()->phases();
}

Phase Project_proxy::findPhase(const String& name, const PhaseType& type) {
    const PhaseList list = operablePhaseList();
    return list.isNull() ? Phase() : list.get()->find(name, type);
}

Phase Project_proxy::firstPhase() {
    const PhaseList list = operablePhaseList();
    return list.isNull() ? Phase() : list.get()->first();
}

Phase Project_proxy::lastPhase() {
    const PhaseList list = operablePhaseList();
    return list.isNull() ? Phase() : list.get()->last();
}

Phase Project_proxy::createFirstPhase(const String& name, const PhaseType& type) {
    if (requireOperable() != 0) return Phase();
    TransactionOnLevel level;
    if (level.begin() != 0) return Phase();
    const Phase made = createFirstPhaseSteps(name, type);
    if (made.isNull() || level.commit() != 0) return Phase();
    return made;
}

// The first phase as this class reads it, not as a class derived from it would.
Phase Project_proxy::createFirstPhaseSteps(const String& name, const PhaseType& type) {
    ExceptionHandler& errors = ExceptionHandler::instance();
    const int before = errors.count();
    const Phase first = Project_proxy::firstPhase();
    if (errors.count() > before) {
        raiseServerError(kMessageNotCreated, kModule, kLineFirstPhaseRead) << Phase_proxy::phaseFullName(name, type).text();
        return Phase();
    }
    const Phase made = newPhase(name, type);
    // One return serves two cases: a failed creation answers null, and a phase made in an empty
    // project is already the first and needs no move.
    if (made.isNull() || first.isNull()) return made;
    if (made.get()->moveBefore(first) != 0) {
        raiseServerError(kMessageNotCreated, kModule, kLineFirstPhaseMove) << made.get()->fullName();
        return Phase();
    }
    return made;
}

Phase Project_proxy::createPhaseBefore(const String& name, const PhaseType& type, const Phase& next) {
    return placedPhase(name, type, &Phase_proxy::moveBefore, next, kLinePhaseBeforeMove);
}

Phase Project_proxy::createPhaseBehind(const String& name, const PhaseType& type, const Phase& previous) {
    return placedPhase(name, type, &Phase_proxy::moveBehind, previous, kLinePhaseBehindMove);
}

// A null neighbour goes to the move as given: the phase decides where that places it.
Phase Project_proxy::placedPhase(const String& name, const PhaseType& type, int (Phase_proxy::*move)(const Phase&),
                                 const Phase& other, int line) {
    if (requireOperable() != 0) return Phase();
    TransactionOnLevel level;
    if (level.begin() != 0) return Phase();
    const Phase made = newPhase(name, type);
    if (made.isNull()) return Phase();
    if ((made.get()->*move)(other) != 0) {
        raiseServerError(kMessageNotCreated, kModule, line) << made.get()->fullName();
        return Phase();
    }
    return level.commit() == 0 ? made : Phase();
}

// ---- configurations ----

namespace {

// How messages name a configuration of that name.
String configText(const String& name) {
    FullName text(kMessageConfigText);
    text << name;
    return text.text();
}

}  // namespace

ConfigList Project_proxy::operableConfigList() {
    if (requireOperable() != 0 || ensureLoaded() != 0) return ConfigList();
    return heldLoaded(configList());
}

ORB_Sequence<Config> Project_proxy::configs() {
    const ConfigList list = operableConfigList();
    return list.isNull() ? ORB_Sequence<Config>() : list.get()->configs();
}

Config Project_proxy::findConfig(const String& name) {
    const ConfigList list = operableConfigList();
    return list.isNull() ? Config() : list.get()->find(name);
}

Config Project_proxy::createConfig(const String& name) {
    if (requireOperable() != 0) return Config();
    const String clean = removeWhiteSpace(name, kMaxNameLength);
    TransactionOnLevel level;
    if (level.begin() != 0) return Config();
    const Config made = createConfigSteps(clean);
    if (made.isNull() || level.commit() != 0) return Config();
    return made;
}

// Runs inside createConfig's transaction level, where each null return ends without a commit.
// clean has to be free of white space already: it goes to the lookup and the new configuration as
// given.
Config Project_proxy::createConfigSteps(const String& clean) {
    ExceptionHandler& errors = ExceptionHandler::instance();
    const int before = errors.count();
    const ConfigList list = heldLoaded(configList());
    const Config found = list.isNull() ? Config() : list.get()->find(clean);
    if (errors.count() > before || list.isNull()) {
        raiseServerError(kMessageNotCreated, kModule, kLineConfigLookup) << configText(clean);
        return Config();
    }
    if (!found.isNull()) {
        raiseServerError(kMessageExists, kModule, kLineConfigExists);
        raiseServerError(kMessageNotCreated, kModule, kLineConfigExistsClose) << configText(clean);
        return Config();
    }
    const Config made(new Config_proxy(Project(this), clean));
    if (made.get()->create() != 0) return Config();
    if (list.get()->add(made) != 0) {
        raiseServerError(kMessageNotCreated, kModule, kLineConfigInsert) << configText(clean);
        return Config();
    }
    return made;
}

ORB_Sequence<ConfigVersion> Project_proxy::configVersions() {
    if (ensureLoaded() != 0 || requireOperable() != 0) return ORB_Sequence<ConfigVersion>();
    const ConfigList held = configList();
    // held stays in a variable of its own so that the handle outlives the bare pointer taken from
    // it.
    ConfigList_proxy* list = loadedProxy(held);
    // The read right is asked of the list, although the versions are then selected straight from
    // their table, a way that does not pass the list's own checks.
    if (list == nullptr || list->checkPermission(Controlled::Read) != 0) return ORB_Sequence<ConfigVersion>();
    TransactionOnLevel level;
    if (level.begin() != 0) return ORB_Sequence<ConfigVersion>();
    ExceptionHandler& errors = ExceptionHandler::instance();
    const int before = errors.count();
    const ORB_Sequence<ConfigVersion> found = selectConfigVersions();
    if (errors.count() > before || level.commit() != 0) return ORB_Sequence<ConfigVersion>();
    return found;
}

// Reads the versions of all configurations with one query over this project's table instead of
// walking through each configuration. row is filled anew by each fetch, and fromRow turns it into
// a handle before the next.
ORB_Sequence<ConfigVersion> Project_proxy::selectConfigVersions() {
    const String table = ::tableName(ConfigVersion_proxy::tableBaseName(), TableOwner::tableId());
    DatabaseObject row;
    ConfigVersion_proxy::describeColumns(row);
    Database& db = theDatabase();
    Query* query = db.newSelect();
    db.selectRow(row);
    db.from(table.chars());
    ORB_Sequence<ConfigVersion> found;
    while (db.fetch(query) == 0) {
        *found.at(found.length, 1) = ConfigVersion_proxy::fromRow(row);
    }
    if (db.status() >= 0) return found;
    FullName text(kMessageConfigVersionsText);
    text << fullName();
    raiseServerError(kMessageNotRead, kModule, kLineConfigVersionsRead) << text.text();
    return ORB_Sequence<ConfigVersion>();
}

// Goes from the list to the configuration, its version list and the number. A miss at any stage is
// handed on as null, so the result alone does not tell which part was missing.
ConfigVersion Project_proxy::findConfigVersion(const String& name, const VersionNumber& nr) {
    const ConfigList list = operableConfigList();
    const Config config = list.isNull() ? Config() : list.get()->find(name);
    Config_proxy* found = loadedProxy(config);
    const ConfigVersionList versions = found == nullptr ? ConfigVersionList() : found->configVersionList();
    ConfigVersionList_proxy* inList = loadedProxy(versions);
    return inList == nullptr ? ConfigVersion() : inList->find(nr);
}

ConfigVersion Project_proxy::createConfigVersion(const Config& config) {
    if (requireOperable() != 0) return ConfigVersion();
    TransactionOnLevel level;
    if (level.begin() != 0) return ConfigVersion();
    if (refusedNull(config)) {
        raiseServerError(kMessageNotCreated, kModule, kLineNullConfigClose) << configText(String());
        return ConfigVersion();
    }
    Config_proxy* proxy = loadedProxy(config);
    // The proxies are compared by address, which works because the ORB holds one proxy for an
    // identifier. Without the test a version could be made in a project whose operability was not
    // asked above.
    if (proxy->project().get() != this) {
        raiseServerError(kMessageOtherProject, kModule, kLineOtherProject) << objectHandle(proxy);
        raiseServerError(kMessageNotCreated, kModule, kLineOtherProjectClose) << objectHandle(proxy);
        return ConfigVersion();
    }
    const ConfigVersion made = proxy->createVersion();
    if (made.isNull() || level.commit() != 0) return ConfigVersion();
    return made;
}

ConfigVersion Project_proxy::createConfigVersion(const String& name) {
    if (requireOperable() != 0) return ConfigVersion();
    TransactionOnLevel level;
    if (level.begin() != 0) return ConfigVersion();
    // For a new name the steps open further levels one after the other inside this one, in
    // createConfig and in createConfigVersion. The commit below comes last, so a configuration
    // made for a version that then fails is not kept.
    const ConfigVersion made = createConfigVersionSteps(name);
    if (made.isNull() || level.commit() != 0) return ConfigVersion();
    return made;
}

// The three operations as this class implements them, not as a class derived from it would.
ConfigVersion Project_proxy::createConfigVersionSteps(const String& name) {
    ExceptionHandler& errors = ExceptionHandler::instance();
    const int before = errors.count();
    Config config = Project_proxy::findConfig(name);
    if (errors.count() > before) {
        raiseServerError(kMessageNotCreated, kModule, kLineConfigVersionLookup) << configText(name);
        return ConfigVersion();
    }
    // Null without a new error means that no configuration has this name, so one is made; after a
    // failed lookup the code has already returned, since creating could then duplicate it.
    if (config.isNull()) config = Project_proxy::createConfig(name);
    if (config.isNull()) return ConfigVersion();
    return Project_proxy::createConfigVersion(config);
}

int Project_proxy::remove(const ConfigVersion& configVersion) {
    if (ensureLoaded() != 0 || requireOperable() != 0 || refusedNull(configVersion)) return -1;
    ConfigVersion_proxy* version = loadedProxy(configVersion);
    // Only a leaf may go, a version with no successor; the refusal comes before a transaction
    // level is opened, as nothing has been changed.
    if (version->isLeaf() == 0) {
        raiseServerError(kMessageNotLeaf, kModule, kLineNotLeaf) << objectHandle(version);
        raiseServerError(kMessageLinkNotRemoved, kModule, kLineNotLeafClose) << objectHandle(version) << fullName();
        return -1;
    }
    TransactionOnLevel level;
    if (level.begin() != 0) return -1;
    const Config config = version->config();
    Config_proxy* owner = loadedProxy(config);
    if (owner == nullptr || owner->removeVersion(Version(version), 0) != 0) {
        raiseServerError(kMessageLinkNotRemoved, kModule, kLineNotRemoved) << objectHandle(version) << fullName();
        return -1;
    }
    return level.commit() == 0 ? 0 : -1;
}

// ---- items: the part items_ (repository/project/ProjectItems.h) ----

Item Project_proxy::findItem(const String& name, const ItemType& type, Item qual) {
    return items_.findItem(name, type, qual);
}

Item Project_proxy::findCreateItem(const String& name, const ItemType& type, Item qual) {
    return items_.findCreateItem(name, type, qual);
}

Item Project_proxy::findQualifiedItem(const Item& item) {
    return items_.findQualifiedItem(item);
}

Item Project_proxy::findCreateQualifiedItem(const Item& item) {
    return items_.findCreateQualifiedItem(item);
}

// ---- custom file versions ----

CustomFileVersion Project_proxy::createCustomFileVersion(const String& name, const FileType& type) {
    if (requireOperable() != 0) return CustomFileVersion();
    TransactionOnLevel level;
    if (level.begin() != 0) return CustomFileVersion();
    // A failed creation is not committed: the level ends without it and takes back its rows.
    const CustomFileVersion made = findOrCreateCustomFileVersion(name, type);
    if (made.isNull() || level.commit() != 0) return CustomFileVersion();
    return made;
}

int Project_proxy::remove(const CustomFileVersion& version) {
    if (requireOperable() != 0) return -1;
    // The qualified name calls the inherited operation; an unqualified call would come back to
    // this method.
    return CustomLevelVersion_proxy::remove(version);
}

// The configuration version given is not looked at: the corporate encloses every one of them,
// provided the project is operable and the corporate can be loaded.
CustomLevelVersion Project_proxy::enclosingLevelVersion(const ConfigVersion&) {
    if (ensureLoaded() != 0 || requireOperable() != 0) return CustomLevelVersion();
    Corporate_proxy* corp = loadedProxy(corporate_);
    return corp == nullptr ? CustomLevelVersion() : CustomLevelVersion(static_cast<CustomLevelVersion_proxy*>(corp));
}

// The row code generated from the description (repository/generated/Project.orb).
#include "repository/rows/Project_row.inc"
