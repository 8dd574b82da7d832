// Tests of keyword sequences: finding, normalising, expanding, the recorded edit of a file
// and the values of an edit.
#include "convert/Keywords.h"

#include "tests/convert/FscTestRun.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <string>

// The file's names apart from those of the other files compiled in one unit with it.
namespace keywords_test {

namespace {

using fsctest::FscTest;

// The line rewritten (values null: normalised), or the line itself when it is left alone.
std::string rewritten(const std::string& line, const KeywordValues* values = nullptr) {
    // A false result from rewriteKeywordLine gives back the input, so a caller cannot tell a line
    // left alone from one rewritten to the same text. Both satisfy an expectation equal to the
    // line.
    String result;
    if (!rewriteKeywordLine(line.c_str(), static_cast<int>(line.size()), values, result)) return line;
    return result.chars();
}

// These values differ from the ones already standing in the expansion test's lines, so a value
// that was not replaced shows up.
KeywordValues sampleValues() {
    KeywordValues values;
    values.edit = "12";
    values.date = "3-Mar-94";
    values.user = "alice";
    values.module = "parser.c";
    return values;
}

// An expected text equal to line stands for a line that must come back unchanged.
struct NormaliseCase {
    const char* line;
    const char* expected;
};

class NormaliseTest : public ::testing::TestWithParam<NormaliseCase> {};

TEST_P(NormaliseTest, RemovesValuesOrLeavesTheLineAlone) {
    EXPECT_EQ(rewritten(GetParam().line), GetParam().expected);
}

// Four items in one sequence are still normalised, but three and two in separate sequences make
// five, and then neither sequence is touched. The keywords keep their order and their case, as
// "Edit" and "Date" show.
INSTANTIATE_TEST_SUITE_P(
    Lines, NormaliseTest,
    ::testing::Values(
        NormaliseCase{"/* [# edit 12, date 3-Mar-94 #] */\n", "/* [# edit, date #] */\n"},
        NormaliseCase{"[# Edit 7, Date 1-Jan-94 #]\n", "[# Edit, Date #]\n"},
        NormaliseCase{"[# edit, date #] already\n", "[# edit, date #] already\n"},
        NormaliseCase{"x [# edit 1 #] y [# user bob #]\n", "x [# edit #] y [# user #]\n"},
        NormaliseCase{"[# edit12 #] glued value\n", "[# edit #] glued value\n"},
        NormaliseCase{"[# module a, user b, date c, edit d #]\n", "[# module, user, date, edit #]\n"},
        // Left alone: no blank after a comma, another keyword, too many items (counted over
        // the whole line), a keyword of more than 6 letters, a trailing comma.
        NormaliseCase{"[# edit 7,date 1 #]\n", "[# edit 7,date 1 #]\n"},
        NormaliseCase{"[# revision 7 #]\n", "[# revision 7 #]\n"},
        NormaliseCase{"[# edit 1, date 2, user 3 #] [# module 4, edit 5 #]\n",
                      "[# edit 1, date 2, user 3 #] [# module 4, edit 5 #]\n"},
        NormaliseCase{"[# modules x #] too long a keyword\n", "[# modules x #] too long a keyword\n"},
        NormaliseCase{"[# edit 7, #] trailing comma\n", "[# edit 7, #] trailing comma\n"},
        NormaliseCase{"[# edit 7 #]\n", "[# edit #]\n"},
        // No closing " #]", or none with a character (the newline) after it.
        NormaliseCase{"abc [# edit 7\n", "abc [# edit 7\n"},
        NormaliseCase{"abcdef [# edit 7 #]", "abcdef [# edit 7 #]"},
        NormaliseCase{"abcdef [# edit 7 #]x", "abcdef [# edit #]x"},
        NormaliseCase{"no sequence at all\n", "no sequence at all\n"}));

// The tail is 14 characters with its newline, so 186 letters bring the line to exactly 200, which
// is still rewritten. One more letter makes 201 and the line stays as it is. The newline therefore
// counts towards the limit.
TEST(KeywordLineTest, LinesLongerThan200CharactersAreLeftAlone) {
    std::string tail = " [# edit 7 #]\n";
    std::string fits = std::string(200 - tail.size(), 'a') + tail;
    std::string tooLong = "a" + fits;
    EXPECT_EQ(rewritten(fits), std::string(200 - tail.size(), 'a') + " [# edit #]\n");
    EXPECT_EQ(rewritten(tooLong), tooLong);
}

TEST(KeywordLineTest, ExpansionWritesEveryValueAndTheLineMayGrow) {
    KeywordValues values = sampleValues();
    EXPECT_EQ(rewritten("/* [# edit, date, user, module #] */\n", &values),
              "/* [# edit 12, date 3-Mar-94, user alice, module parser.c #] */\n");
    // Old values are replaced, not kept beside the new ones: "Edit 3" becomes "Edit 12", with the
    // keyword's capital preserved.
    EXPECT_EQ(rewritten("[# Edit 3, Date 1-Jan-90 #] rest\n", &values), "[# Edit 12, Date 3-Mar-94 #] rest\n");
}

// The limit applies to the line as read, not to the result. The input is 170 + 19 = 189
// characters; the two values with a blank before each add 121 + 61, giving 371.
TEST(KeywordLineTest, ExpandingALineOfNearly200CharactersGrowsItPastTheLimit) {
    KeywordValues values = sampleValues();
    values.module = std::string(120, 'm').c_str();
    values.user = std::string(60, 'u').c_str();
    std::string head(170, '-');
    std::string line = head + "[# module, user #]\n";
    ASSERT_LE(line.size(), 200u);
    std::string expanded = rewritten(line, &values);
    EXPECT_EQ(expanded, head + "[# module " + std::string(120, 'm') + ", user " + std::string(60, 'u') + " #]\n");
    EXPECT_GT(expanded.size(), 300u);
}

// The item ends are offsets into the line, not into the sequence. For "[# Edit 7, ..." keywordEnd
// is 7 and valueEnd is 9, so the span between them is " 7": it includes the blank after the
// keyword and stops before the comma.
TEST(KeywordLineTest, ParsingReportsItemsKeywordsAndValues) {
    std::string line = "[# Edit 7, user bob #]\n";
    KeywordItems items;
    ASSERT_EQ(parseKeywordSequence(line.c_str(), static_cast<int>(line.size()), &items), 2);
    EXPECT_EQ(items.items[0].keyword, kKeywordEdit);
    EXPECT_EQ(line.substr(static_cast<std::size_t>(items.items[0].keywordEnd),
                          static_cast<std::size_t>(items.items[0].valueEnd - items.items[0].keywordEnd)),
              " 7");
    EXPECT_EQ(items.items[1].keyword, kKeywordUser);
    EXPECT_EQ(line.substr(static_cast<std::size_t>(items.items[1].keywordEnd),
                          static_cast<std::size_t>(items.items[1].valueEnd - items.items[1].keywordEnd)),
              " bob");
    std::string bad = "[# edit 7,date 1 #]\n";
    // A malformed sequence answers -1, which cannot be mistaken for a number of items.
    EXPECT_EQ(parseKeywordSequence(bad.c_str(), static_cast<int>(bad.size()), &items), -1);
    int start = 0, end = 0;
    EXPECT_TRUE(findKeywordSequence(line.c_str(), static_cast<int>(line.size()), 0, &start, &end));
    // The range found excludes the "[# " and " #]" around the items: start is 3 and end, one past
    // the last character, is 19.
    EXPECT_EQ(line.substr(static_cast<std::size_t>(start), static_cast<std::size_t>(end - start)), "Edit 7, user bob");
}

// ctime pads a day below 10 with a second blank, which must not reach the result: "Jan  1" gives
// "1-Jan-70". The text is accepted with or without its newline, and one that is no date gives an
// empty string.
TEST(KeywordValuesTest, DatesComeFromTheCtimeText) {
    EXPECT_STREQ(keywordDate("Thu Jan  1 00:00:00 1970\n").chars(), "1-Jan-70");
    EXPECT_STREQ(keywordDate("Sat Feb 19 10:01:02 1994").chars(), "19-Feb-94");
    EXPECT_STREQ(keywordDate("not a date").chars(), "");
    // This is the form of an identification line without its leading "R ": the user, three blanks
    // and the ctime text.
    KeywordValues values = keywordValuesOf("alice   Sat Mar  5 10:01:02 1994\n", 42, "parser.c");
    EXPECT_STREQ(values.user.chars(), "alice");
    EXPECT_STREQ(values.date.chars(), "5-Mar-94");
    EXPECT_STREQ(values.edit.chars(), "42");
    EXPECT_STREQ(values.module.chars(), "parser.c");
}

class InputEditNumberTest : public FscTest {
protected:
    // Writes text to a file and reads its recorded edit inside a module scope, where an error ends
    // the module with a result other than 0. The start value -1 differs from 0, the answer for a
    // file without a usable edit, so a call that never finished is noticed.
    long recordedEditOf(const std::string& text) {
        std::string path = dir_.write("input", text);
        long edit = -1;
        EXPECT_EQ(inModule(dir_.path(), "m", [&] { edit = inputEditNumber(path.c_str()); }), 0);
        return edit;
    }

