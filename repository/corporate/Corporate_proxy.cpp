// The repository's root object (module corporate). See repository/corporate/Corporate_proxy.h.
#include "repository/corporate/Corporate_proxy.h"

#include "base/ExceptionHandler.h"
#include "base/FileOps.h"
#include "base/Message.h"
#include "base/PathName.h"
#include "base/ZQEnvironment.h"
#include "database/Database.h"
#include "database/DatabaseObject.h"
#include "database/DatabaseTemplate.h"
#include "database/SSADbHandler.h"
#include "message/Messages112.h"
#include "message/Messages118.h"
#include "orb/BOA.h"
#include "orb/ClassRegistry.h"
#include "orb/ORB_object.h"
#include "orb/ProcessImplemId.h"
#include "repository/core/AccessClient.h"
#include "repository/core/ControlledClass_proxy.h"
#include "repository/core/CurrentClient.h"
#include "repository/core/FullName.h"
#include "repository/core/HandleAccess.h"
#include "repository/core/ServerCleanup.h"
#include "repository/core/ServerMessages.h"
#include "repository/core/TableText.h"
#include "repository/core/Transaction.h"
#include "repository/core/TransactionOnLevel.h"
#include "repository/corporate/ClassRecordActions.h"
#include "repository/corporate/CorporateGroupVersion_proxy.h"
#include "repository/corporate/CorporateGroup_proxy.h"
#include "repository/corporate/CorporateRolesAndGroups.h"
#include "repository/corporate/CorporateUsers.h"
#include "repository/corporate/ModelList_proxy.h"
#include "repository/corporate/Model_proxy.h"
#include "repository/corporate/NameCharacters.h"
#include "repository/corporate/OwnerDirectory.h"
#include "repository/corporate/ProjectMakers.h"
#include "repository/corporate/RepositoryServerDefinition.h"
#include "repository/corporate/StoredName.h"
#include "repository/files/FSActionLogFile.h"
#include "repository/project/ProjectList_proxy.h"
#include "repository/project/Project_proxy.h"
#include "repository/version/SavedGroup_proxy.h"
#include "services/LockManager.h"

#include <cstdint>

namespace {

// Acts as the root through which a repository is opened, created, filled and destroyed. open() and
// createCorporate() both release the process-wide Database and give it new connection values; the
// first then reads the corporate's row, the second defines a server, creates the database and
// builds the first objects in a transaction level. Users, roles and groups are handed to two held
// parts, whose indexes go whenever the row is read or the cache cleared. Projects and models are
// made under a write lock on the corporate, whose row also keeps the counter for their table ids.
constexpr char kCorporateCurrentDirectory[] = ".";
constexpr char kUncSetting[] = "ZQ_network_repository_drive_unc_path";
constexpr char kDbmsSetting[] = "ZQ_dbms";
constexpr char kCorporateCreateTemplate[] = "corp_create";
constexpr char kCorporateDestroyTemplate[] = "corp_destroy";
constexpr char kUserDirectory[] = "USER";
constexpr char kPathProperty[] = "fileSystemPath";

// One class record to be made: name serves as both name arguments of the record, and actions is a
// set of flags joined with |, as for "CustomFile", which adds kCreate to kPlain.
struct CorporateDefaultRecord {
    const char* name;
    int actions;
};

// The class records of every new corporate, in the order they are made.
constexpr CorporateDefaultRecord kCorporateDefaultRecords[] = {
    {"Corporate", ClassRecordActions::kPlain},
    {"ProjectList", ClassRecordActions::kList},
    {"Project", ClassRecordActions::kOwned},
    {"ModelList", ClassRecordActions::kList},
    {"Model", ClassRecordActions::kOwned},
    {"CustomFileList", ClassRecordActions::kList},
    {"CustomFile", ClassRecordActions::kPlain | ClassRecordActions::kCreate},
    {"CustomFileVersionList", ClassRecordActions::kList},
    {"CustomFileVersion", ClassRecordActions::kOwned | ClassRecordActions::kFreeze | ClassRecordActions::kUnfreeze},
    {"LevelCustomFileLinkList", ClassRecordActions::kList},
    {"LevelCustomFileLink", ClassRecordActions::kOwned},
    {"CorporateGroup", ClassRecordActions::kPlain},
    {"CorporateGroupVersion", ClassRecordActions::kPlain},
};

// The path with everything up to its first ':' replaced by the network share; a path
// without ':' stays as it is.
String onNetworkShare(const String& path, const String& share) {
    // With the path "D:/repo/main" and the share "//share", the colon is at 1 and the text from
    // position 2 is kept, which gives "//share/repo/main".
    const int colon = path.index(':');
    if (colon < 0) return path;
    return share + String(path.chars() + colon + 1);
}

}  // namespace

// ---- construction and rows ----

Corporate_proxy::Corporate_proxy(const OBID& id) : RepositoryObject_proxy(id, kNotFetched) {
    // Only the id is known at this point; the state kNotFetched makes load() read the row later.
    resetAttributes();
}

Corporate_proxy::Corporate_proxy(const DatabaseObject& row, int read) : RepositoryObject_proxy(row) {
    resetAttributes();
    // With read 0 the attributes keep their defaults although a row was given.
    if (read != 0) readRow(row);
}

Corporate_proxy::Corporate_proxy(const String& name, const String& directory)
    : RepositoryObject_proxy(Corporate_classInfo, 0u) {
    resetAttributes();
    copyConnection();
    name_ = name;
    directory_ = dirOrDot(directory);
    release_ = kRelease;
    // Comes last because it builds the paths from name_ and directory_, which must be set by then.
    computeDirectories();
}

Corporate_proxy::Corporate_proxy() {
    resetAttributes();
}

Corporate_proxy::~Corporate_proxy() = default;

