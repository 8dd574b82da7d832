// Models (module model). See repository/corporate/Model_proxy.h.
#include "repository/corporate/Model_proxy.h"

#include "base/ExceptionHandler.h"
#include "base/FileOps.h"
#include "base/Message.h"
#include "base/MethodCleanup.h"
#include "database/Database.h"
#include "database/DatabaseObject.h"
#include "database/DatabaseTemplate.h"
#include "message/Messages112.h"
#include "message/Messages116.h"
#include "orb/ClassRegistry.h"
#include "orb/Principal.h"
#include "repository/core/AccessClient.h"
#include "repository/core/ClientPrincipal.h"
#include "repository/core/ControlledClass_proxy.h"
#include "repository/core/FullName.h"
#include "repository/core/HandleAccess.h"
#include "repository/core/ServerMessages.h"
#include "repository/core/TableText.h"
#include "repository/core/Transaction.h"
#include "repository/core/TransactionOnLevel.h"
#include "repository/core/User_proxy.h"
#include "repository/corporate/CorporateDirectoryCalls.h"
#include "repository/corporate/Corporate_proxy.h"
#include "repository/corporate/ModelList_proxy.h"
#include "repository/corporate/NameCharacters.h"
#include "repository/corporate/OwnerDirectory.h"
#include "services/LockManager.h"
#include "services/LockManager_proxy.h"

#include <string>

namespace {

// Stores a model of a corporate, which has a row in the corporate's table and tables and a
// directory of its own, and controls who may work on it. Two marks guard a model: the reservation,
// kept in the row under a user's name, and the open lock, held by the lock manager on the model's
// open token for one process. Opening checks permissions and the reservation, reserves if the open
// is exclusive, and then locks; closing gives up the reservation first and the lock second.
// Renaming and destroying work under an exclusive open. Attributes are loaded on demand and come
// back empty or as defaults when loading fails.
constexpr char kTokenClass[] = "ModelToken";
constexpr char kModelNameKind[] = "model";
constexpr char kModelCreateTemplate[] = "model_create";
constexpr char kModelDestroyTemplate[] = "model_destroy";
constexpr char kModelCurrentDirectory[] = ".";

// The lock types currentUsers asks for: the bits of a shared and an exclusive open's kinds.
constexpr LockType kAnyOpenBits[] = {1, 2};

String fullNameText(int number) {
    return FullName(number).text();
}

bool containsUser(const ORB_Sequence<User>& users, const User& user) {
    // A linear search by handle comparison, enough for the few users who have one model open.
    for (int32_t i = 0; i < users.length; ++i) {
        if (users[i] == user) return true;
    }
    return false;
}

// Whether the newest message on the error stack has number.
bool newestIs(int number) {
    ExceptionHandler& errors = ExceptionHandler::instance();
    // The count is tested first because an empty stack has no last message to look at.
    return errors.count() > 0 && errors.at(errors.count() - 1).number() == number;
}

}  // namespace

// The directory name stays "." until the row is loaded, so the model has a usable relative name
// even before that.
Model_proxy::Model_proxy(const OBID& id)
    : RepositoryObject_proxy(id, kNotFetched), directoryName_(kModelCurrentDirectory), name_(this), type_(this) {}

Model_proxy::Model_proxy(const DatabaseObject& row, int read)
    : RepositoryObject_proxy(row), directoryName_(kModelCurrentDirectory), name_(this), type_(this) {
    if (read != 0) readRow(row);
}

// Two table ids meet here: the identifier is made with the corporate's, where the model's row is
// kept, while TableOwner gets tableId, which marks the model's own tables.
Model_proxy::Model_proxy(const Corporate& corporate, long tableId, const String& name, const String& type)
    : RepositoryObject_proxy(Model_classInfo, tableOwnerIdOf(corporate)),
      TableOwner(static_cast<int>(tableId)),
      corporate_(corporate),
      name_(this, name),
      type_(this, type) {
    // A constructor cannot return a failure, so it is remembered in directoryUnknown_ and create
    // refuses the model later. corporate_ is already set at this point, which corporateDirectory
    // relies on.
    directoryUnknown_ = freeDirectoryName(corporateDirectory(), tableId, directoryName_) != 0;
    computeDirectory();
}

