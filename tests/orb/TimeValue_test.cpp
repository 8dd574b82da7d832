// Tests of TimeValue: normalisation of every construction, sum and difference, order, and
// the conversion for the system's waits.
#include "orb/TimeValue.h"

#include <gtest/gtest.h>

#include <ctime>

// The file's names apart from those of the other files compiled in one unit with it.
namespace time_value_test {

namespace {

// Checks TimeValue against two references, a table of expected pairs and a slow loop that carries
// one second at a time. The parameterised test puts each row through both, so a wrong row shows up
// as well as a wrong class. The arithmetic tests then compare with TimeValue objects built from
// pairs already in normal form.
constexpr long kMillion = 1000000;

// Normalisation as one carry at a time: the definition the fast form must match.
void normaliseStepwise(long& seconds, long& microseconds) {
    // The second condition removes mixed signs: -3 s and 2500000 us go to -2 and 1500000, then -1
    // and 500000, and one more step gives 0 and -500000.
    while (microseconds >= kMillion || (seconds < 0 && microseconds > 0)) {
        microseconds -= kMillion;
        seconds += 1;
    }
    // Mirror of the loop above; 2 s and -3000000 us end at -1 and 0, because exactly -1000000
    // still carries.
    while (microseconds <= -kMillion || (seconds > 0 && microseconds < 0)) {
        microseconds += kMillion;
        seconds -= 1;
    }
}

struct NormalCase {
    long seconds, microseconds;        // given
    long wantSeconds, wantMicroseconds;  // normalised
};

class TimeValueNormalisation : public testing::TestWithParam<NormalCase> {};

TEST_P(TimeValueNormalisation, GivesOneSignAndCarriesWholeSeconds) {
    const NormalCase& c = GetParam();
    const TimeValue value(c.seconds, c.microseconds);
    EXPECT_EQ(c.wantSeconds, value.seconds());
    EXPECT_EQ(c.wantMicroseconds, value.microseconds());
    long seconds = c.seconds;
    long microseconds = c.microseconds;
    normaliseStepwise(seconds, microseconds);
    EXPECT_EQ(seconds, value.seconds());
    EXPECT_EQ(microseconds, value.microseconds());
}

INSTANTIATE_TEST_SUITE_P(
    Cases, TimeValueNormalisation,
    testing::Values(NormalCase{0, 0, 0, 0}, NormalCase{1, 1500000, 2, 500000},
                    NormalCase{0, 3000000, 3, 0}, NormalCase{-1, 500000, 0, -500000},
                    NormalCase{1, -1, 0, 999999}, NormalCase{0, -1500000, -1, -500000},
                    NormalCase{2, -3000000, -1, 0}, NormalCase{-3, 2500000, 0, -500000},
                    NormalCase{-5, 7200000, 2, 200000}, NormalCase{5, -7200000, -2, -200000},
                    NormalCase{0, -1000000, -1, 0}, NormalCase{-2, -999999, -2, -999999},
                    NormalCase{3, 999999, 3, 999999}));

TEST(TimeValueTest, SumAndDifferenceNormalise) {
    EXPECT_EQ(TimeValue(2, 200000), TimeValue(1, 600000) + TimeValue(0, 600000));
    EXPECT_EQ(TimeValue(0, 999999), TimeValue(1, 0) - TimeValue(0, 1));
    // With no whole second, the microseconds alone hold the sign.
    EXPECT_EQ(TimeValue(0, -1), TimeValue::zero - TimeValue(0, 1));
    EXPECT_EQ(TimeValue(-1, -500000), TimeValue(1, 0) - TimeValue(2, 500000));
    TimeValue total(0, 900000);
    total += TimeValue(0, 200000);
    EXPECT_EQ(TimeValue(1, 100000), total);
    // 1 s 100000 us less 1 s 200000 us leaves no seconds and -100000 us, so the running total
    // crosses zero.
    total -= TimeValue(1, 200000);
    EXPECT_EQ(TimeValue(0, -100000), total);
}

TEST(TimeValueTest, OrdersBySecondsThenMicroseconds) {
    EXPECT_LT(TimeValue(1, 999999), TimeValue(2, 0));
    EXPECT_LT(TimeValue(1, 5), TimeValue(1, 6));
    EXPECT_FALSE(TimeValue(1, 6) < TimeValue(1, 6));
    EXPECT_LT(TimeValue(0, -1), TimeValue::zero);
    // Comparing seconds first is right for negative times too, because normalised parts never
    // differ in sign.
    EXPECT_LT(TimeValue(-1, 0), TimeValue(0, -999999));
    EXPECT_GE(TimeValue(1, 6), TimeValue(1, 6));
    EXPECT_NE(TimeValue(1, 6), TimeValue(1, 7));
}

TEST(TimeValueTest, ZeroIsTheOriginAndTheDefault) {
    EXPECT_EQ(0, TimeValue::zero.seconds());
    EXPECT_EQ(0, TimeValue::zero.microseconds());
    EXPECT_EQ(TimeValue::zero, TimeValue());
}

TEST(TimeValueTest, ConvertsForWaitsWithNegativeAsZero) {
    timespec wait{};
    TimeValue(2, 345678).toTimespec(&wait);
    EXPECT_EQ(2, wait.tv_sec);
    EXPECT_EQ(345678000, wait.tv_nsec);
    // wait still holds the 2 s result, so the zeros below must have been written by this call.
    TimeValue(0, -5).toTimespec(&wait);
    EXPECT_EQ(0, wait.tv_sec);
    EXPECT_EQ(0, wait.tv_nsec);
    // The remaining 678 us are cut off, not rounded up to 2346.
    EXPECT_EQ(2345, TimeValue(2, 345678).milliseconds());
}

}  // namespace

}  // namespace time_value_test