// Puts each directory back to "." and drops the indexes as well. A caller that needs the name or
// the repository directory afterwards has to copy it first, as create() and buildNewRepository()
// do with the directory.
void Corporate_proxy::resetAttributes() {
    name_ = String();
    databaseHost_ = String();
    databaseServer_ = String();
    databaseDirectory_ = kCorporateCurrentDirectory;
    databaseName_ = String();
    databaseUser_ = String();
    databasePassword_ = String();
    directory_ = kCorporateCurrentDirectory;
    release_ = String();
    projectList_ = ProjectList();
    modelList_ = ModelList();
    maxTableId_ = 0;
    repositoryDirectory_ = String(kCorporateCurrentDirectory);
    tmpDirectory_ = String(kCorporateCurrentDirectory);
    dropIndexes();
}

// Takes the values from the process-wide Database, so they are those last set there and not
// necessarily those of an open connection.
void Corporate_proxy::copyConnection() {
    const Database& db = theDatabase();
    databaseHost_ = db.host();
    databaseServer_ = db.server();
    databaseDirectory_ = db.directory();
    databaseName_ = db.databaseName();
    databaseUser_ = db.userName();
    databasePassword_ = db.password();
}

// Joins the directory and the name: "/repos" and "main" give "/repos/main". The temporary
// directory is derived from that local path, and only then are both moved to the network share, if
// one is set.
void Corporate_proxy::computeDirectories() {
    String path = directory_;
    joinPath(path, dirOrDot(name_));
    repositoryDirectory_ = path;
    tmpDirectory_ = repositoryDirectory_.tmpDir();
    const ZQVar* share = ZQUBEnvironment::instance()->getVar(kUncSetting);
    if (share == nullptr) return;
    repositoryDirectory_ = onNetworkShare(repositoryDirectory_.path(), share->value());
    tmpDirectory_ = onNetworkShare(tmpDirectory_.path(), share->value());
}

void Corporate_proxy::dropIndexes() {
    users_.dropIndex();
    rolesAndGroups_.dropIndexes();
}

// Each base writes its own columns into the same row before the corporate adds its own. readRow()
// takes the parts in the same order, so a part added here belongs there too.
void Corporate_proxy::writeRow(DatabaseObject& row) {
    ControlledObject_proxy::writeRow(row);
    SecurityLevel_proxy::writeRow(row);
    writeCustomLevelRow(row);
    writeLevelVersionRow(row);
    writeColumns(row);
}

void Corporate_proxy::readRow(const DatabaseObject& row) {
    ControlledObject_proxy::readRow(row);
    SecurityLevel_proxy::readRow(row);
    readCustomLevelRow(row);
    readLevelVersionRow(row);
    // Runs before readColumns(), so where both set an attribute the value from the row stands.
    copyConnection();
    readColumns(row);
    dropIndexes();
    // Has to follow readColumns(), since the paths are built from the name and directory the
    // object now has; earlier they would be those of its previous state.
    computeDirectories();
}

// Clears what each base has cached before the corporate's own attributes. Afterwards the object
// holds defaults, so it must be read again, as openSteps() does, or filled by hand, as
// takeNewRepository() does.
void Corporate_proxy::clearCache() {
    SecurityLevel_proxy::clearCache();
    clearCustomLevelCache();
    clearLevelVersionCache();
    resetAttributes();
    setTableId(0);
}

// Answers the resulting state and leaves it to callers such as openSteps() to store it. A deleted
// corporate raises and stays deleted, and an object in another state than kNotFetched is answered
// as it is, without a select.
int Corporate_proxy::load() {
    const int state = stateWord();
    if (state == kDeleted) {
        raiseServerError(kMessageDeleted, kModule, kLineDeleted) << id().asString();
        return kDeleted;
    }
    if (state != kNotFetched) return state;
    // The select runs only while the process-wide Database is the connected one. Without a
    // connection the object is marked present unread, which definedCorporate() relies on before
    // the new database exists.
    if (Database::connected() == &theDatabase() && selectById() != 0) {
        ExceptionHandler& errors = ExceptionHandler::instance();
        if (theDatabase().status() == Database::kNoRow) errors.add(FATAL, kMessageMissing) << fullName();
        errors.add(FATAL, kMessageNotRead) << fullName();
        errors.print();
        // Nothing can work without the root's row, so the collected messages are printed first and
        // the process then ends here.
        BOA::fatalExit();
    }
    setStateWord(kPresent);
    touchCache();
    return kPresent;
}

// ---- attributes and small overrides ----

String Corporate_proxy::dbms() {
    const ZQVar* setting = ZQUBEnvironment::instance()->getVar(kDbmsSetting);
    return setting == nullptr ? String() : setting->value();
}

// Tests the connection before loading, because load() skips its select without one and would mark
// an unread object as present.
int Corporate_proxy::reachable() {
    if (checkDatabase() != 0) return -1;
    return ensureLoaded();
}

Location Corporate_proxy::directory() {
    // The answer on failure is "." and not an empty location, so callers cannot tell it from a
    // corporate whose directory is "." except by the messages.
    if (reachable() != 0) return Location(kCorporateCurrentDirectory);
    return Location(directory_);
}

String Corporate_proxy::release() {
    if (reachable() != 0) return String();
    return release_;
}

ProjectList Corporate_proxy::projectList() {
    if (reachable() != 0) return ProjectList();
    return projectList_;
}

ModelList Corporate_proxy::modelList() {
    if (checkDatabase() != 0) return ModelList();
    return modelList_;
}

String Corporate_proxy::fullName(const String& name) {
    FullName text(kMessageCorporateText);
    text << name;
    return text.text();
}

String Corporate_proxy::fullName() {
    return fullName(name());
}

Corporate Corporate_proxy::corporate() {
    return Corporate(this);
}

SecurityLevel Corporate_proxy::securityLevel() {
    return SecurityLevel(static_cast<SecurityLevel_proxy*>(this));
}

CustomLevel Corporate_proxy::customLevel() {
    return CustomLevel(static_cast<CustomLevel_proxy*>(this));
}

