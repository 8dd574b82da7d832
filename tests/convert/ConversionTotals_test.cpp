// Tests of the line of totals: the counts and the time, each count of one in the singular; then
// the versions taken up from an earlier run and the 6.1 histories kept, each when there are
// any, "history" for one and "histories" for more; the tables done adding up their rows.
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
    EXPECT_EQ(ConversionTotals::summary(2, 2, 3, 12.34), "Converted 2 tables, 2 rows and 3 stored versions in 12.3 s.");
    // A long run's seconds come out whole.
    EXPECT_EQ(ConversionTotals::summary(2, 2, 3, 1234567890.06),
              "Converted 2 tables, 2 rows and 3 stored versions in 1234567890.1 s.");
}

TEST(ConversionTotalsTest, ACountOfOneIsInTheSingular) {
    EXPECT_EQ(ConversionTotals::summary(1, 1, 1, 0.7), "Converted 1 table, 1 row and 1 stored version in 0.7 s.");
    EXPECT_EQ(ConversionTotals::summary(0, 0, 0, 0.7), "Converted 0 tables, 0 rows and 0 stored versions in 0.7 s.");
}

// A second run on a converted tree stores only what 6.1 kept compressed; the rest it takes up.
TEST(ConversionTotalsTest, TheVersionsTakenUpFollowTheStoredOnesAndPrecedeTheKeptHistories) {
    const struct {
        long versions;
        long kept;
        long takenUp;
        const char* line;
    } cases[] = {
        {1, 0, 8, "Converted 151 tables, 200 rows and 1 stored version in 0.7 s; 8 taken up from an earlier run."},
        {0, 0, 1, "Converted 151 tables, 200 rows and 0 stored versions in 0.7 s; 1 taken up from an earlier run."},
        {9, 2, 3,
         "Converted 151 tables, 200 rows and 9 stored versions in 0.7 s; 3 taken up from an earlier run; 2 6.1 "
         "histories kept."},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ConversionTotals::summary(151, 200, c.versions, 0.7, c.kept, c.takenUp), c.line);
    }
}

// Each table done adds one table and its rows, which the run's line begins with.
TEST(ConversionTotalsTest, TheTablesDoneAddUpTheirRows) {
    const long tables = ConversionTotals::tables();
    const long rows = ConversionTotals::rows();
    ConversionTotals::tableDone(7);
    ConversionTotals::tableDone(0);
    ConversionTotals::tableDone(5);
    EXPECT_EQ(ConversionTotals::tables(), tables + 3);
    EXPECT_EQ(ConversionTotals::rows(), rows + 12);
    const std::string begins = "Converted " + std::to_string(tables + 3) + " tables, " + std::to_string(rows + 12) +
                               " rows and ";
    EXPECT_EQ(ConversionTotals::summary().rfind(begins, 0), 0u) << ConversionTotals::summary();
}

TEST(ConversionTotalsTest, TheRunsLineCountsWhatWasCounted) {
    const long kept = ConversionTotals::historiesKept();
    const long versions = ConversionTotals::versions();
    ConversionTotals::historyKept();
    ConversionTotals::versionStored();
    EXPECT_EQ(ConversionTotals::historiesKept(), kept + 1);
    // The count decides the word: "history" for one, "histories" for more, and so for versions.
    const long stored = versions + 1;
    const std::string expected = " " + std::to_string(stored) + (stored == 1 ? " stored version" : " stored versions") +
                                 " in [0-9]+\\.[0-9] s; " + std::to_string(kept + 1) +
                                 (kept + 1 == 1 ? " 6\\.1 history" : " 6\\.1 histories") + " kept\\.$";
    EXPECT_TRUE(std::regex_search(ConversionTotals::summary(), std::regex(expected))) << ConversionTotals::summary();
    EXPECT_EQ(ConversionTotals::versions(), versions + 1);
    const long takenUp = ConversionTotals::takenUp();
    ConversionTotals::versionTakenUp();
    EXPECT_EQ(ConversionTotals::takenUp(), takenUp + 1);
    EXPECT_EQ(ConversionTotals::versions(), versions + 1);
    EXPECT_NE(ConversionTotals::summary().find("; " + std::to_string(takenUp + 1) + " taken up from an earlier run; "),
              std::string::npos)
        << ConversionTotals::summary();
}

}  // namespace

}  // namespace conversion_totals_test
