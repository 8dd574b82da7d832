// Transaction: the process-wide repository transaction (module trx).
//
// A repository transaction groups everything one client request changes so that all of it
// becomes permanent together or not at all: the rows the implementation classes write, the
// objects of the object log (repository/core/ObjectLog.h), their cache locks
// (repository/core/CacheControl.h), the file-system actions deferred to the installed action
// log (repository/core/FSActionLog.h) and the write locks of the transaction lock set
// (repository/core/LockSet.h). It is open exactly while the process-wide Database has a
// database transaction open; at most one is open at a time. Methods take part through the
// scope TransactionOnLevel (repository/core/TransactionOnLevel.h), whose outermost level
// begins and commits.
//
// Outside a transaction a change is announced to the object's observers at once, a deletion
// marks the object deleted at once and a file-system action is performed at once.
//
// The commit runs eight phases in order, each only after the one before succeeded (the last
// always): (1) with deferred actions, take the transaction record and write the log's path
// into its row inside the database transaction; (2) store the logged objects and queue their
// cache locks; (3) announce the locks to the lock manager; (4) with the log's file reachable,
// commit the database; (5) perform the log; (6) make the lock changes final; (7) tell the
// observers; (8) release the cache locks of entries that lost their last member. After a
// failed phase the work is undone: a database that was not committed is rolled back (a failed
// database commit has rolled back already) and the log aborted, so that its actions never run;
// a log whose performing failed after the database commit is closed and left, with the
// record's row, for recovery by the next transaction; announced locks are rolled back and
// locks queued but never announced forgotten; the logged objects are unloaded. Then the lock
// set is unlocked, the record's row deleted (unless kept) and the record released, and the
// object log is emptied.
//
// Failures are raised with module "trx" at the lines of the constants below: 112123 the
// database transaction could not begin, 112130 the commit failed, 112161 the rollback of an
// abort failed. A commit whose only failure was making the lock changes final pushes ERROR
// 112406 (no module or line) before its 112130: its rows and actions are stored, only other
// clients were not told. A commit the lock manager or the transaction record refused also
// fails the request in progress through the current reply context.
//
// One thread.
#pragma once

class FSAction;
class Persistent_proxy;
class RepositoryObject;
class String;

class Transaction {
public:
    Transaction() = delete;

    // Begins the database transaction: 0, or -1 after ERROR 112123.
    static int begin();
    // Commits the open transaction: 0, or -1 after ERROR 112130 with the work undone.
    static int commit();
    // Rolls the open transaction back: the lock set is unlocked, the logged objects unloaded,
    // the database rolled back and the deferred actions discarded. 0, or -1 after ERROR
    // 112161 when the rollback failed (the actions are discarded all the same).
    static int abort();
    // Whether the process-wide Database has a transaction open.
    static bool active();
    // In a transaction the object joins the object log; outside one its observers are told.
    static void logChanged(Persistent_proxy* object);
    // In a transaction the object is logged as deleted; outside one it is marked deleted
    // (state 4, observers told).
    static void logDeleted(Persistent_proxy* object);
    // Inside a transaction the action is added to the action log (deferred to the commit),
    // outside one it is performed now: the log's or the action's result, 0 or -1. Inside a
    // transaction without an installed log it is refused with ERROR 112980, -1.
    static int doFSAction(const FSAction& action);
    // Locks the object for write with the reason for the rest of the transaction, once
    // however often it is added: 0, or -1 when the lock is refused (or after ERROR 112173 for
    // a null object).
    static int addItem(const RepositoryObject& object, const String& reason);
    // Unlocks every object of the transaction lock set and empties it.
    static void clearItems();
    // The directory of the action log's file from now on; nothing while no log is installed.
    static void setLogDirectory(const String& directory);

private:
    // Where this class raises its errors: its module and the raise sites' lines.
    static constexpr char kModule[] = "trx";
    static constexpr int kBeginLine = 117;   // 112123: the database transaction did not begin
    static constexpr int kCommitLine = 202;  // 112130: the commit failed
    static constexpr int kAbortLine = 234;   // 112161: the rollback of an abort failed
};