// Builds a model from a row while taking the corporate and the table id from the arguments, not
// from the row. The other columns are fetched by name, so their order in the row does not matter.
Model_proxy::Model_proxy(const Corporate& corporate, long tableId, const DatabaseObject& row)
    : RepositoryObject_proxy(row),
      TableOwner(static_cast<int>(tableId)),
      corporate_(corporate),
      openToken_(row.getReference("c_opentoken")),
      creator_(row.getString("c_creator")),
      createTime_(row.getDate("c_createtime")),
      reserved_(row.getShort("c_reserved")),
      reserveUser_(row.getString("c_reserveuser")),
      reserveComments_(row.getString("c_reservecomments")),
      reserveTime_(row.getDate("c_reservetime")),
      directoryName_(row.getDirectory("c_directory")),
      name_(this, row.getString("c_name")),
      type_(this, row.getString("c_type")) {
    // Needs corporate_ and directoryName_, both set by the initialisers above.
    computeDirectory();
    ControlledObject_proxy::readRow(row);
}

Model_proxy::~Model_proxy() = default;

String Model_proxy::modelFullName(const String& name, const String& type) {
    FullName text(kMessageModelText);
    text << name << type;
    return text.text();
}

int Model_proxy::freeDirectoryName(const FSDir& repository, long tableId, String& name) {
    return freeOwnerDirectoryName(repository, tableBaseName(), tableId, name);
}

String Model_proxy::fullName() {
    return ensureLoaded() == 0 ? modelFullName(name_.value(), type_.value()) : String();
}

String Model_proxy::name() {
    return ensureLoaded() == 0 ? name_.value() : String();
}

String Model_proxy::type() {
    return ensureLoaded() == 0 ? type_.value() : String();
}

String Model_proxy::creator() {
    return ensureLoaded() == 0 ? creator_ : String();
}

Date Model_proxy::createTime() {
    return ensureLoaded() == 0 ? createTime_ : Date();
}

int Model_proxy::reserved() {
    return ensureLoaded() == 0 ? reserved_ : 0;
}

Date Model_proxy::reserveTime() {
    return ensureLoaded() == 0 ? reserveTime_ : Date();
}

String Model_proxy::reserveUser() {
    return ensureLoaded() == 0 ? reserveUser_ : String();
}

String Model_proxy::reserveComments() {
    return ensureLoaded() == 0 ? reserveComments_ : String();
}

Location Model_proxy::repositoryDirectory() {
    // The fallback is ".", the same value an unloaded or cleared model holds, and not an empty
    // location.
    return ensureLoaded() == 0 ? Location(directoryName_) : Location(kModelCurrentDirectory);
}

int Model_proxy::ownerId() {
    // This is the id of the model's own tables; tableOwner below answers the corporate's owner
    // instead, whose table holds the model's row.
    return TableOwner::tableId();
}

Corporate Model_proxy::corporate() {
    return ensureLoaded() == 0 ? corporate_ : Corporate();
}

SecurityLevel Model_proxy::securityLevel() {
    const Corporate corp = corporate();
    // The corporate itself serves as the security level, so permissions on a model are judged by
    // the corporate's rules.
    return corp.isNull() ? SecurityLevel() : SecurityLevel(corp.get());
}

TableOwner* Model_proxy::tableOwner() {
    // A corporate that is already known is used directly. Only without one is corporate() called,
    // which loads the model's row first.
    const Corporate corp = corporate_.isNull() ? corporate() : corporate_;
    if (corp.isNull()) return nullptr;
    if (corp.get()->stateWord() == kNotFetched) corp.get()->ensureLoaded();
    return corp.get()->tableOwner();
}

