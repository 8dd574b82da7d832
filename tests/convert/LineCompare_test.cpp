// Tests of the line comparison engine: shortest edit scripts against a brute-force longest
// common subsequence, the snake list and totals, line records and hash collisions, the reading
// rules (skip count, missing last newline, keyword values), the entry points and the swap of
// sides.
#include "convert/LineCompare.h"

#include "convert/FscRun.h"
#include "tests/convert/FscTestRun.h"
#include "tests/convert/HistoryFixture.h"
#include "tests/convert/TextEdits.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

// The file's names apart from those of the other files compiled in one unit with it.
namespace line_compare_test {

namespace {

using fsctest::errorMessages;
using fsctest::FscTest;
using fsctest::Lines;
using fsctest::textOf;

// Plain copies of a snake's numbers, so a whole list can be compared at once and still be there
// after the comparison it came from is swapped or reset.
struct SnakeValues {
    long a;
    long b;
    long count;
    bool operator==(const SnakeValues& other) const {
        return a == other.a && b == other.b && count == other.count;
    }
};

// Follows the next pointers to the null that closes the list. The end snake is copied too, so
// every expected list in these tests finishes with an entry whose count is 0.
std::vector<SnakeValues> snakesOf(const LineComparison& comparison) {
    std::vector<SnakeValues> snakes;
    for (const Snake* snake = comparison.snakes; snake; snake = snake->next) {
        snakes.push_back({snake->a, snake->b, snake->count});
    }
    return snakes;
}

// The first line of text (with its newline) whose hash or re-hash is not a non-negative 31-bit
// value, described; empty when every line's are.
std::string lineOutsideThirtyOneBits(const std::string& text) {
    constexpr long kMaxHash = 0x7fffffffL;
    for (std::size_t at = 0; at < text.size();) {
        // For a last line without newline, find gives npos and the minimum falls back to the last
        // character. In "ab\ncd" the first line ends at min(2, 4) + 1 = 3, the second at min(npos,
        // 4) + 1 = 5. The loop runs only on non-empty text, so size() - 1 cannot wrap, and end is
        // past at each time, so the loop finishes.
        const std::size_t end = std::min(text.find('\n', at), text.size() - 1) + 1;
        const int length = static_cast<int>(end - at);
        const long hash = lineHash(text.data() + at, length);
        const long rehash = lineRehash(hash);
        if (hash < 0 || hash > kMaxHash || rehash < 0 || rehash > kMaxHash) {
            // The message leaves out the newline, which would break the quoted line in two.
            const std::size_t shown = text[end - 1] == '\n' ? length - 1 : length;
            return "the line \"" + text.substr(at, shown) + "\" hashes to " + std::to_string(hash) +
                   ", re-hashed " + std::to_string(rehash) + ": outside 31 bits";
        }
        at = end;
    }
    return std::string();
}

class LineCompareTest : public FscTest {
protected:
    void SetUp() override {
        FscTest::SetUp();
        FscRun& run = fsc();
        // The reset comes before the settings below, so that it cannot undo them.
        run.resetRun();
        run.storageDirectory = dir_.path().c_str();
        run.setModule("m");
    }

    // Compares the texts a and b written to files (no lines skipped). The result lasts until
    // the next reset. A line whose hash leaves 31 bits would send the walk of the record
    // buckets astray, which may never end: such a line fails the test before the comparison.
    const LineComparison& compare(const std::string& a, const std::string& b) {
        const std::string astray = lineOutsideThirtyOneBits(a + b);
        if (!astray.empty()) {
            // An ASSERT cannot be used in a function that returns a value, so the failure is
            // recorded here and the throw leaves the test before there is a result to return.
            ADD_FAILURE() << astray;
            throw std::runtime_error("no comparison: " + astray);
        }
        // Drops the result of an earlier call, so a test that compares twice must finish its
        // checks on the first result before it calls again.
        fscCleanup();
        std::string nameA = dir_.write("a.txt", a);
        std::string nameB = dir_.write("b.txt", b);
        // The scope gives 0 when its body ran through and 1 when the comparison gave up with an
        // error, as for a file that cannot be read; the error texts are then shown with the
        // failure.
        EXPECT_EQ(fscModuleScope([&] { compareFiles(nameA.c_str(), 0, nameB.c_str(), 0); }), 0)
            << ::testing::PrintToString(errorMessages());
        return lineComparison();
    }

