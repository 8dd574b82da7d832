// Persistent rows of the repository objects (module persistprx). See
// repository/core/Persistent_proxy.h.
#include "repository/core/Persistent_proxy.h"

#include "base/ExceptionHandler.h"
#include "base/Message.h"
#include "database/Database.h"
#include "database/DatabaseObject.h"
#include "message/Messages112.h"
#include "orb/BOA.h"
#include "orb/ClassRegistry.h"
#include "orb/Principal.h"
#include "orb/ProcessImplemId.h"
#include "repository/core/CacheControl.h"
#include "repository/core/ClientPrincipal.h"
#include "repository/core/FailedAnswer.h"
#include "repository/core/LockClient.h"
#include "repository/core/ServerMessages.h"
#include "repository/core/TableOwner.h"
#include "repository/core/Transaction.h"

namespace {

// Ties an object's state word to its row in the database. A first use and a refetch both end in
// one select step, which settles the state, joins the cache and raises the errors. Writing goes
// through plain statements, and the wrappers around them add messages, cache membership and the
// transaction's reports. The statements share one process-wide Database, so its status tells only
// about the latest of them.
constexpr char kObjectTextPrefix[] = "Persistent object ";
constexpr char kIdColumn[] = "c_id";
constexpr char kNullObjectText[] = "?";

// Without the connected database nothing can be fetched: the process ends.
void requireConnectedDatabase() {
    // Compares addresses: a connected Database other than the process-wide one also ends the
    // process.
    if (Database::connected() == &theDatabase()) return;
    ExceptionHandler::instance().add(FATAL, 112118);
    BOA::fatalExit();
}

bool noRow() {
    // Reads the status left by the last statement, so it must be asked before another one runs.
    return theDatabase().status() == Database::kNoRow;
}

}  // namespace

// The class is abstract, so its ORB_proxy base is always built by a more derived class,
// with identity or without.
Persistent_proxy::Persistent_proxy(const OBID& id, int state) {
    // The test guards the shared virtual base: without it, an identifier already given by the most
    // derived class would be replaced.
    if (stateWord() == kNoId) setId(id, state);
}

Persistent_proxy::Persistent_proxy(const DatabaseObject& row) {
    if (stateWord() == kNoId) setId(rowIdentifier(row), kPresent);
}

Persistent_proxy::Persistent_proxy(const ORB_ClassInfo& cls, uint32_t tableId) {
    // The state is present although no row exists yet; with state 1 the first use would select a
    // row that insertRow has still to write.
    if (stateWord() == kNoId) setId(newObjectId(cls, tableId), kPresent);
}

Persistent_proxy::Persistent_proxy(const ORB_ClassInfo& cls, const TableOwner& owner)
    : Persistent_proxy(cls, static_cast<uint32_t>(owner.tableId())) {}

Persistent_proxy::Persistent_proxy() = default;

Persistent_proxy::~Persistent_proxy() {
    // Runs while the ORB_proxy part, with the identifier, still exists; that part is destroyed
    // after this one.
    if (cacheEntry_ != nullptr) CacheControl::remove(cacheEntry_, this);
}

const std::type_info& Persistent_proxy::typeId() const {
    return typeid(Persistent_proxy);
}

void* Persistent_proxy::castTo(const std::type_info& type) {
    // With virtual bases the parts of one object can have different addresses, so each class must
    // answer its own this.
    if (type == typeid(Persistent_proxy)) return this;
    return ORB_proxy::castTo(type);
}

int Persistent_proxy::state() {
    return load();
}

int Persistent_proxy::state2() {
    return reload();
}

void Persistent_proxy::dropCachedState() {
    unload();
}

String Persistent_proxy::name() {
    return persistentObjectText(this);
}

void Persistent_proxy::touchCache() {
    if (cacheEntry_ == nullptr) {
        // The identifier names the cache entry, so it has to be set before the first call.
        CacheControl::join(cacheEntry_, this, id());
    } else {
        CacheControl::refresh(cacheEntry_);
    }
}