// Null for whatever version is passed: the corporate is the root, with no level above it.
CustomLevelVersion Corporate_proxy::enclosingLevelVersion(const ConfigVersion&) {
    return CustomLevelVersion();
}

// The levels directly below the corporate are its projects, answered here as security levels. The
// list is loaded first when only its id is known.
ORB_Sequence<SecurityLevel> Corporate_proxy::subLevels() {
    if (checkDatabase() != 0) return ORB_Sequence<SecurityLevel>();
    const ProjectList list = projectList();
    if (list.isNull()) return ORB_Sequence<SecurityLevel>();
    if (list.get()->stateWord() == kNotFetched) list.get()->ensureLoaded();
    return ProjectMakers::current().securityLevels(list);
}

// Compares addresses: a connection held by another Database object counts as none.
int Corporate_proxy::checkDatabase() {
    if (Database::connected() == &theDatabase()) return 0;
    raiseServerError(kMessageNoDatabase, kModule, kLineNoDatabase);
    return -1;
}

int Corporate_proxy::checkName(const String& kind, const String& name) {
    return checkNameCharacters(kind, name);
}

// The comparison is exact and comes after the name was cut to its stored form: "ADMIN" becomes
// "admin" and "Guest" stays, but "GUEST" becomes "guest", which is a different key from the
// guest's.
String Corporate_proxy::userKey(const String& name) {
    String key = storedName(name);
    if (key != CorporateUsers::kGuestName) key.toLower();
    return key;
}

// Raises the counter and stores it before giving the number out: at 7 it stores and answers 8. The
// answer 0 means failure, so 0 cannot serve as a table id. A failed update does not lower the
// counter, and callers in this file hold the write lock.
long Corporate_proxy::reserveTableId() {
    ++maxTableId_;
    if (updateRow() != 0) return 0;
    return maxTableId_;
}

// Lifts the counter to an id taken over from elsewhere, so that reserveTableId() does not hand it
// out again. With the counter at 12, an id of 20 moves it to 20 and the next reserved one is 21;
// an id of 9 changes nothing.
void Corporate_proxy::keepTableId(long tableId) {
    if (maxTableId_ >= tableId) return;
    maxTableId_ = tableId;
    updateRow();
}

OBID Corporate_proxy::getSMFactoryId() {
    return theSMFactoryId();
}

void Corporate_proxy::clientSecurityLevel(const SecurityLevel& newLevel) {
    theCurrentClient()->setSecurityLevel(newLevel);
}

CustomFileVersion Corporate_proxy::createCustomFileVersion(const String& name, const FileType& type) {
    if (checkDatabase() != 0) return CustomFileVersion();
    return findOrCreateCustomFileVersion(name, type);
}

int Corporate_proxy::destroyCorporate() {
    if (reachable() != 0) return -1;
    return destroy();
}

// ---- the corporate group versions ----

int Corporate_proxy::corporateGroupVersionCount(const CorporateGroupVersion& version) {
    TransactionOnLevel level;
    if (level.begin() != 0) return 0;
    const String table = ::tableName(CorporateGroupVersion_proxy::tableBaseName(), TableOwner::tableId());
    int count = 0;
    Database& db = theDatabase();
    db.newSelect();
    db.select("count( * )", &count);
    db.from(table.chars());
    db.where("c_id = ", handleId(version));
    if (db.execute() != 0) {
        // The count is 0 after a failure too; the message raised here is the only difference from
        // a version without rows.
        raiseServerError(kMessageNotRead, kModule, kLineGroupVersionCount) << table;
        return 0;
    }
    return count;
}

// ---- default class records and rights ----

int Corporate_proxy::createControlledClasses() {
    ControlledClass record;
    for (const CorporateDefaultRecord& entry : kCorporateDefaultRecords) {
        record = ControlledClass(new ControlledClass_proxy(String(entry.name), String(entry.name), entry.actions,
                                                           securityLevel()));
        // Stops at the first record that fails; the records made before it are not taken back
        // here.
        if (record.get()->create() != 0) return -1;
    }
    return 0;
}

// Hands the rights to each base part first and to the project list last, stopping at the first
// failure.
int Corporate_proxy::copyRights(const RightsIndex& rights) {
    if (copyLevelVersionRights(rights) != 0 || copyCustomLevelRights(rights) != 0 ||
        SecurityLevel_proxy::copyRights(rights) != 0 || ControlledObject_proxy::copyRights(rights) != 0) {
        return -1;
    }
    // A missing project list counts as a failure, since the rights would then not reach the
    // projects.
    if (!projectList_.isNull() && projectList_.get()->copyRights(rights) == 0) return 0;
    raiseServerError(kMessageRightsNotPassed, kModule, kLineProjectListRights) << id().asString();
    return -1;
}

// ---- storage ----

int Corporate_proxy::runTemplate(const char* name, int continueOnFailure) {
    DatabaseTemplate script{String(name), String(DatabaseTemplate::kExtension)};
    script.setVariable("repositoryName", name_);
    script.setVariable("databaseName", databaseName_);
    script.setVariable("databaseUser", databaseUser_);
    script.setVariable("databaseServer", databaseServer_);
    script.setVariable("databaseHost", databaseHost_);
    script.setVariable("databaseDirectory", databaseDirectory_);
    script.setVariable("tableSuffix", TableOwner::tableId());
    // The variables must all be set by now, because expand() puts them into the text that is run.
    if (script.loaded() == 0 || script.expand() != 0) return 1;
    return theDatabase().runScript(script.text(), continueOnFailure) == 0 ? 0 : -1;
}

