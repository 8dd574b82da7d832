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
constexpr char kTableBase[] = "corporate";
constexpr char kCurrentDirectory[] = ".";
constexpr char kUncSetting[] = "ZQ_network_repository_drive_unc_path";
constexpr char kDbmsSetting[] = "ZQ_dbms";
constexpr char kCreateTemplate[] = "corp_create";
constexpr char kDestroyTemplate[] = "corp_destroy";
constexpr char kUserDirectory[] = "USER";
constexpr char kPathProperty[] = "fileSystemPath";
constexpr char kGuest[] = "Guest";
constexpr char kSuperUser[] = "SuperUser";
constexpr int kMaxNameLength = 80;

constexpr int kMessageFullName = 112011;
constexpr int kMessageUserIndexText = 112065;
constexpr int kMessageRoleIndexText = 112052;
constexpr int kMessageNoDatabase = 112118;
constexpr int kMessageRightsFailed = 112125;
constexpr int kMessageNotCreated = 112133;
constexpr int kMessageScriptFailed = 112134;
constexpr int kMessageNotDestroyed = 112140;
constexpr int kMessageNoIndex = 112143;
constexpr int kMessageNotRemoved = 112155;
constexpr int kMessageNotRead = 112159;
constexpr int kMessageExists = 112172;
constexpr int kMessageMissing = 112173;
constexpr int kMessageDeleted = 112174;
constexpr int kMessageGroupTaken = 112245;
constexpr int kMessageRemoveSelf = 112280;
constexpr int kMessageProtected = 112109;
constexpr int kMessageProjectReason = 112312;
constexpr int kMessageImportReason = 112313;
constexpr int kMessageModelReason = 112330;
constexpr int kMessageModelImportReason = 112331;
constexpr int kMessageNotPlainName = 112405;
constexpr int kMessageCorporateTable = 112086;
constexpr int kMessageDatabaseNotCreated = 112115;
constexpr int kMessageNotDefined = 112116;
constexpr int kMessageNoCorporateObject = 112117;
constexpr int kMessageOtherRelease = 112119;
constexpr int kMessageNotOpened = 112152;
constexpr int kMessageNoDirectory = 118007;

// The lines of the raising sites.
constexpr int kLineUserIndex = 818;
constexpr int kLineRoleIndex = 851;
constexpr int kLineGroupIndex = 885;
constexpr int kLineNoDatabase = 905;
constexpr int kLineDeleted = 921;
constexpr int kLineGroupVersionCount = 1595;
constexpr int kLineNoGuest = 459;
constexpr int kLineCreateScriptMissing = 606;
constexpr int kLineCreateScriptFailed = 610;
constexpr int kLineNotPlainName = 632;
constexpr int kLineDestroyRefused = 636;
constexpr int kLineDestroyScript = 655;
constexpr int kLineEraseFailed = 660;
constexpr int kLineProjectListRights = 682;
constexpr int kLineGroupTaken = 709;
constexpr int kLineUserIndexMissing = 1465;
constexpr int kLineEmptyUserName = 1510;
constexpr int kLineUserLookup = 1513;
constexpr int kLineUserExists = 1519;
constexpr int kLineUserExistsClose = 1520;
constexpr int kLineNoSuperUserRole = 1568;
constexpr int kLineProjectLookup = 1844;
constexpr int kLineProjectExists = 1847;
constexpr int kLineProjectExistsClose = 1848;
constexpr int kLineProjectInsertRefused = 1855;
constexpr int kLineProjectCreateRefused = 1862;
constexpr int kLineProjectNoTableId = 1866;
constexpr int kLineProjectInsertFailed = 1880;
constexpr int kLineModelLookup = 1969;
constexpr int kLineModelExists = 1972;
constexpr int kLineModelExistsClose = 1973;
constexpr int kLineModelInsertRefused = 1980;
constexpr int kLineModelCreateRefused = 1987;
constexpr int kLineModelNoTableId = 1991;
constexpr int kLineModelInsertFailed = 2005;
constexpr int kLineGroupIndexMissing = 2042;
constexpr int kLineRemoveCurrentUser = 2061;
constexpr int kLineRemoveGuest = 2066;
constexpr int kLineUserNotRemoved = 2070;
constexpr int kLineGroupNotRemoved = 2088;
constexpr int kLineRoleIndexMissing = 2180;
constexpr int kLineRoleLookup = 2213;
constexpr int kLineRoleExists = 2219;
constexpr int kLineRoleExistsClose = 2220;
constexpr int kLineRoleNotRemoved = 2256;
// open and createCorporate.
constexpr int kLineNotConnected = 1181;
constexpr int kLineLockManager = 1187;
constexpr int kLineNoCorporateRow = 1200;
constexpr int kLineNoCorporateRowClose = 1201;
constexpr int kLineOtherRelease = 1206;
constexpr int kLineOtherReleaseClose = 1207;
constexpr int kLineNoObject = 1213;
constexpr int kLineNoObjectClose = 1214;
constexpr int kLineNoCorporate = 1220;
constexpr int kLineNoCorporateClose = 1221;
constexpr int kLineRowMissing = 1239;
constexpr int kLineRowNotRead = 1241;
constexpr int kLineRowNotReadClose = 1242;
constexpr int kLineNotReadable = 1249;
constexpr int kLineNotCached = 1259;
constexpr int kLineOpenGrowth = 1271;
constexpr int kLineBadCorporateName = 1300;
constexpr int kLineNoDirectory = 1314;
constexpr int kLineNotDefined = 1332;
constexpr int kLineNoCorporateObject = 1340;
constexpr int kLineCorporateObjectFailed = 1349;
constexpr int kLineDatabaseNotCreated = 1356;
constexpr int kLineTablesNotCreated = 1391;
constexpr int kLineStorageNotCreated = 1399;
constexpr int kLineCreationNotCommitted = 1408;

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

