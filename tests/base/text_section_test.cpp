// Text sections: columns and tab stops, lazy indentation, the indentation stack and the growth
// of the character buffer.
#include "base/TextSection.h"

#include <gtest/gtest.h>

#include <string>

// The file's names apart from those of the other files compiled in one unit with it.
namespace text_section_test {

namespace {

std::string contents(const TextSection& section) {
    return section.contents();
}

// Capacity counts characters without the terminator: 496 characters still fit inline, and data()
// can be read as a C string afterwards. Growing doubles the capacity and adds 16, so 496 becomes
// 1008 and then 2032.
TEST(CharBuffer, StaysInlineUpTo496CharactersThenGrowsTo1008And2032) {
    CharBuffer buffer;
    const std::string inlineText(CharBuffer::kInlineCapacity, 'a');
    buffer.append(inlineText.c_str(), static_cast<int>(inlineText.size()));
    EXPECT_TRUE(buffer.isInline());
    EXPECT_EQ(buffer.capacity(), 496);

    buffer.append('b');
    EXPECT_FALSE(buffer.isInline());
    EXPECT_EQ(buffer.capacity(), 1008);
    // The buffer holds 496 + 1 = 497 characters here, so 511 more fill it to exactly 1008. An
    // exactly full buffer must not grow; the 'd' appended next is what forces the step to 2032.
    const std::string more(1008 - 497, 'c');
    buffer.append(more.c_str(), static_cast<int>(more.size()));
    EXPECT_EQ(buffer.capacity(), 1008);
    buffer.append('d');
    EXPECT_EQ(buffer.capacity(), 2032);
    EXPECT_EQ(std::string(buffer.data()), inlineText + "b" + more + "d");
    EXPECT_EQ(buffer.length(), 1009);
}

TEST(CharBuffer, ALargeAppendGrowsAtOnce) {
    CharBuffer buffer;
    const std::string text(5000, 'x');
    buffer.append(text.c_str(), static_cast<int>(text.size()));
    // The capacity follows the same series in one call: 496, 1008, 2032, 4080, 8176. The value
    // 4080 is still too small for 5000 characters, so 8176 is the first that fits.
    EXPECT_EQ(buffer.capacity(), 8176);
    EXPECT_EQ(std::string(buffer.data()), text);
}

// Columns count from 1, so a prefix for column 3 is two characters wide. Copies of the indentation
// string are used while they do not pass the column, and blanks fill the rest. With "  \t" and
// column 12, one copy reaches column 9 and three blanks follow; with column 6 that copy would
// overshoot, so five blanks are used.
TEST(TextSection, PushIndentBuildsThePrefixFromCopiesTabsAndBlanks) {
    struct Case {
        const char* indentString;
        int column;
        const char* prefix;
    } cases[] = {
        {"    ", 3, "  "},         {"    ", 9, "        "}, {"    ", 1, ""},
        {"\t", 9, "\t"},           {"\t", 5, "    "},       {"\t", 17, "\t\t"},
        {"\t", 20, "\t\t   "},     {"  \t", 12, "  \t   "}, {"  \t", 6, "     "},
        {"", 4, "   "},            {"       \t", 17, "       \t"},
    };
    for (const Case& c : cases) {
        TextSection section;
        section.setIndentString(String(c.indentString));
        ASSERT_EQ(section.pushIndent(c.column), 0) << c.indentString << " " << c.column;
        EXPECT_EQ(std::string(section.currentIndentation().prefix.chars()), c.prefix)
            << "string '" << c.indentString << "' column " << c.column;
        // The pushed column is carried by the prefix alone, with no level on top. The column
        // reported next already includes this prefix although nothing has been appended.
        EXPECT_EQ(section.currentIndentation().count, 0);
        EXPECT_EQ(section.currentColumn(), c.column);
    }
}

// From column c a tab reaches c + w - (c mod w) + 1: a column that is a multiple of the
// width (8 with width 8, 4 with width 4) skips the stop right after it.
TEST(TextSection, TabsAdvanceByTheTemplateRule) {
    // Traced cases: "123456\t" meets the tab at column 7 and goes to 7 + 8 - 7 + 1 = 9, while
    // "1234567\t" meets it at column 8 and goes to 8 + 8 - 0 + 1 = 17.
    struct Case {
        const char* text;
        int width;
        int column;
    } cases[] = {
        {"\t", 8, 9},          {"123456\t", 8, 9}, {"1234567\t", 8, 17}, {"12345678\t", 8, 17},
        {"\t\t", 8, 17},       {"ab\t", 4, 5},     {"abc\t", 4, 9},     {"abcd\t", 4, 9},
        {"x", 8, 2},           {"123456789012345\t", 8, 25},
    };
    for (const Case& c : cases) {
        TextSection section;
        section.setTabWidth(c.width);
        section.append(c.text);
        EXPECT_EQ(section.currentColumn(), c.column) << c.text << " width " << c.width;
    }
}

TEST(TextSection, TabWidthBelowOneIsRefused) {
    TextSection section;
    // A refused width must leave the previous one in force, here the default of 8.
    EXPECT_EQ(section.setTabWidth(0), -1);
    EXPECT_EQ(section.tabWidth(), 8);
    EXPECT_EQ(section.setTabWidth(3), 0);
    EXPECT_EQ(section.tabWidth(), 3);
}

TEST(TextSection, IndentationIsWrittenOnlyOnLinesThatGetCharacters) {
    TextSection section;
    ASSERT_EQ(section.pushIndent(5), 0);
    section.append("a\n\nb\n");
    EXPECT_EQ(contents(section), "    a\n\n    b\n");
    EXPECT_EQ(section.lineNr(), 4);
    EXPECT_EQ(section.currentColumn(), 5) << "pending indentation counts";
}

TEST(TextSection, PushIndentInTheMiddleOfALineAppliesToTheNextLines) {
    TextSection section;
    section.append("key = ");
    // Without an argument the current column is used. "key = " is six characters long, so the
    // column is 7 and following lines get six blanks. The line already begun is left alone.
    ASSERT_EQ(section.pushIndent(), 0);
    section.append("first\nsecond");
    EXPECT_EQ(contents(section), "key = first\n      second");
    EXPECT_EQ(section.popIndent(), 0);
    section.append("\nthird");
    EXPECT_EQ(contents(section), "key = first\n      second\nthird");
}

TEST(TextSection, IndentLevelAddsCopiesOfTheIndentationString) {
    TextSection section;
    section.setIndentString(String("  "));
    section.increaseIndent(2);
    section.append("a\n");
    section.decreaseIndent();
    section.append("b\n");
    // A negative level is stored as given but writes no copies, so "c" starts at the margin.
    section.setIndentLevel(-3);
    section.append("c");
    EXPECT_EQ(contents(section), "    a\n  b\nc");
    EXPECT_EQ(section.indentLevel(), -3);
}

TEST(TextSection, PushedPrefixAndLevelCombine) {
    TextSection section;
    ASSERT_EQ(section.pushIndent(3), 0);
    section.increaseIndent();
    // The prefix gives two blanks and the level adds one copy of the default string of four, six
    // in total.
    section.append("x\n");
    EXPECT_EQ(contents(section), "      x\n");
    EXPECT_EQ(section.pushIndent(2), -1) << "column 2 lies left of the prefix's end at 3";
    EXPECT_EQ(section.pushedIndents(), 1);
    EXPECT_EQ(section.pushIndent(3), 0) << "the count is not part of the check";
}

TEST(TextSection, PopIndentReturnsToTheSavedIndentation) {
    TextSection section;
    EXPECT_EQ(section.popIndent(), -1);
    section.increaseIndent();
    // Pushing saves the level of 1 and starts again from a plain prefix: "middle" gets 8 blanks,
    // not 12. The last successful pop brings the level back, which gives "outer" its four blanks.
    ASSERT_EQ(section.pushIndent(9), 0);
    ASSERT_EQ(section.pushIndent(13), 0);
    section.append("deep\n");
    EXPECT_EQ(section.popIndent(), 0);
    section.append("middle\n");
    EXPECT_EQ(section.popIndent(), 0);
    section.append("outer\n");
    EXPECT_EQ(section.popIndent(), -1);
    EXPECT_EQ(contents(section),
              std::string(12, ' ') + "deep\n" + std::string(8, ' ') + "middle\n    outer\n");
}

TEST(TextSection, RawIndentationAccess) {
    TextSection section;
    Indentation marked{String("> "), 0};
    section.setCurrentIndentation(marked);
    section.append("quoted\n");
    section.pushIndentation(marked);
    EXPECT_EQ(section.pushedIndents(), 1);
    // Removal looks for an equal entry, so a value that was not pushed yields -1 and leaves the
    // stack as it is.
    EXPECT_EQ(section.removeIndentation(Indentation{String("other"), 0}), -1);
    EXPECT_EQ(section.removeIndentation(marked), 0);
    EXPECT_EQ(section.pushedIndents(), 0);
    EXPECT_EQ(contents(section), "> quoted\n");
}

TEST(TextSection, AppendSectionAndAppendTextIndentTheirLines) {
    TextSection inner;
    inner.append("one\ntwo");
    TextSection outer;
    outer.pushIndent(3);
    outer.appendSection(inner);
    outer.appendChar('\n');
    // The explicit length ends the text after "three"; the two X characters must not appear.
    outer.appendText("threeXX", 5);
    EXPECT_EQ(contents(outer), "  one\n  two\n  three");
}

TEST(TextSection, LongTextsSurviveBufferGrowth) {
    TextSection section;
    section.pushIndent(3);
    std::string expected;
    // The text comes to 4290 characters, far beyond the 496 that a CharBuffer holds inline, so
    // indentation and line counting are checked across repeated growth.
    for (int line = 0; line < 400; ++line) {
        const std::string text = "line " + std::to_string(line);
        section.append(text.c_str());
        section.newline();
        expected += "  " + text + "\n";
    }
    EXPECT_EQ(contents(section), expected);
    EXPECT_EQ(section.length(), static_cast<int>(expected.size()));
    EXPECT_EQ(section.lineNr(), 401);
}

}  // namespace

}  // namespace text_section_test
