// Tests of the fixed character-class table: the classes of chosen characters, agreement
// with the C library's "C" locale for bytes 0 to 127, no class for bytes above 127, and
// independence from the process locale.
#include "base/CharClass.h"

#include <gtest/gtest.h>

#include <cctype>
#include <clocale>
#include <cstdint>
#include <string>

// The file's names apart from those of the other files compiled in one unit with it.
namespace charclass_test {

namespace {

using CharClass::classesOf;

// The character is held as an int so that values outside the table (-1, 256, -200) and a negative
// char reach classesOf unchanged. The name is printed when a row fails, since many of these
// characters are invisible.
struct ClassCase {
  int c;
  std::uint16_t expected;
  const char* name;
};

TEST(CharClass, ClassesOfChosenCharacters) {
  using namespace CharClass;
  // Each mask is the complete set of classes, compared for equality, so a class too many fails as
  // well as one missing. Neighbours mark the borders: TAB has kBlank but LF has not, and 'f' is a
  // hexadecimal digit but 'g' is not.
  const ClassCase cases[] = {
      {'\t', kSpace | kControl | kBlank, "TAB"},
      {' ', kSpace | kBlank, "blank"},
      {'\n', kSpace | kControl, "LF"},
      {'\v', kSpace | kControl, "VT"},
      {'\f', kSpace | kControl, "FF"},
      {'\r', kSpace | kControl, "CR"},
      {'\0', kControl, "NUL"},
      {0x7F, kControl, "DEL"},
      {'A', kUpper | kAlpha | kHexDigit, "A"},
      {'Z', kUpper | kAlpha, "Z"},
      {'f', kLower | kAlpha | kHexDigit, "f"},
      {'g', kLower | kAlpha, "g"},
      {'5', kDigit | kHexDigit, "5"},
      {'!', kPunct, "!"},
      {'~', kPunct, "~"},
      {200, 0, "byte 200"},
      {0xA0, 0, "byte 160 (no-break space in 8-bit code pages)"},
      {0xC4, 0, "byte 196 (A with diaeresis in 8-bit code pages)"},
      {static_cast<char>(0xC8), 0, "negative char 0xC8"},
      {-1, 0, "end of file"},
      {256, 0, "outside the table"},
      {-200, 0, "outside the table"},
  };
  for (const ClassCase& c : cases) EXPECT_EQ(classesOf(c.c), c.expected) << c.name;
}

TEST(CharClass, TestsOfTabBlankAndAByteAbove127) {
  EXPECT_TRUE(CharClass::isspace('\t'));
  EXPECT_TRUE(CharClass::isspace(' '));
  EXPECT_TRUE(CharClass::iscntrl('\t'));
  EXPECT_FALSE(CharClass::iscntrl(' '));
  EXPECT_TRUE(CharClass::isprint(' '));
  // TAB carries kBlank, which is enough for isprint, while isgraph refuses it. The C library's
  // isprint differs here.
  EXPECT_TRUE(CharClass::isprint('\t'));  // printable means graphic or blank
  EXPECT_FALSE(CharClass::isgraph(' '));
  EXPECT_FALSE(CharClass::isgraph('\t'));
  EXPECT_FALSE(CharClass::isascii(200));
  EXPECT_TRUE(CharClass::isascii(127));
  EXPECT_FALSE(CharClass::isascii(-1));
  EXPECT_FALSE(CharClass::isalpha(200));
  EXPECT_FALSE(CharClass::isspace(200));
  EXPECT_FALSE(CharClass::isprint(200));
  EXPECT_TRUE(CharClass::isalnum('7'));
  EXPECT_TRUE(CharClass::isalnum('q'));
  EXPECT_FALSE(CharClass::isalnum('_'));
  EXPECT_TRUE(CharClass::ispunct('_'));
}

TEST(CharClass, AsciiAgreesWithTheCLocale) {
  // The std functions follow the process locale, so they are a fixed reference only once "C" is
  // set. Without it the comparisons below would mean nothing, hence the ASSERT.
  ASSERT_NE(std::setlocale(LC_CTYPE, "C"), nullptr);
  for (int c = 0; c < 128; ++c) {
    // The C functions may return any nonzero int for true; "!= 0" reduces that to a bool before
    // the comparison.
    EXPECT_EQ(CharClass::isalpha(c), std::isalpha(c) != 0) << c;
    EXPECT_EQ(CharClass::isalnum(c), std::isalnum(c) != 0) << c;
    EXPECT_EQ(CharClass::iscntrl(c), std::iscntrl(c) != 0) << c;
    EXPECT_EQ(CharClass::isdigit(c), std::isdigit(c) != 0) << c;
    EXPECT_EQ(CharClass::isgraph(c), std::isgraph(c) != 0) << c;
    EXPECT_EQ(CharClass::islower(c), std::islower(c) != 0) << c;
    // TAB is the one allowed difference: std::isprint denies it in the "C" locale, the table
    // accepts it as a blank.
    EXPECT_EQ(CharClass::isprint(c), std::isprint(c) != 0 || c == '\t') << c;
    EXPECT_EQ(CharClass::ispunct(c), std::ispunct(c) != 0) << c;
    EXPECT_EQ(CharClass::isspace(c), std::isspace(c) != 0) << c;
    EXPECT_EQ(CharClass::isupper(c), std::isupper(c) != 0) << c;
    EXPECT_EQ(CharClass::isxdigit(c), std::isxdigit(c) != 0) << c;
    EXPECT_EQ(CharClass::toLower(c), std::tolower(c)) << c;
    EXPECT_EQ(CharClass::toUpper(c), std::toupper(c)) << c;
  }
}

TEST(CharClass, BytesAbove127BelongToNoClassAndKeepTheirCase) {
  for (int c = 128; c < 256; ++c) {
    EXPECT_EQ(classesOf(c), 0) << c;
    // Where char is signed, 200 arrives as -56, so the negative half is checked along with the
    // positive one.
    EXPECT_EQ(classesOf(static_cast<char>(c)), 0) << c;
    EXPECT_EQ(CharClass::toLower(c), c) << c;
    EXPECT_EQ(CharClass::toUpper(c), c) << c;
  }
  // A negative char must come back as the same negative value, not as 196.
  EXPECT_EQ(CharClass::toLower(static_cast<char>(0xC4)), static_cast<char>(0xC4));
}

TEST(CharClass, DoesNotFollowTheProcessLocale) {
  // Copied into a string because a later setlocale call may overwrite the text the pointer refers
  // to.
  const std::string saved = std::setlocale(LC_CTYPE, nullptr);
  // The second locale is tried only if the first cannot be set. In ISO-8859-1 the byte 0xC4 is a
  // letter, so a table that asked the locale would give itself away below.
  if (!std::setlocale(LC_CTYPE, "C.UTF-8") && !std::setlocale(LC_CTYPE, "en_US.ISO-8859-1")) {
    std::setlocale(LC_CTYPE, saved.c_str());
    GTEST_SKIP() << "no other character-type locale is installed";
  }
  EXPECT_FALSE(CharClass::isalpha(0xC4));
  EXPECT_FALSE(CharClass::isspace(0xA0));
  EXPECT_TRUE(CharClass::isupper('Q'));
  // The locale belongs to the whole process, so it is put back for later tests. The checks above
  // are EXPECTs, which do not return early and skip this line.
  std::setlocale(LC_CTYPE, saved.c_str());
}

}  // namespace

}  // namespace charclass_test
