// Tests of String: buffer sharing and copy on write, construction and assignment, hash,
// index/rindex/truncate, element access and its fatal faults, comparison, concatenation,
// stream and file input and output, the text utilities and the checked allocators.
#include "base/String.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "base/FatalHook.h"
#include "tests/support/TempDir.h"

// The file's names apart from those of the other files compiled in one unit with it.
namespace string_test {

// Lets the allocation-failure tests see malloc return null under AddressSanitizer.
extern "C" const char* __asan_default_options() { return "allocator_may_return_null=1"; }

namespace {

// Builds the copy from pointer and length, so zeros inside a String take part in the comparisons
// below; a conversion from chars() alone would stop at the first zero and hide lost padding.
std::string text(const String& s) { return std::string(s.chars(), s.length()); }

// ---- Sharing and copy on write --------------------------------------------------------

TEST(StringSharing, EmptyStringsFromEmptyTextShareOneBuffer) {
  String byDefault;
  String fromEmptyText("");
  String fromNull(static_cast<const char*>(nullptr));
  String assignedZero("x");
  assignedZero = '\0';
  String assignedEmptyText("abc");
  assignedEmptyText = "";
  // A raw pointer, so it does not count as a holder; it stays valid because byDefault keeps the
  // buffer alive. The checks that follow compare addresses, since equal text alone would not prove
  // sharing.
  const StringBuffer* shared = byDefault.buffer();
  EXPECT_EQ(fromEmptyText.buffer(), shared);
  EXPECT_EQ(fromNull.buffer(), shared);
  EXPECT_EQ(assignedZero.buffer(), shared);
  EXPECT_EQ(assignedEmptyText.buffer(), shared);
  EXPECT_EQ(emptyString().buffer(), shared);
  EXPECT_EQ(shared->length, 0u);
  EXPECT_STREQ(shared->chars, "");
}

TEST(StringSharing, ChangingAnEmptyStringGivesItAPrivateBuffer) {
  String a;
  String b("");
  const StringBuffer* shared = a.buffer();
  // Copied into a plain value because refcount is read through a live pointer and changes with the
  // append below. Other empty strings may hold this buffer too, so the test checks the difference,
  // holders - 1, and no absolute number.
  const std::uint32_t holders = shared->refcount;
  a += 'x';
  EXPECT_NE(a.buffer(), shared);
  EXPECT_EQ(text(a), "x");
  EXPECT_EQ(b.buffer(), shared);
  EXPECT_EQ(text(b), "");
  EXPECT_EQ(shared->refcount, holders - 1);
  EXPECT_STREQ(shared->chars, "");
}

// An empty text does not imply the shared empty buffer. A count of 0 builds a buffer of its own
// with one holder, and cutting to 0 stays in the buffer the string already had, so code must test
// the length and not the buffer address to detect emptiness.
TEST(StringSharing, RepeatedZeroTimesAndTruncateZeroKeepPrivateBuffers) {
  const String shared;
  String repeated('x', 0);
  EXPECT_NE(repeated.buffer(), shared.buffer());
  EXPECT_EQ(repeated.length(), 0u);
  EXPECT_EQ(repeated.buffer()->refcount, 1u);

  String truncated("abc");
  // The string is the sole holder here, so truncate can write the new end in place and the address
  // must not change.
  const StringBuffer* own = truncated.buffer();
  truncated.truncate(0);
  EXPECT_EQ(truncated.buffer(), own);
  EXPECT_NE(truncated.buffer(), shared.buffer());
  EXPECT_EQ(truncated.length(), 0u);
  EXPECT_EQ(truncated.chars()[0], '\0');
}

// The count goes from 2 to 1 on both sides: the append moves b to a new buffer and gives up its
// share of the old one, which leaves a as sole holder.
TEST(StringSharing, CopySharesTheBufferUntilOneHolderChanges) {
  String a("hello");
  String b(a);
  ASSERT_EQ(a.buffer(), b.buffer());
  EXPECT_EQ(a.buffer()->refcount, 2u);
  b += '!';
  EXPECT_NE(a.buffer(), b.buffer());
  EXPECT_EQ(a.buffer()->refcount, 1u);
  EXPECT_EQ(b.buffer()->refcount, 1u);
  EXPECT_EQ(text(a), "hello");
  EXPECT_EQ(text(b), "hello!");
}

// Runs each changing operation on a string that shares its buffer. A new changing method belongs
// in this table, since one that forgets to detach first would silently alter every copy.
TEST(StringSharing, EveryChangerLeavesTheOtherHolderUnchanged) {
  const String original("Hello World");
  struct Case {
    const char* name;
    // A plain function pointer is enough because the lambdas in the table capture nothing.
    void (*change)(String&);
    const char* expected;
  };
  const Case cases[] = {
      {"element write", [](String& s) { s[0] = 'J'; }, "Jello World"},
      {"append String", [](String& s) { s += String("!"); }, "Hello World!"},
      {"append text", [](String& s) { s += "!!"; }, "Hello World!!"},
      {"append char", [](String& s) { s += '?'; }, "Hello World?"},
      {"truncate", [](String& s) { s.truncate(5); }, "Hello"},
      {"toLower", [](String& s) { s.toLower(); }, "hello world"},
      {"toUpper", [](String& s) { s.toUpper(); }, "HELLO WORLD"},
      {"substring replace", [](String& s) { SubString(s, Range(0, 5)) = "Bye"; }, "Bye World"},
  };
  for (const Case& c : cases) {
    String changed(original);
    // The precondition of the case: without sharing at this point, the later check for different
    // buffers would prove nothing about copy on write.
    ASSERT_EQ(changed.buffer(), original.buffer()) << c.name;
    c.change(changed);
    EXPECT_EQ(text(changed), c.expected) << c.name;
    EXPECT_NE(changed.buffer(), original.buffer()) << c.name;
    EXPECT_EQ(text(original), "Hello World") << c.name;
  }
}

TEST(StringSharing, AssignmentSharesAndReleases) {
  String a("one");
  String b("two");
  const StringBuffer* twoBuffer = b.buffer();
  a = b;
  EXPECT_EQ(a.buffer(), twoBuffer);
  EXPECT_EQ(twoBuffer->refcount, 2u);
  // Self-assignment: a is holder and source at once, so taking and releasing must cancel out. The
  // count stays at 2, for a and b.
  a = std::as_const(a);
  EXPECT_EQ(a.buffer(), twoBuffer);
  EXPECT_EQ(twoBuffer->refcount, 2u);
  EXPECT_EQ(text(a), "two");
}

TEST(StringSharing, ReadingThroughANonConstStringDoesNotCopy) {
  String a("abc");
  String b(a);
  // Indexing a non-const String must tell a read from a write. Detaching on every index would give
  // the right character too, so the buffer comparison at the end is what shows that no copy was
  // made.
  EXPECT_EQ(b[1], 'b');
  EXPECT_EQ(b[3], '\0');
  EXPECT_EQ(a.buffer(), b.buffer());
}

// ---- Construction and assignment ------------------------------------------------------

TEST(StringConstruction, FromArrayAndCountPadsWithZerosAfterAnEarlierZero) {
  const String cut("abcdef", 3);
  EXPECT_EQ(cut.length(), 3u);
  EXPECT_STREQ(cut.chars(), "abc");

  const char withZero[] = {'a', 'b', '\0', 'c', 'd'};
  const String padded(withZero, 5);
  EXPECT_EQ(padded.length(), 5u);
  // The count fixes the length at 5, but copying ends at the zero in position 2, so 'c' and 'd'
  // are replaced by zeros. The expected value needs its own count, because a std::string made from
  // the bare literal would end after "ab".
  EXPECT_EQ(text(padded), std::string("ab\0\0\0", 5));
}

TEST(StringConstruction, FromCharAndCount) {
  const String stars('*', 4);
  EXPECT_EQ(text(stars), "****");
}

// The source lies in the buffer that the assignment gives up or overwrites, so the old characters
// must stay readable until they are copied.
TEST(StringAssignment, FromARangeOrTheCharactersOfItself) {
  String a("abcd");
  a = SubString(a, Range(1, 2));
  EXPECT_EQ(text(a), "bc");

  String b("hello");
  // Points at position 2 of the string's own buffer, so the source text is "llo" up to the
  // terminating zero.
  b = b.chars() + 2;
  EXPECT_EQ(text(b), "llo");

  String c("x");
  c = 'q';
  EXPECT_EQ(text(c), "q");
}

// Assigning an empty range returns to the shared empty buffer, unlike truncate(0), which keeps the
// string's own.
TEST(StringAssignment, FromAnEmptyRangeGivesTheSharedEmptyBuffer) {
  String a("abc");
  a = SubString(a, Range(1, 0));
  EXPECT_EQ(a.buffer(), String().buffer());
}

TEST(StringAppend, AppendingItsOwnTextWorks) {
  String a("abc");
  a += a;
  EXPECT_EQ(text(a), "abcabc");
  // Position 4 of "abcabc" starts the tail "bc". The pointer goes into the buffer that has to
  // grow, so releasing or moving that buffer before the tail is copied would leave the source
  // dangling.
  a += a.chars() + 4;
  EXPECT_EQ(text(a), "abcabcbc");
  String shared("xy");
  String other(shared);
  // Both operands start on one buffer. The append must read the source through other while giving
  // shared a new buffer, and other keeps "xy".
  shared += other;
  EXPECT_EQ(text(shared), "xyxy");
  EXPECT_EQ(text(other), "xy");
}

// ---- Hash -----------------------------------------------------------------------------

// append and assign of a counted text give what appending or assigning String(text, count)
// gives, whatever the string held before and whoever shares it.
TEST(StringAppend, CountedAppendAndAssignMatchTheStringOfTheText) {
  struct Case {
    const char* name;
    const char* text;
    unsigned count;
  };
  // Has no terminating zero after its last character, so the count of 4 used with it covers
  // exactly the array.
  const char zeroInside[] = {'a', '\0', 'b', 'c'};
  const char highBytes[] = "\xC3\xA9t\xC3\xA9 \xE2\x82\xAC";
  // The rows hold no expected text: the String(text, count) constructor supplies it. For count 5
  // on "ab" that is "ab" followed by three zeros, as the padding test above establishes.
  const Case cases[] = {
      {"plain", "value", 5},
      {"prefix of a longer text", "value", 3},
      {"zero inside", zeroInside, 4},
      {"zero first", "\0xy", 3},
      {"count past the end", "ab", 5},
      {"bytes above 127", highBytes, static_cast<unsigned>(std::strlen(highBytes))},
      {"count 0", "ignored", 0},
      {"null text", nullptr, 2},
  };
  const std::string longText(5000, 'q');
  // An empty, a short and a 5000-character start, so the counted calls meet buffers both smaller
  // and larger than the text they receive.
  const char* befores[] = {"", "before", longText.c_str()};
  for (const Case& c : cases) {
    for (const char* before : befores) {
      for (bool shared : {false, true}) {
        // Takes at most 8 characters of the starting text, which keeps the 5000-character case
        // from flooding a failure message.
        const std::string label = std::string(c.name) + " after '" + std::string(before).substr(0, 8) +
                                  (shared ? "' shared" : "' private");
        String appended(before);
        String assigned(before);
        // Both holders are made in either mode. In the shared mode they force the calls below to
        // detach, and in both modes they are checked afterwards for an unchanged text.
        const String holder(appended);
        const String otherHolder(assigned);
        // Gives the two strings under test fresh buffers and leaves the holders on the old ones,
        // so a non-empty start is then held once and may be changed in place.
        if (!shared) {
          appended = String(before, static_cast<unsigned>(std::strlen(before)));
          assigned = String(before, static_cast<unsigned>(std::strlen(before)));
        }
        // The reference result comes from another route, += with a temporary String, on a string
        // that shares nothing with the ones under test.
        String expectedAppend(before);
        expectedAppend += String(c.text, c.count);
        const String expectedAssign(c.text, c.count);

        appended.append(c.text, c.count);
        assigned.assign(c.text, c.count);
        EXPECT_EQ(text(appended), text(expectedAppend)) << label;
        // Checked apart from the text, because text() copies exactly length() characters and would
        // not notice a missing terminator.
        EXPECT_EQ(appended.chars()[appended.length()], '\0') << label;
        EXPECT_EQ(text(assigned), text(expectedAssign)) << label;
        EXPECT_EQ(assigned.chars()[assigned.length()], '\0') << label;
        EXPECT_EQ(text(holder), before) << label;
        EXPECT_EQ(text(otherHolder), before) << label;
      }
    }
  }
}

// assignText of a text without a zero gives what assign gives, whatever the string held
// before (shorter, longer, empty, its own characters) and whoever shares it.
TEST(StringAssignText, MatchesAssignForTextsWithoutAZero) {
  const char highBytes[] = "\xC3\xA9t\xC3\xA9 \xE2\x82\xAC";
  const std::string longText(5000, 'q');
  const char* texts[] = {"value", "'File:UAAAAAE'", "-12.250000", highBytes, "", longText.c_str()};
  // The starts are empty, shorter and longer than the assigned texts, so an old tail left behind
  // or a buffer that was not enlarged shows up.
  const char* befores[] = {"", "before", "a text longer than most of the assigned ones", longText.c_str()};
  for (const char* t : texts) {
    const auto count = static_cast<unsigned>(std::strlen(t));
    for (const char* before : befores) {
      for (bool shared : {false, true}) {
        const std::string label = std::string(t).substr(0, 12) + " after '" + std::string(before).substr(0, 8) +
                                  (shared ? "' shared" : "' private");
        String viaAssign(before, static_cast<unsigned>(std::strlen(before)));
        String viaAssignText(before, static_cast<unsigned>(std::strlen(before)));
        String holder;
        // Copying makes holder a second holder of the buffer that assignText is about to change;
        // in the private mode it stays a default string and is not checked.
        if (shared) holder = viaAssignText;
        viaAssign.assign(t, count);
        viaAssignText.assignText(t, count);
        EXPECT_EQ(text(viaAssignText), text(viaAssign)) << label;
        EXPECT_EQ(viaAssignText.length(), count) << label;
        EXPECT_EQ(viaAssignText.chars()[viaAssignText.length()], '\0') << label;
        if (shared) {
            EXPECT_EQ(text(holder), before) << label;
        }
      }
    }
  }
  String own("abcdef");
  // Source and destination can overlap here: "cde" begins at position 2 of the buffer that
  // receives it at position 0, so the copy must cope with overlapping ranges.
  own.assignText(own.chars() + 2, 3);
  EXPECT_EQ(text(own), "cde");
  String fromNull("x");
  // A null pointer is accepted together with count 0 and gives an empty string.
  fromNull.assignText(nullptr, 0);
  EXPECT_EQ(text(fromNull), "");
}

TEST(StringAppend, CountedAppendAndAssignOfItsOwnText) {
  String a("abcdef");
  a.append(a.chars() + 2, 3);
  EXPECT_EQ(text(a), "abcdefcde");
  // The string is now "abcdefcde", so four characters from position 3 are "defc". They start
  // inside the buffer being assigned.
  a.assign(a.chars() + 3, 4);
  EXPECT_EQ(text(a), "defc");
  // The count of 6 runs two past the four characters. The string's own terminating zero ends the
  // copying, and positions 4 and 5 are filled with zeros.
  a.assign(a.chars(), a.length() + 2);
  EXPECT_EQ(text(a), std::string("defc\0\0", 6));
}

// One string takes texts of 30, 5, 0, 18 and 1 characters in turn. A shorter text after a longer
// one must set both the length and the terminating zero, or the old tail would show through.
TEST(StringAppend, AssignedTextsOneAfterTheOther) {
  String s;
  const char* texts[] = {"a long first text of the field", "short", "", "again a longer one", "x"};
  for (const char* t : texts) {
    s.assign(t, static_cast<unsigned>(std::strlen(t)));
    EXPECT_EQ(text(s), t);
    EXPECT_EQ(s.chars()[s.length()], '\0');
  }
}

TEST(StringHash, SeedFactorAndSignedCharacters) {
  struct Case {
    const char* text;
    std::uint32_t expected;
  };
  // Each step computes h * 33 + character in unsigned 32-bit arithmetic, starting from 12798, so
  // "a" gives 422334 + 97 = 422431. The literal "\x80" "a" is split because a hex escape would
  // otherwise take the 'a' as another digit.
  const Case cases[] = {
      {"", 12798u},
      {"a", 12798u * 33u + 97u},                   // 422431
      {"ab", (12798u * 33u + 97u) * 33u + 98u},    // 13940321
      {"\xC8", 12798u * 33u - 56u},                // byte 200 counts as -56
      {"\xFF", 12798u * 33u - 1u},                 // byte 255 counts as -1
      {"\x80" "a", (12798u * 33u - 128u) * 33u + 97u},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(String(c.text).hash(), c.expected) << c.text;
    // The hash can be asked of the string or of its buffer, and both must agree.
    EXPECT_EQ(String(c.text).buffer()->hash(), c.expected) << c.text;
  }
  // The same case as a plain number: 422334 - 56 = 422278. Treating the byte as 200 would give
  // 422534, so this pins the signed reading on platforms where char is unsigned.
  EXPECT_EQ(String("\xC8").hash(), 422278u);
}

TEST(StringHash, WrapsAtThirtyTwoBits) {
  const std::string longText(40, 'z');
  std::uint64_t h = 12798;
  // Recomputes the hash in 64 bits with an explicit remainder, so the expected value does not
  // depend on wrapping. The value passes 32 bits at the fourth of the 40 characters. The unsigned
  // cast makes no difference here because 'z' is below 128.
  for (char c : longText) h = (h * 33 + static_cast<unsigned char>(c)) % (std::uint64_t{1} << 32);
  EXPECT_EQ(String(longText.c_str()).hash(), static_cast<std::uint32_t>(h));
}

// Matches the comparison rule that a text ends at its first zero: strings that compare equal must
// hash equal, or a hash lookup would miss them.
TEST(StringHash, StopsAtTheFirstZero) {
  const char withZero[] = {'a', '\0', 'b'};
  EXPECT_EQ(String(withZero, 3).hash(), String("a").hash());
}

// ---- index, rindex, truncate ----------------------------------------------------------

TEST(StringSearch, IndexAndRindex) {
  const String s("abcba");
  struct Case {
    bool reverse;
    char c;
    unsigned start;
    int expected;
  };
  // The start is inclusive in both directions: rindex from 2 finds the 'b' at 1, and from 1 it
  // does not see the 'c' at 2. A start past the end is no error, unlike with operator[]: index
  // gives -1 and rindex searches from the last character. The terminating zero is not found.
  const Case cases[] = {
      {false, 'b', 0, 1},  {false, 'b', 2, 3},   {false, 'a', 1, 4}, {false, 'z', 0, -1},
      {false, '\0', 0, -1}, {false, 'a', 5, -1}, {false, 'a', 6, -1}, {true, 'a', 1000, 4},
      {true, 'b', 2, 1},   {true, 'a', 3, 0},    {true, 'z', 4, -1},  {true, 'c', 1, -1},
  };
  for (const Case& c : cases) {
    const int found = c.reverse ? s.rindex(c.c, c.start) : s.index(c.c, c.start);
    EXPECT_EQ(found, c.expected) << (c.reverse ? "rindex " : "index ") << c.c << " from " << c.start;
  }
  // Without a start, index searches from the front and rindex from the end, hence 3 and not 1 for
  // 'b'.
  EXPECT_EQ(s.index('c'), 2);
  EXPECT_EQ(s.rindex('b'), 3);
}

TEST(StringTruncate, ShorterCutsLongerOrEqualDoesNothing) {
  String s("abcdef");
  String other(s);
  // Cutting to the present length or beyond must not detach, so the buffer stays shared with
  // other. The cut to 2 further down is the first call that needs a private copy.
  s.truncate(6);
  EXPECT_EQ(s.buffer(), other.buffer());
  s.truncate(100);
  EXPECT_EQ(s.buffer(), other.buffer());
  s.truncate(2);
  EXPECT_EQ(text(s), "ab");
  EXPECT_EQ(s.chars()[2], '\0');
  EXPECT_EQ(text(other), "abcdef");
}

// ---- Element access -------------------------------------------------------------------

TEST(StringElements, ReadingAtTheLengthGivesTheTerminatingZero) {
  const String s("abc");
  EXPECT_EQ(s[0], 'a');
  EXPECT_EQ(s[2], 'c');
  EXPECT_EQ(s[3], '\0');
}

TEST(StringElementsDeathTest, ReadingBeyondTheLengthIsFatal11002) {
  const String s("abc");
  // The pattern expects the number, then the offending index, then the text of the string. The
  // cast to void marks the unused result as intended.
  EXPECT_DEATH(static_cast<void>(s[4]), "11002.* 4 abc");
}

TEST(StringElementsDeathTest, WritingTheTerminatingZeroIsFatal11002) {
  String s("abc");
  // Position 3 may be read but not written: another character there would leave chars() without
  // its terminator.
  EXPECT_DEATH(s[3] = 'x', "11002.* 3 abc");
}

TEST(StringElementsDeathTest, NegativeIndexIsReportedUnsigned) {
  const String s("abc");
  const int index = -1;
  // The int converts to a 32-bit unsigned index, so -1 becomes 4294967295. One upper-bound check
  // therefore catches negative values as well.
  EXPECT_DEATH(static_cast<void>(s[index]), "11002.* 4294967295 abc");
}

TEST(StringElements, WritingOneCharacter) {
  String s("abc");
  s[1] = 'X';
  // Both sides are element accesses on the same non-const string; the assignment must copy the
  // character 'a' from position 0 and not merely rebind the left side.
  s[2] = s[0];
  EXPECT_EQ(text(s), "aXa");
}

// ---- Case conversion ------------------------------------------------------------------

TEST(StringCase, ConvertsOnlyAsciiLetters) {
  // The two bytes above 127 are letters in some single-byte encodings, so a conversion that
  // followed the locale could change them. They must come through unchanged, as must the digit and
  // the dash.
  String lower("AbZ1-\xC4\xE4z");
  lower.toLower();
  EXPECT_EQ(text(lower), "abz1-\xC4\xE4z");
  String upper("AbZ1-\xC4\xE4z");
  upper.toUpper();
  EXPECT_EQ(text(upper), "ABZ1-\xC4\xE4Z");
}

// ---- Comparison -----------------------------------------------------------------------

TEST(StringCompare, EqualityAndByteOrder) {
  const String abc("abc");
  const String abd("abd");
  const String ab("ab");
  EXPECT_TRUE(abc == String("abc"));
  EXPECT_TRUE(abc == "abc");
  EXPECT_TRUE("abc" == abc);
  EXPECT_TRUE(abc != abd);
  EXPECT_TRUE(abc != "ab");
  EXPECT_TRUE(abc < abd);
  EXPECT_TRUE(ab < abc);
  EXPECT_TRUE(abd > abc);
  EXPECT_TRUE(abc <= "abc");
  EXPECT_TRUE("abd" >= abc);
  EXPECT_TRUE("ab" < abc);
  EXPECT_TRUE(String("\xC8") > String("a"));  // bytes compare unsigned
  EXPECT_TRUE(String() == "");
  EXPECT_FALSE(abc == abd);
  EXPECT_FALSE(abc < ab);
}

// Comparison ignores the stored length: strings of length 3 and 2 are equal here because both
// texts end after 'a'.
TEST(StringCompare, ComparesTheTextsUpToTheFirstZero) {
  const char withZero[] = {'a', '\0', 'b'};
  const String a(withZero, 3);
  EXPECT_TRUE(a == String(withZero, 2));
  EXPECT_TRUE(a == "a");
  EXPECT_TRUE(a < "ab");
}

// ---- Concatenation --------------------------------------------------------------------

TEST(StringConcatenation, EveryOperandPair) {
  // The two views refer to base and do not own text, so base must outlive them. The final checks
  // show that neither operand was changed by any of the sums.
  String base("xabcx");
  const String s("ab");
  const SubString sub(base, Range(1, 3));  // "abc"
  const SubString sub2(base, Range(4, 1));  // "x"
  EXPECT_EQ(text(s + String("cd")), "abcd");
  EXPECT_EQ(text(s + sub), "ababc");
  EXPECT_EQ(text(s + "cd"), "abcd");
  EXPECT_EQ(text(s + 'c'), "abc");
  EXPECT_EQ(text("cd" + s), "cdab");
  EXPECT_EQ(text('c' + s), "cab");
  EXPECT_EQ(text(sub + sub2), "abcx");
  EXPECT_EQ(text(sub + s), "abcab");
  EXPECT_EQ(text(sub + "!"), "abc!");
  EXPECT_EQ(text(sub + '!'), "abc!");
  EXPECT_EQ(text("!" + sub), "!abc");
  EXPECT_EQ(text('!' + sub), "!abc");
  EXPECT_EQ(text(base), "xabcx");
  EXPECT_EQ(text(s), "ab");
}

TEST(StringConcatenation, ResultOwnsItsTextAndStopsAtTheFirstZero) {
  const String a("left");
  const String joined = a + String("right");
  EXPECT_NE(joined.buffer(), a.buffer());
  EXPECT_EQ(joined.buffer()->refcount, 1u);
  EXPECT_EQ(text(a + '\0'), "left");
  EXPECT_EQ(text(String() + ""), "");
  // An empty result comes back on the shared empty buffer and not on a private one.
  EXPECT_EQ((String() + "").buffer(), String().buffer());
  const char withZero[] = {'a', '\0', 'b'};
  // The joined characters are 'a', zero, 'b', 'c', and the result is cut at that zero: "a", not
  // "ac".
  EXPECT_EQ(text(String(withZero, 3) + "c"), "a");
}

// ---- Streams --------------------------------------------------------------------------

TEST(StringStreams, WritingStringsRangesAndDiagnostics) {
  String base("abcd");
  std::ostringstream out;
  // Printing a Range does not check it, so a negative length is written as it stands; a default
  // Range shows as 0:-1.
  out << String("one") << '|' << SubString(base, Range(1, 2)) << '|' << Range(3, -1) << '|' << Range();
  EXPECT_EQ(out.str(), "one|bc|3:-1|0:-1");
  std::ostringstream diagnostic;
  // The diagnostic form gives the viewed text first, then the whole string with start and length
  // in brackets.
  SubString(base, Range(1, 2)).printDiagnostic(diagnostic);
  EXPECT_EQ(diagnostic.str(), "bc[abcd(1:2)]");
  std::ostringstream padded;
  // The stream's field width applies to the whole string: two characters in a width of 6 get four
  // blanks in front.
  padded.width(6);
  padded << String("ab");
  EXPECT_EQ(padded.str(), "    ab");
}

TEST(StringStreams, ReadingLinesOneAfterTheOther) {
  std::istringstream in("one\ntwo\n");
  String s;
  ASSERT_TRUE(in >> s);
  EXPECT_EQ(text(s), "one");
  ASSERT_TRUE(in >> s);
  EXPECT_EQ(text(s), "two");
  // The newline after "two" ends that line and does not begin another, empty one, so the third
  // read fails and leaves the string as it was.
  EXPECT_FALSE(in >> s);
  EXPECT_TRUE(in.eof());
  EXPECT_EQ(text(s), "two");
}

TEST(StringStreams, ReadingCrLfEmptyLinesAndALastLineWithoutEnd) {
  std::istringstream in("dos\r\n\nlast");
  String s("unchanged");
  ASSERT_TRUE(in >> s);
  EXPECT_EQ(text(s), "dos");
  ASSERT_TRUE(in >> s);
  EXPECT_EQ(text(s), "");
  // A last line without a newline still counts as a successful read, although the stream is
  // already at end of file. Loops must test the stream's state and not eof(), or they would lose
  // this line.
  ASSERT_TRUE(in >> s);
  EXPECT_EQ(text(s), "last");
  EXPECT_TRUE(in.eof());
  EXPECT_FALSE(in >> s);
  EXPECT_EQ(text(s), "last");
}

// The pieces of a long line must be joined without loss, and the next read must begin right after
// its newline.
TEST(StringStreams, ReadingALongLineAcrossPieces) {
  const std::string longLine(1500, 'q');
  std::istringstream in(longLine + "\nnext\n");
  String s;
  ASSERT_TRUE(in >> s);
  EXPECT_EQ(text(s), longLine);
  ASSERT_TRUE(in >> s);
  EXPECT_EQ(text(s), "next");
}

// A failed read keeps the old text, whereas readLine at end of file empties the string.
TEST(StringStreams, ReadingAtEndOfFileLeavesTheStringUnchanged) {
  std::istringstream in("");
  String s("kept");
  EXPECT_FALSE(in >> s);
  EXPECT_EQ(text(s), "kept");
}

// ---- readLine -------------------------------------------------------------------------

struct FileCloser {
  // unique_ptr calls its deleter for non-null pointers only, so a failed fopen does not reach
  // fclose.
  void operator()(std::FILE* f) const { std::fclose(f); }
};
using File = std::unique_ptr<std::FILE, FileCloser>;

class StringReadLine : public ::testing::Test {
 protected:
  // Opened in binary mode so that carriage returns reach readLine unchanged on platforms that
  // translate line ends in text mode. The result is null if the file cannot be opened, so each
  // test asserts it first.
  File open(const std::string& contents) {
    const std::string path = dir_.write("lines.txt", contents);
    return File(std::fopen(path.c_str(), "rb"));
  }
  // A fixture member outlives the test body, so the local File is closed before the directory
  // object is destroyed.
  testsupport::TempDir dir_;
};

TEST_F(StringReadLine, LongLinesCrLfEmptyLinesAndALastLineWithoutEnd) {
  const std::string thousand(1000, 'k');
  const File f = open(thousand + "\n" + "dos\r\n" + "\n" + "last");
  ASSERT_TRUE(f);
  String line("previous");
  EXPECT_EQ(line.readLine(f.get()), 0);
  EXPECT_EQ(text(line), thousand);
  EXPECT_EQ(line.readLine(f.get()), 0);
  EXPECT_EQ(text(line), "dos");
  EXPECT_EQ(line.readLine(f.get()), 0);
  EXPECT_EQ(text(line), "");
  // The result tells how the line ended: 0 for a newline, -1 for end of file. A caller must still
  // look at the text on -1, since "last" arrives with it; the next call gives -1 with an empty
  // text.
  EXPECT_EQ(line.readLine(f.get()), -1);
  EXPECT_EQ(text(line), "last");
  EXPECT_EQ(line.readLine(f.get()), -1);
  EXPECT_EQ(text(line), "");
}

TEST_F(StringReadLine, CarriageReturnAtThePieceBoundaryIsDropped) {
  const std::string body(510, 'b');  // the first piece ends with the CR, the next holds the LF
  const File f = open(body + "\r\n" + "after\n");
  ASSERT_TRUE(f);
  String line;
  // With 510 characters and the CR the first piece holds 511, and nothing in it shows whether the
  // CR belongs to a line end. The decision has to wait for the next piece.
  EXPECT_EQ(line.readLine(f.get()), 0);
  EXPECT_EQ(text(line), body);
  EXPECT_EQ(line.readLine(f.get()), 0);
  EXPECT_EQ(text(line), "after");
}

TEST_F(StringReadLine, OnlyOneCarriageReturnIsDropped) {
  const File f = open("x\r\r\n");
  ASSERT_TRUE(f);
  String line;
  EXPECT_EQ(line.readLine(f.get()), 0);
  EXPECT_EQ(text(line), "x\r");
}

TEST_F(StringReadLine, ReadingDoesNotChangeACopy) {
  const File f = open("new\n");
  ASSERT_TRUE(f);
  String line("old text");
  const String copy(line);
  // At this point copy shares the buffer of line, so reading must detach before it overwrites
  // anything.
  EXPECT_EQ(line.readLine(f.get()), 0);
  EXPECT_EQ(text(line), "new");
  EXPECT_EQ(text(copy), "old text");
}

// ---- Text utilities -------------------------------------------------------------------

TEST(StringUtilities, RemoveWhiteSpace) {
  struct Case {
    const char* input;
    int max;
    const char* expected;
  };
  // max limits the characters kept, not those scanned: " a b " with 1 skips the leading blank and
  // gives "a". A max of -1 sets no limit. Byte 0xA0 does not count as white space.
  const Case cases[] = {
      {" a b ", 1, "a"},        {" a b ", -1, "ab"}, {"\t a\nb\r\v\f", -1, "ab"}, {"abc", 2, "ab"},
      {"abc", 0, ""},           {"   ", -1, ""},     {"a\xA0" "b", -1, "a\xA0" "b"},
      {"abc", 3, "abc"},        {"", -1, ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(text(removeWhiteSpace(String(c.input), c.max)), c.expected) << '"' << c.input << "\" " << c.max;
  }
}

// An unchanged result is the same buffer, not an equal copy. A limit above the length changes
// nothing, while a limit of 2 on three characters needs a new buffer.
TEST(StringUtilities, RemoveWhiteSpaceSharesWhenNothingChanges) {
  const String s("abc");
  EXPECT_EQ(removeWhiteSpace(s).buffer(), s.buffer());
  EXPECT_EQ(removeWhiteSpace(s, 5).buffer(), s.buffer());
  EXPECT_NE(removeWhiteSpace(s, 2).buffer(), s.buffer());
  const String spaced(" abc");
  EXPECT_NE(removeWhiteSpace(spaced).buffer(), spaced.buffer());
  EXPECT_EQ(text(spaced), " abc");
}

TEST(StringUtilities, CountSurroundingSpaces) {
  struct Case {
    const char* input;
    int leading;
    int trailing;
  };
  // In a text of white space alone everything counts as leading, so "   " gives 3 and 0 and no
  // blank is counted twice.
  const Case cases[] = {
      {"", 0, 0}, {"   ", 3, 0}, {"  x ", 2, 1}, {"x", 0, 0}, {"\tx\t\n", 1, 2}, {"a b", 0, 0},
  };
  for (const Case& c : cases) {
    // Starts from a value no case expects, so a count that the function fails to set is noticed.
    int leading = -7;
    int trailing = -7;
    countSurroundingSpaces(String(c.input), leading, trailing);
    EXPECT_EQ(leading, c.leading) << '"' << c.input << '"';
    EXPECT_EQ(trailing, c.trailing) << '"' << c.input << '"';
  }
}

TEST(StringUtilities, Strip) {
  struct Case {
    const char* input;
    int leading;
    int trailing;
    const char* expected;
  };
  // The two numbers act as switches, not as counts: a leading value of 1 removes both blanks. A
  // text of blanks alone has no trailing ones, so stripping just the trailing side leaves "   " as
  // it is.
  const Case cases[] = {
      {"  x  ", 1, 0, "x  "}, {"  x  ", 0, 1, "  x"}, {"  x  ", 1, 1, "x"}, {"  x  ", 0, 0, "  x  "},
      {"   ", 1, 1, ""},      {"   ", 0, 1, "   "},  {"\ta b\n", 1, 1, "a b"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(text(strip(String(c.input), c.leading, c.trailing)), c.expected)
        << '"' << c.input << "\" " << c.leading << c.trailing;
  }
}

// The string has no leading blanks, so stripping that side returns the same buffer; removing the
// trailing ones has to build another and leave s alone.
TEST(StringUtilities, StripSharesWhenNothingIsRemoved) {
  const String s("x  ");
  EXPECT_EQ(strip(s, 1, 0).buffer(), s.buffer());
  EXPECT_NE(strip(s, 1, 1).buffer(), s.buffer());
  EXPECT_EQ(text(s), "x  ");
}

TEST(StringUtilities, ReplaceChars) {
  const String path("a/b\\c/d");
  // The second argument is a set of characters, not a sequence to search for: each slash and each
  // backslash is replaced by itself. An empty set replaces nothing.
  EXPECT_EQ(text(replaceChars(path, String("/\\"), '_')), "a_b_c_d");
  EXPECT_EQ(text(replaceChars(path, String("/"), '_')), "a_b\\c_d");
  EXPECT_EQ(text(replaceChars(path, String(""), '_')), "a/b\\c/d");
  EXPECT_EQ(text(path), "a/b\\c/d");
}

// ---- Allocation failures --------------------------------------------------------------

constexpr std::size_t kImpossibleSize = SIZE_MAX / 2;

TEST(StringAllocationDeathTest, ExhaustionReportsFatal10000ThenError11001AndAborts) {
  // Half of the size_t range is more than an allocator can provide, so the request fails at once
  // without using up memory. The pattern also fixes the order of the two messages.
  EXPECT_DEATH(checkedMalloc(kImpossibleSize), "FATAL \\[10000\\].*ERROR \\[11001\\]");
  void* block = checkedMalloc(8);
  // The statement runs in a child process, so the parent's block is still valid after the failed
  // enlargement and is freed below.
  EXPECT_DEATH(checkedRealloc(block, kImpossibleSize), "FATAL \\[10000\\].*ERROR \\[11001\\]");
  std::free(block);
}

// Writes to stderr because that is the output EXPECT_DEATH matches. Together with the two
// functions below it turns the order of the calls into lines of text.
void recordToStderr(int severity, int number, const char* const*, int) {
  std::fprintf(stderr, "report %d %d\n", severity, number);
}
void showToStderr() { std::fprintf(stderr, "show\n"); }
void handlerToStderr() { std::fprintf(stderr, "handler called\n"); }

TEST(StringAllocationDeathTest, InstalledHandlerIsCalledOnceAfterTheMessages) {
  EXPECT_DEATH(
      {
        setFatalReporter({recordToStderr, showToStderr});
        setAllocationFailureHandler(handlerToStderr);
        checkedMalloc(kImpossibleSize);
      },
      // (a sanitizer may note the failed retry before the messages are shown)
      "report 5 10000\nreport 2 11001\nhandler called\n([^\n]*WARNING[^\n]*\n)?show\n$");
}

// Fails again while the first failure is still being handled, which would recurse without end if
// the handler were entered each time.
void handlerThatExhaustsAgain() {
  std::fprintf(stderr, "handler called\n");
  checkedMalloc(kImpossibleSize);
}

// Expects the same output as with a handler that returns: no second pair of reports and no second
// "handler called". The closing $ rejects anything after "show".
TEST(StringAllocationDeathTest, ExhaustionInsideTheHandlerAbortsWithoutRecursion) {
  EXPECT_DEATH(
      {
        setFatalReporter({recordToStderr, showToStderr});
        setAllocationFailureHandler(handlerThatExhaustsAgain);
        checkedMalloc(kImpossibleSize);
      },
      "report 5 10000\nreport 2 11001\nhandler called\n([^\n]*WARNING[^\n]*\n)?show\n$");
}

TEST(StringAllocation, HandlerStaysInstalledUntilReplaced) {
  // Each call returns the handler it replaces. The first result is null because the death tests
  // installed theirs in child processes, and the last calls leave none installed for the tests
  // that follow.
  EXPECT_EQ(setAllocationFailureHandler(handlerToStderr), nullptr);
  EXPECT_EQ(setAllocationFailureHandler(nullptr), handlerToStderr);
  EXPECT_EQ(setAllocationFailureHandler(nullptr), nullptr);
}

TEST(StringAllocation, CheckedStorageIsUsable) {
  char* block = static_cast<char*>(checkedMalloc(4));
  std::memcpy(block, "abc", 4);
  // The result can overwrite the only pointer to the block, because a failure aborts and does not
  // return null. The four bytes, terminating zero included, must survive the enlargement.
  block = static_cast<char*>(checkedRealloc(block, 1000));
  EXPECT_STREQ(block, "abc");
  std::free(block);
}

}  // namespace

}  // namespace string_test
