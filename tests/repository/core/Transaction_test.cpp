// Tests of the repository transaction's reports as far as the persistent rows use them: the
// transaction is open exactly while the process-wide database has one open, and with none
// open a change or a deletion is announced at once.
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

}  // namespace