int Corporate_proxy::runCreateScript() {
    const int outcome = runTemplate(kCorporateCreateTemplate, 0);
    if (outcome != 0) {
        raiseServerError(kMessageScriptFailed, kModule, outcome > 0 ? kLineCreateScriptMissing : kLineCreateScriptFailed);
        return -1;
    }
    TransactionOnLevel level;
    if (level.begin() != 0) return -1;
    // The probe: the new table takes the corporate's row and gives it back. Its outcome does
    // not count, so everything on the stack goes.
    insertStatement();
    deleteStatement();
    // Messages left by the probe would be taken for failures by later steps that look at the error
    // count.
    ExceptionHandler::instance().clear();
    // The commit alone decides the outcome once the script itself has run.
    return level.commit() == 0 ? 0 : -1;
}

int Corporate_proxy::create() {
    // A new corporate has nothing stored to read, so the user and group indexes start empty before
    // createParts() makes the first users and looks names up in them.
    users_.startEmpty();
    rolesAndGroups_.startEmptyGroups();
    if (repositoryDirectory_.createWithTemp(1) != 0) return -1;
    // The tree made here is the one removed: a failing step may have reset the attributes,
    // and the repository directory then reads ".".
    const FSDir made = repositoryDirectory_;
    if (createParts() != 0) {
        made.remove(1);
        return -1;
    }
    String path = repositoryDirectory_.path();
    // joinPath() extends path in place, so for "/repos/main" the property becomes
    // "/repos/main/USER". It is set only after the parts were made, as a failure there removes the
    // tree.
    setProperty(String(kPathProperty), joinPath(path, String(kUserDirectory)));
    return 0;
}

// The steps run in this order and the first failure ends them. The initial users and the
// "SuperUser" role come first, so they exist while the lists and levels are made. Undoing the
// directory tree is left to create().
int Corporate_proxy::createParts() {
    if (users_.createInitialUsers() != 0 || SecurityLevel_proxy::create() != 0) return -1;
    if (createProjectList() != 0 || createModelList() != 0) return -1;
    if (createCustomLevel() != 0 || createLevelVersion() != 0) return -1;
    return ControlledObject_proxy::create();
}

int Corporate_proxy::createProjectList() {
    projectList_ = ProjectMakers::current().newProjectList(Corporate(this));
    // The maker can answer null, which has to be tested before create() is called on the list.
    return projectList_.isNull() ? -1 : projectList_.get()->create();
}

int Corporate_proxy::createModelList() {
    modelList_ = ModelList(new ModelList_proxy(Corporate(this)));
    return modelList_.get()->create();
}

int Corporate_proxy::destroy() {
    // A name that is no plain component would make the tree removed lie outside the
    // repository (an empty name makes it the directory of all repositories).
    if (!isPlainDirectoryName(name_)) {
        raiseServerError(kMessageNotPlainName, kModule, kLineNotPlainName) << repositoryDirectory_.path();
        raiseServerError(kMessageNotDestroyed, kModule, kLineDestroyRefused) << id().asString();
        return -1;
    }
    // The permission is asked before anything is deleted, so a refusal leaves the repository
    // whole.
    if (checkPermission(ClassRecordActions::kDestroy) != 0) {
        raiseServerError(kMessageNotDestroyed, kModule, kLineDestroyRefused) << id().asString();
        return -1;
    }
    return destroyStorage();
}

// Goes from the inside out: the corporate's row and security level while their tables exist, then
// the destroy script, then the database and last the directory tree. A failure stops the sequence,
// and what was already deleted is not restored here.
int Corporate_proxy::destroyStorage() {
    if (Persistent_proxy::deleteRow() != 0 || SecurityLevel_proxy::destroy() != 0) return -1;
    // Both non-zero outcomes end here, so a script that could not be loaded stops the removal just
    // as one that failed.
    if (runTemplate(kCorporateDestroyTemplate, 1) != 0) {
        raiseServerError(kMessageNotDestroyed, kModule, kLineDestroyScript) << id().asString();
        return -1;
    }
    // The directory is removed only when the database was erased; the files stay while erasing
    // fails.
    if (SSADbHandler::of(theDatabase())->eraseDatabase() != 0 || repositoryDirectory_.remove(0) != 0) {
        raiseServerError(kMessageNotDestroyed, kModule, kLineEraseFailed) << id().asString();
        return -1;
    }
    return 0;
}

// ---- users: the part users_ (repository/corporate/CorporateUsers.h) ----

ORB_Sequence<User> Corporate_proxy::users() {
    return users_.users();
}

User Corporate_proxy::findUser(const String& name) {
    return users_.findUser(name);
}

User Corporate_proxy::createUser(const String& name) {
    return users_.createUser(name);
}

User Corporate_proxy::currentUser() {
    return users_.currentUser();
}

User Corporate_proxy::guestUser() {
    return users_.guestUser();
}

User Corporate_proxy::ensureSuperUser(const String& name) {
    return users_.ensureSuperUser(name);
}

int Corporate_proxy::removeUser(const User& user) {
    return users_.removeUser(user);
}

// ---- roles and corporate groups: the part rolesAndGroups_ (repository/corporate/CorporateRolesAndGroups.h) ----

ORB_Sequence<Role> Corporate_proxy::roles() {
    return rolesAndGroups_.roles();
}

Role Corporate_proxy::findRole(const String& name) {
    return rolesAndGroups_.findRole(name);
}

Role Corporate_proxy::createRole(const String& name) {
    return rolesAndGroups_.createRole(name);
}

Role Corporate_proxy::createRole(const String& name, int check) {
    return rolesAndGroups_.createRole(name, check);
}

int Corporate_proxy::removeRole(const Role& role) {
    return rolesAndGroups_.removeRole(role);
}

ORB_Sequence<CorporateGroup> Corporate_proxy::corporateGroups() {
    return rolesAndGroups_.corporateGroups();
}

CorporateGroup Corporate_proxy::findCorporateGroup(const String& name) {
    return rolesAndGroups_.findCorporateGroup(name);
}

int Corporate_proxy::removeCorporateGroup(const CorporateGroup& cg) {
    return rolesAndGroups_.removeCorporateGroup(cg);
}

