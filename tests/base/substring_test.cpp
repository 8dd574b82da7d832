// Tests of SubString: the range checks made at construction and at use, the byte and
// collating comparisons, and replacement, also from sources inside the same buffer.
#include "base/String.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cstdint>
#include <string>

// The file's names apart from those of the other files compiled in one unit with it.
namespace substring_test {

namespace {

std::string text(const String& s) { return std::string(s.chars(), s.length()); }

// Reduces a comparison result to -1, 0 or 1, since compare may return a byte difference of another
// size.
int sign(int value) { return (value > 0) - (value < 0); }

// ---- Range checks ---------------------------------------------------------------------

TEST(SubStringRange, AcceptedRangesIncludeTheTerminatingPosition) {
  const String s("abcde");
  // For five characters the start may be at most 5 and start + length at most 6, so a range can
  // take in the terminating zero: 4:2 ends just after it.
  const Range accepted[] = {{0, 5}, {5, 1}, {5, 0}, {0, 0}, {4, 2}, {0, 6}, {2, 3}};
  for (const Range& r : accepted) {
    const SubString sub(s, r);
    EXPECT_EQ(sub.length(), static_cast<unsigned>(r.length)) << r.start << ':' << r.length;
    // The view points into the string's own buffer and copies nothing.
    EXPECT_EQ(sub.chars(), s.chars() + r.start) << r.start << ':' << r.length;
  }
}

TEST(SubStringRangeDeathTest, RangesBeyondTheTextAreFatal11003) {
  const String s("abcde");
  struct Case {
    Range range;
    const char* argument;
  };
  // A length of 0 does not excuse a start past position 5. The last row would overflow a 32-bit
  // int if start and length were simply added, so the check must reject it without relying on that
  // sum.
  const Case rejected[] = {
      {{6, 1}, "6:1"},   {{0, -1}, "0:-1"}, {{-1, 1}, "-1:1"},  {{6, 0}, "6:0"},
      {{2, 5}, "2:5"},   {{0, 7}, "0:7"},   {{INT32_MAX, 2}, "2147483647:2"},
  };
  for (const Case& c : rejected) {
    EXPECT_DEATH(SubString(s, c.range), std::string("11003.* ") + c.argument) << c.argument;
  }
}

TEST(SubStringRangeDeathTest, AViewIsCheckedAgainAfterItsStringShrank) {
  String s("abcdef");
  const SubString view(s, Range(2, 3));
  // After the cut, start + length may be at most 3, but the view still asks for 2 + 3 = 5. The
  // view follows its String, so a range valid at construction has to be checked again at each use.
  s.truncate(2);
  EXPECT_DEATH(view.compare("x"), "11003.* 2:3");
  // The braces matter: String(view) as a statement would declare a new variable named view and
  // convert nothing.
  EXPECT_DEATH(String{view}, "11003.* 2:3");
}

// ---- Comparison -----------------------------------------------------------------------

TEST(SubStringCompare, WithTexts) {
  const String s("xabcx");
  const SubString abc(s, Range(1, 3));
  struct Case {
    const char* other;
    int expectedSign;
  };
  const Case cases[] = {
      {"abcd", -1}, {"abc", 0}, {"ab", 1}, {"abd", -1}, {"abb", 1}, {"", 1}, {"b", -1}, {"abc\xC8", -1},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(sign(abc.compare(c.other)), c.expectedSign) << c.other;
    EXPECT_EQ(sign(abc.compare(String(c.other))), c.expectedSign) << c.other;
  }
  // Equal characters with a longer other text give -1, while a differing position gives the byte
  // difference, so "ab" yields 'c' - 0 = 99. Callers should rely on the sign alone.
  EXPECT_EQ(abc.compare("abcd"), -1);
  EXPECT_EQ(abc.compare("abc"), 0);
  EXPECT_EQ(abc.compare("ab"), 'c');  // the third characters differ: 'c' against 0
  EXPECT_EQ(abc.compare("abd"), 'c' - 'd');
  // The temporary String lives until the end of the full expression, which is long enough for the
  // view to be compared.
  EXPECT_GT(SubString(String("\xC8"), Range(0, 1)).compare("a"), 0);  // bytes compare unsigned
}

TEST(SubStringCompare, ARangeOverTheTerminatingZero) {
  const String s("abde");
  const SubString tail(s, Range(2, 3));  // 'd', 'e' and the terminating 0
  // All bytes of "de" agree, but the range is one position longer and so ranks higher. Against
  // "def" the zero meets 'f' and the range ranks lower.
  EXPECT_EQ(tail.compare("de"), 1);
  EXPECT_EQ(sign(tail.compare("def")), -1);
}

TEST(SubStringCompare, WithSubStrings) {
  const String s("abcdabd");
  struct Case {
    Range a;
    Range b;
    int expectedSign;
  };
  // When one range is a prefix of the other, the shorter one comes first: "abc" before "abca". Two
  // empty ranges are equal wherever they start.
  const Case cases[] = {
      {{0, 3}, {0, 4}, -1}, {{0, 4}, {0, 3}, 1}, {{0, 2}, {4, 2}, 0},
      {{4, 3}, {0, 3}, 1},  {{0, 3}, {4, 3}, -1}, {{0, 0}, {3, 0}, 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(sign(SubString(s, c.a).compare(SubString(s, c.b))), c.expectedSign)
        << c.a.start << ':' << c.a.length << " vs " << c.b.start << ':' << c.b.length;
  }
}

TEST(SubStringCompare, Operators) {
  const String s("xabcx");
  const SubString abc(s, Range(1, 3));
  EXPECT_TRUE(abc == "abc");
  EXPECT_TRUE(abc == String("abc"));
  EXPECT_TRUE(abc == SubString(String("abc"), Range(0, 3)));
  EXPECT_TRUE(abc != "abcd");
  EXPECT_TRUE(abc != String("ab"));
  EXPECT_TRUE(abc != SubString(s, Range(0, 3)));
  EXPECT_TRUE(abc < "abd");
  EXPECT_TRUE(abc < String("abcd"));
  // The other range is "bc": the first differing byte decides before the lengths are considered.
  EXPECT_TRUE(abc < SubString(s, Range(2, 2)));
  EXPECT_FALSE(abc < "abc");
}

// Restores the collation locale that a test changed.
class CollationLocale {
 public:
  // With a null name setlocale only reports the current locale. The text is copied because a later
  // setlocale call may overwrite the storage it returned.
  CollationLocale() : saved_(std::setlocale(LC_COLLATE, nullptr)) {}
  // The locale belongs to the whole process, so it is put back on every way out of the test,
  // including a failed ASSERT and a skip.
  ~CollationLocale() { std::setlocale(LC_COLLATE, saved_.c_str()); }
  bool use(const char* name) { return std::setlocale(LC_COLLATE, name) != nullptr; }

 private:
  std::string saved_;
};

TEST(SubStringCollate, CLocaleOrdersAsBytesWithTheSameLengthRule) {
  CollationLocale locale;
  ASSERT_TRUE(locale.use("C"));
  const String s("xabcx");
  const SubString abc(s, Range(1, 3));
  const char* others[] = {"abcd", "abc", "ab", "abd", "abb", "", "B"};
  for (const char* other : others) {
    // In the C locale collation follows byte order, so compare can serve as the reference; only
    // the signs are matched because the sizes may differ.
    EXPECT_EQ(sign(abc.collate(other)), sign(abc.compare(other))) << other;
    EXPECT_EQ(sign(abc.collate(String(other))), sign(abc.compare(String(other)))) << other;
  }
  EXPECT_EQ(abc.collate("abcd"), -1);
  EXPECT_EQ(abc.collate("abc"), 0);
  EXPECT_EQ(abc.collate(SubString(s, Range(1, 4))), -1);
  EXPECT_EQ(abc.collate(SubString(s, Range(1, 2))), 1);
  EXPECT_EQ(abc.collate(SubString(String("abc"), Range(0, 3))), 0);
}

TEST(SubStringCollate, FollowsTheCurrentLocale) {
  CollationLocale locale;
  // The second name is tried only if the first is not installed. Without either, byte order would
  // still apply and the dictionary checks below would fail for a reason outside the code, hence
  // the skip.
  if (!locale.use("en_US.UTF-8") && !locale.use("de_DE.UTF-8")) {
    GTEST_SKIP() << "no locale with a dictionary collation is installed";
  }
  const String s("a");
  const SubString lowerA(s, Range(0, 1));
  EXPECT_GT(lowerA.compare("B"), 0);  // byte order: 'B' (66) before 'a' (97)
  EXPECT_LT(lowerA.collate("B"), 0);  // dictionary order: a before B
  EXPECT_LT(lowerA.collate(String("B")), 0);
}

// ---- Replacement ----------------------------------------------------------------------

TEST(SubStringReplace, FromOtherTexts) {
  struct Case {
    Range range;
    const char* source;
    const char* expected;
  };
  const Case cases[] = {
      {{1, 3}, "XYZ", "aXYZef"},     // same length
      {{1, 3}, "X", "aXef"},         // shorter
      {{1, 3}, "WXYZ12", "aWXYZ12ef"},  // longer
      {{1, 3}, "", "aef"},           // removal
      {{0, 0}, ">>", ">>abcdef"},    // insertion at the start
      {{6, 0}, "<<", "abcdef<<"},    // insertion at the end
      {{6, 1}, "XY", "abcdefXY"},    // a range over the terminating 0 keeps the text after it
      {{0, 6}, "new", "new"},        // everything
  };
  for (const Case& c : cases) {
    String s("abcdef");
    SubString target(s, c.range);
    // Assigning to the view edits s itself and sets the view's length to that of the new text:
    // range 1:3 becomes 1:6 after "WXYZ12", which the last check of the loop relies on.
    target = c.source;
    EXPECT_EQ(text(s), c.expected) << c.range.start << ':' << c.range.length << " = " << c.source;
    EXPECT_EQ(s.chars()[s.length()], '\0');
    EXPECT_TRUE(target == c.source) << "the view covers the replacement";
  }
}

TEST(SubStringReplace, FromStringsAndSubStringsOfOtherStrings) {
  String s("abcdef");
  SubString(s, Range(0, 2)) = String("12345");
  EXPECT_EQ(text(s), "12345cdef");
  const String other("--xyz--");
  // The string is now "12345cdef", so 5:4 covers "cdef", and the three characters "xyz" from the
  // other string shorten the text by one.
  SubString(s, Range(5, 4)) = SubString(other, Range(2, 3));
  EXPECT_EQ(text(s), "12345xyz");
}

enum class SourceKind { SubStringOfItself, WholeString, CharsOfItself };

struct OverlapCase {
  Range target;
  SourceKind kind;
  Range source;  // for SubStringOfItself; start offset for CharsOfItself
  const char* expected;
};

class SubStringOverlap : public ::testing::TestWithParam<OverlapCase> {};

// The replacement must use the source as it read before the change. For target 0:1 and source 3:3
// the tail shifts by two, moving "def" from position 3 to 5, so a plain copy from the old place
// would pick up the wrong characters.
TEST_P(SubStringOverlap, SourceInsideTheSameBuffer) {
  const OverlapCase& c = GetParam();
  for (bool shared : {false, true}) {
    String s("abcdef");
    const String holder = shared ? s : String();  // a second holder forces a copy first
    SubString target(s, c.target);
    // Each kind reaches a different assignment operator: from a SubString, a String and a
    // character pointer. The pointer kind runs from its offset to the terminating zero.
    switch (c.kind) {
      case SourceKind::SubStringOfItself: target = SubString(s, c.source); break;
      case SourceKind::WholeString: target = s; break;
      case SourceKind::CharsOfItself: target = s.chars() + c.source.start; break;
    }
    EXPECT_EQ(text(s), c.expected) << (shared ? "shared" : "private");
    if (shared) {
      EXPECT_EQ(text(holder), "abcdef");
    }
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SubStringOverlap,
    ::testing::Values(
        OverlapCase{{1, 3}, SourceKind::SubStringOfItself, {2, 3}, "acdeef"},        // overlaps the range
        OverlapCase{{0, 1}, SourceKind::SubStringOfItself, {3, 3}, "defbcdef"},      // behind, growing
        OverlapCase{{0, 3}, SourceKind::SubStringOfItself, {4, 1}, "edef"},          // behind, shrinking
        OverlapCase{{4, 2}, SourceKind::SubStringOfItself, {0, 3}, "abcdabc"},       // before the range
        OverlapCase{{2, 2}, SourceKind::SubStringOfItself, {0, 6}, "ababcdefef"},    // covers the range
        OverlapCase{{1, 2}, SourceKind::SubStringOfItself, {2, 4}, "acdefdef"},      // reaches in, growing
        OverlapCase{{0, 4}, SourceKind::SubStringOfItself, {2, 3}, "cdeef"},         // reaches in, shrinking
        OverlapCase{{3, 0}, SourceKind::SubStringOfItself, {3, 3}, "abcdefdef"},     // insertion before itself
        OverlapCase{{1, 1}, SourceKind::WholeString, {0, 0}, "aabcdefcdef"},         // the string itself
        OverlapCase{{0, 6}, SourceKind::WholeString, {0, 0}, "abcdef"},
        OverlapCase{{0, 2}, SourceKind::CharsOfItself, {3, 0}, "defcdef"},           // its own characters
        OverlapCase{{5, 1}, SourceKind::CharsOfItself, {0, 0}, "abcdeabcdef"}));

TEST(SubStringReplace, ASourceSharingTheBufferThroughAnotherString) {
  String s("abcdef");
  const String t(s);
  // The source names t, yet at this moment t and s share one buffer. The write must detach s while
  // "bcde" is still read from the old text, and t keeps all six characters.
  SubString(s, Range(0, 1)) = SubString(t, Range(1, 4));
  EXPECT_EQ(text(s), "bcdebcdef");
  EXPECT_EQ(text(t), "abcdef");
}

TEST(SubStringReplace, ViewAssignmentReplacesInsteadOfRebinding) {
  String a("hello world");
  String b("there");
  SubString first(a, Range(6, 5));
  const SubString second(b, Range(0, 5));
  // Assigning one view to another copies text into the target's range. It does not make first
  // refer to b, so string() still returns a.
  first = second;
  EXPECT_EQ(text(a), "hello there");
  EXPECT_EQ(&first.string(), &a);
}

TEST(SubStringReplaceDeathTest, AViewOfAConstStringIsReadOnly) {
  const String s("abc");
  SubString view(s, Range(0, 1));
  // A view of a const String has the same type as any other, so the assignment compiles and is
  // refused at run time, with the same number as a range error.
  EXPECT_DEATH(view = "x", "11003");
  EXPECT_EQ(text(s), "abc");
}

}  // namespace

}  // namespace substring_test
