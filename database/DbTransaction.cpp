// DbTransaction: the process-wide chain of scopes, the error-stack mark of the outermost
// scope, and the begin-pending flag left by a commit without keep-open.
#include "database/DbTransaction.h"

#include "base/ExceptionHandler.h"
#include "database/Database.h"

namespace {

// Scopes always begin their transaction in the default lock mode.
constexpr int kDefaultLockMode = 0;

DbTransaction* innermostScope = nullptr;
int errorStackMark = 0;
bool pendingBegin = false;

}  // namespace

DbTransaction::DbTransaction(Database& database) : database_(&database), outer_(innermostScope) {
    innermostScope = this;
    if (outer_ == nullptr) errorStackMark = ExceptionHandler::instance().count();
    if (outer_ == nullptr || pendingBegin) begin();
}

DbTransaction::~DbTransaction() {
    if (outer_ == nullptr && database_->inTransaction()) {
        bool grew = ExceptionHandler::instance().count() > errorStackMark;
        status_ = grew ? database_->rollback() : database_->commit();
    }
    innermostScope = outer_;
}

int DbTransaction::begin() {
    pendingBegin = false;
    status_ = database_->beginTransaction(kDefaultLockMode) == 0 ? 0 : -1;
    return status_;
}

int DbTransaction::commit(int keepOpen) {
    if (database_->inTransaction()) {
        status_ = database_->commit();
        if (status_ == 0 && keepOpen) begin();
        else if (status_ == 0) pendingBegin = true;
    }
    return status_ != 0 ? -1 : 0;
}

DbTransaction* DbTransaction::innermost() {
    return innermostScope;
}

bool DbTransaction::beginPending() {
    return pendingBegin;
}