// ---- projects and models ----

namespace {

String catalogueText(int number) {
    return Message(MESSAGE, number).text();
}

// The handle, fetched when it is not yet fetched.
template <class Handle>
Handle fetchedHandle(const Handle& handle) {
    // A null handle passes through untouched, so callers still test the result. The state is
    // looked at first so that an object already loaded is not asked to load again.
    if (!handle.isNull() && handle.get()->stateWord() == ORB_proxy::kNotFetched) handle.get()->ensureLoaded();
    return handle;
}

String newModelText(const String& name, const String& type) {
    return Model_proxy::modelFullName(name, type);
}

}  // namespace

ORB_Sequence<Project> Corporate_proxy::projects() {
    if (checkDatabase() != 0) return ORB_Sequence<Project>();
    TransactionOnLevel level;
    if (level.begin() != 0) return ORB_Sequence<Project>();
    const ProjectList list = fetchedHandle(projectList());
    if (list.isNull()) return ORB_Sequence<Project>();
    return list.get()->projects();
}

Project Corporate_proxy::findProject(const String& name) {
    if (checkDatabase() != 0) return Project();
    TransactionOnLevel level;
    if (level.begin() != 0) return Project();
    const ProjectList list = fetchedHandle(projectList());
    if (list.isNull()) return Project();
    const Project found = list.get()->find(name);
    // The level is committed before the project is answered, and a failed commit turns a found
    // project into null.
    if (level.commit() != 0) return Project();
    return found;
}

// Takes the write lock before the name is looked up, so that the test for a taken name, the new
// table id and the insertion happen under one lock. createProjectLocked() releases it on every
// path.
Project Corporate_proxy::createProject(const String& name) {
    if (reachable() != 0) return Project();
    const String key = storedName(name);
    if (lockForWrite(catalogueText(kMessageProjectReason)) != 0) return Project();
    return createProjectLocked(key);
}

Project Corporate_proxy::createProjectLocked(const String& name) {
    ExceptionHandler& errors = ExceptionHandler::instance();
    const int before = errors.count();
    const ProjectList list = fetchedHandle(projectList());
    const Project existing = list.isNull() ? Project() : list.get()->find(name);
    // A null project from find() could also mean a failed look-up, so a grown error count refuses
    // the creation before the name is taken to be free.
    if (errors.count() > before || list.isNull()) return refuseProject(kLineProjectLookup, name);
    if (!existing.isNull()) {
        raiseServerError(kMessageExists, kModule, kLineProjectExists);
        return refuseProject(kLineProjectExistsClose, name);
    }
    // Two permissions are needed: inserting into the list, and creating by the class record
    // "Project" tested next.
    if (list.get()->checkPermission(ClassRecordActions::kInsert) != 0) {
        return refuseProject(kLineProjectInsertRefused, name);
    }
    const ControlledClass record = fetchedHandle(findControlledClass(String("Project")));
    if (record.isNull() || record.get()->checkPermission(ClassRecordActions::kCreate) != 0) {
        return refuseProject(kLineProjectCreateRefused, name);
    }
    // Reserved only after the name and both permissions have been checked, so a refused request
    // uses up no table id.
    const long tableId = reserveTableId();
    if (tableId == 0) return refuseProject(kLineProjectNoTableId, name);
    const Project made = fetchedHandle(ProjectMakers::current().newProject(Corporate(this), tableId, name));
    if (made.isNull() || made.get()->create() != 0) {
        // Here the lock is released directly: no closing message is added to those of the failed
        // step, unlike the refusals through refuseProject().
        unlock();
        return Project();
    }
    // The stored project is entered into the list before the index; if the list refuses it, the
    // index is left alone.
    if (list.get()->insert(widened<ControlledObject>(made)) != 0 ||
        ProjectMakers::current().addToIndex(list, made) != 0) {
        return refuseProject(kLineProjectInsertFailed, name);
    }
    unlock();
    return made;
}

// Ends a refused creation: it raises the closing message, releases the lock taken by
// createProject() and prints the stack. It must therefore be called only while the lock is held,
// and its null result can be returned directly.
Project Corporate_proxy::refuseProject(int line, const String& name) {
    raiseServerError(kMessageNotCreated, kModule, line) << ProjectMakers::projectFullName(name);
    unlock();
    ExceptionHandler::instance().print();
    return Project();
}

// Lets a row keep its own table id only when it names this corporate and the id is free. A free 20
// is then kept and the counter lifted to at least 20; a row from another corporate or an id in use
// gives 0, which makes givenTableId() reserve a new one.
long Corporate_proxy::importedTableId(const DatabaseObject& row, bool inUse) {
    if (row.getReference("c_corporate").compare(id()) != 0 || inUse) return 0;
    const long tableId = row.getLong("c_tableid");
    keepTableId(tableId);
    return tableId;
}

// Leaves an id that is already set alone. A newly reserved one is also written into the row, so
// this has to run before the object is built from that row, or the two would disagree.
int Corporate_proxy::givenTableId(DatabaseObject& row, long& tableId) {
    if (tableId != 0) return 0;
    tableId = reserveTableId();
    if (tableId == 0) return -1;
    row.setTableId(static_cast<int>(tableId));
    return 0;
}

namespace {

// Whether one of the projects carries the table id in its identifier.
bool usesTableId(const ORB_Sequence<Project>& projects, long tableId) {
    for (int32_t i = 0; i < projects.length; ++i) {
        if (static_cast<long>(handleId(projects[i]).extra) == tableId) return true;
    }
    return false;
}

// Whether one of the models owns the table id. A model's identifier carries the corporate's
// table id, so its own id comes from its row.
bool usesTableId(const ORB_Sequence<Model>& models, long tableId) {
    for (int32_t i = 0; i < models.length; ++i) {
        const Model model = fetchedHandle(models[i]);
        // A model that cannot be had is passed over and so does not count as a user of the id.
        if (!model.isNull() && static_cast<long>(model.get()->TableOwner::tableId()) == tableId) return true;
    }
    return false;
}

}  // namespace

