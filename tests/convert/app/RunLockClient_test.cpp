// The conversion's lock-manager client over the suite's lock-manager double: every call goes
// through with its answer, and an answer after which the object cache would be reset (a
// refused cache lock or registration, -3 from refresh, update, commit or rollback) ends the
// run instead of coming back, with 195062 naming the call and the lock manager on top of the
// messages the call left.
#include "convert/app/RunLockClient.h"

#include "base/ExceptionHandler.h"
#include "tests/repository/core/LockClientDouble.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

// The file's names apart from those of the other files compiled in one unit with it.
namespace run_lock_client_test {

namespace {

using coretest::LockClientDouble;
using Answer = LockClientDouble::Answer;

// What the test's end of the run throws, so that the call does not come back.
struct RunEnded {};

[[noreturn]] void endByThrowing() {
    throw RunEnded{};
}

class RunLockClientTest : public ::testing::Test {
protected:
    void SetUp() override { ExceptionHandler::instance().clear(); }
    void TearDown() override { ExceptionHandler::instance().clear(); }

    static OBID object() {
        OBID id;
        id.sequence = 7;
        id.className = "Model";
        id.implemId = (1000u << 16) | 1;
        return id;
    }
    static ORB_Sequence<LockId> oneLock() {
        ORB_Sequence<LockId> locks;
        *locks.at(0, 1) = LockClientDouble::kFirstLock;
        return locks;
    }

    LockClientDouble double_;
};

TEST_F(RunLockClientTest, GrantedCallsGoThroughWithTheirAnswers) {
    RunLockClient client(&endByThrowing);
    EXPECT_EQ(&LockClient::instance(), &client);
    EXPECT_EQ(client.registerLockClient(11, String("localhost"), OBID::nil()), LockClientDouble::kFirstLock);
    EXPECT_EQ(client.createCacheLock(object(), LockClientDouble::kFirstLock), LockClientDouble::kFirstLock + 1);
    EXPECT_EQ(client.refresh(LockClientDouble::kFirstLock + 1), 0);
    EXPECT_EQ(client.update(oneLock(), 11, String("localhost")), 0);
    EXPECT_EQ(client.commit(oneLock()), 0);
    EXPECT_EQ(double_.calls.size(), 5u);
    EXPECT_EQ(ExceptionHandler::instance().count(), 0);
    // A refused lock of a transaction is the commit's to report: it comes back.
    double_.answers["lock"] = Answer::refuse;
    EXPECT_EQ(client.lock(object(), LockClient::kWriteLock, 11, String("localhost"), String("u"), String("r")), 0u);
    // A plain failure (-1) of an announcement comes back too.
    double_.answers["update"] = Answer::refuse;
    EXPECT_EQ(client.update(oneLock(), 11, String("localhost")), -1);
}

TEST_F(RunLockClientTest, AnAnswerThatWouldResetTheCacheEndsTheRun) {
    const struct {
        const char* call;
        Answer answer;
        std::function<void(RunLockClient&)> make;
    } cases[] = {
        {"createCacheLock", Answer::refuse, [](RunLockClient& c) { c.createCacheLock(object(), 100); }},
        {"registerLockClient", Answer::refuse,
         [](RunLockClient& c) { c.registerLockClient(11, String("localhost"), OBID::nil()); }},
        {"refresh", Answer::unknownClient, [](RunLockClient& c) { c.refresh(100); }},
        {"update", Answer::unknownClient, [](RunLockClient& c) { c.update(oneLock(), 11, String("localhost")); }},
        {"commit", Answer::unknownClient, [](RunLockClient& c) { c.commit(oneLock()); }},
        {"rollback", Answer::unknownClient, [](RunLockClient& c) { c.rollback(oneLock()); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.call);
        ExceptionHandler::instance().clear();
        double_.answers.clear();
        double_.answers[c.call] = c.answer;
        double_.pushOnFailure = true;
        RunLockClient client(&endByThrowing);
        EXPECT_THROW(c.make(client), RunEnded);
        const ExceptionHandler& stack = ExceptionHandler::instance();
        ASSERT_EQ(stack.count(), 2);
        EXPECT_EQ(stack.at(0).number(), LockClientDouble::kFailureMessage) << "the call's own message stays";
        EXPECT_EQ(stack.at(1).number(), 195062);
        const std::string text = stack.at(1).text().chars();
        EXPECT_NE(text.find(std::string("this run's ") + c.call), std::string::npos) << text;
        EXPECT_NE(text.find("(broker port "), std::string::npos) << text;
    }
}

}  // namespace

}  // namespace run_lock_client_test
