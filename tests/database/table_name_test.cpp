// Table names: a base name followed by the table id in decimal, without leading zeros.
#include "database/TableName.h"

#include <gtest/gtest.h>

#include <climits>
#include <string>

// The file's names apart from those of the other files compiled in one unit with it.
namespace table_name_test {

namespace {

struct NameCase {
    const char* base;
    int tableId;
    const char* expected;
};

class TableNameTest : public testing::TestWithParam<NameCase> {};

TEST_P(TableNameTest, IsTheBaseNameFollowedByTheDecimalTableId) {
    EXPECT_STREQ(tableName(GetParam().base, GetParam().tableId).chars(), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(Cases, TableNameTest,
                         testing::Values(NameCase{"corporate", 0, "corporate0"}, NameCase{"roleright", 0, "roleright0"},
                                         NameCase{"role", 12, "role12"}, NameCase{"filev", 100, "filev100"},
                                         NameCase{"filev", 105, "filev105"}, NameCase{"x", INT_MAX, "x2147483647"},
                                         NameCase{"x", -3, "x-3"}, NameCase{"x", INT_MIN, "x-2147483648"},
                                         NameCase{"", 7, "7"}));

TEST(TableSuffixTest, HasNoLeadingZeros) {
    EXPECT_STREQ(tableSuffix(0).chars(), "0");
    EXPECT_STREQ(tableSuffix(5).chars(), "5");
    EXPECT_STREQ(tableSuffix(1026).chars(), "1026");
    EXPECT_EQ(tableSuffix(1026).length(), 4u);
}

}  // namespace

}  // namespace table_name_test