Project Corporate_proxy::importProject(DatabaseObject& row) {
    ServerCleanup guard(kMessageNotCreated);
    guard << row.getString("c_name");
    TransactionOnLevel level;
    if (level.begin() != 0) return Project();
    // The level is begun before the lock is taken, and importProjectLocked() releases the lock on
    // success and on failure alike, so only the commit is left to do here.
    if (lockForWrite(catalogueText(kMessageImportReason)) != 0) {
        ExceptionHandler::instance().print();
        return Project();
    }
    const Project made = importProjectLocked(row);
    if (made.isNull()) {
        ExceptionHandler::instance().print();
        return Project();
    }
    if (level.commit() != 0) return Project();
    return made;
}

Project Corporate_proxy::importProjectLocked(DatabaseObject& row) {
    long tableId = importedTableId(row, usesTableId(Corporate_proxy::projects(), row.getLong("c_tableid")));
    Project made;
    // Without a table id no project is built; made stays null and the test on stored below catches
    // it.
    if (givenTableId(row, tableId) == 0) made = fetchedHandle(ProjectMakers::current().projectFromRow(Corporate(this), tableId, row));
    const ProjectList list = fetchedHandle(projectList());
    // The order matters: the row is inserted before the project enters the index, and a failed
    // insertion leaves the index untouched. insertRow() is used here where a newly created project
    // goes through create().
    const bool stored = !made.isNull() && made.get()->insertRow() == 0 && !list.isNull() &&
                        ProjectMakers::current().addToIndex(list, made) == 0;
    if (!stored) {
        unlock();
        return Project();
    }
    // A lock that cannot be released makes the import fail, even though the project was stored.
    return unlock() == 0 ? made : Project();
}

ORB_Sequence<Model> Corporate_proxy::models() {
    if (checkDatabase() != 0) return ORB_Sequence<Model>();
    TransactionOnLevel level;
    if (level.begin() != 0) return ORB_Sequence<Model>();
    const ModelList list = fetchedHandle(modelList());
    return list.isNull() ? ORB_Sequence<Model>() : list.get()->models();
}

// A model is identified by its name together with its type, so the same name may be found under
// one type and not under another.
Model Corporate_proxy::findModel(const String& name, const String& type) {
    if (checkDatabase() != 0) return Model();
    TransactionOnLevel level;
    if (level.begin() != 0) return Model();
    const ModelList list = fetchedHandle(modelList());
    const Model found = list.isNull() ? Model() : list.get()->find(name, type);
    if (level.commit() != 0) return Model();
    return found;
}

// Works like createProject() with the same lock, and createModelLocked() likewise releases it on
// every path. The name goes on as given, without storedName() being applied here.
Model Corporate_proxy::createModel(const String& name, const String& type) {
    if (reachable() != 0) return Model();
    if (lockForWrite(catalogueText(kMessageModelReason)) != 0) return Model();
    return createModelLocked(name, type);
}

Model Corporate_proxy::createModelLocked(const String& name, const String& type) {
    ExceptionHandler& errors = ExceptionHandler::instance();
    const int before = errors.count();
    const ModelList list = fetchedHandle(modelList());
    const Model existing = list.isNull() ? Model() : list.get()->find(name, type);
    // As with projects, a failed look-up must not pass for a free name and type.
    if (errors.count() > before || list.isNull()) return refuseModel(kLineModelLookup, name, type);
    if (!existing.isNull()) {
        raiseServerError(kMessageExists, kModule, kLineModelExists);
        return refuseModel(kLineModelExistsClose, name, type);
    }
    if (list.get()->checkPermission(ClassRecordActions::kInsert) != 0) {
        return refuseModel(kLineModelInsertRefused, name, type);
    }
    const ControlledClass record = fetchedHandle(findControlledClass(String("Model")));
    if (record.isNull() || record.get()->checkPermission(ClassRecordActions::kCreate) != 0) {
        return refuseModel(kLineModelCreateRefused, name, type);
    }
    // Comes from the same counter as the projects' ids, so a newly reserved id is not shared
    // between a project and a model.
    const long tableId = reserveTableId();
    if (tableId == 0) return refuseModel(kLineModelNoTableId, name, type);
    const Model made(new Model_proxy(Corporate(this), tableId, name, type));
    if (made.get()->create() != 0) {
        unlock();
        return Model();
    }
    // The list's insert() is the only entry needed here; projects need a separate call for their
    // index.
    if (list.get()->insert(made) != 0) return refuseModel(kLineModelInsertFailed, name, type);
    unlock();
    return made;
}

// Counterpart of refuseProject(): callable only under the lock, which it releases after raising
// the closing message.
Model Corporate_proxy::refuseModel(int line, const String& name, const String& type) {
    raiseServerError(kMessageNotCreated, kModule, line) << newModelText(name, type);
    unlock();
    ExceptionHandler::instance().print();
    return Model();
}

Model Corporate_proxy::importModel(DatabaseObject& row) {
    ServerCleanup guard(kMessageNotCreated);
    guard << row.getString("c_name");
    TransactionOnLevel level;
    if (level.begin() != 0) return Model();
    if (lockForWrite(catalogueText(kMessageModelImportReason)) != 0) {
        ExceptionHandler::instance().print();
        return Model();
    }
    const Model made = importModelLocked(row);
    if (made.isNull()) {
        ExceptionHandler::instance().print();
        return Model();
    }
    // After a success the lock is still held and is released here; importModelLocked() releases it
    // only when it fails. A change to either has to keep this split, or the lock is released twice
    // or not at all.
    unlock();
    if (level.commit() != 0) return Model();
    return made;
}

