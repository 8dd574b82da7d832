// DbTransaction scopes over a connected Database with the recording engine: the outermost
// scope commits, or rolls back when the error stack grew (a WARNING too); inner scopes join;
// commit with and without keep-open and the begin-pending flag; failed begins.
#include "tests/database/RecordingEngine.h"

#include "database/DbTransaction.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

// The file's names apart from those of the other files compiled in one unit with it.
namespace db_transaction_test {

namespace {

using testdb::RecordingEngine;
using Texts = std::vector<std::string>;

const std::string kCommit = "COMMIT WORK ";
const std::string kRollback = "ROLLBACK WORK ";
const std::string kStatement = "DELETE FROM t0";

class DbTransactionTest : public ::testing::Test {
protected:
    void SetUp() override {
        RecordingEngine::install();
        engine().reset();
        ExceptionHandler::instance().clear();
        db_ = std::make_unique<Database>();
        Database::setConnected(db_.get());
    }
    void TearDown() override {
        Database::setConnected(nullptr);
        db_.reset();
        ExceptionHandler::instance().clear();
    }

    static RecordingEngine& engine() { return RecordingEngine::instance(); }
    Database& db() { return *db_; }
    // Sends one statement, which opens the begun transaction first.
    void statement() {
        db().newDelete();
        db().deleteFrom("t0");
        ASSERT_EQ(db().execute(), 0);
    }
    static void warn() { ExceptionHandler::instance().add(WARNING, "a warning"); }

