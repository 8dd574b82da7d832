// Tests of the custom text file reader and writer: field splitting, positions, typed
// extraction and its error messages, CR LF line ends, and the writer's exact bytes.
#include "base/CustomFileInput.h"
#include "base/CustomFileOutput.h"
#include "base/ExceptionHandler.h"
#include "base/MessageCatalogue.h"
#include "tests/support/SpecialFiles.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <vector>

// The file's names apart from those of the other files compiled in one unit with it.
namespace customfile_test {

namespace {

// A catalogue whose module 11 texts show the arguments of the reader's messages plainly.
const char* const readerCatalogue =
    "6 | field %1 line %2 column %3\n"
    "7 | more fields\n"
    "8 | empty field\n"
    "9 | not one character\n"
    "10 | not a number\n"
    "11 | not unsigned\n"
    "12 | text rejected\n";

// Gives each test its own directory and an empty message stack. The catalogue directory and the
// ExceptionHandler are shared by the whole process, so both are set before a test and put back
// after it.
class CustomFileTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The file's suffix is the module number, and a message's number on the stack is module *
        // 1000 + entry: entry 6 of module 11 appears as 11006.
        dir_.write("message.11", readerCatalogue);
        setMessageCatalogueDirectory(String(dir_.path().c_str()));
        // Messages left by an earlier test would otherwise be counted in this one.
        ExceptionHandler::instance().clear();
    }
    void TearDown() override {
        ExceptionHandler::instance().clear();
        setMessageCatalogueDirectory(String());
    }

    // Uses the same name each time, so a test that calls it twice replaces its earlier data and
    // should be done with the first reader by then.
    String write(const std::string& bytes) {
        return String(dir_.write("data.txt", bytes).c_str());
    }

    // The texts on the stack, oldest first.
    static std::vector<std::string> stackTexts() {
        // Number and text are joined into one string, such as "11008 empty field", so a single
        // comparison covers both as well as order and count.
        std::vector<std::string> texts;
        const ExceptionHandler& stack = ExceptionHandler::instance();
        for (int i = 0; i < stack.count(); ++i) {
            texts.push_back(std::to_string(stack.at(i).number()) + " " + stack.at(i).text().chars());
        }
        return texts;
    }

    testsupport::TempDir dir_;
};

using Texts = std::vector<std::string>;

// A file that is no regular file is not read: the open fails at once (a FIFO without a writer
// too), the bad bit set and errno telling why.
TEST_F(CustomFileTest, AFileThatIsNoRegularFileIsNotOpened) {
    for (const testsupport::SpecialCase& c : testsupport::specialCases()) {
        SCOPED_TRACE(c.name);
        const testsupport::SpecialFile special(c.kind, dir_.file("special"));
        // Without the special file, the open would fail merely because nothing is there, and the
        // test would prove nothing.
        ASSERT_TRUE(special.made());
        CustomInputFile in;
        int error = 0;
        // The open runs under a time limit because opening a FIFO that has no writer can block,
        // which would hang the test instead of failing it.
        EXPECT_TRUE(testsupport::returnsWithin(
            [&] {
                in.open(String(special.path().c_str()));
                // errno is kept per thread and later calls may overwrite it, so it is copied right
                // after the open, inside the same function.
                error = errno;
            },
            testsupport::kRefusalPatience, special.path()))
            << "the open waited";
        EXPECT_TRUE(in.bad());
        EXPECT_EQ(error, c.error);
        String field;
        in >> field;
        EXPECT_TRUE(in.fail());
    }
}

TEST_F(CustomFileTest, SampleLineHoldsThreeFieldsWithInnerBlankKept) {
    // Both '|' and '!' separate fields, blanks around a field are dropped, and '#' starts a
    // comment that runs to the end of the line.
    CustomInputFile in(write("  abc def | 12 ! x  # comment\n"));
    String first, third;
    int second = 0;
    in >> first >> second >> third >> endRecord;
    EXPECT_FALSE(in.fail());
    EXPECT_STREQ(first.chars(), "abc def");
    EXPECT_EQ(second, 12);
    EXPECT_STREQ(third.chars(), "x");
    // endRecord already looks ahead for the next record, so the end of the file shows without
    // another read.
    EXPECT_TRUE(in.eof());
    EXPECT_TRUE(stackTexts().empty());
}