    testsupport::TempDir dir_;
};

// The search goes on past items that do not qualify: in the second text "x" is no number and 0 is
// not above zero, so 9 is taken. A value must be digits throughout, so "7a" is not read as 7. In
// the first text the 7 wins over the later 9.
TEST_F(InputEditNumberTest, TheFirstEditItemWithANumberAboveZeroCounts) {
    EXPECT_EQ(recordedEditOf("line\n/* [# edit 7, date x #] */\n[# edit 9 #] later\n"), 7);
    EXPECT_EQ(recordedEditOf("[# edit x, edit 0, edit 9 #] skips\n"), 9);
    EXPECT_EQ(recordedEditOf("[# edit 7a #] not digits only\n"), 0);
    EXPECT_EQ(recordedEditOf("[# edit #] no value\n"), 0);
    EXPECT_EQ(recordedEditOf(""), 0);
}

TEST_F(InputEditNumberTest, OnlyTheKeywordLinesAreExamined) {
    std::string lines;
    for (int i = 0; i < 25; ++i) lines += "plain\n";
    EXPECT_EQ(recordedEditOf(lines + "[# edit 7 #] line 26\n"), 0);
    EXPECT_EQ(recordedEditOf(lines.substr(6) + "[# edit 7 #] line 25\n"), 7);
}

// The failed open ends the module with result 1 and leaves two entries on the error stack, oldest
// first: the system error, then the message naming the path.
TEST_F(InputEditNumberTest, AnUnreadableInputEndsTheModule) {
    std::string missing = dir_.file("missing");
    EXPECT_EQ(inModule(dir_.path(), "m", [&] { inputEditNumber(missing.c_str()); }), 1);
    std::vector<std::string> texts = fsctest::errorTexts();
    // The count is asserted first because the lines below index both entries.
    ASSERT_EQ(texts.size(), 2u);
    EXPECT_EQ(ExceptionHandler::instance().at(0).severity(), SYSERR);
    EXPECT_EQ(texts[1], "Cannot open input file \"" + missing + "\"");
}

}  // namespace

}  // namespace keywords_test
