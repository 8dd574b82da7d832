// The transaction record in "transobj0". See repository/core/TransactionObject.h.
#include "repository/core/TransactionObject.h"

#include "base/ExceptionHandler.h"
#include "base/Message.h"
#include "base/ZQEnvironment.h"
#include "database/Database.h"
#include "database/DbTransaction.h"
#include "message/Messages120.h"
#include "orb/Principal.h"
#include "repository/core/FailedAnswer.h"
#include "repository/core/LockClient.h"
#include "repository/core/Transaction.h"

namespace {

constexpr char kDeleteCondition[] = "c_id = ";

}  // namespace

String TransactionObject::identifierSetting() {
    const ZQVar* setting = ZQUBEnvironment::instance()->getVar(kIdentifierKey);
    return setting == nullptr ? String() : setting->value();
}

// A nil identifier names no record either, so it counts as unusable as well.
TransactionObject::TransactionObject(const char* identifierText)
    : path_(String(), String(), String()), identifierText_(identifierText != nullptr ? identifierText : "") {
    usable_ = identifier_.fromString(identifierText_) == 0 && !identifier_.isNil();
}

TransactionObject::~TransactionObject() = default;

// The lock belongs to the process, not to the client whose request is being committed.
int TransactionObject::take(const String& reason) {
    if (lock_ != 0) return kFailed;
    if (!usable_) {
        ExceptionHandler::instance().add(ERROR, kMessageBadIdentifier) << identifierText_;
        return kFailed;
    }
    const Principal* self = Principal::self();
    lock_ = LockClient::instance().lock(identifier_, LockClient::kTransactionRecordLock,
                                        static_cast<int>(self->pid()), self->host(), self->user(), reason);
    return lock_ == 0 ? kFailed : 0;
}

int TransactionObject::release() {
    if (lock_ == 0) return 0;
    if (LockClient::instance().unlock(lock_) != 0) return kFailed;
    lock_ = 0;
    return 0;
}

void TransactionObject::storeLogName(const PathName& path) {
    Database& db = theDatabase();
    db.newInsert();
    db.insertInto(kTable);
    db.insertValue(kIdColumn, identifier_.asString());
    db.insertValue(kPathColumn, String(path.fullName()));
    db.execute();
}

int TransactionObject::readLogName() {
    String id;
    PathName path;
    Database& db = theDatabase();
    db.newSelect();
    db.select(kIdColumn, &id);
    db.select(kPathColumn, &path);
    db.from(kTable);
    if (db.execute() != 0) return kFailed;
    path_ = path;
    return 0;
}

// Outside a repository transaction the row goes in a database transaction of its own; a
// DELETE that succeeded counts only once that transaction committed.
int TransactionObject::clearLogName() {
    if (Transaction::active()) return deleteRow();
    DbTransaction scope(theDatabase());
    if (scope.status() != 0) return kFailed;
    const int deleted = deleteRow();
    if (deleted != 0) return deleted;
    return scope.commit(0);
}

PathName TransactionObject::logPath() const {
    return path_;
}

int TransactionObject::deleteRow() {
    Database& db = theDatabase();
    db.newDelete();
    db.deleteFrom(kTable);
    db.where(kDeleteCondition, identifier_);
    return db.execute();
}