TEST_F(CustomFileTest, BlankCommentAndEmptyLinesAreSkippedBetweenRecords) {
    // Skipped lines stand before, between and after the records in several forms, and the last
    // record has no line end, yet it must still be read.
    CustomInputFile in(write("\n   \t \n# only a comment\none\n\n  \n#x\ntwo"));
    String a, b;
    in >> a >> endRecord >> b >> endRecord;
    EXPECT_FALSE(in.fail());
    EXPECT_STREQ(a.chars(), "one");
    EXPECT_STREQ(b.chars(), "two");
    EXPECT_TRUE(in.eof());
}

TEST_F(CustomFileTest, FileOfOnlySkippedLinesIsAtEndAtOnce) {
    CustomInputFile in(write("\n  \n# nothing here\n\t\n"));
    // Nothing has been extracted yet: opening the file already moves to the first record, finds
    // none and reports the end without an error.
    EXPECT_TRUE(in.eof());
    EXPECT_FALSE(in.fail());
}

TEST_F(CustomFileTest, SeparatorAtLineEndGivesAnEmptyLastField) {
    // The separator opens a second field even though nothing follows it. Errors push two messages,
    // first the position and then the reason; column 2 is just behind "a|", counting from 0.
    CustomInputFile in(write("a|\n"));
    String a, b("unchanged");
    in >> a >> b;
    EXPECT_TRUE(in.fail());
    EXPECT_EQ(stackTexts(), (Texts{"11006 field 2 line 1 column 2", "11008 empty field"}));
    // A failed extraction leaves its target as it was.
    EXPECT_STREQ(b.chars(), "unchanged");
}

TEST_F(CustomFileTest, BackslashKeepsSeparatorAndJoinsLines) {
    CustomInputFile in(write("a\\|b|c\\\nd\n"));
    String first, second;
    in >> first >> second >> endRecord;
    EXPECT_FALSE(in.fail());
    EXPECT_STREQ(first.chars(), "a|b");
    EXPECT_STREQ(second.chars(), "c\nd");
}

TEST_F(CustomFileTest, EscapedBlanksStayAtTheEndOfAField) {
    // In the second field three blanks follow the b: the first lies before the backslash, the
    // second is escaped and the third is trimmed, so two remain.
    CustomInputFile in(write("a\\ | b \\  |c\n"));
    String first, second, third;
    in >> first >> second >> third >> endRecord;
    EXPECT_STREQ(first.chars(), "a ");
    EXPECT_STREQ(second.chars(), "b  ");
    EXPECT_STREQ(third.chars(), "c");
}

TEST_F(CustomFileTest, MissingFieldFailsUnlessEmptyIsAllowed) {
    {
        CustomInputFile in(write("7\n"));
        int n = 0;
        String text("before");
        in >> n >> text;
        EXPECT_TRUE(in.fail());
        EXPECT_EQ(stackTexts(), (Texts{"11006 field 2 line 1 column 1", "11008 empty field"}));
    }
    ExceptionHandler::instance().clear();
    CustomInputFile in(write("7\n8|x\n"));
    int n = 0;
    String text("before");
    in >> n >> allowEmpty >> text >> endRecord;
    // With allowEmpty a missing field is no error, but the target is not emptied either: it keeps
    // "before".
    EXPECT_FALSE(in.fail());
    EXPECT_EQ(n, 7);
    EXPECT_STREQ(text.chars(), "before");
    // endRecord ends the permission: the next record needs its fields again.
    in >> n >> text >> text;
    EXPECT_TRUE(in.fail());
    EXPECT_EQ(stackTexts(), (Texts{"11006 field 3 line 2 column 3", "11008 empty field"}));
}