ControlledClass Model_proxy::controlledClass() {
    const SecurityLevel level = securityLevel();
    const ControlledClass found =
        level.isNull() ? ControlledClass() : level.get()->findControlledClass(RepositoryId(id().className));
    // A missing class record is reported here, so callers such as create only have to test the
    // handle for null.
    if (found.isNull()) {
        raiseServerError(kMessageMissing, kModule, kLineNoClass)
            << ControlledClass_proxy::controlledClassName(Model_classInfo.className).text();
    }
    return found;
}

int Model_proxy::access(Controlled::Action action, const SecurityLevel&, int report) {
    // The level passed in is ignored and replaced by the model's corporate, so a caller cannot
    // have the access judged against another level.
    return Controlled_proxy::access(action, securityLevel(), report);
}

FSDir Model_proxy::directory() {
    // The result is not tested: if loading fails, the caller gets whatever directory_ holds at
    // that moment.
    ensureLoaded();
    return directory_;
}

FSDir Model_proxy::corporateDirectory() {
    if (corporate_.isNull()) return FSDir();
    // The corporate may be a mere handle so far; its row has to be loaded before its directory can
    // be asked for.
    if (corporate_.get()->stateWord() == kNotFetched) corporate_.get()->ensureLoaded();
    CorporateDirectoryCalls* calls = callsOf<CorporateDirectoryCalls>(corporate_);
    return calls == nullptr ? FSDir() : calls->repositoryDirectory();
}

void Model_proxy::computeDirectory() {
    // Starts again from the corporate's directory each time, so repeated calls do not append the
    // model's name twice.
    directory_ = corporateDirectory();
    directory_ += directoryName_;
}

void Model_proxy::writeRow(DatabaseObject& row) {
    ControlledObject_proxy::writeRow(row);
    writeColumns(row);
}

void Model_proxy::readRow(const DatabaseObject& row) {
    ControlledObject_proxy::readRow(row);
    readColumns(row);
    // This must come last, because the path is built from the corporate and the directory name
    // that the columns have just supplied.
    computeDirectory();
}

void Model_proxy::clearCache() {
    ControlledObject_proxy::clearCache();
    corporate_ = Corporate();
    openToken_ = OBID::nil();
    creator_ = String();
    reserveUser_ = String();
    reserveComments_ = String();
    createTime_ = Date();
    reserveTime_ = Date();
    reserved_ = 0;
    directoryName_ = kModelCurrentDirectory;
    // With the row's values gone the model no longer knows its own tables, so the id returns to 0
    // until the next load.
    setTableId(0);
    // The name and type are keys of the corporate's list index, so that index has to learn that
    // they no longer hold.
    name_.invalidateIndexes();
    type_.invalidateIndexes();
}

int Model_proxy::create() {
    // A model without a free directory name gets a null record, which sends it into the same
    // refusal as a missing class or permission.
    const ControlledClass record = directoryUnknown_ ? ControlledClass() : controlledClass();
    // The tests run from left to right, so the tables are created only once the class record
    // exists and the Create permission is given. createTables cleans up after its own failure, so
    // this branch drops nothing.
    if (record.isNull() || record.get()->checkPermission(Controlled::Create) != 0 || createTables() != 0) {
        raiseServerError(kMessageNotCreated, kModule, kLineCreateRefused) << fullName();
        return -1;
    }
    const User user = corporate_.get()->currentUser();
    if (user.isNull()) {
        raiseServerError(kMessageNotCreated, kModule, kLineNoCurrentUser) << fullName();
        // The tables exist from here on, so each later failure has to drop them again before
        // returning.
        destroyTables();
        return -1;
    }
    // The token is what open locks are taken on. It combines the model's implementation id with
    // its own table id and is kept in the row, so processes that load the same model lock the same
    // object.
    openToken_ = OBID::create(kTokenClass, id().implemId, static_cast<uint32_t>(TableOwner::tableId()));
    creator_ = user.get()->userName();
    createTime_ = Date::now();
    reserved_ = 0;
    reserveUser_ = String();
    reserveComments_ = String();
    reserveTime_ = Date();
    if (ControlledObject_proxy::create() == 0) return 0;
    destroyTables();
    return -1;
}

