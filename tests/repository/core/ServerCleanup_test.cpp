// Tests of the method guard that releases lock-manager locks: which locks go on success and
// on failure and in what order, failing releases, and the MethodCleanup part.
#include "LockClientDouble.h"

#include "base/ExceptionHandler.h"
#include "repository/core/ServerCleanup.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

// The file's names apart from those of the other files compiled in one unit with it.
namespace server_cleanup_test {

using coretest::LockClientDouble;

namespace {

// A context message of the catalogue, pushed by a failing guard.
constexpr int kContext = 112165;

// The error stack is one process-wide instance, so it is emptied on both sides of a test; an error
// left over from elsewhere would otherwise make a guard see a failure.
class ServerCleanupTest : public ::testing::Test {
protected:
    void SetUp() override { errors().clear(); }
    void TearDown() override { errors().clear(); }
    ExceptionHandler& errors() { return ExceptionHandler::instance(); }
    // Numbers run from index 0 upwards, so an error raised by a test comes before the context its
    // guard adds on leaving.
    std::vector<int> numbers() {
        std::vector<int> found;
        for (int i = 0; i < errors().count(); ++i) found.push_back(errors().at(i).number());
        return found;
    }
    // No guard is handed this object, yet their releases arrive in its calls list. It is built
    // anew for each test, so the list starts empty.
    LockClientDouble locks;
};

TEST_F(ServerCleanupTest, ASuccessfulMethodReleasesOnlyTheLocksKeptInEveryCase) {
    {
        // The guard acts in its destructor, which is why it lives in an inner block and the checks
        // follow the closing brace.
        ServerCleanup guard(kContext);
        guard.add(11, 0);
        // The second argument 1 marks a lock to be released on failure alone; 0 marks one released
        // in both cases. Lock 12 therefore stays held here.
        guard.add(12, 1);
        guard.add(13, 0);
    }
    EXPECT_EQ(locks.calls, (std::vector<std::string>{"unlock 11", "unlock 13"}));
    EXPECT_TRUE(numbers().empty());
}

TEST_F(ServerCleanupTest, AFailedMethodReleasesItsFailureLocksFirstThenTheOthers) {
    {
        ServerCleanup guard(kContext);
        guard.add(21, 0);
        guard.add(22, 1);
        guard.add(23, 1);
        // An error added during the guard's life is enough to make the method a failed one,
        // without setFailed().
        errors().add(ERROR, 112173);
    }
    // Lock 21 was added first but goes last; within each group the order of adding is kept.
    EXPECT_EQ(locks.calls, (std::vector<std::string>{"unlock 22", "unlock 23", "unlock 21"}));
    EXPECT_EQ(numbers(), (std::vector<int>{112173, kContext}));
}

TEST_F(ServerCleanupTest, TheFailureFlagAloneCountsAsFailure) {
    {
        ServerCleanup guard(kContext);
        guard.add(31, 1);
        guard.setFailed();
    }
    EXPECT_EQ(locks.calls, std::vector<std::string>{"unlock 31"});
    EXPECT_EQ(numbers(), std::vector<int>{kContext});
}

TEST_F(ServerCleanupTest, FailingReleasesAreIgnoredAndLeaveTheVerdictAsItWas) {
    locks.answer = LockClientDouble::Answer::refuse;
    // The double now also pushes an error with each refusal. The guard has to drop these, or a
    // successful method would end with errors on the stack.
    locks.pushOnFailure = true;
    {
        ServerCleanup guard(kContext);
        guard.add(41, 0);
        guard.add(42, 0);
    }
    EXPECT_EQ(locks.calls, (std::vector<std::string>{"unlock 41", "unlock 42"}));
    EXPECT_TRUE(numbers().empty()) << "a successful method stays successful";

    {
        // The recorded calls still include those of the first block, so this half checks the error
        // numbers alone.
        ServerCleanup guard(kContext);
        guard.add(43, 1);
        guard.add(44, 0);
        errors().add(ERROR, 112173);
    }
    EXPECT_EQ(numbers(), (std::vector<int>{112173, kContext}));
}

TEST_F(ServerCleanupTest, WithoutLocksItIsAMethodCleanup) {
    struct Case {
        const char* what;
        bool pushes;
        // A failure leaves two entries: the raised error at 0 and the context at 1.
        int expectedSize;
    };
    for (const Case& c : {Case{"success", false, 0}, Case{"failure", true, 2}}) {
        SCOPED_TRACE(c.what);
        errors().clear();
        {
            ServerCleanup guard(kContext);
            guard << "argument";
            EXPECT_EQ(guard.locks().length, 0);
            EXPECT_EQ(guard.failureLocks().length, 0);
            if (c.pushes) errors().add(ERROR, 112173);
        }
        EXPECT_EQ(errors().count(), c.expectedSize);
        if (c.pushes) {
            // Building the expected message from the same number and argument keeps the check
            // independent of the catalogue's wording.
            Message context(ERROR, kContext);
            context << "argument";
            EXPECT_EQ(errors().at(1).text(), context.text());
        }
    }
    EXPECT_TRUE(locks.calls.empty());
}

}  // namespace

}  // namespace server_cleanup_test
