// The level stack of the repository transaction. See repository/core/TransactionOnLevel.h.
#include "repository/core/TransactionOnLevel.h"

#include "base/ExceptionHandler.h"
#include "repository/core/Transaction.h"

namespace {

TransactionOnLevel* currentLevel = nullptr;
// The error stack's size when the living outermost level was made: only messages above it
// decide the level's end.
int errorStackMark = 0;

}  // namespace

TransactionOnLevel::TransactionOnLevel() : previous_(currentLevel) {
    currentLevel = this;
    if (previous_ == nullptr) errorStackMark = ExceptionHandler::instance().count();
}

TransactionOnLevel::~TransactionOnLevel() {
    if (previous_ == nullptr && Transaction::active()) {
        if (ExceptionHandler::instance().containsError(errorStackMark)) {
            Transaction::abort();
        } else {
            Transaction::commit();
        }
    }
    currentLevel = previous_;
}

int TransactionOnLevel::begin() {
    return previous_ == nullptr ? Transaction::begin() : 0;
}

int TransactionOnLevel::commit() {
    if (previous_ != nullptr || !Transaction::active()) return 0;
    return Transaction::commit();
}

TransactionOnLevel* TransactionOnLevel::current() {
    return currentLevel;
}
