// The repository transaction: begin, the phases of the commit with their undo, abort, and
// the reports and actions that a transaction defers. See repository/core/Transaction.h.
#include "repository/core/Transaction.h"

#include "base/ExceptionHandler.h"
#include "base/String.h"
#include "database/Database.h"
#include "message/Messages112.h"
#include "orb/BOA.h"
#include "orb/ReplyContext.h"
#include "repository/core/CacheControl.h"
#include "repository/core/FSAction.h"
#include "repository/core/FSActionLog.h"
#include "repository/core/HandleAccess.h"
#include "repository/core/LockSet.h"
#include "repository/core/ObjectLog.h"
#include "repository/core/Persistent_proxy.h"
#include "repository/core/ServerMessages.h"

namespace {

// Repository transactions begin in the database's default lock mode.
constexpr int kDefaultLockMode = 0;
// The reason of the transaction record's lock during a commit.
constexpr char kCommitReason[] = "transaction in progress";
// The lock manager's answer of an update that another client's lock refuses.
constexpr int kUpdateRefused = -2;

// Never destroyed: a process that ends inside a transaction must not unlock from a static
// destructor, when the ORB may be gone.
LockSet& transactionLocks() {
    static LockSet* locks = new LockSet;
    return *locks;
}

// What one commit got done, for its undo and its ending.
struct CommitRun {
    FSActionLog* log = FSActionLog::installed();
    bool recordTaken = false;
    // The record was not taken, or the lock manager refused the update.
    bool refused = false;
    bool locksAnnounced = false;
    bool databaseTried = false;
    bool databaseCommitted = false;
    // Performing the log failed after the database commit: log and row stay for recovery.
    bool logKept = false;
    bool lockCommitTried = false;
};

// Phase 1. The row is written inside the open database transaction, so that it becomes
// permanent with the database commit; a failure shows by the messages it pushed.
bool takeRecord(CommitRun& run) {
    if (run.log == nullptr || !run.log->isOpen()) return true;
    if (run.log->takeRecord(String(kCommitReason)) != 0) {
        run.refused = true;
        return false;
    }
    run.recordTaken = true;
    ExceptionHandler& errors = ExceptionHandler::instance();
    const int before = errors.count();
    run.log->storeLogName();
    return errors.count() == before;
}

// Phase 3.
bool announceLocks(CommitRun& run) {
    const int result = CacheControl::updateLocks();
    run.refused = result == kUpdateRefused || result == LockClient::kUnknownClient;
    run.locksAnnounced = result == 0;
    return run.locksAnnounced;
}

// Phase 4: only with the log's file still there, so that the actions can be performed after
// the database committed.
bool commitDatabase(CommitRun& run) {
    if (run.log != nullptr && run.log->prepare() == 0) return false;
    run.databaseTried = true;
    run.databaseCommitted = theDatabase().commit() == 0;
    return run.databaseCommitted;
}

// Phase 5.
bool performLog(CommitRun& run) {
    if (run.log == nullptr || run.log->commit() == 0) return true;
    run.logKept = true;
    return false;
}

// Phase 6.
bool commitLocks(CommitRun& run) {
    run.lockCommitTried = true;
    return CacheControl::commitLocks() == 0;
}

// A database that was not committed is rolled back; one whose commit failed has been rolled
// back by the database layer already. Either way the database part counts as not committed,
// so the log is aborted and its actions never run later. A refused commit still fails: the
// caller must not go on as if its rows were stored. Locks queued by a store phase that failed
// half-way were never announced: they are forgotten, so that no later commit announces an
// object it did not change. A failed lock commit comes after the rows and the actions were
// done; its own message tells the caller that the changes were stored. The failure is raised at
// the caller's module and line.
void undo(const CommitRun& run, const char* module, int line) {
    if (!run.databaseCommitted) {
        if (!run.databaseTried) theDatabase().rollback();
        if (run.log != nullptr) run.log->abort();
    } else if (run.logKept) {
        run.log->close();
    }
    if (!run.locksAnnounced) {
        CacheControl::forgetChangedLocks();
    } else if (!run.lockCommitTried) {
        CacheControl::rollbackLocks();
    }
    ObjectLog::unloadAll();
    if (run.lockCommitTried) ExceptionHandler::instance().add(ERROR, kMessageStoredNotAnnounced);
    raiseServerError(kMessageCommitFailed, module, line);
    if (run.refused) BOA::currentContext()->reportLocally();
}

void endCommit(const CommitRun& run) {
    Transaction::clearItems();
    if (run.recordTaken) {
        if (!run.logKept) run.log->clearLogName();
        run.log->releaseRecord();
    }
    ObjectLog::clear();
}

}  // namespace

int Transaction::begin() {
    if (theDatabase().beginTransaction(kDefaultLockMode) == 0) return 0;
    raiseServerError(kMessageBeginFailed, kModule, kBeginLine);
    return -1;
}

int Transaction::commit() {
    CommitRun run;
    const bool done = takeRecord(run) && ObjectLog::storeAll() == 0 && announceLocks(run) &&
                      commitDatabase(run) && performLog(run) && commitLocks(run);
    if (done) ObjectLog::committed();
    CacheControl::releaseLocks();
    if (!done) undo(run, kModule, kCommitLine);
    endCommit(run);
    return done ? 0 : -1;
}

// The deferred actions are discarded even when the rollback failed, so that no later commit
// performs them.
int Transaction::abort() {
    const bool skipped = theDatabase().isSkipped();
    clearItems();
    CacheControl::forgetChangedLocks();
    ObjectLog::unloadAll();
    ObjectLog::clear();
    const bool rolledBack = theDatabase().rollback() == 0;
    if (!rolledBack) raiseServerError(kMessageRollbackFailed, kModule, kAbortLine);
    FSActionLog* log = FSActionLog::installed();
    if (log != nullptr) log->abort();
    if (!rolledBack) return -1;
    if (skipped) BOA::currentContext()->reportLocally();
    return 0;
}

bool Transaction::active() {
    return theDatabase().inTransaction() != 0;
}

void Transaction::logChanged(Persistent_proxy* object) {
    if (active()) {
        ObjectLog::logChanged(object);
    } else {
        object->notifyChanged();
    }
}

void Transaction::logDeleted(Persistent_proxy* object) {
    if (active()) {
        ObjectLog::logDeleted(object);
    } else {
        object->markDeleted();
    }
}

int Transaction::doFSAction(const FSAction& action) {
    if (!active()) return action.execute();
    FSActionLog* log = FSActionLog::installed();
    if (log != nullptr) return log->add(action);
    ExceptionHandler::instance().add(ERROR, kMessageNoActionLog);
    return -1;
}

int Transaction::addItem(const RepositoryObject& object, const String& reason) {
    if (refusedNull(object)) return -1;
    return transactionLocks().lock(object, reason);
}

void Transaction::clearItems() {
    transactionLocks().unlockAll();
}

void Transaction::setLogDirectory(const String& directory) {
    FSActionLog* log = FSActionLog::installed();
    if (log != nullptr) log->logFileName(directory);
}