    testsupport::TempDir dir_;
};

// The snakes must be an alignment: in order, inside both texts, over equal lines, ending with
// the end snake; the totals must count what the snakes leave out.
void expectValidAlignment(const LineComparison& comparison, const Lines& a, const Lines& b) {
    // endA and endB are the lines just after the previous snake. An ASSERT that fails below leaves
    // only this function, not the test that called it.
    long endA = 0, endB = 0, matched = 0;
    const Snake* last = nullptr;
    for (const Snake* snake = comparison.snakes; snake; snake = snake->next) {
        // Equality is allowed: two snakes may touch on one side when the lines between them were
        // only inserted or only deleted.
        ASSERT_GE(snake->a, endA);
        ASSERT_GE(snake->b, endB);
        ASSERT_LE(snake->a + snake->count, static_cast<long>(a.size()));
        ASSERT_LE(snake->b + snake->count, static_cast<long>(b.size()));
        // The end snake has count 0, so it passes through here without reading past the last line
        // of either text.
        for (long i = 0; i < snake->count; ++i) {
            ASSERT_EQ(a[static_cast<std::size_t>(snake->a + i)], b[static_cast<std::size_t>(snake->b + i)]);
        }
        endA = snake->a + snake->count;
        endB = snake->b + snake->count;
        matched += snake->count;
        last = snake;
    }
    // Even two empty texts must give a list, holding the end snake alone.
    ASSERT_NE(last, nullptr);
    EXPECT_EQ((SnakeValues{last->a, last->b, last->count}),
              (SnakeValues{static_cast<long>(a.size()), static_cast<long>(b.size()), 0}));
    EXPECT_EQ(comparison.matched, matched);
    // With 6 lines in A, 8 in B and 2 matched, 4 must be deleted and 6 inserted.
    EXPECT_EQ(comparison.deleted, static_cast<long>(a.size()) - matched);
    EXPECT_EQ(comparison.inserted, static_cast<long>(b.size()) - matched);
}

TEST_F(LineCompareTest, FindsAShortestEditScriptOnRandomTexts) {
    // The fixed seed starts the generator at the same point in each run, so a failing round can be
    // repeated.
    std::mt19937 random(20240601);
    struct Shape {
        int maxLines;
        int alphabet;
    };
    // Few distinct lines make many repeats, and so many equally long alignments to choose from;
    // the last shape, with 26, has lines that are mostly found once or not at all on the other
    // side.
    const Shape shapes[] = {{6, 2}, {12, 3}, {30, 4}, {40, 26}};
    for (const Shape& shape : shapes) {
        for (int round = 0; round < 120; ++round) {
            Lines a = fsctest::randomLines(random, shape.maxLines, shape.alphabet);
            // Even rounds compare unrelated texts, odd rounds a text with an edited copy of
            // itself, which gives longer common runs.
            Lines b = round % 2 == 0 ? fsctest::randomLines(random, shape.maxLines, shape.alphabet)
                                     : fsctest::mutated(random, a, shape.alphabet);
            const LineComparison& comparison = compare(textOf(a), textOf(b));
            long common = static_cast<long>(fsctest::lcsLength(a, b));
            SCOPED_TRACE(textOf(a) + "-- against --\n" + textOf(b));
            // Several alignments can be equally short, so the length is compared with the
            // brute-force one and not the snakes themselves.
            ASSERT_EQ(comparison.matched, common);
            // Each common line saves one deletion and one insertion: texts of 5 and 7 lines with 4
            // in common need 5 + 7 - 2 * 4 = 4 edits.
            ASSERT_EQ(comparison.inserted + comparison.deleted,
                      static_cast<long>(a.size() + b.size()) - 2 * common);
            // Right totals could still come with wrong snakes, so the list is checked against the
            // texts as well.
            expectValidAlignment(comparison, a, b);
        }
    }
}

TEST_F(LineCompareTest, IdenticalFilesGiveOneSnakeAndTheEndSnake) {
    const LineComparison& comparison = compare("one\ntwo\nthree\nfour\n", "one\ntwo\nthree\nfour\n");
    EXPECT_EQ(snakesOf(comparison), (std::vector<SnakeValues>{{0, 0, 4}, {4, 4, 0}}));
    EXPECT_EQ(comparison.inserted, 0);
    EXPECT_EQ(comparison.deleted, 0);
    EXPECT_EQ(comparison.matched, 4);
    EXPECT_FALSE(comparison.differ());
}

TEST_F(LineCompareTest, AnEmptySideGivesOnlyTheEndSnake) {
    const LineComparison& comparison = compare("", "x\ny\nz\n");
    // The end snake stands at the line counts of the two sides, here 0 and 3.
    EXPECT_EQ(snakesOf(comparison), (std::vector<SnakeValues>{{0, 3, 0}}));
    EXPECT_EQ(comparison.inserted, 3);
    EXPECT_EQ(comparison.deleted, 0);
    EXPECT_EQ(comparison.matched, 0);
    EXPECT_TRUE(comparison.differ());

    const LineComparison& reverse = compare("x\ny\nz\n", "");
    EXPECT_EQ(snakesOf(reverse), (std::vector<SnakeValues>{{3, 0, 0}}));
    EXPECT_EQ(reverse.deleted, 3);
}

TEST_F(LineCompareTest, EqualTextsShareOneRecord) {
    const LineComparison& comparison = compare("same\nother\nsame\n", "same\n");
    // These stop the test on a wrong count, since the lines are indexed below.
    ASSERT_EQ(comparison.sideA.count, 3);
    ASSERT_EQ(comparison.sideB.count, 1);
    // The pointers are compared, not the texts: a repeated line leads to the same record within
    // one side and across both.
    EXPECT_EQ(comparison.sideA.lines[0], comparison.sideA.lines[2]);
    EXPECT_EQ(comparison.sideA.lines[0], comparison.sideB.lines[0]);
    EXPECT_NE(comparison.sideA.lines[0]->hash, comparison.sideA.lines[1]->hash);
    EXPECT_EQ(comparison.matched, 1);
}

TEST_F(LineCompareTest, TwoTextsWithTheSameFirstHashNeverMatch) {
    // 'a' * 102 + 'x' == 'b' * 102 + 0x12: the same hash from the first character on.
    const std::string first = "ax\n";
    const std::string second = "b\x12\n";
    // Both beginnings come to 10014 (97 * 102 + 120 and 98 * 102 + 18) and the same newline
    // follows. If the hash function changes, this stops the test, which would otherwise no longer
    // meet a collision.
    ASSERT_EQ(lineHash(first.data(), 3), lineHash(second.data(), 3));

    const LineComparison& comparison = compare(first, second);
    EXPECT_EQ(comparison.matched, 0);
    EXPECT_EQ(comparison.inserted, 1);
    EXPECT_EQ(comparison.deleted, 1);
    EXPECT_NE(comparison.sideA.lines[0]->hash, comparison.sideB.lines[0]->hash);
    // Side A's text took the common hash first, so the record of side B's text carries the
    // re-hashed value.
    EXPECT_EQ(comparison.sideB.lines[0]->hash, lineRehash(lineHash(second.data(), 3)));

    // Each text still matches itself, whichever side read it first.
    const LineComparison& both = compare(first + second, second + first + second);
    // A is first, second and B is second, first, second; the longest common run of lines in order
    // is first, second, so 2 match.
    EXPECT_EQ(both.matched, 2);
    EXPECT_EQ(both.sideA.lines[1], both.sideB.lines[0]);
    EXPECT_EQ(both.sideA.lines[1], both.sideB.lines[2]);
}

TEST_F(LineCompareTest, HashValuesAreThirtyOneBitsWide) {
    // Thousands of bytes with the highest value carry the sum far beyond 31 bits, and where char
    // is signed each of them reads as -1.
    std::string longLine(5000, '\xff');
    longLine += "\n";
    long hash = lineHash(longLine.data(), static_cast<int>(longLine.size()));
    EXPECT_GE(hash, 0);
    EXPECT_LE(hash, 0x7fffffffL);
    // A newline alone gives its own code, 10, so nothing is added for the start or the length of
    // the line.
    EXPECT_EQ(lineHash("\n", 1), 10);
    EXPECT_EQ(lineHash("ab", 2), 'a' * 102 + 'b');
    EXPECT_EQ(lineRehash(1), 1234322);
}

TEST_F(LineCompareTest, ALastLineWithoutNewlineEqualsTheSameLineWithOne) {
    const LineComparison& comparison = compare("one\ntwo", "one\ntwo\n");
    EXPECT_FALSE(comparison.differ());
    EXPECT_EQ(comparison.matched, 2);
}

TEST_F(LineCompareTest, KeywordValuesCountOnlyBelowTheKeywordLines) {
    // Set before the comparison, because the values are dropped from a line's text as it is read.
    fsc().keywordLines = 2;
    const LineComparison& comparison = compare(
        "title [# edit 3, date 1-Jan-94 #]\nby [# user ann #] here\nlow [# edit 3 #] line\n",
        "title [# edit 7, date 9-Feb-95 #]\nby [# user bob #] here\nlow [# edit 7 #] line\n");
    // The first two lines match although their values differ. The third lies below the limit, so
    // its edit numbers 3 and 7 make it one deletion and one insertion.
    EXPECT_EQ(snakesOf(comparison), (std::vector<SnakeValues>{{0, 0, 2}, {3, 3, 0}}));
    EXPECT_EQ(comparison.inserted, 1);
    EXPECT_EQ(comparison.deleted, 1);
    // The record keeps the keywords and loses their values, which is why the two titles are equal.
    EXPECT_STREQ(comparison.sideA.lines[0]->text, "title [# edit, date #]\n");
}

TEST_F(LineCompareTest, AReplacedRunIsOneGapOnEachSide) {
    const LineComparison& comparison = compare(textOf({"k1", "a1", "a2", "a3", "a4", "k2"}),
                                               textOf({"k1", "b1", "b2", "b3", "b4", "b5", "b6", "k2"}));
    EXPECT_EQ(snakesOf(comparison), (std::vector<SnakeValues>{{0, 0, 1}, {5, 7, 1}, {6, 8, 0}}));
    EXPECT_EQ(comparison.inserted, 6);
    EXPECT_EQ(comparison.deleted, 4);
}

TEST_F(LineCompareTest, SwappingSidesExchangesSnakesSidesAndTotals) {
    const LineComparison& comparison = compare(textOf({"a", "b", "c"}), textOf({"b", "c", "d", "e"}));
    // Taken before the swap, which changes the comparison that is read again below. Here it is {1,
    // 0, 2}, {3, 4, 0}, with 1 line deleted and 2 inserted.
    std::vector<SnakeValues> before = snakesOf(comparison);
    long inserted = comparison.inserted, deleted = comparison.deleted;
    EXPECT_EQ(fscModuleScope([] { swapCompareSides(); }), 0);
    std::vector<SnakeValues> swapped;
    for (const SnakeValues& snake : before) swapped.push_back({snake.b, snake.a, snake.count});
    EXPECT_EQ(snakesOf(lineComparison()), swapped);
    EXPECT_EQ(lineComparison().inserted, deleted);
    EXPECT_EQ(lineComparison().deleted, inserted);
    EXPECT_EQ(lineComparison().sideA.count, 4);
    EXPECT_STREQ(lineComparison().sideA.name.chars(), dir_.file("b.txt").c_str());
}

TEST_F(LineCompareTest, AMissingFileCannotBeRead) {
    // Only the path is made; no file is written there, while the other side is readable, so the
    // one error must name this file.
    std::string missing = dir_.file("missing");
    std::string present = dir_.write("present", "x\n");
    EXPECT_EQ(fscModuleScope([&] { compareFiles(present.c_str(), 0, missing.c_str(), 0); }), 1);
    EXPECT_EQ(errorMessages(), std::vector<std::string>{"Cannot read \"" + missing + "\""});
}

TEST_F(LineCompareTest, TheResultIsForgottenWithTheModule) {
    compare("a\n", "b\n");
    EXPECT_TRUE(lineComparison().done);
    fscCleanup();
    EXPECT_FALSE(lineComparison().done);
    EXPECT_EQ(lineComparison().snakes, nullptr);
}

// The entry points read the module's source file without its begin line.
class CompareEntryTest : public LineCompareTest {
protected:
    void SetUp() override {
        // The base class sets the storage directory and the module name "m", under which the files
        // are written next.
        LineCompareTest::SetUp();
        fsctest::writeModule(dir_, "m", fsctest::unchangedHistory(1, 2).bytes(), "B 2\none\ntwo\n");
    }
};

TEST_F(CompareEntryTest, CompareForUpdateSkipsTheBeginLineOfTheSource) {
    std::string same = dir_.write("same", "one\ntwo\n");
    std::string other = dir_.write("other", "one\nthree\n");
    // Neither of the two answers, so a call that sets nothing cannot pass for one.
    int result = -1;
    EXPECT_EQ(fscModuleScope([&] { result = compareForUpdate(same.c_str()); }), 0);
    EXPECT_EQ(result, 0);
    // The begin line is counted as skipped and not as a line: the source has three lines, and
    // count is 2.
    EXPECT_EQ(lineComparison().sideA.skip, 1);
    EXPECT_EQ(lineComparison().sideA.count, 2);

    // Raised only now. The output checked below is all that was written since the test began, so
    // it also shows that the first comparison wrote nothing there.
    fsc().verbosity = 2;
    EXPECT_EQ(fscModuleScope([&] { result = compareForUpdate(other.c_str()); }), 0);
    EXPECT_EQ(result, 1);
    EXPECT_EQ(output(), "[Comparing files \"" + std::string(fsc().sourcePath.chars()) + "\" and \"" + other + "\"]\n");
    // Searched for, not compared whole, since the error output may hold other messages too.
    EXPECT_NE(errorOutput().find("[Reading \"" + other + "\"]\n[Done, 2 lines]\n"), std::string::npos);
    EXPECT_FALSE(fsc().history.isOpen());
}

TEST_F(CompareEntryTest, CompareForUpdateNeedsTheModule) {
    // The files written in SetUp belong to "m", so this name has none. The file to compare does
    // exist, which leaves the module as the only cause of failure.
    fsc().setModule("absent");
    std::string same = dir_.write("same", "one\ntwo\n");
    EXPECT_EQ(fscModuleScope([&] { compareForUpdate(same.c_str()); }), 1);
    EXPECT_EQ(errorMessages(), std::vector<std::string>{"Module \"absent\" does not exist"});
}

TEST_F(CompareEntryTest, CompareForStoreHasTheInputAsSideA) {
    std::string input = dir_.write("input", "zero\none\ntwo\n");
    EXPECT_EQ(fscModuleScope([&] { compareForStore(input.c_str()); }), 0);
    const LineComparison& comparison = lineComparison();
    EXPECT_STREQ(comparison.sideA.name.chars(), input.c_str());
    EXPECT_EQ(comparison.sideB.skip, 1);
    EXPECT_EQ(comparison.deleted, 1) << "the input's extra line is in A only";
    EXPECT_EQ(comparison.inserted, 0);
    EXPECT_EQ(snakesOf(comparison), (std::vector<SnakeValues>{{1, 0, 2}, {3, 2, 0}}));
}

}  // namespace

}  // namespace line_compare_test
