// The root of the repository classes (module repositobj). See
// repository/core/RepositoryObject_proxy.h.
#include "repository/core/RepositoryObject_proxy.h"

#include "base/ExceptionHandler.h"
#include "base/Message.h"
#include "database/Database.h"
#include "database/DatabaseObject.h"
#include "message/Messages112.h"
#include "orb/HandleKeyTraits.h"
#include "orb/Principal.h"
#include "repository/core/ClientPrincipal.h"
#include "repository/core/FailedAnswer.h"
#include "repository/core/FullName.h"
#include "repository/core/LockClient.h"
#include "repository/core/ServerMessages.h"

namespace {

// Supplies the behaviour repository objects share: naming in messages, locks for the current
// caller, permission checks and the root row column. A locking call runs its check first and then
// asks the lock manager, and each layer that fails raises its own error after the one below, so
// the stack reads from cause to consequence. The hooks isChangeable, checkPermission and touch
// raise no objection here, and a derived class tightens the lock operations by overriding the
// first two. Message insertion and index key text share one helper, which may fetch the object
// before naming it.
constexpr char kRootIdColumn[] = "c_id";
constexpr char kFullNamePrefix[] = "Object with id ";
constexpr char kNullHandleText[] = "?";
constexpr char kDisposedPrefix[] = "disposed object ";

// The object's name as a message inserts it, after its failed fetch's messages were taken off
// the stack again when it turned out deleted.
String nameInMessage(Persistent_proxy* object) {
    ExceptionHandler& errors = ExceptionHandler::instance();
    // The count taken before the fetch is the point to cut back to, so errors that were already
    // there survive. With 2 errors on the stack and 1 added by the fetch, the cut leaves the first
    // 2.
    const int before = errors.count();
    errors.setMark(before);
    if (object->stateWord() == ORB_proxy::kNotFetched) object->fetched();
    // The state is read again because the fetch may have changed it. If the object is not deleted,
    // messages of the fetch stay on the stack.
    if (object->stateWord() != ORB_proxy::kDeleted) return object->name();
    errors.removeFrom(before);
    return String(kDisposedPrefix) + object->id().asString();
}

// The read locks of the current caller on the object of id.
int readLocksOn(const OBID& id) {
    const Principal* caller = clientPrincipal();
    LockDescription description;
    description.setPid(static_cast<int>(caller->pid()));
    description.setHost(caller->host());
    description.setType(LockClient::kReadLock);
    description.setObject(id);
    return LockClient::instance().findLocks(description).length;
}

}  // namespace

String RepositoryObject_proxy::fullName() {
    return String(kFullNamePrefix) + id().asString();
}

Corporate RepositoryObject_proxy::corporate() {
    return Corporate();
}

int RepositoryObject_proxy::lockForWrite(const String& reason) {
    if (checkModify() != 0) {
        raiseServerError(kMessageCacheLock, kModule, kLineWriteRefused) << static_cast<Persistent_proxy*>(this);
        return kFailed;
    }
    // Here 0 means that the lock was refused, the reverse of the 0 for success that this method
    // returns.
    if (lock(LockClient::kWriteLock, reason) == 0) {
        raiseServerError(kMessageCacheLock, kModule, kLineWriteLockRefused) << static_cast<Persistent_proxy*>(this);
        return kFailed;
    }
    return 0;
}

int RepositoryObject_proxy::lockForRead(const String& reason) {
    // isChangeable is not asked, so an object that refuses changes can still be locked for
    // reading.
    if (checkPermission(kReadAction) == kFailed) {
        raiseServerError(kMessageCacheLock, kModule, kLineReadRefused) << static_cast<Persistent_proxy*>(this);
        return kFailed;
    }
    if (lock(LockClient::kReadLock, reason) == 0) {
        raiseServerError(kMessageCacheLock, kModule, kLineReadLockRefused) << static_cast<Persistent_proxy*>(this);
        return kFailed;
    }
    return 0;
}

int RepositoryObject_proxy::unlock() {
    // The base must be named: a plain unlock() would call this override again without end.
    if (Persistent_proxy::unlock() == kFailed) {
        raiseServerError(kMessageNotUnlocked, kModule, kLineNotUnlocked) << static_cast<Persistent_proxy*>(this);
        return kFailed;
    }
    return 0;
}