TEST_F(CustomFileTest, EndRecordWithFieldsLeftFails) {
    CustomInputFile in(write("a|b\n"));
    String a;
    in >> a >> endRecord;
    EXPECT_TRUE(in.fail());
    // The position names the first unread field, b, which begins in column 2.
    EXPECT_EQ(stackTexts(), (Texts{"11006 field 2 line 1 column 2", "11007 more fields"}));
    // After an error nothing more is read and nothing more is pushed.
    in >> a >> endRecord;
    EXPECT_EQ(stackTexts().size(), 2u);
}

// One line of input, the type to read its first field as, and the messages expected on the stack.
// An empty list means that the conversion must succeed.
struct ConversionCase {
    const char* line;
    const char* kind;
    std::vector<std::string> messages;
};

class CustomFileConversionTest : public CustomFileTest,
                                 public ::testing::WithParamInterface<ConversionCase> {};

// Reads the first field of the line as the given kind.
void readAs(CustomInput& in, const std::string& kind) {
    // The value is thrown away, as the callers look only at the stream state and the stack. A new
    // row must use one of these names: any other kind reads nothing.
    if (kind == "int") { int v = 0; in >> v; }
    else if (kind == "short") { short v = 0; in >> v; }
    else if (kind == "long") { long v = 0; in >> v; }
    else if (kind == "unsigned") { unsigned v = 0; in >> v; }
    else if (kind == "ushort") { unsigned short v = 0; in >> v; }
    else if (kind == "ulong") { unsigned long v = 0; in >> v; }
    else if (kind == "char") { char v = 0; in >> v; }
    else if (kind == "uchar") { unsigned char v = 0; in >> v; }
    else if (kind == "double") { double v = 0; in >> v; }
    else if (kind == "float") { float v = 0; in >> v; }
}

TEST_P(CustomFileConversionTest, ReportsTheColumnWhereConversionStopped) {
    const ConversionCase& c = GetParam();
    CustomInputFile in(write(c.line));
    readAs(in, c.kind);
    // The state and the messages must agree: a failure without a message is as wrong as a message
    // without a failure.
    EXPECT_EQ(in.fail(), !c.messages.empty());
    EXPECT_EQ(stackTexts(), c.messages);
}

// The column is where the conversion stopped. In "  12x" the digits take columns 2 and 3, so x is
// reported in column 4; in "1.5e" the incomplete exponent starts in column 3. Values out of range
// are reported at the field's start: 4294967296 is one above the largest 32-bit unsigned, 70000 is
// above the short limit of 32767, and 1e40 is too large for a float. In "x|-5" the x itself is
// refused, since just the first field is read.
INSTANTIATE_TEST_SUITE_P(
    Fields, CustomFileConversionTest,
    ::testing::Values(
        ConversionCase{"  12x\n", "int", {"11006 field 1 line 1 column 4", "11010 not a number"}},
        ConversionCase{"-5\n", "unsigned", {"11006 field 1 line 1 column 0", "11011 not unsigned"}},
        ConversionCase{"x|-5\n", "ushort", {"11006 field 1 line 1 column 0", "11011 not unsigned"}},
        ConversionCase{"ab\n", "char", {"11006 field 1 line 1 column 1", "11009 not one character"}},
        ConversionCase{"1.5e\n", "double", {"11006 field 1 line 1 column 3", "11010 not a number"}},
        ConversionCase{"4294967296\n", "unsigned", {"11006 field 1 line 1 column 0", "11011 not unsigned"}},
        ConversionCase{"70000\n", "short", {"11006 field 1 line 1 column 0", "11010 not a number"}},
        ConversionCase{"1e40\n", "float", {"11006 field 1 line 1 column 0", "11010 not a number"}},
        ConversionCase{"99999999999999999999\n", "long", {"11006 field 1 line 1 column 0", "11010 not a number"}},
        ConversionCase{"0x1F\n", "int", {}},
        ConversionCase{"-32768\n", "short", {}},
        ConversionCase{"65535\n", "ushort", {}},
        ConversionCase{"z\n", "uchar", {}},
        ConversionCase{"2.5\n", "float", {}}));

