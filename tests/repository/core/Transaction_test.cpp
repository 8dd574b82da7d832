// Tests of the repository transaction: it is open exactly while the process-wide database has
// one open; with none open a change or a deletion is announced and a file-system action
// performed at once, inside one the action goes to the action log; the commit's phases with
// their undo (refused record, refused cache-lock update, the log failing before and after the
// database commit, a failed store and the locks it queued, a failed database commit, a failed
// lock commit after the changes were stored), abort, and the lock set.
#include "TransactionFixture.h"

#include "repository/RepositoryObject.h"
#include "repository/core/Transaction.h"

#include <algorithm>
#include <memory>

// The file's names apart from those of the other files compiled in one unit with it.
namespace transaction_test {

using namespace coretest;

namespace {

// RowTest installs no action log. A test that needs one creates an ActionLogDouble, which is
// installed for as long as it lives.
class TransactionTest : public RowTest {};

// The transaction is opened and rolled back on the database itself, not through Transaction, so
// active() can only be right if it asks the database and keeps no flag of its own.
TEST_F(TransactionTest, IsOpenExactlyWhileTheDatabaseHasATransactionOpen) {
    EXPECT_FALSE(Transaction::active());
    ASSERT_EQ(theDatabase().beginTransaction(0), 0) << raisedText();
    EXPECT_TRUE(Transaction::active());
    ASSERT_EQ(theDatabase().rollback(), 0) << raisedText();
    EXPECT_FALSE(Transaction::active());
}

// The object's state decides what is announced. The first logChanged finds it present and reports
// "changed", logDeleted moves it to kDeleted and reports "deleted", and the second logChanged
// finds kDeleted and stays silent, so two events come from three calls.
TEST_F(TransactionTest, WithNoTransactionOpenChangesAndDeletionsAreAnnouncedAtOnce) {
    Sample sample(new Sample_proxy(String("reported"), 1));
    Recorder observer;
    sample->addObserver(&observer);
    Transaction::logChanged(sample.get());
    EXPECT_EQ(sample->stateWord(), ORB_proxy::kPresent);
    Transaction::logDeleted(sample.get());
    EXPECT_EQ(sample->stateWord(), ORB_proxy::kDeleted);
    Transaction::logChanged(sample.get());
    EXPECT_EQ(observer.events, (std::vector<std::string>{"changed", "deleted"}))
        << "a deleted object announces no change";
    // The recorder is declared after the sample and is therefore destroyed first; it has to be
    // taken off while it still exists.
    sample->removeObserver(&observer);
}

// A log is installed here on purpose: its empty call list shows that the open transaction, not the
// presence of a log, decides whether an action is deferred.
TEST_F(TransactionTest, OutsideATransactionAnActionIsPerformedAtOnce) {
    ActionLogDouble log;
    std::vector<std::string> journal;
    EXPECT_EQ(Transaction::doFSAction(RecordingAction(journal, "create")), 0);
    EXPECT_EQ(journal, std::vector<std::string>{"create"});
    EXPECT_TRUE(log.calls.empty());

    // The third argument makes the action fail. Its -1 is passed on to the caller, nothing is
    // added to the journal and exactly one message is raised.
    EXPECT_EQ(Transaction::doFSAction(RecordingAction(journal, "copy", true)), -1);
    EXPECT_EQ(journal, std::vector<std::string>{"create"});
    EXPECT_EQ(ExceptionHandler::instance().count(), 1);
}

// The deferred action is kept by address: log.kept holds &action itself. That is why the action is
// a named local that outlives the transaction, where the tests of immediate actions can pass a
// temporary.
TEST_F(TransactionTest, InsideATransactionAnActionIsDeferredToTheLog) {
    ActionLogDouble log;
    std::vector<std::string> journal;
    RecordingAction action(journal, "create");
    ASSERT_EQ(theDatabase().beginTransaction(0), 0) << raisedText();
    EXPECT_EQ(Transaction::doFSAction(action), 0);
    EXPECT_TRUE(journal.empty());
    EXPECT_EQ(log.calls, std::vector<std::string>{"add"});
    EXPECT_EQ(log.kept, std::vector<const FSAction*>{&action});

    // A log that refuses the action makes doFSAction fail. The action is not performed at once as
    // a substitute, since the transaction could still roll back.
    log.refuseAdd = true;
    EXPECT_EQ(Transaction::doFSAction(action), -1);
    EXPECT_TRUE(journal.empty());
    ASSERT_EQ(theDatabase().rollback(), 0) << raisedText();
}

// Inside a transaction there is nowhere to defer the action to, so it is refused with 112980
// instead of being performed early. The journal therefore holds only the action from before the
// transaction.
TEST_F(TransactionTest, WithoutAnActionLogAnActionIsPerformedOnlyOutsideATransaction) {
    ASSERT_EQ(FSActionLog::installed(), nullptr);
    std::vector<std::string> journal;
    EXPECT_EQ(Transaction::doFSAction(RecordingAction(journal, "outside")), 0);
    ASSERT_EQ(theDatabase().beginTransaction(0), 0) << raisedText();
    EXPECT_EQ(Transaction::doFSAction(RecordingAction(journal, "inside")), -1);
    EXPECT_EQ(raisedNumbers(), std::vector<int>{112980});
    EXPECT_EQ(journal, std::vector<std::string>{"outside"});
    ASSERT_EQ(theDatabase().rollback(), 0) << raisedText();
}

TEST_F(TransactionTest, TheLogDirectoryGoesToTheInstalledLog) {
    Transaction::setLogDirectory(String("/nowhere"));  // no log installed: nothing to tell
    {
        // The double installs itself when constructed and withdraws at the end of this block,
        // which the check after the block confirms.
        ActionLogDouble log;
        Transaction::setLogDirectory(String("/repository/corporate"));
        EXPECT_EQ(log.calls, std::vector<std::string>{"logFileName /repository/corporate"});
    }
    EXPECT_EQ(FSActionLog::installed(), nullptr);
}

}  // namespace

// ---- commit and abort ----

namespace {

using Answer = LockClientDouble::Answer;
using Calls = std::vector<std::string>;

// Compares whole entries, so it suits calls logged without arguments, such as "abort" and "close".
// An entry like "takeRecord transaction in progress" is found only by its full text.
bool contains(const Calls& calls, const std::string& call) {
    return std::find(calls.begin(), calls.end(), call) != calls.end();
}

// True when the number was raised at any position. It serves the tests in which other messages may
// stand beside the one of interest; tests that fix the complete sequence compare raisedNumbers()
// directly.
bool raisedNumber(int number) {
    const std::vector<int> numbers = raisedNumbers();
    return std::find(numbers.begin(), numbers.end(), number) != numbers.end();
}

// A new Sample whose deferred write fails. Its virtual base is built here, by the most derived
// class.
class UnstorableSample_proxy : public Sample_proxy {
public:
    UnstorableSample_proxy(const String& name, int number)
        : Persistent_proxy(kSampleInfo, kTableId), Sample_proxy(name, number) {}
    // Fails without raising a message. Only store() is replaced, so insertRow() still works and
    // the failure first shows when the commit writes the logged objects.
    int store() override { return -1; }
};

class TransactionCommitTest : public TransactionTestBase {
protected:
    // On failure ASSERT_EQ returns from this helper only; the calling test goes on with its next
    // statement.
    void begin() { ASSERT_EQ(Transaction::begin(), 0) << raisedText(); }
};

// With no action added, the commit skips takeRecord, storeLogName and their counterparts, and
// requests no record lock. The log still gets "prepare" and "commit". The observer hears nothing
// between the creation of the row and the commit, then exactly one "changed".
TEST_F(TransactionCommitTest, ACommitWithoutFileSystemActionsTakesNoRecord) {
    begin();
    Sample sample = created("plain", 1);
    Recorder observer;
    sample->addObserver(&observer);
    EXPECT_TRUE(observer.events.empty()) << "a change is announced at commit";
    EXPECT_EQ(Transaction::commit(), 0) << raisedText();
    EXPECT_FALSE(Transaction::active());
    EXPECT_EQ(sampleRows(), "plain\n");
    EXPECT_EQ(observer.events, std::vector<std::string>{"changed"});
    EXPECT_EQ(log.calls, (Calls{"prepare", "commit"}));
    EXPECT_TRUE(recordLocks().empty());
    EXPECT_EQ(ExceptionHandler::instance().count(), 0);
    sample->removeObserver(&observer);
}

TEST_F(TransactionCommitTest, ActionsArePerformedAfterTheDatabaseCommitUnderTheRecord) {
    begin();
    created("filed", 1);
    RecordingAction action(journal, "create");
    // The probe is evaluated when the action is performed, and its text follows the action's name
    // in the journal. With the row "filed\n" and the record row "/repository/alpha_77.trx\n" both
    // readable at that moment, the entry becomes "create filed\n/repository/alpha_77.trx\n". An
    // action run before the rows were stored would leave a shorter entry.
    action.probe = [this] { return sampleRows() + recordRows(); };
    ASSERT_EQ(Transaction::doFSAction(action), 0);
    EXPECT_EQ(Transaction::commit(), 0) << raisedText();
    // The rows and the record's row were in the file when the action ran.
    EXPECT_EQ(journal, std::vector<std::string>{"create filed\n/repository/alpha_77.trx\n"});
    // The full order of a commit with actions. The record is taken and the log's name stored in it
    // before "prepare"; the database commit falls between "prepare" and "commit", and the log's
    // "commit" performs the actions. Only then is the name cleared and the record released, so the
    // record row names the log for as long as actions may be outstanding.
    EXPECT_EQ(log.calls, (Calls{"add", "takeRecord transaction in progress", "storeLogName", "prepare", "commit",
                                "clearLogName", "releaseRecord"}));
    EXPECT_EQ(recordRows(), "");
    ASSERT_EQ(recordLocks().size(), 1u);
    EXPECT_NE(recordLocks()[0].find("transaction in progress"), std::string::npos);
    EXPECT_EQ(record.lock(), 0u);
    EXPECT_EQ(log.file, ActionLogDouble::File::none);
}

// Taking the record is the first thing a commit with actions asks of the log, so a refusal leaves
// little to undo: no name was stored and nothing prepared, and the log gets only "abort". The new
// row is rolled back, and the object goes to kNotFetched because what it holds no longer matches
// the table.
TEST_F(TransactionCommitTest, ARefusedRecordFailsTheCommitAndRollsTheRowsBack) {
    begin();
    Sample sample = created("refused", 1);
    RecordingAction action(journal, "create");
    ASSERT_EQ(Transaction::doFSAction(action), 0);
    locks.answers["lock"] = Answer::refuse;
    EXPECT_EQ(Transaction::commit(), -1);
    EXPECT_TRUE(raisedNumber(112130)) << raisedText();
    EXPECT_TRUE(requestFailed());
    EXPECT_FALSE(Transaction::active());
    EXPECT_EQ(sampleRows(), "");
    EXPECT_EQ(sample->stateWord(), ORB_proxy::kNotFetched);
    EXPECT_TRUE(journal.empty());
    EXPECT_EQ(log.file, ActionLogDouble::File::none);
    EXPECT_EQ(log.calls, (Calls{"add", "takeRecord transaction in progress", "abort"}));
}

// One answer of the lock manager to the cache-lock update and what the commit must make of it:
// reportedLocally is the expected result of requestFailed(), cacheReset tells whether the client
// id must have dropped to 0.
struct RefusedUpdate {
    Answer answer;
    bool reportedLocally;
    bool cacheReset;
};

class RefusedUpdateTest : public TransactionCommitTest, public ::testing::WithParamInterface<RefusedUpdate> {};

// The update is sent before the log is prepared, so the log gets "abort" and no "prepare". Since
// the update was refused, no lock was announced, and neither a lock commit nor a lock rollback may
// follow.
TEST_P(RefusedUpdateTest, FailsTheCommitAndUnloadsTheObjects) {
    begin();
    Sample sample = created("announced", 1);
    // Without a cache entry the object has no lock to announce, and the commit would never meet
    // the prepared answer.
    ASSERT_NE(sample->cacheEntry(), nullptr);
    locks.answers["update"] = GetParam().answer;
    EXPECT_EQ(Transaction::commit(), -1);
    EXPECT_TRUE(raisedNumber(112130)) << raisedText();
    EXPECT_EQ(requestFailed(), GetParam().reportedLocally);
    EXPECT_EQ(CacheControl::clientId() == 0, GetParam().cacheReset);
    EXPECT_EQ(sample->stateWord(), ORB_proxy::kNotFetched);
    EXPECT_EQ(sampleRows(), "");
    EXPECT_TRUE(locks.callsOf("commit").empty());
    EXPECT_TRUE(locks.callsOf("rollback").empty()) << "the update announced nothing";
    EXPECT_EQ(log.calls, (Calls{"abort"}));
}

// All three answers fail the commit with 112130 and differ only in their side effects: a plain
// refusal has none, a conflict also marks the request as failed, and an unknown client does that
// and resets the client id as well.
INSTANTIATE_TEST_SUITE_P(Answers, RefusedUpdateTest,
                         ::testing::Values(RefusedUpdate{Answer::refuse, false, false},
                                           RefusedUpdate{Answer::conflict, true, false},
                                           RefusedUpdate{Answer::unknownClient, true, true}));

// Once the database has committed, the rows can't be taken back, so the undo differs from that of
// an earlier failure. The log is closed instead of aborted, its file stays on disk, and
// clearLogName is left out so that the record row still names that file. The record's lock is
// released all the same.
TEST_F(TransactionCommitTest, ALogFailingAfterTheDatabaseCommitStaysWithTheRecordRow) {
    begin();
    Sample sample = created("kept", 1);
    RecordingAction action(journal, "create");
    ASSERT_EQ(Transaction::doFSAction(action), 0);
    log.failCommit = true;
    EXPECT_EQ(Transaction::commit(), -1);
    EXPECT_TRUE(raisedNumber(112130)) << raisedText();
    EXPECT_FALSE(requestFailed());
    EXPECT_EQ(sampleRows(), "kept\n");
    EXPECT_EQ(recordRows(), "/repository/alpha_77.trx\n");
    EXPECT_EQ(log.file, ActionLogDouble::File::leftOnDisk);
    EXPECT_EQ(log.calls, (Calls{"add", "takeRecord transaction in progress", "storeLogName", "prepare", "commit",
                                "close", "releaseRecord"}));
    EXPECT_EQ(record.lock(), 0u);
    // The announced cache lock is taken back; the object is read again on its next use.
    EXPECT_EQ(locks.callsOf("rollback").size(), 1u);
    EXPECT_TRUE(locks.callsOf("commit").empty());
    EXPECT_EQ(sample->stateWord(), ORB_proxy::kNotFetched);
}

// An unreachable log fails in "prepare", the last step before the database commit, so everything
// can still be undone. The name was already stored in the record and is cleared again. The cache
// locks were already announced, so one lock rollback is sent, unlike after a refused update.
TEST_F(TransactionCommitTest, AnUnreachableLogRollsBackAndDiscardsTheActions) {
    begin();
    created("lost", 1);
    RecordingAction action(journal, "create");
    ASSERT_EQ(Transaction::doFSAction(action), 0);
    // Set only now because the action had to be accepted first; the failure is to come from the
    // commit.
    log.unreachable = true;
    EXPECT_EQ(Transaction::commit(), -1);
    EXPECT_TRUE(raisedNumber(112130)) << raisedText();
    EXPECT_EQ(sampleRows(), "");
    EXPECT_EQ(recordRows(), "");
    EXPECT_TRUE(journal.empty());
    EXPECT_EQ(log.calls, (Calls{"add", "takeRecord transaction in progress", "storeLogName", "prepare", "abort",
                                "clearLogName", "releaseRecord"}));
    EXPECT_EQ(locks.callsOf("rollback").size(), 1u);
}

// The rows are stored before the cache locks are announced, so a failing store means that no
// update is sent at all. Both objects are unloaded, the one that could be stored as well as the
// one that could not, because the rollback removes both rows.
TEST_F(TransactionCommitTest, AFailedStoreRollsBackAndUnloadsEveryLoggedObject) {
    begin();
    Sample stored = created("stored", 1);
    Sample unstorable(new UnstorableSample_proxy(String("unstorable"), 2));
    // The insert succeeds and logs the object as changed; its store() fails later, inside the
    // commit.
    ASSERT_EQ(unstorable->insertRow(), 0) << raisedText();
    EXPECT_EQ(Transaction::commit(), -1);
    EXPECT_TRUE(raisedNumber(112130)) << raisedText();
    EXPECT_FALSE(requestFailed());
    EXPECT_EQ(sampleRows(), "");
    EXPECT_EQ(stored->stateWord(), ORB_proxy::kNotFetched);
    EXPECT_EQ(unstorable->stateWord(), ORB_proxy::kNotFetched);
    EXPECT_TRUE(locks.callsOf("update").empty());
}

// The stored object queues its lock before the deleted one fails: the changed set is stored
// before the deleted set.
TEST_F(TransactionCommitTest, AStoreFailingAfterAQueuedLockLeavesNoLockForTheNextCommits) {
    begin();
    Sample stored = created("stored", 1);
    ASSERT_NE(stored->cacheEntry(), nullptr);
    // The lock is noted now because the failed commit unloads the object; further down the lock
    // manager is told to refuse exactly this one.
    const LockId stale = stored->cacheEntry()->lock();
    Sample unstorable(new UnstorableSample_proxy(String("unstorable"), 2));
    // Puts the object into the deleted set without it ever having had a row. It serves only to
    // make a store fail after the changed set has been gone through.
    Transaction::logDeleted(unstorable.get());
    EXPECT_EQ(Transaction::commit(), -1);
    EXPECT_TRUE(raisedNumber(112130)) << raisedText();
    EXPECT_EQ(CacheControl::changedLocks().length, 0);
    EXPECT_TRUE(locks.callsOf("update").empty());

    // The lock manager would refuse the stale lock. A commit that changed nothing announces
    // nothing; a commit of its own row announces only its own lock; both succeed.
    locks.refusedLocks.push_back(stale);
    ExceptionHandler::instance().clear();
    begin();
    EXPECT_EQ(Transaction::commit(), 0) << raisedText();
    EXPECT_TRUE(locks.callsOf("update").empty());
    EXPECT_TRUE(locks.callsOf("commit").empty());
    begin();
    Sample own = created("own", 3);
    ASSERT_NE(own->cacheEntry(), nullptr);
    const std::string ownLock = std::to_string(own->cacheEntry()->lock());
    EXPECT_EQ(Transaction::commit(), 0) << raisedText();
    EXPECT_EQ(sampleRows(), "own\n");
    ASSERT_EQ(locks.callsOf("update").size(), 1u);
    // rfind with position 0 matches only at the start of the text, so this is a prefix test. For a
    // lock 17 the call must begin with "update [17] "; the bracket closing right after the number
    // shows that no second lock was in the list.
    EXPECT_EQ(locks.callsOf("update")[0].rfind("update [" + ownLock + "] ", 0), 0u) << locks.callsOf("update")[0];
    EXPECT_EQ(locks.callsOf("commit"), Calls{"commit [" + ownLock + "]"});
}

// The lock is queued by hand here, since in a normal run it is queued only during the commit. The
// abort must empty the queue; otherwise the following commit, which changes nothing, would
// announce the lock of the aborted object.
TEST_F(TransactionCommitTest, AnAbortLeavesNoQueuedLockBehind) {
    begin();
    Sample sample = created("aborted", 1);
    ASSERT_NE(sample->cacheEntry(), nullptr);
    CacheControl::markChanged(sample->cacheEntry());
    EXPECT_EQ(Transaction::abort(), 0) << raisedText();
    EXPECT_EQ(CacheControl::changedLocks().length, 0);
    begin();
    EXPECT_EQ(Transaction::commit(), 0) << raisedText();
    EXPECT_TRUE(locks.callsOf("update").empty());
}

// The rows and the actions are done when the lock commit fails: the commit still fails, and
// its messages say that the changes were stored.
TEST_F(TransactionCommitTest, ALockCommitFailingAfterTheChangesWereStoredSaysSo) {
    begin();
    Sample sample = created("stored", 1);
    RecordingAction action(journal, "create");
    ASSERT_EQ(Transaction::doFSAction(action), 0);
    // This is the lock manager's commit, the last phase. The database and the log have finished
    // theirs by then, which is why the row, the journal entry and the cleared record row are all
    // expected below.
    locks.answers["commit"] = Answer::refuse;
    EXPECT_EQ(Transaction::commit(), -1);
    const std::vector<int> numbers = raisedNumbers();
    const auto stored = std::find(numbers.begin(), numbers.end(), 112406);
    const auto failed = std::find(numbers.begin(), numbers.end(), 112130);
    ASSERT_NE(stored, numbers.end()) << raisedText();
    ASSERT_NE(failed, numbers.end()) << raisedText();
    // The message about the stored changes comes before the general failure 112130, so whoever
    // reads the messages in order meets the cause first.
    EXPECT_LT(stored, failed) << raisedText();
    // raisedNumbers() lists the messages in the handler's order, so the distance from its start is
    // also the index of the message there.
    EXPECT_EQ(ExceptionHandler::instance().at(int(stored - numbers.begin())).severity(), ERROR);
    EXPECT_EQ(sampleRows(), "stored\n");
    EXPECT_EQ(journal, std::vector<std::string>{"create"});
    EXPECT_EQ(recordRows(), "");
    EXPECT_EQ(locks.callsOf("commit").size(), 1u);
    // A failed lock commit is not followed by a lock rollback, since the changes behind the locks
    // are stored. The queue is emptied even so, and the next commit starts without these locks.
    EXPECT_TRUE(locks.callsOf("rollback").empty());
    EXPECT_EQ(CacheControl::changedLocks().length, 0);
}

// Every other failure says nothing of stored changes.
TEST_F(TransactionCommitTest, OnlyAFailedLockCommitSaysTheChangesWereStored) {
    begin();
    created("refused", 1);
    locks.answers["update"] = Answer::refuse;
    EXPECT_EQ(Transaction::commit(), -1);
    EXPECT_TRUE(raisedNumber(112130)) << raisedText();
    EXPECT_FALSE(raisedNumber(112406)) << raisedText();
}

// The null handle is caught before a lock is requested. The message carries the name of the
// handle's type.
TEST_F(TransactionCommitTest, ANullItemIsRefusedWith112173) {
    begin();
    EXPECT_EQ(Transaction::addItem(RepositoryObject(), String("name change")), -1);
    EXPECT_EQ(raisedNumbers(), std::vector<int>{112173});
    EXPECT_NE(raised()[0].text.find("RepositoryObject"), std::string::npos) << raisedText();
    EXPECT_TRUE(locks.callsOf("lock ").empty());
}

// The record is taken only during a commit, so an abort has none to release: the log sees "add"
// and "abort" and nothing else. An abort the caller asked for is no error and raises no message.
TEST_F(TransactionCommitTest, AbortRollsBackUnloadsAndDiscardsTheActions) {
    begin();
    Sample sample = created("aborted", 1);
    RecordingAction action(journal, "create");
    ASSERT_EQ(Transaction::doFSAction(action), 0);
    EXPECT_EQ(Transaction::abort(), 0) << raisedText();
    EXPECT_FALSE(Transaction::active());
    EXPECT_EQ(sampleRows(), "");
    EXPECT_EQ(sample->stateWord(), ORB_proxy::kNotFetched);
    EXPECT_TRUE(journal.empty());
    EXPECT_EQ(log.calls, (Calls{"add", "abort"}));
    EXPECT_FALSE(requestFailed());
    EXPECT_EQ(ExceptionHandler::instance().count(), 0);
}

// The row is inserted before the transaction and the object loaded, so that it starts as kPresent.
// deleteRow() only logs the deletion for announcement; the state changes when the commit succeeds.
TEST_F(TransactionCommitTest, ADeletionIsAnnouncedAtCommit) {
    const OBID id = insertRow("doomed", 1);
    Sample sample = object(id);
    ASSERT_EQ(sample->ensureLoaded(), 0) << raisedText();
    begin();
    ASSERT_EQ(sample->deleteRow(), 0) << raisedText();
    EXPECT_EQ(sample->stateWord(), ORB_proxy::kPresent) << "marked deleted at commit";
    EXPECT_EQ(Transaction::commit(), 0) << raisedText();
    EXPECT_EQ(sample->stateWord(), ORB_proxy::kDeleted);
    EXPECT_EQ(sampleRows(), "");
}

// The lock set recognises the item the second time and still answers 0, but sends no further lock
// request. The lock is held through the whole transaction, and the commit gives it back with a
// single unlock.
TEST_F(TransactionCommitTest, AnItemAddedTwiceIsLockedOnceAndUnlockedAtTheEnd) {
    Thing thing(new Thing_proxy(String("renamed")));
    const RepositoryObject handle(thing.get());
    begin();
    EXPECT_EQ(Transaction::addItem(handle, String("name change")), 0) << raisedText();
    EXPECT_EQ(Transaction::addItem(handle, String("name change")), 0) << raisedText();
    const Calls locked = locks.callsOf("lock ");
    ASSERT_EQ(locked.size(), 1u);
    EXPECT_NE(locked[0].find(" 3 "), std::string::npos);
    EXPECT_NE(locked[0].find("name change"), std::string::npos);
    EXPECT_TRUE(locks.callsOf("unlock ").empty());
    EXPECT_EQ(Transaction::commit(), 0) << raisedText();
    EXPECT_EQ(locks.callsOf("unlock ").size(), 1u);
}

// A refused item never enters the lock set, so the abort has nothing to unlock. The transaction
// itself stays open after the failure and can be aborted normally.
TEST_F(TransactionCommitTest, ARefusedItemLockFails) {
    Thing thing(new Thing_proxy(String("refused")));
    locks.answers["lock"] = Answer::refuse;
    begin();
    EXPECT_EQ(Transaction::addItem(RepositoryObject(thing.get()), String("name change")), -1);
    EXPECT_EQ(Transaction::abort(), 0);
    EXPECT_TRUE(locks.callsOf("unlock ").empty()) << "nothing was locked";
}

// The database raises its own message first and Transaction adds 112123 to it. The transaction
// already open is left as it was.
TEST_F(TransactionCommitTest, ABeginInsideATransactionFailsWith112123) {
    begin();
    EXPECT_EQ(Transaction::begin(), -1);
    EXPECT_EQ(raisedNumbers(), (std::vector<int>{110023, 112123}));
    EXPECT_TRUE(Transaction::active());
}

// The rollback fails because nothing is open, yet the log is aborted regardless, so no actions can
// be left over in it.
TEST_F(TransactionCommitTest, AnAbortOutsideATransactionFailsWith112161AndStillAbortsTheLog) {
    EXPECT_EQ(Transaction::abort(), -1);
    EXPECT_EQ(raisedNumbers(), (std::vector<int>{110025, 112161}));
    EXPECT_EQ(log.calls, (Calls{"abort"}));
}

// The database's commit or rollback fails without reaching the engine: the state that a
// failed COMMIT keeping the engine's transaction open leaves, and a rollback that fails.
class FailingHandler : public SSADbHandler {
public:
    using SSADbHandler::SSADbHandler;
    // The flag clears itself before the failure is reported, so one setting fails one commit and
    // the next goes through to the engine. SSADbHandler::commit() is not called in the failing
    // case, which leaves the engine's transaction open.
    int commit() override {
        if (!failCommit) return SSADbHandler::commit();
        failCommit = false;
        ExceptionHandler::instance().addLiteral(ERROR, "commit failed");
        return -1;
    }
    // Counts each request, including the one it makes fail, so that a test can tell how often a
    // rollback was asked for.
    int rollback() override {
        ++rollbacks;
        if (!failRollback) return SSADbHandler::rollback();
        failRollback = false;
        ExceptionHandler::instance().addLiteral(ERROR, "rollback failed");
        return -1;
    }

