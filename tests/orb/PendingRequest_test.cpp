// Tests of pending requests: transaction ids and the retry allowance.
#include "orb/PendingRequest.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

// The file's names apart from those of the other files compiled in one unit with it.
namespace pending_request_test {

namespace {

// The counter is process-wide, so other tests (or repeats) may have taken ids before: each
// new exchange takes the next one, whatever the counter stood at.
TEST(PendingRequestTest, EachExchangeTakesTheNextId) {
    PendingRequest first(nullptr, nullptr, 0);
    PendingRequest second(nullptr, nullptr, 0);
    PendingRequest third(nullptr, nullptr, PendingRequest::kNoReply);
    EXPECT_EQ(second.xid, first.xid + 1);
    EXPECT_EQ(third.xid, first.xid + 2);
    EXPECT_EQ(third.flags, PendingRequest::kNoReply);
    EXPECT_EQ(first.state, PendingRequest::kCreated);
    EXPECT_EQ(first.retries, PendingRequest::kInitialRetries);
}

// A process's first exchange has id 1: checked in a fresh process (the threadsafe style runs
// the statement in a new run of this executable), so no earlier test can have taken it.
TEST(PendingRequestDeathTest, TheFirstExchangeOfAProcessHasIdOne) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            PendingRequest first(nullptr, nullptr, 0);
            std::exit(first.xid == 1u ? 0 : 1);
        },
        testing::ExitedWithCode(0), "");
}

TEST(PendingRequestTest, FourResendsAreAllowedEachMarkingTheRequestAsRetrying) {
    PendingRequest pending(nullptr, nullptr, PendingRequest::kNoReply);
    std::vector<int> answers;
    for (int i = 0; i < 6; ++i) answers.push_back(pending.mayRetry());
    EXPECT_EQ(answers, (std::vector<int>{1, 1, 1, 1, 0, 0}));
    EXPECT_EQ(pending.flags, PendingRequest::kNoReply | PendingRequest::kRetrying);
}

TEST(PendingRequestTest, ARequestThatNeverRetriesIsNotMarked) {
    PendingRequest pending(nullptr, nullptr, 0);
    EXPECT_EQ(pending.flags & PendingRequest::kRetrying, 0);
}

}  // namespace

}  // namespace pending_request_test