TEST_F(CustomFileTest, TypedFieldsConvert) {
    // With no base chosen, the prefix decides as in C literals: 0x10 is 16 and 010 is octal 8. The
    // value 4000000000 does not fit a signed 32-bit integer, so it must not pass through one.
    CustomInputFile in(write("-7|0x10|010|4000000000|c|2.5|-1.25e2|70000\n"));
    int i = 0, hex = 0, octal = 0;
    unsigned long big = 0;
    char c = 0;
    float f = 0;
    double d = 0;
    long l = 0;
    in >> i >> hex >> octal >> big >> c >> f >> d >> l >> endRecord;
    EXPECT_FALSE(in.fail());
    EXPECT_EQ(i, -7);
    EXPECT_EQ(hex, 16);
    EXPECT_EQ(octal, 8);
    EXPECT_EQ(big, 4000000000ul);
    EXPECT_EQ(c, 'c');
    EXPECT_FLOAT_EQ(f, 2.5f);
    EXPECT_DOUBLE_EQ(d, -125.0);
    EXPECT_EQ(l, 70000);
}

TEST_F(CustomFileTest, StreamBaseFieldChoosesTheBase) {
    CustomInputFile in(write("010|ff\n"));
    int decimal = 0, hex = 0;
    // An explicit base overrides the prefix rule: 010 is now ten, and ff is read as 255 without a
    // 0x. The flag can change between two fields of one record.
    in.setf(std::ios::dec, std::ios::basefield);
    in >> decimal;
    in.setf(std::ios::hex, std::ios::basefield);
    in >> hex >> endRecord;
    EXPECT_FALSE(in.fail());
    EXPECT_EQ(decimal, 10);
    EXPECT_EQ(hex, 255);
}

TEST_F(CustomFileTest, TabMovesToTheNextMultipleOfEight) {
    CustomInputFile in(write("abc\tx|1y\n"));
    String field;
    int n = 0;
    in >> field;
    // The TAB counts as several columns but stays a single character in the field's text.
    EXPECT_STREQ(field.chars(), "abc\tx");
    in >> n;
    // Field 2 begins in column 10: "abc" to 3, TAB to 8, 'x' 9, '|' 10.
    EXPECT_EQ(stackTexts(), (Texts{"11006 field 2 line 1 column 11", "11010 not a number"}));
}

TEST_F(CustomFileTest, CrLfLineEndsReadLikeLf) {
    // A CR is dropped as part of the line end, while the one between x and y is ordinary text. The
    // line holding just CR LF must count as empty.
    CustomInputFile in(write("1 | one\r\n# comment\r\n\r\n2|two\r\n3|x\ry\r\n"));
    std::vector<std::string> read;
    while (!in.eof()) {
        int n = 0;
        String text;
        in >> n >> text >> endRecord;
        // After an error nothing more is read, so the end of the file might never be reached;
        // without this break the loop could run forever.
        if (in.fail()) break;
        read.push_back(std::to_string(n) + "=" + text.chars());
    }
    EXPECT_FALSE(in.fail());
    EXPECT_EQ(read, (Texts{"1=one", "2=two", "3=x\ry"}));
    EXPECT_TRUE(stackTexts().empty());
}

TEST_F(CustomFileTest, CrLfDoesNotShiftPositions) {
    CustomInputFile in(write("a\r\nb|c\r\n"));
    String a, b;
    in >> a >> endRecord >> b >> endRecord;
    EXPECT_EQ(stackTexts(), (Texts{"11006 field 2 line 2 column 2", "11007 more fields"}));
}

