// Tests of the repository transaction's levels: only the outermost level begins and commits;
// inner levels join; the outermost level's end commits, or aborts when an ERROR was pushed
// since it was made: rows rolled back, logged objects unloaded, deferred actions discarded. A
// WARNING or a MESSAGE left by an inner level's method keeps the work and stays on the stack.
#include "TransactionFixture.h"

#include "repository/core/TransactionOnLevel.h"

// The file's names apart from those of the other files compiled in one unit with it.
namespace transaction_on_level_test {

using namespace coretest;

namespace {

using Calls = std::vector<std::string>;

class TransactionOnLevelTest : public TransactionTestBase {};

TEST_F(TransactionOnLevelTest, InnerLevelsJoinAndTheOutermostCommits) {
    TransactionOnLevel outer;
    EXPECT_TRUE(outer.isOutermost());
    ASSERT_EQ(outer.begin(), 0) << raisedText();
    {
        TransactionOnLevel inner;
        EXPECT_FALSE(inner.isOutermost());
        EXPECT_EQ(TransactionOnLevel::current(), &inner);
        EXPECT_EQ(inner.begin(), 0);
        created("nested", 1);
        EXPECT_EQ(inner.commit(), 0);
        EXPECT_TRUE(Transaction::active());
        EXPECT_EQ(sampleRows(), "");
        // An error inside an inner level is left to the outermost one.
        ExceptionHandler::instance().add(WARNING, "inner warning");
    }
    EXPECT_EQ(TransactionOnLevel::current(), &outer);
    EXPECT_TRUE(Transaction::active());
    ExceptionHandler::instance().clear();
    EXPECT_EQ(outer.commit(), 0) << raisedText();
    EXPECT_FALSE(Transaction::active());
    EXPECT_EQ(sampleRows(), "nested\n");
    // Nothing is left to commit or begin again.
    EXPECT_EQ(outer.commit(), 0);
    EXPECT_EQ(log.calls, (Calls{"prepare", "commit"}));
}

TEST_F(TransactionOnLevelTest, TheLevelStackEndsWithTheOutermostLevel) {
    EXPECT_EQ(TransactionOnLevel::current(), nullptr);
    {
        TransactionOnLevel outer;
        EXPECT_EQ(TransactionOnLevel::current(), &outer);
    }
    EXPECT_EQ(TransactionOnLevel::current(), nullptr);
}

TEST_F(TransactionOnLevelTest, AnOutermostLevelEndingWithoutMessagesCommits) {
    Sample sample;
    {
        TransactionOnLevel level;
        ASSERT_EQ(level.begin(), 0) << raisedText();
        sample = created("ended", 1);
    }
    EXPECT_FALSE(Transaction::active());
    EXPECT_EQ(sampleRows(), "ended\n");
    EXPECT_EQ(sample->stateWord(), ORB_proxy::kPresent);
}

TEST_F(TransactionOnLevelTest, MessagesFromBeforeTheLevelDoNotCount) {
    ExceptionHandler::instance().add(WARNING, "earlier");
    {
        TransactionOnLevel level;
        ASSERT_EQ(level.begin(), 0) << raisedText();
        created("kept", 1);
    }
    EXPECT_EQ(sampleRows(), "kept\n");
}

// An inner level whose method stores a row, defers an action, leaves a message of the
// severity and commits its level or not.
struct Raising {
    const char* name;
    int severity;
    bool innerCommits;
    bool kept;
};

class RaisedInsideTest : public TransactionOnLevelTest, public ::testing::WithParamInterface<Raising> {};

TEST_P(RaisedInsideTest, TheOutermostLevelAbortsOnlyOnAnError) {
    Sample sample;
    RecordingAction action(journal, "create");
    {
        TransactionOnLevel level;
        ASSERT_EQ(level.begin(), 0) << raisedText();
        {
            TransactionOnLevel inner;
            EXPECT_EQ(inner.begin(), 0);
            sample = created("raised", 1);
            ASSERT_EQ(Transaction::doFSAction(action), 0);
            ExceptionHandler::instance().add(GetParam().severity, "raised inside");
            if (GetParam().innerCommits) {
                EXPECT_EQ(inner.commit(), 0);
            }
        }
    }
    const bool kept = GetParam().kept;
    EXPECT_FALSE(Transaction::active());
    EXPECT_EQ(sampleRows(), kept ? "raised\n" : "");
    EXPECT_EQ(sample->stateWord(), kept ? ORB_proxy::kPresent : ORB_proxy::kNotFetched);
    EXPECT_EQ(journal, kept ? std::vector<std::string>{"create"} : std::vector<std::string>{});
    EXPECT_EQ(log.file, ActionLogDouble::File::none);
    const Calls committed{"add",    "takeRecord transaction in progress", "storeLogName", "prepare", "commit",
                          "clearLogName", "releaseRecord"};
    EXPECT_EQ(log.calls, kept ? committed : (Calls{"add", "abort"}));
    ASSERT_EQ(raised().size(), 1u) << "the ending succeeded and the message stays: " << raisedText();
    EXPECT_EQ(raised()[0].severity, GetParam().severity);
}

INSTANTIATE_TEST_SUITE_P(Severities, RaisedInsideTest,
                         ::testing::Values(Raising{"Error", ERROR, false, false},
                                           Raising{"SystemError", SYSERR, false, false},
                                           Raising{"Fatal", FATAL, false, false},
                                           Raising{"ErrorAfterCommit", ERROR, true, false},
                                           Raising{"Warning", WARNING, false, true},
                                           Raising{"WarningAfterCommit", WARNING, true, true},
                                           Raising{"MessageAfterCommit", MESSAGE, true, true}),
                         [](const ::testing::TestParamInfo<Raising>& info) { return std::string(info.param.name); });

TEST_F(TransactionOnLevelTest, AnErrorFromBeforeTheLevelDoesNotAbortIt) {
    ExceptionHandler::instance().add(ERROR, "earlier");
    {
        TransactionOnLevel level;
        ASSERT_EQ(level.begin(), 0) << raisedText();
        created("kept", 1);
        ExceptionHandler::instance().add(WARNING, "a warning of the level");
    }
    EXPECT_EQ(sampleRows(), "kept\n");
}

TEST_F(TransactionOnLevelTest, AFailedBeginIsAnsweredAndTheEndTouchesNothing) {
    ASSERT_EQ(SSADbHandler::of(theDatabase())->disconnect(), 0) << raisedText();
    {
        TransactionOnLevel level;
        EXPECT_EQ(level.begin(), -1);
        EXPECT_EQ(raisedNumbers(), (std::vector<int>{110001, 112123}));
    }
    EXPECT_FALSE(Transaction::active());
    EXPECT_TRUE(log.calls.empty());
}

TEST_F(TransactionOnLevelTest, AFailedCommitIsAnsweredToTheMethod) {
    TransactionOnLevel level;
    ASSERT_EQ(level.begin(), 0) << raisedText();
    created("refused", 1);
    locks.answers["update"] = LockClientDouble::Answer::refuse;
    EXPECT_EQ(level.commit(), -1);
    EXPECT_FALSE(Transaction::active());
    EXPECT_EQ(sampleRows(), "");
}

}  // namespace

}  // namespace transaction_on_level_test
