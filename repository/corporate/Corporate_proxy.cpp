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
#include "orb/BOA.h"
#include "orb/ClassRegistry.h"
#include "orb/ORB_object.h"
#include "orb/ProcessImplemId.h"
#include "repository/core/AccessClient.h"
#include "repository/core/ControlledClass_proxy.h"
#include "repository/core/CurrentClient.h"
#include "repository/core/FullName.h"
#include "repository/core/HandleAccess.h"
#include "repository/core/Role_proxy.h"
#include "repository/core/ServerCleanup.h"
#include "repository/core/ServerMessages.h"
#include "repository/core/TableText.h"
#include "repository/core/Transaction.h"
#include "repository/core/TransactionOnLevel.h"
#include "repository/core/User_proxy.h"
#include "repository/corporate/CorporateGroupVersion_proxy.h"
#include "repository/corporate/CorporateGroup_proxy.h"
#include "repository/corporate/CorporateOpening.h"
#include "repository/corporate/CorporateProjectsAndModels.h"
#include "repository/corporate/CorporateRolesAndGroups.h"
#include "repository/corporate/CorporateUsers.h"
#include "repository/corporate/ModelList_proxy.h"
#include "repository/corporate/Model_proxy.h"
#include "repository/corporate/NameCharacters.h"
#include "repository/corporate/OwnerDirectory.h"
#include "repository/corporate/ProjectMakers.h"
#include "repository/corporate/RepositoryServerDefinition.h"
#include "repository/files/FSActionLogFile.h"
#include "repository/project/ProjectList_proxy.h"
#include "repository/project/Project_proxy.h"
#include "repository/version/SavedGroup_proxy.h"
#include "services/LockManager.h"
#include "templates/AutoIndex.h"

namespace {

constexpr char kModule[] = "corporate";
constexpr char kCurrentDirectory[] = ".";
constexpr char kUncSetting[] = "ZQ_network_repository_drive_unc_path";
constexpr char kDbmsSetting[] = "ZQ_dbms";
constexpr char kCreateTemplate[] = "corp_create";
constexpr char kDestroyTemplate[] = "corp_destroy";
constexpr char kUserDirectory[] = "USER";
constexpr char kPathProperty[] = "fileSystemPath";
constexpr char kGuest[] = "Guest";
constexpr int kMaxNameLength = 80;

constexpr int kMessageFullName = 112011;
constexpr int kMessageUserIndexText = 112065;
constexpr int kMessageRoleIndexText = 112052;
constexpr int kMessageNoDatabase = 112118;
constexpr int kMessageRightsFailed = 112125;
constexpr int kMessageScriptFailed = 112134;
constexpr int kMessageNotDestroyed = 112140;
constexpr int kMessageNotRead = 112159;
constexpr int kMessageMissing = 112173;
constexpr int kMessageDeleted = 112174;
constexpr int kMessageNotPlainName = 112405;

// The lines of the raising sites.
constexpr int kLineUserIndex = 818;
constexpr int kLineRoleIndex = 851;
constexpr int kLineGroupIndex = 885;
constexpr int kLineNoDatabase = 905;
constexpr int kLineDeleted = 921;
constexpr int kLineGroupVersionCount = 1595;
constexpr int kLineCreateScriptMissing = 606;
constexpr int kLineCreateScriptFailed = 610;
constexpr int kLineNotPlainName = 632;
constexpr int kLineDestroyRefused = 636;
constexpr int kLineDestroyScript = 655;
constexpr int kLineEraseFailed = 660;
constexpr int kLineProjectListRights = 682;

// The actions of the default class records.
constexpr int kChangeRights = 0x1;
constexpr int kCreateAction = 0x2;
constexpr int kDestroyAction = 0x4;
constexpr int kReadAction = 0x8;
constexpr int kModifyAction = 0x10;
constexpr int kInsertAction = 0x20;
constexpr int kModifyListAction = 0x40;
constexpr int kFreezeAction = 0x80;
constexpr int kUnfreezeAction = 0x100;
constexpr int kStatusAction = 0x200;
constexpr int kListActions = kChangeRights | kReadAction | kModifyAction | kInsertAction | kModifyListAction;
constexpr int kPlainActions = kChangeRights | kReadAction | kModifyAction;
constexpr int kOwnedActions = kPlainActions | kCreateAction | kDestroyAction | kStatusAction;

struct DefaultRecord {
    const char* name;
    int actions;
};

// The class records of every new corporate, in the order they are made.
constexpr DefaultRecord kDefaultRecords[] = {
    {"Corporate", kPlainActions},
    {"ProjectList", kListActions},
    {"Project", kOwnedActions},
    {"ModelList", kListActions},
    {"Model", kOwnedActions},
    {"CustomFileList", kListActions},
    {"CustomFile", kPlainActions | kCreateAction},
    {"CustomFileVersionList", kListActions},
    {"CustomFileVersion", kOwnedActions | kFreezeAction | kUnfreezeAction},
    {"LevelCustomFileLinkList", kListActions},
    {"LevelCustomFileLink", kOwnedActions},
    {"CorporateGroup", kPlainActions},
    {"CorporateGroupVersion", kPlainActions},
};

// The text of a FullName of number with an object's identifier appended.
String identifiedText(int number, const OBID& id) {
    FullName text(number);
    text << id.asString();
    return text.text();
}

String cutName(const String& name) {
    return removeWhiteSpace(name, kMaxNameLength);
}

// The path with everything up to its first ':' replaced by the network share; a path
// without ':' stays as it is.
String onNetworkShare(const String& path, const String& share) {
    const int colon = path.index(':');
    if (colon < 0) return path;
    return share + String(path.chars() + colon + 1);
}

}  // namespace