TEST_F(CustomFileTest, MissingFileIsBad) {
    CustomInputFile in(String((dir_.path() + "/absent").c_str()));
    EXPECT_TRUE(in.bad());
    int n = 5;
    in >> n;
    // The failed open shows in the stream state alone: the target keeps its value and no message
    // is pushed.
    EXPECT_EQ(n, 5);
    EXPECT_TRUE(stackTexts().empty());
}

TEST_F(CustomFileTest, WidthBoundsTheShortestAcceptedText) {
    CustomInputFile in(write("abcd|ab\n"));
    String first, second;
    // Here the width is a minimum, unlike the standard string extraction, where it is a maximum.
    // "abcd" passes whole with 3, and "ab" is rejected for being too short.
    in.width(3);
    in >> first;
    in.width(3);
    in >> second;
    EXPECT_STREQ(first.chars(), "abcd");
    EXPECT_EQ(stackTexts(), (Texts{"11006 field 2 line 1 column 9", "11012 text rejected"}));
}

TEST_F(CustomFileTest, TextFieldWithAZeroByteIsRejectedWhereTheByteIs) {
    // The explicit length of 8 carries the bytes behind the zero byte; built from the literal
    // alone, the string would end after "ab".
    CustomInputFile in(write(std::string("ab\0cd|x\n", 8)));
    String first("kept"), second;
    in >> first >> second;
    EXPECT_TRUE(in.fail());
    EXPECT_STREQ(first.chars(), "kept");
    // The zero byte is the third of the field, hence column 2. The field is refused as a whole
    // instead of being cut to "ab".
    EXPECT_EQ(stackTexts(), (Texts{"11006 field 1 line 1 column 2", "11012 text rejected"}));
}

TEST_F(CustomFileTest, WriterSampleBytes) {
    const std::string path = dir_.file("out.txt");
    {
        CustomOutputFile out(String(path.c_str()));
        out << String("a b") << 5 << endRecord;
        out << String("next") << endRecord;
        EXPECT_FALSE(out.fail());
    }
    // A field without a width is followed by a TAB, a later field is preceded by "| ", and the
    // blank inside the text is escaped so that a reader keeps it.
    EXPECT_EQ(testsupport::TempDir::read(path), "a\\ b\t| 5\t\nnext\t\n");
}

TEST_F(CustomFileTest, WriterEscapesSpecialCharactersAndPadsWithTheFill) {
    const std::string path = dir_.file("out.txt");
    {
        CustomOutputFile out(String(path.c_str()));
        out << String("x|y!z#w\\v\tu");
        // The width is set before each field it is meant for.
        out.width(4);
        out << 7;
        out.width(4);
        out.fill('.');
        out << String("ab") << endRecord;
        EXPECT_EQ(out.position().line, 0u);
        EXPECT_EQ(out.position().field, 4u);
    }
    // A field with a width is padded on the left to its 4 characters, as "   7" and "..ab", and
    // gets neither the blank after the separator nor the TAB behind it. In the first field the
    // separators, '#', the backslash and the TAB are each escaped.
    EXPECT_EQ(testsupport::TempDir::read(path), "x\\|y\\!z\\#w\\\\v\\\tu\t|   7|..ab\n");
}

TEST_F(CustomFileTest, WriterKeepsEveryControlByteOfAValueApartFromItsPadding) {
    const std::string path = dir_.file("out.txt");
    {
        CustomOutputFile out(String(path.c_str()));
        // The value has three characters, so a width of 5 adds two dots. A writer using one of
        // these control bytes as an internal mark for padding would lose it or turn it into a dot.
        out.width(5);
        out.fill('.');
        out << String("a\x1f\x1e");
        out << String("\x1f") << endRecord;
        EXPECT_FALSE(out.fail());
    }
    EXPECT_EQ(testsupport::TempDir::read(path), "..a\x1f\x1e| \x1f\t\n");
}