int Model_proxy::storeRow() {
    return Persistent_proxy::insertRow();
}

int Model_proxy::runTemplate(const char* name) {
    DatabaseTemplate script{String(name), String(DatabaseTemplate::kExtension)};
    script.setVariable("repositoryName", corporate_.isNull() ? String() : corporate_.get()->name());
    script.setVariable("databaseName", corporate_.isNull() ? String() : corporate_.get()->databaseName());
    script.setVariable("modelName", name_.value());
    script.setVariable("modelType", type_.value());
    script.setVariable("tableSuffix", TableOwner::tableId());
    // Answers 1 when the template is missing or cannot be expanded, which means that no statement
    // has reached the database. Answers -1 when the script itself failed, possibly after some of
    // its statements took effect. createTables depends on this difference.
    if (script.loaded() == 0 || script.expand() != 0) return 1;
    return theDatabase().runScript(script.text(), 0) == 0 ? 0 : -1;
}

int Model_proxy::createTables() {
    const int outcome = runTemplate(kModelCreateTemplate);
    if (outcome == 0) return 0;
    // Nothing was run, so there are no tables to drop.
    if (outcome > 0) {
        raiseServerError(kMessageNotCreated, kModule, kLineNoTemplate) << fullNameText(kMessageNoTemplate);
        return -1;
    }
    ExceptionHandler& errors = ExceptionHandler::instance();
    // A failed script may have created some tables, so the destroy script is run, and its own
    // complaints, for example about tables that were never made, are removed again. With 3
    // messages on the stack the mark is 3, and whatever the clean-up adds from position 3 on is
    // dropped, leaving the script's own error.
    const int mark = errors.count();
    errors.setMark(mark);
    destroyTables();
    errors.removeFrom(mark);
    raiseServerError(kMessageNotCreated, kModule, kLineScriptFailed) << fullNameText(kMessageTemplateScriptFailed);
    return -1;
}

int Model_proxy::destroyTables() {
    if (runTemplate(kModelDestroyTemplate) == 0) return 0;
    raiseServerError(kMessageNotDestroyed, kModule, kLineDropFailed) << fullNameText(kMessageTemplateScriptFailed);
    return -1;
}

int Model_proxy::requireCurrentUser(String& userName) {
    // On success the row is loaded and corporate_ is not null, so the callers may use both without
    // testing again. On failure no message is added here.
    if (ensureLoaded() != 0 || corporate_.isNull()) return -1;
    const User user = corporate_.get()->currentUser();
    if (user.isNull()) return -1;
    userName = user.get()->userName();
    return 0;
}

ORB_Sequence<LockId> Model_proxy::openTokenLocks() {
    LockManager manager = LockManager::instance();
    // Without a lock manager the answer looks the same as for a model nobody has open.
    if (manager.isNull()) return ORB_Sequence<LockId>();
    LockDescription query;
    query.setObject(openToken_);
    // Both bits are asked for, so shared and exclusive opens are both found.
    for (LockType bits : kAnyOpenBits) query.addType(bits);
    return manager->findLocks(query);
}

ORB_Sequence<User> Model_proxy::currentUsers() {
    ORB_Sequence<User> users;
    if (ensureLoaded() != 0 || corporate_.isNull()) return users;
    const ORB_Sequence<LockId> locks = openTokenLocks();
    if (locks.length == 0) return users;
    LockManager manager = LockManager::instance();
    LockDescription description;
    for (int32_t i = 0; i < locks.length; ++i) {
        description.clear();
        manager->describeLock(locks[i], description);
        const User user = corporate_.get()->findUser(description.user);
        // One user may hold several locks, from several processes, but is listed once: locks of A,
        // B and A give A and B. Lock holders whom the corporate does not know are left out.
        if (!user.isNull() && !containsUser(users, user)) *users.at(users.length, 1) = user;
    }
    return users;
}