// ---- construction and rows ----

Corporate_proxy::Corporate_proxy(const OBID& id) : RepositoryObject_proxy(id, kNotFetched) {
    resetAttributes();
}

Corporate_proxy::Corporate_proxy(const DatabaseObject& row, int read) : RepositoryObject_proxy(row) {
    resetAttributes();
    if (read != 0) readRow(row);
}

Corporate_proxy::Corporate_proxy(const String& name, const String& directory)
    : RepositoryObject_proxy(Corporate_classInfo, 0u) {
    resetAttributes();
    copyConnection();
    name_ = name;
    directory_ = dirOrDot(directory);
    release_ = kRelease;
    computeDirectories();
}

Corporate_proxy::Corporate_proxy() {
    resetAttributes();
}

Corporate_proxy::~Corporate_proxy() = default;

void Corporate_proxy::resetAttributes() {
    name_ = String();
    databaseHost_ = String();
    databaseServer_ = String();
    databaseDirectory_ = kCurrentDirectory;
    databaseName_ = String();
    databaseUser_ = String();
    databasePassword_ = String();
    directory_ = kCurrentDirectory;
    release_ = String();
    projectList_ = ProjectList();
    modelList_ = ModelList();
    maxTableId_ = 0;
    repositoryDirectory_ = String(kCurrentDirectory);
    tmpDirectory_ = String(kCurrentDirectory);
    dropIndexes();
}

void Corporate_proxy::copyConnection() {
    const Database& db = theDatabase();
    databaseHost_ = db.host();
    databaseServer_ = db.server();
    databaseDirectory_ = db.directory();
    databaseName_ = db.databaseName();
    databaseUser_ = db.userName();
    databasePassword_ = db.password();
}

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
    userIndex_.reset();
    roleIndex_.reset();
    groupIndex_.reset();
}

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
    copyConnection();
    readColumns(row);
    dropIndexes();
    computeDirectories();
}

void Corporate_proxy::clearCache() {
    SecurityLevel_proxy::clearCache();
    clearCustomLevelCache();
    clearLevelVersionCache();
    resetAttributes();
    setTableId(0);
}