Model Corporate_proxy::importModelLocked(DatabaseObject& row) {
    long tableId = importedTableId(row, usesTableId(Corporate_proxy::models(), row.getLong("c_tableid")));
    Model made;
    // The id must be settled and written into the row first, as the model is built from both.
    if (givenTableId(row, tableId) == 0) made = Model(new Model_proxy(Corporate(this), tableId, row));
    const ModelList list = fetchedHandle(modelList());
    // The tests run from left to right, so the model enters the list only after its row is stored.
    if (made.isNull() || made.get()->storeRow() != 0 || list.isNull() || list.get()->enter(made) != 0) {
        unlock();
        return Model();
    }
    return made;
}

// ---- opening and creating a repository ----

namespace {

constexpr char kCorporateTable[] = "corporate0";
constexpr char kCorporateKind[] = "corporate";

// Releases the process-wide Database when it holds the connection, so that the connection
// values set next are the ones the next connect uses.
Database& releasedDatabase() {
    Database& db = theDatabase();
    if (Database::connected() == &db) SSADbHandler::of(db)->disconnect();
    return db;
}

// Replays what an interrupted transaction left in the file store's log: 0 or -1.
int recoverActionLog() {
    // The cast gives null when no log is installed or when it is of another kind; there is nothing
    // to replay then, which counts as success.
    auto* log = dynamic_cast<FSActionLogFile*>(FSActionLog::installed());
    return log == nullptr ? 0 : log->recover();
}

// Whether the directory exists; when it does not, the system's error is on the stack.
bool directoryExists(const String& path) {
    // Only 1 counts as existing. The result 0 puts the system's error on the stack, while another
    // value is answered as false without one.
    const int found = isAccessible(path);
    if (found == 0) ExceptionHandler::instance().add(Message::systemError());
    return found == 1;
}

}  // namespace

Corporate Corporate_proxy::notOpened(int line) {
    raiseServerError(kMessageNotOpened, kModule, line);
    return Corporate();
}

// Raises two messages, the unread table with line and then the refused opening with closeLine, so
// that each place of failure keeps its own pair.
Corporate Corporate_proxy::unreadable(int line, int closeLine) {
    raiseServerError(kMessageNotRead, kModule, line) << Message(MESSAGE, kMessageCorporateTable).text();
    return notOpened(closeLine);
}

// Reads the corporate's id and release from the fixed table, with no condition on the select, and
// turns the id into a corporate handle. Each way to fail has its own message and gives null.
Corporate Corporate_proxy::namedCorporate() {
    OBID id;
    String release;
    Database& db = theDatabase();
    db.newSelect();
    db.select("c_id", &id);
    db.select("c_release", &release);
    db.from(kCorporateTable);
    if (db.execute() != 0) return unreadable(kLineNoCorporateRow, kLineNoCorporateRowClose);
    // The release has to match exactly and is compared before the object is touched, so a
    // repository of another release is refused without loading its corporate.
    if (release != Corporate_proxy::kRelease) {
        raiseServerError(kMessageOtherRelease, kModule, kLineOtherRelease);
        return notOpened(kLineOtherReleaseClose);
    }
    const ORB_object object(id);
    if (object.isNull()) return unreadable(kLineNoObject, kLineNoObjectClose);
    // The id may belong to an object of another class, in which case narrowing gives null.
    const Corporate corporate = Corporate::narrow(object);
    if (corporate.isNull()) return unreadable(kLineNoCorporate, kLineNoCorporateClose);
    return corporate;
}

Corporate Corporate_proxy::withdrawn(RepositoryServerDefinition& definition, int number, int line) {
    raiseServerError(number, kModule, line);
    definition.cancel();
    return Corporate();
}

Corporate Corporate_proxy::definedCorporate(RepositoryServerDefinition& definition, const String& name) {
    ExceptionHandler& errors = ExceptionHandler::instance();
    // Any message fails the creation, also one from before it; a definition made all the same
    // is withdrawn, so that its name stays free.
    if (definition.define(name) == 0 || errors.count() > 0) {
        return withdrawn(definition, kMessageNotDefined, kLineNotDefined);
    }
    const Corporate made = Corporate::create(theImplemId, 0);
    if (made.isNull()) return withdrawn(definition, kMessageNoCorporateObject, kLineNoCorporateObject);
    Corporate_proxy* proxy = made.get();
    // No database is connected at this stage, so load() only marks the object present and runs no
    // select.
    if (proxy->stateWord() == ORB_proxy::kNotFetched) proxy->setStateWord(proxy->load());
    // The count was 0 when the definition was accepted, so a message found now was raised while
    // the object was made or loaded.
    if (errors.count() > 0) return withdrawn(definition, kMessageNoCorporateObject, kLineCorporateObjectFailed);
    return made;
}

// Connects with the given values, finds the corporate and prepares it. The connection comes first,
// then the lock manager, and only then the level in which the row is read; each later step relies
// on the one before.
Corporate Corporate_proxy::open(const String& host, const String& server, const String& directory,
                                 const String& databaseName, const String& user, const String& password, int trusted) {
    ExceptionHandler& errors = ExceptionHandler::instance();
    const int mark = errors.count();
    errors.setMark(mark);
    Database& db = releasedDatabase();
    db.setHost(host);
    db.setServer(server);
    db.setDirectory(directory);
    db.setDatabaseName(databaseName);
    db.setUserName(user);
    db.setPassword(password, 1);
    if (SSADbHandler::of(db)->connect() != 0) return notOpened(kLineNotConnected);
    // Called for its effect, the answer being unused; a failure shows only in the error count
    // tested next.
    LockManager::instance();
    if (errors.count() > mark) return notOpened(kLineLockManager);
    TransactionOnLevel level;
    if (level.begin() != 0) return Corporate();
    const Corporate corporate = namedCorporate();
    if (corporate.isNull() || corporate.get()->openSteps(trusted) != 0) return Corporate();
    if (level.commit() != 0) return Corporate();
    // Messages may have been raised although each step reported success; the opening is refused
    // then too, even after the commit.
    if (errors.count() > mark) return notOpened(kLineOpenGrowth);
    return corporate;
}

