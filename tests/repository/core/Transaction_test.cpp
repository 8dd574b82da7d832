// Tests of the repository transaction's reports as far as the persistent rows use them: the
// transaction is open exactly while the process-wide database has one open, and with none
// open a change or a deletion is announced at once; file-system actions are performed at once
// outside a transaction and go to the action log inside one.
#include "ActionLogDouble.h"
#include "RowFixture.h"

#include "repository/core/Transaction.h"

using namespace coretest;

namespace {

class TransactionTest : public RowTest {};

TEST_F(TransactionTest, IsOpenExactlyWhileTheDatabaseHasATransactionOpen) {
    EXPECT_FALSE(Transaction::active());
    ASSERT_EQ(theDatabase().beginTransaction(0), 0) << raisedText();
    EXPECT_TRUE(Transaction::active());
    ASSERT_EQ(theDatabase().rollback(), 0) << raisedText();
    EXPECT_FALSE(Transaction::active());
}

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
    sample->removeObserver(&observer);
}

TEST_F(TransactionTest, OutsideATransactionAnActionIsPerformedAtOnce) {
    ActionLogDouble log;
    std::vector<std::string> journal;
    EXPECT_EQ(Transaction::doFSAction(RecordingAction(journal, "create")), 0);
    EXPECT_EQ(journal, std::vector<std::string>{"create"});
    EXPECT_TRUE(log.calls.empty());

    EXPECT_EQ(Transaction::doFSAction(RecordingAction(journal, "copy", true)), -1);
    EXPECT_EQ(journal, std::vector<std::string>{"create"});
    EXPECT_EQ(ExceptionHandler::instance().count(), 1);
}

TEST_F(TransactionTest, InsideATransactionAnActionIsDeferredToTheLog) {
    ActionLogDouble log;
    std::vector<std::string> journal;
    RecordingAction action(journal, "create");
    ASSERT_EQ(theDatabase().beginTransaction(0), 0) << raisedText();
    EXPECT_EQ(Transaction::doFSAction(action), 0);
    EXPECT_TRUE(journal.empty());
    EXPECT_EQ(log.calls, std::vector<std::string>{"add"});
    EXPECT_EQ(log.kept, std::vector<const FSAction*>{&action});

    log.refuseAdd = true;
    EXPECT_EQ(Transaction::doFSAction(action), -1);
    EXPECT_TRUE(journal.empty());
    ASSERT_EQ(theDatabase().rollback(), 0) << raisedText();
}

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
        ActionLogDouble log;
        Transaction::setLogDirectory(String("/repository/corporate"));
        EXPECT_EQ(log.calls, std::vector<std::string>{"logFileName /repository/corporate"});
    }
    EXPECT_EQ(FSActionLog::installed(), nullptr);
}

}  // namespace