int Corporate_proxy::load() {
    const int state = stateWord();
    if (state == kDeleted) {
        raiseServerError(kMessageDeleted, kModule, kLineDeleted) << id().asString();
        return kDeleted;
    }
    if (state != kNotFetched) return state;
    if (Database::connected() == &theDatabase() && selectById() != 0) {
        ExceptionHandler& errors = ExceptionHandler::instance();
        if (theDatabase().status() == Database::kNoRow) errors.add(FATAL, kMessageMissing) << fullName();
        errors.add(FATAL, kMessageNotRead) << fullName();
        errors.print();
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

int Corporate_proxy::reachable() {
    if (checkDatabase() != 0) return -1;
    return ensureLoaded();
}

Location Corporate_proxy::directory() {
    if (reachable() != 0) return Location(kCurrentDirectory);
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
    FullName text(kMessageFullName);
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

CustomLevelVersion Corporate_proxy::enclosingLevelVersion(const ConfigVersion&) {
    return CustomLevelVersion();
}

ORB_Sequence<SecurityLevel> Corporate_proxy::subLevels() {
    if (checkDatabase() != 0) return ORB_Sequence<SecurityLevel>();
    const ProjectList list = projectList();
    if (list.isNull()) return ORB_Sequence<SecurityLevel>();
    if (list.get()->stateWord() == kNotFetched) list.get()->ensureLoaded();
    return ProjectMakers::current().securityLevels(list);
}

int Corporate_proxy::checkDatabase() {
    if (Database::connected() == &theDatabase()) return 0;
    raiseServerError(kMessageNoDatabase, kModule, kLineNoDatabase);
    return -1;
}

int Corporate_proxy::checkName(const String& kind, const String& name) {
    return checkNameCharacters(kind, name);
}

String Corporate_proxy::userKey(const String& name) {
    String key = cutName(name);
    if (key != kGuest) key.toLower();
    return key;
}

long Corporate_proxy::reserveTableId() {
    ++maxTableId_;
    if (updateRow() != 0) return 0;
    return maxTableId_;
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

// ---- the indexes ----

namespace {

// A new index of Member's rows of the corporate in table base + its table id; null after
// 112159 with the text of message textNumber naming the corporate.
template <class Member, class Proxy>
AutoIndex<Member, String>* readIndex(Corporate_proxy* corporate, const char* base, int textNumber, int line) {
    auto* index = new AutoIndex<Member, String>(&Proxy::nameKey);
    DatabaseObject row;
    Proxy::describeColumns(row);
    const String table = ::tableName(base, corporate->TableOwner::tableId());
    Database& db = theDatabase();
    db.newSelect();
    db.selectRow(row);
    db.from(table.chars());
    db.where("c_corporate = ", corporate->id());
    while (db.fetch() == 0) index->addAll(Proxy::fromRow(row));
    if (db.status() >= 0) return index;
    raiseServerError(kMessageNotRead, kModule, line) << identifiedText(textNumber, corporate->id());
    delete index;
    return nullptr;
}

}  // namespace

Corporate_proxy::UserIndex* Corporate_proxy::userIndex() {
    if (!userIndex_) {
        userIndex_.reset(readIndex<User, User_proxy>(this, "user", kMessageUserIndexText, kLineUserIndex));
    }
    return userIndex_.get();
}

Corporate_proxy::RoleIndex* Corporate_proxy::roleIndex() {
    if (!roleIndex_) {
        roleIndex_.reset(readIndex<Role, Role_proxy>(this, "role", kMessageRoleIndexText, kLineRoleIndex));
    }
    return roleIndex_.get();
}

Corporate_proxy::GroupIndex* Corporate_proxy::corporateGroupIndex() {
    if (!groupIndex_) {
        groupIndex_.reset(readIndex<CorporateGroup, CorporateGroup_proxy>(
            this, CorporateGroup_proxy::tableBaseName(), kMessageUserIndexText, kLineGroupIndex));
    }
    return groupIndex_.get();
}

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
        raiseServerError(kMessageNotRead, kModule, kLineGroupVersionCount) << table;
        return 0;
    }
    return count;
}

// ---- users (repository/corporate/CorporateUsers.h) ----

// ---- roles and corporate groups (repository/corporate/CorporateRolesAndGroups.h) ----

// ---- projects and models (repository/corporate/CorporateProjectsAndModels.h) ----

// ---- default class records and rights ----

int Corporate_proxy::createControlledClasses() {
    ControlledClass record;
    for (const DefaultRecord& entry : kDefaultRecords) {
        record = ControlledClass(new ControlledClass_proxy(String(entry.name), String(entry.name), entry.actions,
                                                           securityLevel()));
        if (record.get()->create() != 0) return -1;
    }
    return 0;
}

int Corporate_proxy::copyRights(const RightsIndex& rights) {
    if (copyLevelVersionRights(rights) != 0 || copyCustomLevelRights(rights) != 0 ||
        SecurityLevel_proxy::copyRights(rights) != 0 || ControlledObject_proxy::copyRights(rights) != 0) {
        return -1;
    }
    if (!projectList_.isNull() && projectList_.get()->copyRights(rights) == 0) return 0;
    raiseServerError(kMessageRightsFailed, kModule, kLineProjectListRights) << id().asString();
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
    if (script.loaded() == 0 || script.expand() != 0) return 1;
    return theDatabase().runScript(script.text(), continueOnFailure) == 0 ? 0 : -1;
}

int Corporate_proxy::runCreateScript() {
    const int outcome = runTemplate(kCreateTemplate, 0);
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
    ExceptionHandler::instance().clear();
    return level.commit() == 0 ? 0 : -1;
}

int Corporate_proxy::create() {
    userIndex_.reset(new UserIndex(&User_proxy::nameKey));
    groupIndex_.reset(new GroupIndex(&CorporateGroup_proxy::nameKey));
    if (repositoryDirectory_.createWithTemp(1) != 0) return -1;
    // The tree made here is the one removed: a failing step may have reset the attributes,
    // and the repository directory then reads ".".
    const FSDir made = repositoryDirectory_;
    if (createParts() != 0) {
        made.remove(1);
        return -1;
    }
    String path = repositoryDirectory_.path();
    setProperty(String(kPathProperty), joinPath(path, String(kUserDirectory)));
    return 0;
}

int Corporate_proxy::createParts() {
    if (createInitialUsers() != 0 || SecurityLevel_proxy::create() != 0) return -1;
    if (createProjectList() != 0 || createModelList() != 0) return -1;
    if (createCustomLevel() != 0 || createLevelVersion() != 0) return -1;
    return ControlledObject_proxy::create();
}

int Corporate_proxy::createProjectList() {
    projectList_ = ProjectMakers::current().newProjectList(Corporate(this));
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
    if (checkPermission(kDestroyAction) != 0) {
        raiseServerError(kMessageNotDestroyed, kModule, kLineDestroyRefused) << id().asString();
        return -1;
    }
    return destroyStorage();
}

int Corporate_proxy::destroyStorage() {
    if (Persistent_proxy::deleteRow() != 0 || SecurityLevel_proxy::destroy() != 0) return -1;
    if (runTemplate(kDestroyTemplate, 1) != 0) {
        raiseServerError(kMessageNotDestroyed, kModule, kLineDestroyScript) << id().asString();
        return -1;
    }
    if (SSADbHandler::of(theDatabase())->eraseDatabase() != 0 || repositoryDirectory_.remove(0) != 0) {
        raiseServerError(kMessageNotDestroyed, kModule, kLineEraseFailed) << id().asString();
        return -1;
    }
    return 0;
}

// ---- opening and creating a repository (repository/corporate/CorporateOpening.h) ----

Corporate Corporate_proxy::open(const String& host, const String& server, const String& directory,
                                const String& databaseName, const String& user, const String& password, int trusted) {
    return CorporateOpening::open(host, server, directory, databaseName, user, password, trusted);
}

Corporate Corporate_proxy::createCorporate(const String& name, const String& host, const String& server,
                                           const String& databaseDirectory, const String& databaseName,
                                           const String& user, const String& password, const String& directory) {
    return CorporateOpening::createCorporate(name, host, server, databaseDirectory, databaseName, user, password,
                                             directory);
}

// The row code generated from the description (repository/generated/Corporate.orb).
#include "repository/rows/Corporate_row.inc"

// The forwarders to the delegates, generated from the description (repository/generated/Corporate.orb).
#include "repository/forwards/Corporate_forwards.inc"
