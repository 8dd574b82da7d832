// Tests of the stored records' line readers and the multi-line text form: a table of texts
// written and read back, counts that read as empty text without consuming a line, missing
// lines failing the stream, CR LF line ends, the blank skipping of names and its limit, and
// the length limit of a first line.
#include "repository/fileinfo/PSObject.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>

// The file's names apart from those of the other files compiled in one unit with it.
namespace psobject_test {

namespace {

std::string written(const String& text) {
    std::ostringstream out;
    PSObject::writeText(out, text);
    return out.str();
}

// The count is the number of line feeds plus one, so "a\nb" has 2 lines and "ends\n" has 2 with an
// empty last one. The empty text is therefore one empty line, not a count of 0.
TEST(PSObjectTest, TextsAreWrittenAsTheirLineCountAndLinesAndReadBackIdentical) {
    struct Case {
        const char* text;
        const char* bytes;
    } cases[] = {
        {"one", "1\none\n"},
        {"", "1\n\n"},
        {"a\nb", "2\na\nb\n"},
        {"ends\n", "2\nends\n\n"},
        {"\n\n", "3\n\n\n\n"},
        {"  blanks kept  ", "1\n  blanks kept  \n"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(written(c.text), c.bytes) << c.text;
        // The appended word shows that reading stops exactly behind the text: one line too many or
        // too few would spoil the next field.
        std::istringstream in(std::string(c.bytes) + "next");
        EXPECT_EQ(PSObject::readText(in), String(c.text)) << c.text;
        EXPECT_FALSE(in.fail()) << c.text;
        String rest;
        // The last argument 0 keeps leading blanks; 1 skips them, as for names.
        EXPECT_EQ(PSObject::readLine(in, rest, 0), 0);
        EXPECT_EQ(rest, String("next")) << c.text << ": the line after the text is the next field";
    }
}

// The count's own line is consumed, so the following line is still there for the next read.
TEST(PSObjectTest, ACountOfZeroOrLessIsAnEmptyTextThatConsumesNoLine) {
    for (const char* count : {"0", "-2"}) {
        std::istringstream in(std::string(count) + "\nline\n");
        EXPECT_EQ(PSObject::readText(in), String("")) << count;
        EXPECT_FALSE(in.fail()) << count;
        String next;
        ASSERT_EQ(PSObject::readLine(in, next, 0), 0) << count;
        EXPECT_EQ(next, String("line")) << count;
    }
}

TEST(PSObjectTest, AnUnreadableCountOrAMissingLineFailsTheStream) {
    std::istringstream notNumber("x\nline\n");
    // With no usable count the answer is empty text, the same as for a count of 0; the stream's
    // failure is the only difference a caller can see.
    EXPECT_EQ(PSObject::readText(notNumber), String(""));
    EXPECT_TRUE(notNumber.fail());
    // Three lines are promised and two are there, so the third read fails the stream.
    std::istringstream short3("3\na\nb\n");
    EXPECT_EQ(PSObject::readText(short3), String("a\nb")) << "the lines read before stay the answer";
    EXPECT_TRUE(short3.fail());
}

TEST(PSObjectTest, CrLfLineEndsReadAsLf) {
    // The count's line ends in CR LF as well, and the CR must not disturb the number. The two
    // lines "a" and "" then join to "a\n".
    std::istringstream in("2\r\na\r\n\r\nname\r\n");
    EXPECT_EQ(PSObject::readText(in), String("a\n"));
    String name;
    ASSERT_EQ(PSObject::readLine(in, name, 1), 0);
    EXPECT_EQ(name, String("name"));
    std::istringstream keptReturn("a\rb\r\n");
    String line;
    ASSERT_EQ(PSObject::readLine(keptReturn, line, 0), 0);
    EXPECT_EQ(line, String("a\rb")) << "only a CR before the LF goes";
}

TEST(PSObjectTest, NamesLoseLeadingBlanksAndTabsButNoFurtherLineEnd) {
    std::istringstream in("\n \t name \n\n\nlast");
    String line;
    ASSERT_EQ(PSObject::readLine(in, line, 1), 0);
    EXPECT_EQ(line, String("name ")) << "trailing blanks stay";
    // Two empty lines lie between "name " and "last", and each is answered as an empty name;
    // skipping them would shift all fields that follow.
    ASSERT_EQ(PSObject::readLine(in, line, 1), 0);
    EXPECT_EQ(line, String("")) << "an empty line reads empty";
    ASSERT_EQ(PSObject::readLine(in, line, 1), 0);
    EXPECT_EQ(line, String(""));
    ASSERT_EQ(PSObject::readLine(in, line, 1), 0);
    EXPECT_EQ(line, String("last"));
    // The last line has no line end, yet reading it succeeds; failure begins with the next read,
    // which finds nothing.
    EXPECT_FALSE(in.fail());
    EXPECT_EQ(PSObject::readLine(in, line, 1), -1) << "nothing left to read";
    EXPECT_TRUE(in.fail());
}

// The limit counts the characters without the line end, so 80 plus CR LF passes and 81 fails with
// or without an end. An empty stream fails, while a stream that starts with a line end has an
// empty first line.
TEST(PSObjectTest, AFirstLineIsReadUpToItsLimit) {
    const std::string eighty(80, 'x');
    struct Case {
        std::string bytes;
        int result;
        std::string line;
    } cases[] = {
        {eighty + "\nrest", 0, eighty},
        {eighty + "\r\nrest", 0, eighty},
        {eighty + "x\n", -1, ""},
        {eighty + "x", -1, ""},
        {"short", 0, "short"},
        {"", -1, ""},
        {"\nsecond", 0, ""},
    };
    for (const Case& c : cases) {
        std::istringstream in(c.bytes);
        String line;
        EXPECT_EQ(PSObject::readFirstLine(in, line, 80), c.result) << c.bytes;
        // On failure the contents of the line are not part of what is promised, so they are not
        // compared.
        if (c.result == 0) {
            EXPECT_EQ(std::string(line.chars()), c.line) << c.bytes;
        }
        EXPECT_EQ(in.fail(), c.result != 0) << c.bytes;
    }
}

TEST(PSObjectTest, TheBaseReadsAndWritesNothing) {
    PSObject base;
    std::istringstream in("1\nx\n");
    std::ostringstream out;
    base.read(in);
    base.write(out);
    EXPECT_EQ(out.str(), "");
    // The position is still 0, so the base did not consume input that a derived reader would need.
    EXPECT_EQ(in.tellg(), 0);
    EXPECT_EQ(base.object, nullptr);
}

}  // namespace

}  // namespace psobject_test