TEST_F(CustomFileTest, WrittenFileReadsBack) {
    const std::string path = dir_.file("round.txt");
    // Has a blank at both ends, which a reader would trim if unescaped, and one of each character
    // the writer must escape.
    const char* tricky = " lead|sep!bang#hash\\back\ttab trail ";
    {
        CustomOutputFile out(String(path.c_str()));
        out << 42 << String(tricky) << -3.5 << endRecord << 'q' << 7u << endRecord;
    }
    CustomInputFile in(String(path.c_str()));
    int n = 0;
    String text;
    double d = 0;
    char c = 0;
    unsigned u = 0;
    in >> n >> text >> d >> endRecord >> c >> u >> endRecord;
    EXPECT_FALSE(in.fail());
    EXPECT_TRUE(in.eof());
    EXPECT_EQ(n, 42);
    EXPECT_STREQ(text.chars(), tricky);
    EXPECT_DOUBLE_EQ(d, -3.5);
    EXPECT_EQ(c, 'q');
    EXPECT_EQ(u, 7u);
}

TEST_F(CustomFileTest, WriterPositionFollowsTabsAndLines) {
    const std::string path = dir_.file("pos.txt");
    CustomOutputFile out(String(path.c_str()));
    out << String("abc");
    EXPECT_EQ(out.position().column, 8u);  // "abc" and the TAB after it
    out << endRecord << String("x");
    // The next record starts in column 0 again, so "x" and its TAB also end in column 8.
    EXPECT_EQ(out.position().line, 1u);
    EXPECT_EQ(out.position().column, 8u);
}

TEST_F(CustomFileTest, WriterToUnopenableFileFails) {
    CustomOutputFile out(String((dir_.path() + "/no/such/dir/f").c_str()));
    // The failure is known as soon as the writer is constructed, and later output does not clear
    // it.
    EXPECT_TRUE(out.bad());
    out << 1 << endRecord;
    EXPECT_TRUE(out.fail());
}

// A parser of the caller's that counts the records it starts.
class CountingParser : public CustomInputParser {
public:
    using CustomInputParser::CustomInputParser;
    // The count is kept on top of the base class's work, which must still run for the record to be
    // started.
    void startRecord() override {
        ++records;
        CustomInputParser::startRecord();
    }
    int records = 0;
};

TEST_F(CustomFileTest, ReplacingTheParserStartsAtTheFirstRecordAgain) {
    CustomInputFile in(write("1\n2\n"));
    int n = 0;
    in >> n >> endRecord >> n;
    EXPECT_EQ(n, 2);
    // Null is a valid argument and leaves the reader with a working parser.
    in.setParser(nullptr);
    in >> n >> endRecord;
    EXPECT_EQ(n, 1);
    CountingParser counting(in);
    in.setParser(&counting);
    in >> n >> endRecord >> n >> endRecord;
    // Two records are read through the caller's parser. Replacing the parser starts the first
    // record and each endRecord starts the next, which makes three calls.
    EXPECT_FALSE(in.fail());
    EXPECT_TRUE(in.eof());
    EXPECT_EQ(n, 2);
    EXPECT_EQ(counting.records, 3);  // the first record, the second, and the end of the file
}

TEST_F(CustomFileTest, AttachedDescriptorsReadAndWrite) {
    const std::string path = dir_.file("fd.txt");
    {
        // Given a descriptor instead of a name, the stream leaves the opening to the caller, who
        // chooses the flags and the mode.
        CustomOutputFile out(::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600));
        out << 3 << String("three") << endRecord;
        EXPECT_FALSE(out.fail());
    }
    EXPECT_EQ(testsupport::TempDir::read(path), "3\t| three\t\n");
    CustomInputFile in(::open(path.c_str(), O_RDONLY));
    int n = 0;
    String text;
    in >> n >> text >> endRecord;
    EXPECT_FALSE(in.fail());
    EXPECT_EQ(n, 3);
    EXPECT_STREQ(text.chars(), "three");
    // An invalid descriptor gives the bad state at once, as a name that cannot be opened does.
    CustomInputFile invalid(-1);
    EXPECT_TRUE(invalid.bad());
}

}  // namespace

}  // namespace customfile_test