// State 4: ERROR 112174, still 4. State 1: the select step. Any other state stays.
int Persistent_proxy::load() {
    switch (stateWord()) {
        case kDeleted:
            touchCache();
            raiseServerError(kMessageDeleted, kModule, kLineLoadDeleted) << persistentObjectText(this);
            return kDeleted;
        case kNotFetched:
            // With true, an SQL failure other than a missing row ends the process instead of
            // returning.
            return fetch(kLineLoadNoRow, true);
        // A stale object (3) lands here too and is not selected again; that is left to reload.
        default:
            return stateWord();
    }
}

// State 4: ERROR 112174, still 4. States 1 and 3: unload, then the select step, where another
// SQL failure is an ERROR that leaves the object unfetched. States 0 and 2 stay.
int Persistent_proxy::reload() {
    switch (stateWord()) {
        case kDeleted:
            touchCache();
            raiseServerError(kMessageDeleted, kModule, kLineReloadDeleted) << persistentObjectText(this);
            return kDeleted;
        case kNotFetched:
        case kStale:
            // Being virtual, this also resets the attributes of derived classes. It leaves state
            // 1, which fetch expects and which remains if the select fails for a reason other than
            // a missing row.
            unload();
            return fetch(kLineReloadNoRow, false);
        default:
            return stateWord();
    }
}

// A found row makes the object present; the state after touchCache is answered, since a
// cache reset during touchCache unloads the object again and its attributes are then gone.
// No row: ERROR 112173, the object is marked deleted (observers told), 4.
int Persistent_proxy::fetch(int notFoundLine, bool otherFailureFatal) {
    requireConnectedDatabase();
    if (selectById() == 0) {
        // Must come before touchCache: set afterwards, it would overwrite the 1 left by a cache
        // reset and claim attributes that are gone.
        setStateWord(kPresent);
        touchCache();
        return stateWord();
    }
    if (noRow()) {
        raiseServerError(kMessageMissing, kModule, notFoundLine) << persistentObjectText(this);
        markDeleted();
        touchCache();
        return kDeleted;
    }
    if (otherFailureFatal) {
        ExceptionHandler::instance().add(FATAL, 112159) << persistentObjectText(this);
        BOA::fatalExit();
    }
    raiseServerError(kMessageNotRead, kModule, kLineReloadNotRead) << persistentObjectText(this);
    // Matches the state word, which is still 1 because nothing on this path has changed it.
    return kNotFetched;
}

int Persistent_proxy::store() {
    return 0;
}

void Persistent_proxy::unload() {
    CacheControl::leave(cacheEntry_, this);
    // The identifier is kept, so a later use can select the same row again.
    setStateWord(kNotFetched);
}

int Persistent_proxy::ensureLoaded() {
    if (stateWord() != kPresent) refresh();
    // Judged by the state word after the refresh, so a failed fetch or a cache reset during it
    // gives -1.
    return stateWord() == kPresent ? 0 : kFailed;
}

// The object is reported changed before the statement runs.
int Persistent_proxy::updateRow() {
    Transaction::logChanged(this);
    if (updateStatement() == 0) return 0;
    // Unlike fetch, a missing row does not mark the object deleted here; the state word stays as
    // it was.
    if (noRow()) raiseServerError(kMessageMissing, kModule, kLineUpdateNoRow) << persistentObjectText(this);
    raiseServerError(kMessageNotWritten, kModule, kLineUpdateNotWritten) << persistentObjectText(this);
    return kFailed;
}

// A new row joins the cache (and gets its cache lock) and is reported changed.
int Persistent_proxy::insertRow() {
    if (insertStatement() != 0) {
        raiseServerError(kMessageNotWritten, kModule, kLineInsertNotWritten) << persistentObjectText(this);
        raiseServerError(kMessageNotCreated, kModule, kLineInsertNotCreated) << persistentObjectText(this);
        return kFailed;
    }
    // Reached only after a successful insert, so a failed one neither joins the cache nor reports
    // a change.
    touchCache();
    Transaction::logChanged(this);
    return 0;
}