    bool failCommit = false;
    bool failRollback = false;
    int rollbacks = 0;
};

class FailingDatabaseTest : public TransactionCommitTest {
protected:
    // The base class has connected through the database's own handler. That connection is closed
    // before the handler is exchanged, and a new one is opened through the replacement.
    void SetUp() override {
        TransactionCommitTest::SetUp();
        ASSERT_EQ(SSADbHandler::of(theDatabase())->disconnect(), 0) << raisedText();
        handler_ = std::make_unique<FailingHandler>(theDatabase());
        theDatabase().setHandler(handler_.get());
        ASSERT_EQ(handler_->connect(), 0) << raisedText();
    }
    // The order matters: disconnect through the replacement if still connected, give the database
    // its own handler back, let the base class clean up with that one, and destroy the replacement
    // last, when the database no longer points to it.
    void TearDown() override {
        if (Database::connected() != nullptr) handler_->disconnect();
        theDatabase().setHandler(theDatabase().ownHandler());
        TransactionCommitTest::TearDown();
        handler_.reset();
    }
    FailingHandler& handler() { return *handler_; }

private:
    std::unique_ptr<FailingHandler> handler_;
};

// Here the failure comes from the database commit itself, after the log was prepared. Nothing was
// stored, so the log must be aborted and not closed: closing is for a failure after the rows are
// in the database.
TEST_F(FailingDatabaseTest, AFailedDatabaseCommitAbortsTheLogAndTheNextTransactionCommitsOnlyItsOwn) {
    begin();
    Sample failed = created("failed", 1);
    RecordingAction action(journal, "create");
    ASSERT_EQ(Transaction::doFSAction(action), 0);
    handler().failCommit = true;
    EXPECT_EQ(Transaction::commit(), -1);
    EXPECT_TRUE(raisedNumber(112130)) << raisedText();
    // The database layer rolled back after its failed commit; the undo asks it no second time.
    EXPECT_EQ(handler().rollbacks, 1);
    EXPECT_EQ(log.file, ActionLogDouble::File::none);
    EXPECT_TRUE(contains(log.calls, "abort"));
    EXPECT_FALSE(contains(log.calls, "close"));
    EXPECT_EQ(sampleRows(), "");
    EXPECT_EQ(recordRows(), "");
    EXPECT_EQ(failed->stateWord(), ORB_proxy::kNotFetched);

    ExceptionHandler::instance().clear();
    begin();
    created("next", 2);
    EXPECT_EQ(Transaction::commit(), 0) << raisedText();
    EXPECT_EQ(sampleRows(), "next\n");
    EXPECT_TRUE(journal.empty()) << "the aborted action never runs";
}

// abort() reports the failed rollback with 112161 but does not stop there; the log is aborted as
// well. The second, empty commit proves it: with an action left over it would have requested the
// record's lock and written to the journal.
TEST_F(FailingDatabaseTest, AFailingRollbackInAbortStillDiscardsTheActions) {
    begin();
    created("stuck", 1);
    RecordingAction action(journal, "create");
    ASSERT_EQ(Transaction::doFSAction(action), 0);
    handler().failRollback = true;
    EXPECT_EQ(Transaction::abort(), -1);
    EXPECT_TRUE(raisedNumber(112161)) << raisedText();
    EXPECT_EQ(log.file, ActionLogDouble::File::none);
    EXPECT_EQ(log.calls, (Calls{"add", "abort"}));

    // A later commit finds no actions of the aborted transaction.
    ExceptionHandler::instance().clear();
    begin();
    EXPECT_EQ(Transaction::commit(), 0) << raisedText();
    EXPECT_TRUE(journal.empty());
    EXPECT_TRUE(recordLocks().empty());
}

}  // namespace

}  // namespace transaction_test
