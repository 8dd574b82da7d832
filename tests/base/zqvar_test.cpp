// Configuration variables: reading a value as a number and the mode texts.
#include "base/ZQVar.h"

#include <gtest/gtest.h>

#include <climits>

// The file's names apart from those of the other files compiled in one unit with it.
namespace zqvar_test {

namespace {

struct IntCase {
    const char* value;
    int expected;
};

// Needs no fixture: each case builds its own variable.
class IntValueTest : public ::testing::TestWithParam<IntCase> {};

// Leading blanks and tabs are skipped, one sign is accepted, and reading stops at the first
// character that is not a digit.
TEST_P(IntValueTest, ReadsLeadingDecimalDigits) {
    ZQVar var("ZQ_x", GetParam().value, ZQVar::RW);
    EXPECT_EQ(var.intValue(), GetParam().expected) << '"' << GetParam().value << '"';
}

// "4 10" gives 4, and "- 5" gives 0 because the digits must follow the sign directly. Values
// beyond the range of int are held at its ends: 99999999999 becomes INT_MAX and does not wrap
// round.
INSTANTIATE_TEST_SUITE_P(Values, IntValueTest,
                         ::testing::Values(IntCase{"  12ab", 12}, IntCase{"\t-3", -3},
                                           IntCase{"+7", 7}, IntCase{"60000", 60000},
                                           IntCase{"abc", 0}, IntCase{"", 0},
                                           IntCase{"- 5", 0}, IntCase{"4 10", 4},
                                           IntCase{"99999999999", INT_MAX},
                                           IntCase{"-2147483648", INT_MIN},
                                           IntCase{"-99999999999", INT_MIN}));

TEST(ZQVarTest, RealValueReadsADecimalNumber) {
    // As with whole numbers, the blank in front is skipped and the rest after the number is
    // ignored.
    EXPECT_DOUBLE_EQ(ZQVar("ZQ_x", " 2.5x", ZQVar::RW).realValue(), 2.5);
    EXPECT_DOUBLE_EQ(ZQVar("ZQ_x", "none", ZQVar::RW).realValue(), 0.0);
}

TEST(ZQVarTest, ModeTextsAndTheirNumbers) {
    // The position in the array is the mode's number, so the order of the texts matters.
    const char* texts[] = {"RW", "RO", "PW", "PO"};
    for (int mode = 0; mode < 4; ++mode) {
        EXPECT_STREQ(ZQVar::modeText(mode), texts[mode]);
        EXPECT_EQ(ZQVar::modeFromText(texts[mode]), mode);
    }
    // Numbers outside 0 to 3 are shown as RW.
    EXPECT_STREQ(ZQVar::modeText(4), "RW");
    EXPECT_STREQ(ZQVar::modeText(-1), "RW");
    // The text must match in full and in capitals; anything else here counts as RW, the same as
    // having no mode.
    for (const char* unknown : {"ro", "Po", "POX", "", "R"}) {
        EXPECT_EQ(ZQVar::modeFromText(unknown), ZQVar::RW) << unknown;
    }
}

TEST(ZQVarTest, SetValueKeepsTheModifiedFlag) {
    ZQVar var("ZQ_x", "a", ZQVar::RW);
    EXPECT_EQ(var.modified(), 0);
    var.setModified(1);
    // Replaces value and mode only. The flag is changed through setModified, so a caller that
    // needs it raised must do so itself.
    var.setValue("b", ZQVar::PW);
    EXPECT_EQ(var.value(), "b");
    EXPECT_EQ(var.mode(), ZQVar::PW);
    EXPECT_EQ(var.modified(), 1);
}

}  // namespace

}  // namespace zqvar_test
