// Dates: the text form by DATE_FORMAT in the local time zone (pinned to UTC here).
#include "base/Date.h"

#include "base/String.h"
#include "tests/base/EnvironmentGuard.h"

#include <gtest/gtest.h>

#include <ctime>
#include <string>

// The file's names apart from those of the other files compiled in one unit with it.
namespace date_test {

namespace {

// 2001-09-09 01:46:40 UTC.
constexpr std::int32_t kBillion = 1000000000;

// Re-reads TZ when it goes away, after the guard declared behind it restored the variable.
struct TimeZoneReset {
    ~TimeZoneReset() { ::tzset(); }
};

class DateTest : public ::testing::Test {
protected:
    void SetUp() override {
        guard.set("TZ", "UTC0");
        ::tzset();
    }

    TimeZoneReset reset;
    testsupport::EnvironmentGuard guard;
};

struct FormatCase {
    const char* title;
    const char* format;  // null: DATE_FORMAT unset
    std::int32_t seconds;
    const char* expected;
};

class DateFormatTest : public DateTest, public ::testing::WithParamInterface<FormatCase> {};

TEST_P(DateFormatTest, TextFollowsDateFormat) {
    const FormatCase& c = GetParam();
    if (c.format == nullptr) {
        guard.unset("DATE_FORMAT");
    } else {
        guard.set("DATE_FORMAT", c.format);
    }
    EXPECT_EQ(Date(c.seconds).text(), c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Formats, DateFormatTest,
    ::testing::Values(
        FormatCase{"unset", nullptr, kBillion, "Sun Sep  9 01:46:40 2001"},
        FormatCase{"unsetEpoch", nullptr, 0, "Thu Jan  1 00:00:00 1970"},
        FormatCase{"empty", "", kBillion, "Sun Sep  9 01:46:40 2001"},
        FormatCase{"set", "%Y-%m-%d %H.%M", kBillion, "2001-09-09 01.46"},
        FormatCase{"beforeEpoch", "%Y-%m-%d %H:%M:%S", -1, "1969-12-31 23:59:59"}),
    [](const ::testing::TestParamInfo<FormatCase>& info) { return info.param.title; });

TEST_F(DateTest, TheFormatNameIsCaseSensitive) {
    guard.unset("DATE_FORMAT");
    guard.set("date_format", "%Y");
    EXPECT_EQ(Date(kBillion).text(), "Sun Sep  9 01:46:40 2001");
}

TEST_F(DateTest, TextFollowsTheTimeZone) {
    guard.unset("DATE_FORMAT");
    guard.set("TZ", "EST5");
    EXPECT_EQ(Date(kBillion).text(), "Sat Sep  8 20:46:40 2001");
}

TEST_F(DateTest, ALongFormatIsNotCut) {
    std::string format(150, 'x');
    guard.set("DATE_FORMAT", format + "%Y");
    EXPECT_EQ(Date(kBillion).text(), (format + "2001").c_str());
}

TEST_F(DateTest, AFormatBeyondTheLimitGivesTheEmptyText) {
    guard.set("DATE_FORMAT", std::string(1200, 'x'));
    EXPECT_TRUE(Date(kBillion).text().isEmpty());
}

TEST_F(DateTest, NowIsTheCurrentTime) {
    std::time_t before = std::time(nullptr);
    std::int32_t now = Date::now();
    EXPECT_GE(now, before);
    EXPECT_LE(now, std::time(nullptr));
}

TEST_F(DateTest, ValuesCompareBySeconds) {
    Date date;
    EXPECT_EQ(date.seconds(), 0);
    date = 5;
    EXPECT_EQ(date, Date(5));
    EXPECT_LT(Date(4), date);
    EXPECT_NE(Date(6), date);
}

}  // namespace

}  // namespace date_test