int Model_proxy::open(int readOnly, int exclusive, const String& comments) {
    // The context message depends on the kind of open, and fullName is taken now, before any step
    // can fail.
    MethodCleanup guard(exclusive != 0 ? kMessageOpenExclusive : kMessageOpenShared);
    guard << fullName();
    TransactionOnLevel level;
    if (level.begin() != 0) return -1;
    // Returning here leaves the level uncommitted; only a complete open reaches the commit.
    if (openSteps(readOnly, exclusive, comments) != 0) return -1;
    return level.commit() == 0 ? 0 : -1;
}

int Model_proxy::openSteps(int readOnly, int exclusive, const String& comments) {
    String userName;
    if (requireCurrentUser(userName) != 0) return -1;
    // opened_ belongs to this proxy, so the test catches a second open through the same object;
    // opens by other processes are caught by the lock.
    if (opened_ != 0) {
        raiseServerError(kMessageOpenTwice, kModule, kLineOpenTwice) << fullName();
        return -1;
    }
    if (checkPermission(Controlled::Read) != 0) return -1;
    // Read permission is needed in any case, Modify only when the open is not read-only. An
    // exclusive open of an unreserved model needs Reserve as well, since reserve checks it.
    if (readOnly == 0 && checkPermission(Controlled::Modify) != 0) return -1;
    reservedByOpen_ = 0;
    if (reserved_ != 0) {
        // Another user's reservation refuses every kind of open, even a shared read-only one. The
        // user's own reservation lets the open go on, and reservedByOpen_ stays 0, so close will
        // leave that reservation in place.
        if (userName != reserveUser_) {
            raiseServerError(kMessageReservedByOther, kModule, kLineReservedByOther) << reserveUser_ << fullName();
            return -1;
        }
    } else if (exclusive != 0) {
        if (reserve(comments.length() == 0 ? fullNameText(kMessageOpenComment) : comments) != 0) return -1;
        // Remembers that this open made the reservation, so that close or a refused lock gives it
        // up again.
        reservedByOpen_ = 1;
    }
    const Principal* caller = clientPrincipal();
    LockManager manager = LockManager::instance();
    // The process id and host are recorded with the lock; unreserveSteps compares them later to
    // tell this process's lock from others. A handle of 0 stands for a refused lock and also for a
    // missing lock manager.
    openLock_ = manager.isNull() ? 0
                                 : manager->lock(openToken_, exclusive != 0 ? kExclusiveOpen : kSharedOpen,
                                                 static_cast<int>(caller->pid()), caller->host(), caller->user(),
                                                 fullNameText(kMessageLockReason));
    if (openLock_ == 0) {
        refuseOpen();
        return -1;
    }
    opened_ = 1;
    return 0;
}

void Model_proxy::refuseOpen() {
    // This has to be tested before anything else can add a message, since only the newest one is
    // looked at. Other lock failures keep their own message without a list of users.
    if (newestIs(kMessageLockHeld)) {
        const ORB_Sequence<User> users = currentUsers();
        std::string names;
        for (int32_t i = 0; i < users.length; ++i) {
            if (i > 0) names += ", ";
            // Builds a quoted list, such as 'ann', 'bob' for two users.
            names += std::string("'") + users[i].get()->userName().chars() + "'";
        }
        raiseServerError(kMessageInUse, kModule, kLineInUse) << String(names.c_str()) << fullName();
    }
    // The reservation was made before the lock was tried, so it is withdrawn here; one that the
    // user held before the open is not touched.
    if (reservedByOpen_ != 0) {
        unreserve();
        reservedByOpen_ = 0;
    }
}

int Model_proxy::close() {
    MethodCleanup guard(kMessageCloseFailed);
    guard << fullName();
    TransactionOnLevel level;
    if (level.begin() != 0) return -1;
    const int result = closeSteps();
    if (result != 0) return -1;
    return level.commit() == 0 ? 0 : -1;
}