String messageText(int number) {
    return Message(MESSAGE, number).text();
}

// The text of a FullName of number with an object's identifier appended.
String identifiedText(int number, const OBID& id) {
    FullName text(number);
    text << id.asString();
    return text.text();
}

String groupText(const String& name) {
    return CorporateGroup_proxy::fullName(name);
}

String roleText(const String& name) {
    return Role_proxy::roleFullName(name).text();
}

String userText(const String& name) {
    return User_proxy::userFullName(name).text();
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

ControlledObject asControlled(ControlledObject_proxy* proxy) {
    return ControlledObject(proxy);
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

void Corporate_proxy::describeColumns(DatabaseObject& row) {
    ControlledObject_proxy::describeColumns(row);
    CustomLevel_proxy::describeColumns(row);
    CustomLevelVersion_proxy::describeColumns(row);
    row.addStringColumn("c_name");
    row.addLongColumn("c_tableid");
    row.addLongColumn("c_maxtableid");
    row.addStringColumn("c_release");
    row.addDirectoryColumn("c_directory");
    row.addOBIDColumn("c_projectl");
    row.addOBIDColumn("c_modell");
}

void Corporate_proxy::writeRow(DatabaseObject& row) {
    ControlledObject_proxy::writeRow(row);
    SecurityLevel_proxy::writeRow(row);
    writeCustomLevelRow(row);
    writeLevelVersionRow(row);
    row.add("c_name", name_);
    row.add("c_tableid", static_cast<long>(TableOwner::tableId()));
    row.add("c_maxtableid", maxTableId_);
    row.add("c_release", release_);
    row.addDirectory("c_directory", directory_);
    row.add("c_projectl", handleId(projectList_));
    row.add("c_modell", handleId(modelList_));
}

void Corporate_proxy::readRow(const DatabaseObject& row) {
    ControlledObject_proxy::readRow(row);
    SecurityLevel_proxy::readRow(row);
    readCustomLevelRow(row);
    readLevelVersionRow(row);
    copyConnection();
    name_ = row.nextString();
    setTableId(static_cast<int>(row.nextLong()));
    maxTableId_ = row.nextLong();
    release_ = row.nextString();
    directory_ = row.nextDirectory();
    projectList_ = ProjectList(row.nextOBID());
    modelList_ = ModelList(row.nextOBID());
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

Corporate Corporate_proxy::fromRow(const DatabaseObject& row) {
    return handleFromRow(ORB_typedProxy<Corporate_proxy>(Corporate_classInfo, rowIdentifier(row)), row);
}

Corporate Corporate_proxy::handleFromRow(Corporate_proxy* proxy, const DatabaseObject& row) {
    if (proxy == nullptr) return Corporate();
    if (proxy->stateWord() == kNotFetched || proxy->stateWord() == kStale) {
        proxy->readRow(row);
        proxy->touchCache();
    }
    return Corporate(proxy);
}

const char* Corporate_proxy::tableBaseName() {
    return kTableBase;
}

String Corporate_proxy::tableName() {
    return tableText(kTableBase, id());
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

// ---- users ----

ORB_Sequence<User> Corporate_proxy::users() {
    if (reachable() != 0) return ORB_Sequence<User>();
    UserIndex* index = userIndex();
    return index == nullptr ? ORB_Sequence<User>() : index->elements();
}

User Corporate_proxy::findUser(const String& name) {
    TransactionOnLevel level;
    if (level.begin() != 0 || reachable() != 0) return User();
    return findUserInLevel(userKey(name));
}

User Corporate_proxy::findUserInLevel(const String& key) {
    UserIndex* index = userIndex();
    if (index == nullptr) {
        raiseServerError(kMessageNoIndex, kModule, kLineUserIndexMissing) << userText(key);
        return User();
    }
    return index->find(key);
}

User Corporate_proxy::createUser(const String& name) {
    TransactionOnLevel level;
    if (level.begin() != 0) return User();
    return createUserLocal(name, 1);
}

User Corporate_proxy::createUserLocal(const String& name, int checkCreator) {
    if (reachable() != 0) return User();
    const String key = userKey(name);
    if (key.isEmpty()) {
        raiseServerError(kMessageNotCreated, kModule, kLineEmptyUserName) << userText(key);
        return User();
    }
    ExceptionHandler& errors = ExceptionHandler::instance();
    const int before = errors.count();
    const User existing = findUser(key);
    if (errors.count() > before) {
        raiseServerError(kMessageNotCreated, kModule, kLineUserLookup) << userText(key);
        return User();
    }
    if (!existing.isNull()) {
        raiseServerError(kMessageExists, kModule, kLineUserExists);
        raiseServerError(kMessageNotCreated, kModule, kLineUserExistsClose) << userText(key);
        return User();
    }
    const User made(new User_proxy(key, Corporate(this)));
    Transaction::logChanged(this);
    if (userIndex()->addAll(made) != 0) {
        raiseServerError(kMessageNotCreated, kModule, kLineUserExistsClose) << userText(key);
        return User();
    }
    if (made.get()->create(checkCreator) == 0) return made;
    userIndex()->removeAll(made);
    return User();
}

User Corporate_proxy::currentUser() {
    if (reachable() != 0) return User();
    return AccessClient::current()->currentUser(Corporate(this));
}

User Corporate_proxy::guestUser() {
    if (!guest_.isNull()) return guest_;
    const Corporate self(this);
    guest_ = self->findUser(String(kGuest));
    if (guest_.isNull()) raiseServerError(kMessageMissing, kModule, kLineNoGuest) << userText(String(kGuest));
    return guest_;
}

int Corporate_proxy::createInitialUsers() {
    const User user = createUserLocal(AccessClient::current()->clientName(), 0);
    if (user.isNull()) return -1;
    const Role superUser = createRole(String(kSuperUser), 0);
    if (superUser.isNull()) return -1;
    if (createUserRoleLinkLocal(user, superUser, UserRoleLink::ActiveByDefault, 0).isNull()) return -1;
    guest_ = createUserLocal(String(kGuest), 0);
    return guest_.isNull() ? -1 : 0;
}

User Corporate_proxy::ensureSuperUser(const String& name) {
    TransactionOnLevel level;
    if (level.begin() != 0) return User();
    User user = findUser(name);
    if (user.isNull()) user = createUserLocal(name, 0);
    if (user.isNull()) return User();
    if (user.get()->stateWord() == kNotFetched) user.get()->ensureLoaded();
    return linkSuperUser(user);
}

User Corporate_proxy::linkSuperUser(const User& user) {
    if (!user.get()->findRoleLink(securityLevel(), String(kSuperUser)).isNull()) return user;
    const Role superUser = findRole(String(kSuperUser));
    if (superUser.isNull()) {
        raiseServerError(kMessageMissing, kModule, kLineNoSuperUserRole) << userText(String(kSuperUser));
        return User();
    }
    if (createUserRoleLinkLocal(user, superUser, UserRoleLink::ActiveByDefault, 0).isNull()) return User();
    return user;
}

int Corporate_proxy::removeUser(const User& user) {
    if (refusedNull(user)) {
        raiseServerError(kMessageNotRemoved, kModule, kLineUserNotRemoved) << objectHandle(user.get()) << id().asString();
        return -1;
    }
    if (user == currentUser()) {
        raiseServerError(kMessageRemoveSelf, kModule, kLineRemoveCurrentUser);
        return -1;
    }
    // The guest is the user named "Guest"; asking guestUser() would raise where there is none.
    if (user.get()->userName() == kGuest) {
        raiseServerError(kMessageProtected, kModule, kLineRemoveGuest) << objectHandle(user.get());
        return -1;
    }
    if (user.get()->destroy() != 0) {
        raiseServerError(kMessageNotRemoved, kModule, kLineUserNotRemoved) << objectHandle(user.get()) << id().asString();
        return -1;
    }
    if (UserIndex* index = userIndex()) index->removeAll(user);
    Transaction::logChanged(this);
    return 0;
}

// ---- roles ----

ORB_Sequence<Role> Corporate_proxy::roles() {
    if (ensureLoaded() != 0) return ORB_Sequence<Role>();
    RoleIndex* index = roleIndex();
    return index == nullptr ? ORB_Sequence<Role>() : index->elements();
}

Role Corporate_proxy::findRole(const String& name) {
    TransactionOnLevel level;
    if (level.begin() != 0 || ensureLoaded() != 0) return Role();
    const String key = cutName(name);
    RoleIndex* index = roleIndex();
    if (index == nullptr) {
        raiseServerError(kMessageNoIndex, kModule, kLineRoleIndexMissing) << roleText(key);
        return Role();
    }
    return index->find(key);
}

Role Corporate_proxy::createRole(const String& name) {
    TransactionOnLevel level;
    if (level.begin() != 0) return Role();
    return createRole(name, 1);
}

Role Corporate_proxy::createRole(const String& name, int check) {
    TransactionOnLevel level;
    if (level.begin() != 0 || ensureLoaded() != 0) return Role();
    const String key = cutName(name);
    ExceptionHandler& errors = ExceptionHandler::instance();
    const int before = errors.count();
    const Role existing = findRole(key);
    if (errors.count() > before) {
        raiseServerError(kMessageNotCreated, kModule, kLineRoleLookup) << roleText(key);
        return Role();
    }
    if (!existing.isNull()) {
        raiseServerError(kMessageExists, kModule, kLineRoleExists);
        raiseServerError(kMessageNotCreated, kModule, kLineRoleExistsClose) << roleText(key);
        return Role();
    }
    const Role made(new Role_proxy(key, Corporate(this)));
    Transaction::logChanged(this);
    if (roleIndex()->addAll(made) != 0) {
        raiseServerError(kMessageNotCreated, kModule, kLineRoleExistsClose) << roleText(key);
        return Role();
    }
    if (made.get()->create(check) == 0) return made;
    roleIndex()->removeAll(made);
    return Role();
}

int Corporate_proxy::removeRole(const Role& role) {
    if (refusedNull(role)) {
        raiseServerError(kMessageNotRemoved, kModule, kLineRoleNotRemoved) << objectHandle(role.get()) << id().asString();
        return -1;
    }
    if (ensureLoaded() != 0) return -1;
    if (removeRoleSteps(role) == 0) return 0;
    raiseServerError(kMessageNotRemoved, kModule, kLineRoleNotRemoved) << objectHandle(role.get()) << id().asString();
    RoleIndex* index = roleIndex();
    if (index != nullptr && index->find(role.get()->roleName()).isNull()) index->addAll(role);
    return -1;
}

int Corporate_proxy::removeRoleSteps(const Role& role) {
    RoleIndex* index = roleIndex();
    if (index == nullptr || index->removeAll(role) != 0) return -1;
    if (role.get()->destroy() != 0) return -1;
    Transaction::logChanged(this);
    return 0;
}

// ---- corporate groups ----

ORB_Sequence<CorporateGroup> Corporate_proxy::corporateGroups() {
    if (reachable() != 0) return ORB_Sequence<CorporateGroup>();
    GroupIndex* index = corporateGroupIndex();
    return index == nullptr ? ORB_Sequence<CorporateGroup>() : index->elements();
}

CorporateGroup Corporate_proxy::findCorporateGroup(const String& name) {
    TransactionOnLevel level;
    if (level.begin() != 0 || reachable() != 0) return CorporateGroup();
    const String key = cutName(name);
    GroupIndex* index = corporateGroupIndex();
    if (index == nullptr) {
        raiseServerError(kMessageNoIndex, kModule, kLineGroupIndexMissing) << groupText(key);
        return CorporateGroup();
    }
    return index->find(key);
}

CorporateGroup Corporate_proxy::createCorporateGroup(const SavedGroup& savedGroup, const String& name) {
    TransactionOnLevel level;
    if (level.begin() != 0 || ensureLoaded() != 0) return CorporateGroup();
    const String key = cutName(name);
    const CorporateGroup existing = findCorporateGroup(key);
    if (!existing.isNull()) {
        if (existing.get()->savedGroup() == savedGroup) return existing;
        raiseServerError(kMessageGroupTaken, kModule, kLineGroupTaken) << key;
        return CorporateGroup();
    }
    const Project project = savedGroup.isNull() ? Project() : savedGroup->project();
    const CorporateGroup made(new CorporateGroup_proxy(Corporate(this), project, savedGroup, key));
    if (made.get()->create() != 0 || updateRow() != 0) return CorporateGroup();
    GroupIndex* index = corporateGroupIndex();
    if (index == nullptr || index->addAll(made) != 0) return CorporateGroup();
    return made;
}

CorporateGroup Corporate_proxy::adoptCorporateGroup(DatabaseObject& row) {
    TransactionOnLevel level;
    if (level.begin() != 0) return CorporateGroup();
    ExceptionHandler& errors = ExceptionHandler::instance();
    const int mark = errors.count();
    errors.setMark(mark);
    row.set("c_corporate", id());
    const CorporateGroup made(new CorporateGroup_proxy(row, 1));
    if (made.get()->create() != 0) return CorporateGroup();
    GroupIndex* index = corporateGroupIndex();
    if (index == nullptr || index->addAll(made) != 0) return CorporateGroup();
    return errors.count() > mark ? CorporateGroup() : made;
}

int Corporate_proxy::removeCorporateGroup(const CorporateGroup& cg) {
    if (refusedNull(cg)) {
        raiseServerError(kMessageNotRemoved, kModule, kLineGroupNotRemoved) << objectHandle(cg.get()) << id().asString();
        return -1;
    }
    if (removeGroupSteps(cg) == 0) return 0;
    raiseServerError(kMessageNotRemoved, kModule, kLineGroupNotRemoved) << objectHandle(cg.get()) << id().asString();
    if (groupIndex_ && groupIndex_->find(cg.get()->groupName()).isNull()) groupIndex_->addAll(cg);
    return -1;
}

int Corporate_proxy::removeGroupSteps(const CorporateGroup& cg) {
    if (groupIndex_ && groupIndex_->removeAll(cg) != 0) return -1;
    return cg.get()->destroy() == 0 ? 0 : -1;
}

// ---- projects ----

namespace {

// The handle, fetched when it is not yet fetched.
template <class Handle>
Handle fetchedHandle(const Handle& handle) {
    if (!handle.isNull() && handle.get()->stateWord() == ORB_proxy::kNotFetched) handle.get()->ensureLoaded();
    return handle;
}

String modelText(const String& name, const String& type) {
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
    if (level.commit() != 0) return Project();
    return found;
}

Project Corporate_proxy::createProject(const String& name) {
    if (reachable() != 0) return Project();
    const String key = cutName(name);
    if (lockForWrite(messageText(kMessageProjectReason)) != 0) return Project();
    return createProjectLocked(key);
}

Project Corporate_proxy::createProjectLocked(const String& name) {
    ExceptionHandler& errors = ExceptionHandler::instance();
    const int before = errors.count();
    const ProjectList list = fetchedHandle(projectList());
    const Project existing = list.isNull() ? Project() : list.get()->find(name);
    if (errors.count() > before || list.isNull()) return refuseProject(kLineProjectLookup, name);
    if (!existing.isNull()) {
        raiseServerError(kMessageExists, kModule, kLineProjectExists);
        return refuseProject(kLineProjectExistsClose, name);
    }
    if (list.get()->checkPermission(kInsertAction) != 0) return refuseProject(kLineProjectInsertRefused, name);
    const ControlledClass record = fetchedHandle(findControlledClass(String("Project")));
    if (record.isNull() || record.get()->checkPermission(kCreateAction) != 0) {
        return refuseProject(kLineProjectCreateRefused, name);
    }
    const long tableId = reserveTableId();
    if (tableId == 0) return refuseProject(kLineProjectNoTableId, name);
    const Project made = fetchedHandle(ProjectMakers::current().newProject(Corporate(this), tableId, name));
    if (made.isNull() || made.get()->create() != 0) {
        unlock();
        return Project();
    }
    if (list.get()->insert(asControlled(made.get())) != 0 ||
        ProjectMakers::current().addToIndex(list, made) != 0) {
        return refuseProject(kLineProjectInsertFailed, name);
    }
    unlock();
    return made;
}

Project Corporate_proxy::refuseProject(int line, const String& name) {
    raiseServerError(kMessageNotCreated, kModule, line) << ProjectMakers::projectFullName(name);
    unlock();
    ExceptionHandler::instance().print();
    return Project();
}

long Corporate_proxy::importedTableId(const DatabaseObject& row, bool inUse) {
    if (row.getReference("c_corporate").compare(id()) != 0 || inUse) return 0;
    const long tableId = row.getLong("c_tableid");
    if (maxTableId_ < tableId) {
        maxTableId_ = tableId;
        updateRow();
    }
    return tableId;
}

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
    if (lockForWrite(messageText(kMessageImportReason)) != 0) {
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
    long tableId = importedTableId(row, usesTableId(projects(), row.getLong("c_tableid")));
    Project made;
    if (givenTableId(row, tableId) == 0) made = fetchedHandle(ProjectMakers::current().projectFromRow(Corporate(this), tableId, row));
    const ProjectList list = fetchedHandle(projectList());
    const bool stored = !made.isNull() && made.get()->insertRow() == 0 && !list.isNull() &&
                        ProjectMakers::current().addToIndex(list, made) == 0;
    if (!stored) {
        unlock();
        return Project();
    }
    return unlock() == 0 ? made : Project();
}

// ---- models ----

ORB_Sequence<Model> Corporate_proxy::models() {
    if (checkDatabase() != 0) return ORB_Sequence<Model>();
    TransactionOnLevel level;
    if (level.begin() != 0) return ORB_Sequence<Model>();
    const ModelList list = fetchedHandle(modelList());
    return list.isNull() ? ORB_Sequence<Model>() : list.get()->models();
}

Model Corporate_proxy::findModel(const String& name, const String& type) {
    if (checkDatabase() != 0) return Model();
    TransactionOnLevel level;
    if (level.begin() != 0) return Model();
    const ModelList list = fetchedHandle(modelList());
    const Model found = list.isNull() ? Model() : list.get()->find(name, type);
    if (level.commit() != 0) return Model();
    return found;
}

Model Corporate_proxy::createModel(const String& name, const String& type) {
    if (reachable() != 0) return Model();
    if (lockForWrite(messageText(kMessageModelReason)) != 0) return Model();
    return createModelLocked(name, type);
}

Model Corporate_proxy::createModelLocked(const String& name, const String& type) {
    ExceptionHandler& errors = ExceptionHandler::instance();
    const int before = errors.count();
    const ModelList list = fetchedHandle(modelList());
    const Model existing = list.isNull() ? Model() : list.get()->find(name, type);
    if (errors.count() > before || list.isNull()) return refuseModel(kLineModelLookup, name, type);
    if (!existing.isNull()) {
        raiseServerError(kMessageExists, kModule, kLineModelExists);
        return refuseModel(kLineModelExistsClose, name, type);
    }
    if (list.get()->checkPermission(kInsertAction) != 0) return refuseModel(kLineModelInsertRefused, name, type);
    const ControlledClass record = fetchedHandle(findControlledClass(String("Model")));
    if (record.isNull() || record.get()->checkPermission(kCreateAction) != 0) {
        return refuseModel(kLineModelCreateRefused, name, type);
    }
    const long tableId = reserveTableId();
    if (tableId == 0) return refuseModel(kLineModelNoTableId, name, type);
    const Model made(new Model_proxy(Corporate(this), tableId, name, type));
    if (made.get()->create() != 0) {
        unlock();
        return Model();
    }
    if (list.get()->insert(made) != 0) return refuseModel(kLineModelInsertFailed, name, type);
    unlock();
    return made;
}

Model Corporate_proxy::refuseModel(int line, const String& name, const String& type) {
    raiseServerError(kMessageNotCreated, kModule, line) << modelText(name, type);
    unlock();
    ExceptionHandler::instance().print();
    return Model();
}

Model Corporate_proxy::importModel(DatabaseObject& row) {
    ServerCleanup guard(kMessageNotCreated);
    guard << row.getString("c_name");
    TransactionOnLevel level;
    if (level.begin() != 0) return Model();
    if (lockForWrite(messageText(kMessageModelImportReason)) != 0) {
        ExceptionHandler::instance().print();
        return Model();
    }
    const Model made = importModelLocked(row);
    if (made.isNull()) {
        ExceptionHandler::instance().print();
        return Model();
    }
    unlock();
    if (level.commit() != 0) return Model();
    return made;
}

Model Corporate_proxy::importModelLocked(DatabaseObject& row) {
    long tableId = importedTableId(row, usesTableId(models(), row.getLong("c_tableid")));
    Model made;
    if (givenTableId(row, tableId) == 0) made = Model(new Model_proxy(Corporate(this), tableId, row));
    const ModelList list = fetchedHandle(modelList());
    if (made.isNull() || made.get()->storeRow() != 0 || list.isNull() || list.get()->enter(made) != 0) {
        unlock();
        return Model();
    }
    return made;
}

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

Corporate notOpened(int line) {
    raiseServerError(kMessageNotOpened, kModule, line);
    return Corporate();
}

// 112159 at line naming the corporate table, then 112152 at closeLine.
Corporate unreadable(int line, int closeLine) {
    raiseServerError(kMessageNotRead, kModule, line) << messageText(kMessageCorporateTable);
    return notOpened(closeLine);
}

// The corporate whose identifier "corporate0" holds, when its release is this system's; null
// after the messages of the step that failed.
Corporate namedCorporate() {
    OBID id;
    String release;
    Database& db = theDatabase();
    db.newSelect();
    db.select("c_id", &id);
    db.select("c_release", &release);
    db.from(kCorporateTable);
    if (db.execute() != 0) return unreadable(kLineNoCorporateRow, kLineNoCorporateRowClose);
    if (release != Corporate_proxy::kRelease) {
        raiseServerError(kMessageOtherRelease, kModule, kLineOtherRelease);
        return notOpened(kLineOtherReleaseClose);
    }
    const ORB_object object(id);
    if (object.isNull()) return unreadable(kLineNoObject, kLineNoObjectClose);
    const Corporate corporate = Corporate::narrow(object);
    if (corporate.isNull()) return unreadable(kLineNoCorporate, kLineNoCorporateClose);
    return corporate;
}

// Replays what an interrupted transaction left in the file store's log: 0 or -1.
int recoverActionLog() {
    auto* log = dynamic_cast<FSActionLogFile*>(FSActionLog::installed());
    return log == nullptr ? 0 : log->recover();
}

// Whether the directory exists; when it does not, the system's error is on the stack.
bool directoryExists(const String& path) {
    const int found = isAccessible(path);
    if (found == 0) ExceptionHandler::instance().add(Message::systemError());
    return found == 1;
}

// The closing message of a failed creation, then the definition withdrawn: null.
Corporate withdrawn(RepositoryServerDefinition& definition, int number, int line) {
    raiseServerError(number, kModule, line);
    definition.cancel();
    return Corporate();
}

// The server defined under the name and the new corporate made and fetched; null after the
// closing message, with the definition withdrawn.
Corporate definedCorporate(RepositoryServerDefinition& definition, const String& name) {
    ExceptionHandler& errors = ExceptionHandler::instance();
    // Any message fails the creation, also one from before it; a definition made all the same
    // is withdrawn, so that its name stays free.
    if (definition.define(name) == 0 || errors.count() > 0) {
        return withdrawn(definition, kMessageNotDefined, kLineNotDefined);
    }
    const Corporate made = Corporate::create(theImplemId, 0);
    if (made.isNull()) return withdrawn(definition, kMessageNoCorporateObject, kLineNoCorporateObject);
    Corporate_proxy* proxy = made.get();
    if (proxy->stateWord() == ORB_proxy::kNotFetched) proxy->setStateWord(proxy->load());
    if (errors.count() > 0) return withdrawn(definition, kMessageNoCorporateObject, kLineCorporateObjectFailed);
    return made;
}

}  // namespace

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
    LockManager::instance();
    if (errors.count() > mark) return notOpened(kLineLockManager);
    TransactionOnLevel level;
    if (level.begin() != 0) return Corporate();
    const Corporate corporate = namedCorporate();
    if (corporate.isNull() || corporate.get()->openSteps(trusted) != 0) return Corporate();
    if (level.commit() != 0) return Corporate();
    if (errors.count() > mark) return notOpened(kLineOpenGrowth);
    return corporate;
}

int Corporate_proxy::openSteps(int trusted) {
    if (stateWord() == kNotFetched) setStateWord(load());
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
    setStateWord(kPresent);
    if (trusted == 0 && checkPermission(kReadAction) != 0) {
        notOpened(kLineNotReadable);
        return -1;
    }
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

Corporate Corporate_proxy::createCorporate(const String& name, const String& host, const String& server,
                                           const String& databaseDirectory, const String& databaseName,
                                           const String& user, const String& password, const String& directory) {
    const String corporateName = cutName(name);
    if (checkName(String(kCorporateKind), corporateName) != 0) {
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
        raiseServerError(kMessageNoDirectory, kModule, kLineNoDirectory) << directory;
        return Corporate();
    }
    RepositoryServerDefinition definition;
    const Corporate made = definedCorporate(definition, corporateName);
    if (made.isNull()) return Corporate();
    if (SSADbHandler::of(db)->createDatabase() < 0) {
        raiseServerError(kMessageDatabaseNotCreated, kModule, kLineDatabaseNotCreated) << databaseName;
        definition.cancel();
        return Corporate();
    }
    Corporate_proxy* proxy = made.get();
    proxy->takeNewRepository(corporateName, directory, password);
    Transaction::setLogDirectory(directory);
    if (proxy->buildNewRepository(definition) != 0) return Corporate();
    Transaction::setLogDirectory(proxy->repositoryDirectory_.path());
    definition.acknowledge();
    return made;
}

void Corporate_proxy::takeNewRepository(const String& name, const String& directory, const String& password) {
    clearCache();
    // Nothing is stored yet: the attributes set here are the whole object.
    setStateWord(kPresent);
    name_ = name;
    copyConnection();
    databasePassword_ = password;
    String absolute = directory;
    makeAbsolute(absolute);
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
    if (runCreateScript() != 0) return abandonNewRepository(definition, kLineTablesNotCreated);
    if (create() != 0) return abandonNewRepository(definition, kLineStorageNotCreated);
    if (level.commit() == 0) return 0;
    tree.remove(1);
    return abandonNewRepository(definition, kLineCreationNotCommitted);
}

int Corporate_proxy::abandonNewRepository(RepositoryServerDefinition& definition, int line) {
    // The transaction goes before the database it runs in: erasing only disconnects, and the
    // objects it logged would otherwise be stored by the next one.
    if (Transaction::active()) Transaction::abort();
    SSADbHandler::of(theDatabase())->eraseDatabase();
    definition.cancel();
    if (line != 0) raiseServerError(kMessageNotCreated, kModule, line) << id().asString();
    return -1;
}