int Corporate_proxy::openSteps(int trusted) {
    if (stateWord() == ORB_proxy::kNotFetched) setStateWord(load());
    // What the object held before is thrown away and the row selected afresh, so an object already
    // in memory does not keep values from earlier.
    clearCache();
    copyConnection();
    if (selectById() != 0) {
        if (theDatabase().status() == Database::kNoRow) {
            raiseServerError(kMessageMissing, kModule, kLineRowMissing) << id().asString();
        }
        raiseServerError(kMessageNotRead, kModule, kLineRowNotRead) << id().asString();
        notOpened(kLineRowNotReadClose);
        return -1;
    }
    setStateWord(ORB_proxy::kPresent);
    // With trusted 0 the caller needs the read permission. Otherwise that check is skipped, and
    // the object must have a cache entry instead, which is tested further down.
    if (trusted == 0 && checkPermission(kReadAction) != 0) {
        notOpened(kLineNotReadable);
        return -1;
    }
    // The directory is known only once the row has been read, and it is set before the action log
    // is replayed.
    Transaction::setLogDirectory(repositoryDirectory_.path());
    if (trusted != 0) {
        touchCache();
        if (cacheEntry() == nullptr) {
            notOpened(kLineNotCached);
            return -1;
        }
    }
    return recoverActionLog() == 0 ? 0 : -1;
}

// Checks the name before the current connection is given up, and the directory before a server is
// defined, so those refusals leave no definition or database behind. From then on each failure
// also withdraws the definition.
Corporate Corporate_proxy::createCorporate(const String& name, const String& host, const String& server,
                                            const String& databaseDirectory, const String& databaseName,
                                            const String& user, const String& password, const String& directory) {
    const String corporateName = storedName(name);
    if (Corporate_proxy::checkName(String(kCorporateKind), corporateName) != 0) {
        raiseServerError(kMessageNotCreated, kModule, kLineBadCorporateName) << String("corporate ") + corporateName;
        return Corporate();
    }
    Database& db = releasedDatabase();
    db.setDatabaseName(databaseName);
    db.setHost(host);
    db.setServer(server);
    db.setUserName(user);
    db.setPassword(password, 0);
    db.setDirectory(databaseDirectory);
    if (!directoryExists(directory)) {
        raiseServerError(kMessageDirectoryMissing, kModule, kLineNoDirectory) << directory;
        return Corporate();
    }
    RepositoryServerDefinition definition;
    const Corporate made = definedCorporate(definition, corporateName);
    if (made.isNull()) return Corporate();
    // Only a negative result is a failure. The database does not exist then, so there is nothing
    // to erase and only the definition is withdrawn.
    if (SSADbHandler::of(db)->createDatabase() < 0) {
        raiseServerError(kMessageDatabaseNotCreated, kModule, kLineDatabaseNotCreated) << databaseName;
        definition.cancel();
        return Corporate();
    }
    Corporate_proxy* proxy = made.get();
    proxy->takeNewRepository(corporateName, directory, password);
    // The log goes to the parent directory during the build, because the repository's own
    // directory is made only in create(). It moves there once the build has succeeded.
    Transaction::setLogDirectory(directory);
    // No clean-up is needed here: buildNewRepository() has already erased the database and
    // withdrawn the definition when it fails.
    if (proxy->buildNewRepository(definition) != 0) return Corporate();
    Transaction::setLogDirectory(proxy->repositoryDirectory_.path());
    // Comes last, so the definition can still be withdrawn during all the steps that may fail.
    definition.acknowledge();
    return made;
}

void Corporate_proxy::takeNewRepository(const String& name, const String& directory, const String& password) {
    clearCache();
    // Nothing is stored yet: the attributes set here are the whole object.
    setStateWord(ORB_proxy::kPresent);
    name_ = name;
    copyConnection();
    // Set after copyConnection(), which writes the same attribute; in the other order the given
    // password would be overwritten.
    databasePassword_ = password;
    String absolute = directory;
    makeAbsolute(absolute);
    // The stored directory is made absolute, while the repository directory below is joined from
    // the directory as given.
    directory_ = absolute;
    String path = directory;
    repositoryDirectory_ = joinPath(path, name);
    tmpDirectory_ = repositoryDirectory_.tmpDir();
    release_ = kRelease;
}

int Corporate_proxy::buildNewRepository(RepositoryServerDefinition& definition) {
    // Kept apart: a failed commit unloads the corporate.
    const FSDir tree = repositoryDirectory_;
    TransactionOnLevel level;
    if (level.begin() != 0) return abandonNewRepository(definition, 0);
    // The script has to come before create(), whose steps store rows in the tables it makes.
    if (runCreateScript() != 0) return abandonNewRepository(definition, kLineTablesNotCreated);
    if (create() != 0) return abandonNewRepository(definition, kLineStorageNotCreated);
    if (level.commit() == 0) return 0;
    // Only a failed commit removes the tree here: create() removes its own when it fails, and
    // before create() there is none.
    tree.remove(1);
    return abandonNewRepository(definition, kLineCreationNotCommitted);
}

int Corporate_proxy::abandonNewRepository(RepositoryServerDefinition& definition, int line) {
    // The transaction goes before the database it runs in: erasing only disconnects, and the
    // objects it logged would otherwise be stored by the next one.
    if (Transaction::active()) Transaction::abort();
    SSADbHandler::of(theDatabase())->eraseDatabase();
    definition.cancel();
    // Raised after the clean-up. The -1 that follows is the answer in each case, so callers can
    // return the call directly.
    if (line != 0) raiseServerError(kMessageNotCreated, kModule, line) << id().asString();
    return -1;
}

// The row code generated from the description (repository/generated/Corporate.orb).
#include "repository/rows/Corporate_row.inc"