int Model_proxy::closeSteps() {
    String userName;
    if (requireCurrentUser(userName) != 0) return -1;
    if (opened_ == 0) {
        raiseServerError(kMessageNotOpen, kModule, kLineNotOpened) << fullName();
        return -1;
    }
    // The reservation goes first, while the lock is still held. If that fails, the method returns
    // with the lock and opened_ unchanged, so the model still counts as open and close can be
    // tried again.
    if (reservedByOpen_ != 0) {
        if (unreserve() != 0) return -1;
        reservedByOpen_ = 0;
    }
    int result = 0;
    if (openLock_ != 0) {
        LockManager manager = LockManager::instance();
        result = manager.isNull() ? -1 : manager->unlock(openLock_);
        // The lock handle and opened_ are reset even when unlocking fails; the failure is reported
        // through the result only.
        openLock_ = 0;
    }
    opened_ = 0;
    return result;
}

int Model_proxy::reserve(const String& comments) {
    MethodCleanup guard(kMessageReserveFailed);
    guard << fullName();
    TransactionOnLevel level;
    if (level.begin() != 0) return -1;
    String userName;
    if (requireCurrentUser(userName) != 0 || checkPermission(Controlled::Reserve) != 0) return -1;
    if (reserved_ != 0) {
        // Reserving again by the same user succeeds without writing: the first comment and time
        // stay, and the new comment is not stored.
        if (userName == reserveUser_) return level.commit() == 0 ? 0 : -1;
        raiseServerError(kMessageReservedByOther, kModule, kLineReservedByOther) << reserveUser_ << fullName();
        return -1;
    }
    if (storeReservation(1, userName, comments, Date(Date::now())) != 0) return -1;
    return level.commit() == 0 ? 0 : -1;
}

int Model_proxy::storeReservation(short flag, const String& user, const String& comments, const Date& time) {
    // The fields are set first because updateRow stores the object's current values.
    reserved_ = flag;
    reserveUser_ = user;
    reserveComments_ = comments;
    reserveTime_ = time;
    return updateRow() == 0 ? 0 : -1;
}

int Model_proxy::unreserve() {
    MethodCleanup guard(kMessageUnreserveFailed);
    guard << fullName();
    TransactionOnLevel level;
    if (level.begin() != 0 || ensureLoaded() != 0 || checkPermission(Controlled::Reserve) != 0) return -1;
    if (unreserveSteps() != 0) return -1;
    return level.commit() == 0 ? 0 : -1;
}

int Model_proxy::unreserveSteps() {
    const Principal* caller = clientPrincipal();
    if (reserved_ == 0) {
        ExceptionHandler::instance().add(ERROR, kMessageNotReserved) << fullName();
        return -1;
    }
    AccessClient* client = AccessClient::current();
    // A caller with the role on the corporate may lift another user's reservation, but the lock
    // test below still applies to that caller.
    const bool superUser = client != nullptr && client->hasRole(securityLevel()) != 0;
    if (!superUser && reserveUser_ != caller->user()) {
        raiseServerError(kMessageNotYours, kModule, kLineNotYours) << fullName();
        return -1;
    }
    const ORB_Sequence<LockId> locks = openTokenLocks();
    LockManager manager = LockManager::instance();
    LockDescription description;
    for (int32_t i = 0; i < locks.length; ++i) {
        description.clear();
        // A lock that can no longer be described is passed over and does not block.
        if (manager->describeLock(locks[i], description) == -1) continue;
        // Only a lock of this very process is tolerated, which lets close unreserve before it
        // unlocks. Both values must match: with the caller at pid 410 on host a, a lock of pid 410
        // on host b refuses, even if it belongs to the same user.
        if (description.pid == static_cast<int>(caller->pid()) && description.host == caller->host()) continue;
        raiseServerError(kMessageLockedElsewhere, kModule, kLineLockedElsewhere) << fullName() << caller->user();
        return -1;
    }
    // Clearing uses the same path as reserving, with flag 0 and empty values, so no old user or
    // comment stays in the row.
    return storeReservation(0, String(), String(), Date());
}