int RepositoryObject_proxy::edit() {
    const String reason = FullName(kMessageEditReason).text();
    // For an object that is not changeable the stack ends up with 112185 from checkModify, 112170
    // from lockForWrite and 112141 from here, in that order.
    if (lockForWrite(reason) == kFailed) {
        raiseServerError(kMessageNotEdited, kModule, kLineNotEdited) << static_cast<Persistent_proxy*>(this);
        return kFailed;
    }
    return 0;
}

int RepositoryObject_proxy::quit() {
    if (unlock() == kFailed) {
        raiseServerError(kMessageNotQuit, kModule, kLineNotQuit) << static_cast<Persistent_proxy*>(this);
        return kFailed;
    }
    return 0;
}

String RepositoryObject_proxy::name() {
    return fullName();
}

int RepositoryObject_proxy::isChangeable() {
    return 1;
}

int RepositoryObject_proxy::checkPermission(int /*action*/) {
    return 0;
}

void RepositoryObject_proxy::writeRow(DatabaseObject& row) {
    row.add(kRootIdColumn, id());
}

void RepositoryObject_proxy::readRow(const DatabaseObject& row) {
    // The value is dropped because the row constructor takes the identifier from the same column.
    // The state becomes present only after this read.
    row.getReference(kRootIdColumn);
    setStateWord(kPresent);
}

int RepositoryObject_proxy::touch() {
    return 0;
}

void RepositoryObject_proxy::describeColumns(DatabaseObject& row) {
    // The assignment discards columns described earlier, so a derived class has to call this
    // before it adds its own.
    row = DatabaseObject();
    row.addOBIDColumn(kRootIdColumn);
}

// The refusal of the permission check is its own message.
int RepositoryObject_proxy::checkModify() {
    if (checkPermission(kModifyAction) == kFailed) return kFailed;
    if (isChangeable() == 0) {
        raiseServerError(kMessageNotChangeable, kModule, kLineNotChangeable) << static_cast<Persistent_proxy*>(this);
        return kFailed;
    }
    return 0;
}

int RepositoryObject_proxy::checkReadLocked() {
    if (readLocksOn(id()) != 0) return 0;
    raiseServerError(kMessageNotReadLocked, kModule, kLineNotReadLocked) << static_cast<Persistent_proxy*>(this);
    return kFailed;
}

int RepositoryObject_proxy::checkExists() {
    // The query fills this through its address. Starting at 0 makes a query that delivers nothing
    // count as a missing row.
    int rows = 0;
    const String table = tableName();
    Database& db = theDatabase();
    Query* query = db.newSelect();
    db.select("count(*)", &rows);
    db.from(table.chars());
    db.where(kSelectCondition, id());
    db.execute(query);
    if (db.status() == 0 && rows > 0) return 0;
    raiseServerError(kMessageMissing, kModule, kLineNotExisting) << static_cast<Persistent_proxy*>(this);
    return kFailed;
}

void RepositoryObject_proxy::useObjectKeyRenderer() {
    // The comma expression installs the renderer and yields true. As the initialiser of a function
    // static it runs on the first call only, although the constructors call this for every object.
    static const bool installed = (setHandleKeyRenderer(&objectKeyText), true);
    (void)installed;
}

int readLockCount(const RepositoryObject& object) {
    return readLocksOn(object.isNull() ? OBID::nil() : object.get()->id());
}

Message& operator<<(Message& message, const RepositoryObject& object) {
    if (object.isNull()) return message << kNullHandleText;
    return message << nameInMessage(object.get());
}

String objectKeyText(ORB_proxy* proxy) {
    if (proxy == nullptr) return String(kNullHandleText);
    // ORB_proxy is a virtual base, from which static_cast cannot go down, so castTo makes the
    // step. It answers a void pointer, which must be cast to exactly the type asked for.
    auto* object = static_cast<Persistent_proxy*>(proxy->castTo(typeid(Persistent_proxy)));
    if (object == nullptr) return plainHandleKeyText(proxy);
    return nameInMessage(object);
}