// A deleted object has no row left: nothing is sent.
int Persistent_proxy::deleteRow() {
    if (stateWord() == kDeleted) return 0;
    if (deleteStatement() != 0) {
        if (noRow()) raiseServerError(kMessageMissing, kModule, kLineDeleteNoRow) << persistentObjectText(this);
        raiseServerError(kMessageNotDeleted, kModule, kLineDeleteNotDeleted) << persistentObjectText(this);
        raiseServerError(kMessageNotDestroyed, kModule, kLineDeleteNotDestroyed) << persistentObjectText(this);
        return kFailed;
    }
    // Reported after the statement, unlike an update, so a refused deletion is not recorded as
    // done.
    Transaction::logDeleted(this);
    return 0;
}

int Persistent_proxy::selectById() {
    DatabaseObject row;
    describeRow(row);
    // The local String keeps the table name alive until execute, since the Database is handed only
    // a character pointer. The other statements do the same.
    const String table = tableName();
    Database& db = theDatabase();
    db.newSelect();
    db.selectRow(row);
    db.from(table.chars());
    db.where(kSelectCondition, id());
    if (db.execute() != 0) return kFailed;
    row.rewind();
    // Attributes are read only after a successful execute; a failed select leaves them untouched.
    readRow(row);
    return 0;
}

int Persistent_proxy::insertStatement() {
    DatabaseObject row;
    writeRow(row);
    const String table = tableName();
    Database& db = theDatabase();
    db.newInsert();
    db.insertInto(table.chars());
    db.insertRow(row);
    return db.execute();
}

int Persistent_proxy::updateStatement() {
    DatabaseObject row;
    // No state is checked, so the caller must have the object loaded: after unload, writeRow would
    // supply reset attributes and the update would store them.
    writeRow(row);
    const String table = tableName();
    Database& db = theDatabase();
    db.newUpdate();
    db.update(table.chars());
    db.updateRow(row);
    // Confines the update to this object's row; without the condition the whole table would
    // change.
    db.where(kChangeCondition, id());
    return db.execute();
}

int Persistent_proxy::deleteStatement() {
    const String table = tableName();
    Database& db = theDatabase();
    db.newDelete();
    db.deleteFrom(table.chars());
    // Needed for the same reason as in the update: without it the statement would empty the table.
    db.where(kChangeCondition, id());
    return db.execute();
}

LockId Persistent_proxy::lock(int type, const String& reason) {
    const Principal* caller = clientPrincipal();
    // The lock is taken in the name of the client's process, by pid and host; unlock has to
    // present the same pair.
    return LockClient::instance().lock(id(), type, static_cast<int>(caller->pid()), caller->host(),
                                       caller->user(), reason);
}

int Persistent_proxy::unlock() {
    const Principal* caller = clientPrincipal();
    return LockClient::instance().unlock(id(), static_cast<int>(caller->pid()), caller->host());
}

OBID Persistent_proxy::newObjectId(const ORB_ClassInfo& cls, uint32_t tableId) {
    return OBID::create(cls.className, theImplemId, tableId);
}

void Persistent_proxy::takeRow(const DatabaseObject& row) {
    // A present object may hold changes not yet written, which a row read elsewhere would
    // overwrite.
    if (stateWord() == kNotFetched || stateWord() == kStale) readRow(row);
}

String persistentObjectText(const Persistent_proxy* object) {
    // Uses the identifier alone, so it also works for an object that was never fetched. The
    // pointer must not be null; the message operator tests that itself.
    return String(kObjectTextPrefix) + object->id().asString();
}

Message& operator<<(Message& message, const Persistent_proxy* object) {
    if (object == nullptr) return message << kNullObjectText;
    // The const is cast away because name() is not a const method; being virtual, it lets a
    // derived class supply its own text.
    return message << const_cast<Persistent_proxy*>(object)->name();
}

OBID rowIdentifier(const DatabaseObject& row) {
    return row.getReference(kIdColumn);
}