int Model_proxy::name(const String& newName) {
    MethodCleanup guard(kMessageNotRenamed);
    guard << fullName() << newName;
    TransactionOnLevel level;
    // renameSteps uses corporate_ without a test, so a null corporate has to be stopped here.
    if (level.begin() != 0 || ensureLoaded() != 0 || corporate_.isNull() || checkPermission(Controlled::Modify) != 0) {
        return -1;
    }
    if (renameSteps(newName) != 0) return -1;
    return level.commit() == 0 ? 0 : -1;
}

int Model_proxy::renameSteps(const String& newName) {
    if (checkNameCharacters(String(kModelNameKind), newName) != 0) return -1;
    // Only the pair of name and type has to be unique, so the look-up uses the model's present
    // type: a model "gear" of one type does not block "gear" of another.
    if (!corporate_.get()->findModel(newName, type_.value()).isNull()) {
        raiseServerError(kMessageExists, kModule, kLineNameTaken);
        return -1;
    }
    // The exclusive open keeps other processes out while the name changes, and brings the Modify
    // check and a reservation with it.
    if (open(0, 1, fullNameText(kMessageRenameComment)) != 0) return -1;
    name_ = newName;
    if (updateRow() != 0) {
        // Gives back the lock, and the reservation if the open made one.
        close();
        return -1;
    }
    return close() == 0 ? 0 : -1;
}

// The counterpart of close for a model being destroyed: it never touches the row, whereas close
// would try to store the end of the reservation in it. A failed unlock is ignored, and the open
// state is reset in any case.
void Model_proxy::releaseOpenLock() {
    LockManager manager = LockManager::instance();
    if (openLock_ != 0 && !manager.isNull()) manager->unlock(openLock_);
    openLock_ = 0;
    opened_ = 0;
    reservedByOpen_ = 0;
}

int Model_proxy::destroy() {
    MethodCleanup guard(kMessageNotDestroyed);
    guard << fullName();
    // An exclusive open makes sure that nobody else has the model open or reserved before anything
    // is taken away. Apart from that open, this method begins no transaction level of its own;
    // destroyModel supplies one around it.
    if (open(0, 1, fullNameText(kMessageDestroyComment)) != 0) return -1;
    Transaction::logChanged(corporate_.get());
    const ModelList list = corporate_.get()->modelList();
    // The model leaves the index while its name and type are still available as keys. The row has
    // not been touched yet, so an ordinary close is enough on failure.
    if (list.isNull() || list.get()->remove(Model(this)) != 0) {
        close();
        return -1;
    }
    if (ControlledObject_proxy::destroy() != 0) {
        // The refusal is the last message: no context follows it.
        releaseOpenLock();
        guard.setNumber(0);
        return -1;
    }
    // The tables are dropped last, once the base class has agreed to the destruction; a refusal
    // above leaves them as they were.
    if (destroyTables() != 0) {
        releaseOpenLock();
        return -1;
    }
    releaseOpenLock();
    return 0;
}

// Puts the whole destruction into one transaction level, which is committed only if every step of
// destroy succeeded.
int Model_proxy::destroyModel() {
    if (ensureLoaded() != 0) return -1;
    TransactionOnLevel level;
    if (level.begin() != 0 || destroy() != 0) return -1;
    return level.commit() == 0 ? 0 : -1;
}

KeyedValue<String>* Model_proxy::nameKey(const Model& model) {
    if (model.isNull()) return nullptr;
    Model_proxy* proxy = model.get();
    // The index may hold a model whose row was not read yet, so it is loaded before its key is
    // used. The pointer leads into the proxy itself and is valid only as long as the proxy lives.
    if (proxy->stateWord() == kNotFetched) proxy->ensureLoaded();
    return &proxy->name_;
}

KeyedValue<String>* Model_proxy::typeKey(const Model& model) {
    if (model.isNull()) return nullptr;
    Model_proxy* proxy = model.get();
    // Loads on demand as nameKey does; whichever key the index asks for first triggers the load.
    if (proxy->stateWord() == kNotFetched) proxy->ensureLoaded();
    return &proxy->type_;
}

// The row code generated from the description (repository/generated/Model.orb).
#include "repository/rows/Model_row.inc"
