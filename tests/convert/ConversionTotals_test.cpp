// Tests of the line of totals: the counts and the time, and the 6.1 histories kept after them
// when there are any, "history" for one and "histories" for more.
#include "convert/ConversionTotals.h"

#include <gtest/gtest.h>

#include <regex>
#include <string>

// The file's names apart from those of the other files compiled in one unit with it.
namespace conversion_totals_test {

namespace {

TEST(ConversionTotalsTest, TheLineNamesTheKeptHistoriesOnlyWhenThereAreAny) {
    const struct {
        long kept;
        const char* line;
    } cases[] = {
        {0, "Converted 151 tables, 200 rows and 9 stored versions in 0.7 s."},
        {1, "Converted 151 tables, 200 rows and 9 stored versions in 0.7 s; 1 6.1 history kept."},
        {2, "Converted 151 tables, 200 rows and 9 stored versions in 0.7 s; 2 6.1 histories kept."},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ConversionTotals::summary(151, 200, 9, 0.7, c.kept), c.line);
    }
    EXPECT_EQ(ConversionTotals::summary(1, 2, 3, 12.34), "Converted 1 tables, 2 rows and 3 stored versions in 12.3 s.");
}

TEST(ConversionTotalsTest, TheRunsLineCountsWhatWasCounted) {
    const long kept = ConversionTotals::historiesKept();
    const long versions = ConversionTotals::versions();
    ConversionTotals::historyKept();
    ConversionTotals::versionStored();
    EXPECT_EQ(ConversionTotals::historiesKept(), kept + 1);
    const std::string expected = "stored versions in [0-9]+\\.[0-9] s; " + std::to_string(kept + 1) + " 6\\.1 histor(y|ies) kept\\.$";
    EXPECT_TRUE(std::regex_search(ConversionTotals::summary(), std::regex(expected))) << ConversionTotals::summary();
    EXPECT_EQ(ConversionTotals::versions(), versions + 1);
}

}  // namespace

}  // namespace conversion_totals_test