    std::unique_ptr<Database> db_;
};

TEST_F(DbTransactionTest, AnOutermostScopeWithoutMessagesCommits) {
    {
        DbTransaction transaction(db());
        EXPECT_EQ(transaction.status(), 0);
        EXPECT_TRUE(db().inTransaction());
        EXPECT_EQ(DbTransaction::innermost(), &transaction);
        statement();
    }
    EXPECT_EQ(engine().texts(), (Texts{kCommit, kStatement, kCommit}));
    EXPECT_FALSE(db().inTransaction());
    EXPECT_EQ(DbTransaction::innermost(), nullptr);
}

TEST_F(DbTransactionTest, AWarningPushedInsideRollsBack) {
    {
        DbTransaction transaction(db());
        statement();
        warn();
    }
    EXPECT_EQ(engine().texts(), (Texts{kCommit, kStatement, kRollback}));
    EXPECT_FALSE(db().inTransaction());
}

TEST_F(DbTransactionTest, MessagesFromBeforeTheScopeDoNotCount) {
    warn();
    {
        DbTransaction transaction(db());
        statement();
    }
    EXPECT_EQ(engine().texts().back(), kCommit);
}

TEST_F(DbTransactionTest, InnerScopesJoinAndTheOutermostDecides) {
    {
        DbTransaction outer(db());
        {
            DbTransaction inner(db());
            EXPECT_EQ(inner.status(), 0);
            EXPECT_EQ(DbTransaction::innermost(), &inner);
            statement();
            warn();
        }
        // The inner scope ended without touching the transaction.
        EXPECT_EQ(engine().texts(), (Texts{kCommit, kStatement}));
        EXPECT_TRUE(db().inTransaction());
        EXPECT_EQ(DbTransaction::innermost(), &outer);
        statement();
    }
    EXPECT_EQ(engine().texts(), (Texts{kCommit, kStatement, kStatement, kRollback}));
}

TEST_F(DbTransactionTest, CommitWithKeepOpenBeginsTheNextTransactionAtOnce) {
    {
        DbTransaction transaction(db());
        statement();
        EXPECT_EQ(transaction.commit(1), 0);
        EXPECT_TRUE(db().inTransaction());
        EXPECT_FALSE(DbTransaction::beginPending());
        statement();
        warn();
    }
    // The end rolls back the new transaction only.
    EXPECT_EQ(engine().texts(), (Texts{kCommit, kStatement, kCommit, kCommit, kStatement, kRollback}));
}

TEST_F(DbTransactionTest, CommitWithoutKeepOpenLeavesTheBeginToTheNextScope) {
    {
        DbTransaction outer(db());
        statement();
        EXPECT_EQ(outer.commit(0), 0);
        EXPECT_FALSE(db().inTransaction());
        EXPECT_TRUE(DbTransaction::beginPending());
        {
            DbTransaction inner(db());
            EXPECT_EQ(inner.status(), 0);
            EXPECT_TRUE(db().inTransaction());
            EXPECT_FALSE(DbTransaction::beginPending());
            statement();
        }
        EXPECT_TRUE(db().inTransaction());
    }
    EXPECT_EQ(engine().texts(), (Texts{kCommit, kStatement, kCommit, kCommit, kStatement, kCommit}));
    EXPECT_FALSE(db().inTransaction());
}

TEST_F(DbTransactionTest, AnInnerScopeMayCommitForTheOutermost) {
    {
        DbTransaction outer(db());
        statement();
        {
            DbTransaction inner(db());
            EXPECT_EQ(inner.commit(0), 0);
        }
        EXPECT_FALSE(db().inTransaction());
    }
    // Nothing is left to end.
    EXPECT_EQ(engine().texts(), (Texts{kCommit, kStatement, kCommit}));
    EXPECT_TRUE(DbTransaction::beginPending());
    // The next outermost scope begins as always and clears the flag.
    {
        DbTransaction next(db());
        EXPECT_TRUE(db().inTransaction());
        EXPECT_FALSE(DbTransaction::beginPending());
    }
}

TEST_F(DbTransactionTest, CommitOutsideATransactionChangesNothing) {
    DbTransaction transaction(db());
    ASSERT_EQ(transaction.commit(0), 0);
    size_t sent = engine().sent.size();
    EXPECT_EQ(transaction.commit(0), 0);
    EXPECT_EQ(transaction.commit(1), 0);
    EXPECT_EQ(engine().sent.size(), sent);
    EXPECT_FALSE(db().inTransaction());
    EXPECT_EQ(ExceptionHandler::instance().count(), 0);
}

TEST_F(DbTransactionTest, AFailedBeginLeavesStatusMinusOne) {
    ASSERT_EQ(db().beginTransaction(0), 0);
    {
        DbTransaction transaction(db());
        EXPECT_EQ(transaction.status(), -1);
        EXPECT_TRUE(ExceptionHandler::instance().contains(110023));
    }
    // The database reported an open transaction, and the error stack grew: rolled back.
    EXPECT_FALSE(db().inTransaction());
    EXPECT_TRUE(engine().sent.empty());  // the transaction never sent a statement

    Database::setConnected(nullptr);
    ExceptionHandler::instance().clear();
    {
        DbTransaction transaction(db());
        EXPECT_EQ(transaction.status(), -1);
        EXPECT_TRUE(ExceptionHandler::instance().contains(110001));
        EXPECT_EQ(transaction.commit(1), -1);
    }
    EXPECT_EQ(DbTransaction::innermost(), nullptr);
}

TEST_F(DbTransactionTest, AFailedCommitIsReported) {
    {
        DbTransaction transaction(db());
        statement();
        engine().failWhenTextStartsWith("COMMIT WORK", -302, "commit refused");
        EXPECT_EQ(transaction.commit(1), -1);
        EXPECT_EQ(transaction.status(), -1);
        EXPECT_TRUE(ExceptionHandler::instance().contains(302));
        // The failed commit ended the transaction and began no new one.
        EXPECT_FALSE(db().inTransaction());
    }
    // The engine's transaction is rolled back after the failed COMMIT, so that nothing of it
    // is stored by the next one's opening COMMIT.
    EXPECT_EQ(engine().texts(), (Texts{kCommit, kStatement, kCommit, kRollback}));
}

}  // namespace

}  // namespace db_transaction_test
