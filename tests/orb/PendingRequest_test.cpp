// Tests of pending requests: transaction ids and the retry allowance.
#include "orb/PendingRequest.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// Runs first in this executable, before any other pending request is made.
TEST(PendingRequestTest, TheFirstExchangeOfTheProcessHasIdOneAndTheNextOnesFollow) {
    PendingRequest first(nullptr, nullptr, 0);
    PendingRequest second(nullptr, nullptr, 0);
    PendingRequest third(nullptr, nullptr, PendingRequest::kNoReply);
    EXPECT_EQ(first.xid, 1u);
    EXPECT_EQ(second.xid, 2u);
    EXPECT_EQ(third.xid, 3u);
    EXPECT_EQ(third.flags, PendingRequest::kNoReply);
    EXPECT_EQ(first.state, PendingRequest::kCreated);
    EXPECT_EQ(first.retries, PendingRequest::kInitialRetries);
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
